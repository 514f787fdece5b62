// PushRegistry natives.
#include "natives/lib/push_natives.h"

#include "natives/lib/nativestack.h"
#include "platform/vmsections.h"
#include "vm/core/exceptions.h"
#include "vm/core/native.h"

#include <string.h>

// This many bytes hold one registration field, terminator included.
enum { FIELD_SIZE = 320 };

// The defaults report no registrations, no field (-1), and a removal answer of 0, meaning nothing
// removed.
static int32_t noRegistrations(void) { return 0; }
static int32_t noField(int32_t, int32_t, char*, int32_t) { return -1; }
static int32_t noRemoval(int32_t) { return 0; }

const PushRegistryHooks DefaultPushRegistryHooks = {noRegistrations, noField, noRemoval};
// The table is held by value: push_setRegistryHooks copies the host's table, so the host's own
// copy need not outlive the call.
static VMHOOKS PushRegistryHooks PushHooks = DefaultPushRegistryHooks;

void push_setRegistryHooks(const PushRegistryHooks* hooks) {
    PushHooks = hooks != nullptr ? *hooks : DefaultPushRegistryHooks;
}

void Java_javax_microedition_io_PushRegistry_nativeCount() {
    // A null count entry counts as none, and a negative count is reported as 0, so Java never sees
    // a value below 0.
    int32_t n = PushHooks.count != nullptr ? PushHooks.count() : 0;
    pushInt(n > 0 ? n : 0);
}

void Java_javax_microedition_io_PushRegistry_nativeField() {
    // which was pushed last, so it pops before the registration index.
    int32_t which = popInt();
    int32_t index = popInt();
    char text[FIELD_SIZE];
    // The text is emptied first, so a hook that answers 0 without writing still yields "".
    text[0] = 0;
    // A missing hook, or any nonzero answer, pushes null instead of a string.
    if (PushHooks.field == nullptr || PushHooks.field(index, which, text, (int32_t)sizeof text) != 0) {
        pushObject(nullptr);
        return;
    }
    // A terminator is forced into the last byte, so strlen stops within the 320 bytes even when
    // the hook wrote none.
    text[sizeof text - 1] = 0;
    StringInstance* s = tryInstantiateString(text, (int32_t)strlen(text));
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_javax_microedition_io_PushRegistry_nativeRemove() {
    int32_t index = popInt();
    // Only an answer of exactly 1 counts as removed. A null hook or any other answer gives 0.
    pushInt(PushHooks.remove != nullptr && PushHooks.remove(index) == 1 ? 1 : 0);
}
