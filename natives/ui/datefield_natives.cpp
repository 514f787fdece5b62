// Date-field peer natives.
#include "natives/ui/datefield_natives.h"

#include "natives/ui/kiv_natives.h"
#include "toolkit/guitk_datefield.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"

// Expands to this class's finalizer record and finalize function, plus nativeInit, nativeCreate
// and nativeDelete built on KivDateFieldCreate and KivDateFieldDelete.
KIV_PEER_LIFETIME(KivDateField)

void Java_com_movane_kiv_KivDateField_setInputMode() { kivCallSetter(KivDateFieldSetInputMode); }
void Java_com_movane_kiv_KivDateField_getInputMode() { kivCallGetter(KivDateFieldGetInputMode); }
// Invalidate has no argument and no result, so neither helper fits; it pops only the receiver.
void Java_com_movane_kiv_KivDateField_invalidate() { KivDateFieldInvalidate(kivGetHandle(popObject())); }
void Java_com_movane_kiv_KivDateField_isValid() { kivCallGetter(KivDateFieldIsValid); }

// The bytes come as ints on the stack; taken as signed bytes, so -1 stays -1.
void Java_com_movane_kiv_KivDateField_setTime() {
    // Arguments come off in reverse push order: minute first, then hour, day and month. Each keeps
    // only its low 8 bits, so 300 (0x12C) becomes 44.
    int8_t minute = (int8_t)popInt(), hour = (int8_t)popInt(), day = (int8_t)popInt(), month = (int8_t)popInt();
    int32_t year = popInt();
    // The receiver was pushed before every argument, so it is popped last.
    KivDateFieldSetTime(kivGetHandle(popObject()), year, month, day, hour, minute);
}

// A byte result: the toolkit's value as a signed byte.
static void pushByte(int32_t (*getter)(int32_t)) { pushInt((int8_t)getter(kivGetHandle(popObject()))); }

// The year goes through the generic getter as a full int, unlike the four byte fields below.
void Java_com_movane_kiv_KivDateField_getYear() { kivCallGetter(KivDateFieldGetYear); }
void Java_com_movane_kiv_KivDateField_getMonth() { pushByte(KivDateFieldGetMonth); }
void Java_com_movane_kiv_KivDateField_getDay() { pushByte(KivDateFieldGetDay); }
void Java_com_movane_kiv_KivDateField_getHour() { pushByte(KivDateFieldGetHour); }
void Java_com_movane_kiv_KivDateField_getMinute() { pushByte(KivDateFieldGetMinute); }
void Java_com_movane_kiv_KivDateField_setTitle() { kivSetText(KivDateFieldSetTitle); }
