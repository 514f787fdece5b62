// The first runs of the pending field steps (vm/core/steps.h): the field resolved and
// the resolved step written over the pending one.
#include "vm/core/steps.h"

#include "platform/bytes.h"
#include "vm/core/exceptions.h"
#include "vm/core/interp.h"
#include "vm/core/resolve.h"

// The pending steps of the groups that fit in place only as their step: an object's words
// are counted in 16 bits, so every slot fits. A local's operand is its byte offset.
static void resolveFieldGroup(uint8_t* ip, uint8_t step, uint32_t slot, int kind) {
    if (step == STEP_FOP_PENDING) {
        ip[1] = (uint8_t)(STEP_FOP_ADD + (ip[2] & 3));
        ip[2] = packLocalOffset(ip[2] >> 2);
    } else if (step == STEP_LFOP_PENDING) {
        ip[1] = (uint8_t)(STEP_LFOP_ADD + (ip[3] & 3));
        ip[3] = packLocalOffset(ip[3] >> 2);
    } else if (step == STEP_UPD_PENDING) {
        ip[1] = (uint8_t)(STEP_UPD + kind);
        ip[2] = packLocalOffset(ip[2]);
    } else {
        ip[1] = (uint8_t)(STEP_FST_ADD + (step - STEP_FST_PENDING_ADD));
    }
    writeStepSlot(ip + StepTable[step].length - 2, slot);
}

// The pair steps write their group's own instructions back when the slot does not fit.
void resolvePendingField(uint8_t* ip) {
    uint8_t step = stepAt(ip);
    uint8_t length = StepTable[step].length;
    ConstantPool* cp = (ConstantPool*)Regs.cp;
    int index = be16(ip + length - 2);
    bool store = step >= STEP_FST_PENDING_ADD && step <= STEP_FST_PENDING_DIV;
    FieldRecord* f =
        resolveFieldReference(cp, index, false, store ? OP_PUTFIELD : OP_GETFIELD, Regs.fp->thisMethod->ofClass);
    if (f == nullptr) raiseNoSuchMemberError(cp, index);
    // resolved: the count taken for the instruction in front of the field's goes back, as
    // the resolved step takes it again
    if (store || step == STEP_LFOP_PENDING) Regs.timeSlice++;
    uint32_t slot = f->u.offset;
    int kind = (f->accessFlags & ACC_DOUBLE) ? 2 : (f->accessFlags & ACC_POINTER) ? 1 : 0;
    if (store || step == STEP_FOP_PENDING || step == STEP_LFOP_PENDING || step == STEP_UPD_PENDING) {
        resolveFieldGroup(ip, step, slot, kind);
    } else if (step == STEP_DUP_FIELD_PENDING) {
        if (slot <= 0x7FFF) {
            ip[1] = (uint8_t)(STEP_DUP_FIELD + kind);
            writeStepSlot(ip + 2, slot);
        } else {
            ip[0] = OP_DUP;
            ip[1] = OP_GETFIELD;
        }
    } else if (step == STEP_FIELD_PENDING_N) {
        if (slot <= 0x7FFF) {
            ip[1] = (uint8_t)(STEP_LOAD_FIELD_N + kind);
            ip[2] = packLocalOffset(ip[2]);
            writeStepSlot(ip + 3, slot);
        } else {
            ip[0] = OP_ALOAD;
            ip[1] = ip[2];
            ip[2] = OP_GETFIELD;
        }
    } else {
        int local = step - STEP_FIELD_PENDING_0;
        if (slot <= 0xFF) {
            ip[1] = (uint8_t)(STEP_LOAD_FIELD + kind);
            ip[2] = packLocalOffset(local);
            ip[3] = (uint8_t)slot;
        } else {
            ip[0] = (uint8_t)(OP_ALOAD_0 + local);
            ip[1] = OP_GETFIELD;
        }
    }
    // the resolved step fills the pending one's place exactly
    VM_ASSERT(ip[0] != OP_STEP || StepTable[stepAt(ip)].length == length);
}
