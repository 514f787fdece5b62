// Permission natives and the package check.
//
// Texts come back from the store into buffers on the C stack, the prompt's message into a
// pinned block sized from its argument: nothing here holds a heap pointer across a call
// that allocates, except the pinned strings, arrays and blocks named below.
#include "natives/lib/permission_natives.h"

#include <stdio.h>
#include <string.h>

#include "natives/lib/midlet_natives.h"
#include "natives/lib/nativestack.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/interp.h"
#include "vm/core/native.h"
#include "vm/core/tables.h"
#include "vm/services/memory.h"
#include "vm/services/vmstate.h"
#include "vm/trace/tracelog.h"

namespace {

// These are the default porting answers: a count of 0 and -1 from every other entry. Any native
// that passes its answer through checked therefore ends the run while the defaults are in place.
// noStore's -1 is nonzero, which nativeEndModifyStates turns into a SecurityException instead.
int32_t noCount(void) { return 0; }
int32_t noName(int32_t, uint16_t*) { return -1; }
int32_t noIndex(int32_t) { return -1; }
int32_t noSet(int32_t, int32_t) { return -1; }
int32_t noMessage(int32_t, const uint16_t*, int32_t, uint16_t*, int32_t) { return -1; }
int32_t noText(uint16_t*) { return -1; }
int32_t noChoices(uint16_t*, int32_t*, uint16_t*, int32_t*) { return -1; }
int32_t noStore(void) { return -1; }

// The class name is in dotted form and is handed back unchanged as a Java string by
// nativeGetManager.
const char ManagerClassName[] = "com.movane.security.midp20.SecurityManagerImpl";
// This slash-form class name is used both by nativeEndModifyStates and by refusePackage.
const char SecurityException[] = "java/lang/SecurityException";

// A negative answer of the store ends the run, naming the porting function.
int32_t checked(int32_t answer, const char* function) {
    // Only negative answers end the run; zero and positive answers (counts, states, lengths) come
    // back unchanged, so a call can be wrapped inline and its result pushed directly.
    if (answer < 0) {
        // 96 bytes fits every name used here. snprintf cuts a longer one rather than overrunning:
        // for example, "MkMidp20PermissionGetExclusiveChoices" (37 characters) plus "() was
        // failed" gives a 50-character message.
        char message[96];
        snprintf(message, sizeof message, "%s() was failed", function);
        fatalError(message);
    }
    return answer;
}

// Every caller passes a length that has already been through checked, so the length is never
// negative here.
void pushText(const uint16_t* text, int32_t length) {
    // A length the store reports beyond the buffer is cut to PERMISSION_TEXT_UNITS - 1, so the
    // copy stays inside the 256-unit stack array; for example, 300 becomes 255.
    if (length > PERMISSION_TEXT_UNITS - 1) length = PERMISSION_TEXT_UNITS - 1;
    // The text sits on the C stack, so the allocation needs no pin. A failed string throws the
    // pending exception instead of pushing null.
    StringInstance* s = tryInstantiateStringFromUnicode(text, length);
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

}  // namespace

// There are twelve entries, in the declaration order of PermissionPortingHooks. noIndex serves
// GetState, GetInteractionModes and SetExclusiveChoice; noName serves the permission name and the
// title; noText serves both alert texts.
const PermissionPortingHooks DefaultPermissionPorting = {noCount, noName, noIndex, noSet,     noIndex, noMessage,
                                                         noName,  noText, noText,  noChoices, noIndex, noStore};
// This is the table every native calls through. It starts as a copy of the defaults, so any entry
// the host leaves alone answers as the default does.
VMHOOKS PermissionPortingHooks PermissionPorting = DefaultPermissionPorting;

// ---------------------------------------------------------------------------------
// DefaultPermission

void Java_com_movane_security_DefaultPermission_nativeGetState() {
    // The permission index is the only argument. The state goes back after checked, so a negative
    // state ends the run instead of reaching Java.
    int32_t i = popInt();
    pushInt(checked(PermissionPorting.MkMidp20PermissionGetState(i), "MkMidp20PermissionGetState"));
}

void Java_com_movane_security_DefaultPermission_nativeSetState() {
    // The state was pushed last, so it pops before the index.
    int32_t state = popInt();
    int32_t i = popInt();
    pushInt(checked(PermissionPorting.MkMidp20PermissionSetState(i, state), "MkMidp20PermissionSetState"));
}

void Java_com_movane_security_DefaultPermission_nativeGetInteractionModes() {
    // The modes for index i are returned after checked; the defaults answer -1 and end the run.
    int32_t i = popInt();
    pushInt(
        checked(PermissionPorting.MkMidp20PermissionGetInteractionModes(i), "MkMidp20PermissionGetInteractionModes"));
}

void Java_com_movane_security_DefaultPermission_nativeGetMessage() {
    // The message argument was pushed last, so it pops before the index. A null argument raises
    // IllegalArgumentException before the store is asked.
    StringInstance* arg = (StringInstance*)popObject();
    int32_t i = popInt();
    if (arg == nullptr) {
        tryRaiseException("java/lang/IllegalArgumentException");
        return;
    }
    // The argument is pinned before the allocation below; a failed pin throws the pending
    // exception while nothing is allocated yet.
    if (lockStringChars(arg) == nullptr) throwPendingException();
    // the suite's name and the target go into the text whole: the buffer grows with them
    int32_t units = getStringLength(arg) + PERMISSION_MESSAGE_EXTRA;
    // The block is sized from the argument: for example, a 40-character argument gives 296 units,
    // or 592 bytes.
    uint16_t* buffer = (uint16_t*)mvMemory_allocPointer(units * (int32_t)sizeof(uint16_t));
    // The pin is released before raising, so a failed allocation leaves the argument unpinned.
    if (buffer == nullptr) {
        unlockStringChars(arg);
        raiseException(OutOfMemoryError);
    }
    // the argument is pinned: its characters stay where they are across the allocation
    int32_t length = PermissionPorting.MkMidp20PermissionGetMessage(i, getStringCharsPointer(arg), getStringLength(arg),
                                                                    buffer, units);
    // The argument is unpinned as soon as the store has read it; nothing after this needs its
    // characters.
    unlockStringChars(arg);
    // On a negative answer the block is freed before checked ends the run. On success it stays for
    // the string copy.
    if (length < 0) mvMemory_freePointer(buffer);
    checked(length, "MkMidp20PermissionGetMessage");
    // Same clamp as pushText, but against the block's size: with 296 units, a reported 400 becomes
    // 295.
    if (length > units - 1) length = units - 1;
    StringInstance* s = tryInstantiateStringFromUnicode(buffer, length);
    // The block is freed whether or not the string was made, and only then is a failure thrown, so
    // the block never outlives this native.
    mvMemory_freePointer(buffer);
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_com_movane_security_DefaultPermission_nativeGetTitle() {
    int32_t i = popInt();
    // The title of permission i comes back in this stack buffer; pushText then clamps it and wraps
    // it as a String.
    uint16_t buffer[PERMISSION_TEXT_UNITS];
    int32_t length = checked(PermissionPorting.MkMidp20PermissionGetTitle(i, buffer), "MkMidp20PermissionGetTitle");
    pushText(buffer, length);
}

void Java_com_movane_security_DefaultPermission_nativeGetAlertMessage() {
    // The int argument is popped and discarded, because the alert hook takes no permission index.
    popInt();
    uint16_t buffer[PERMISSION_TEXT_UNITS];
    int32_t length =
        checked(PermissionPorting.MkMidp20PermissionGetAlertMessage(buffer), "MkMidp20PermissionGetAlertMessage");
    pushText(buffer, length);
}

void Java_com_movane_security_DefaultPermission_nativeGetAlertTitle() {
    // As with the alert message, the int argument is dropped because the hook takes none.
    popInt();
    uint16_t buffer[PERMISSION_TEXT_UNITS];
    int32_t length =
        checked(PermissionPorting.MkMidp20PermissionGetAlertTitle(buffer), "MkMidp20PermissionGetAlertTitle");
    pushText(buffer, length);
}

void Java_com_movane_security_DefaultPermission_nativeGetExclusiveChoices() {
    ArrayObject* out = (ArrayObject*)popObject();
    // out must hold both choices. A null array, or one with fewer than two slots, raises
    // IllegalArgumentException before the store is asked.
    if (out == nullptr || getArrayLength(out) < 2) {
        tryRaiseException("java/lang/IllegalArgumentException");
        return;
    }
    uint16_t first[PERMISSION_TEXT_UNITS], second[PERMISSION_TEXT_UNITS];
    // The lengths start at 0, so a store that succeeds without setting one yields an empty string.
    int32_t firstLength = 0, secondLength = 0;
    // Only the answer's sign matters here; the texts and their lengths come back through the out
    // parameters.
    checked(PermissionPorting.MkMidp20PermissionGetExclusiveChoices(first, &firstLength, second, &secondLength),
            "MkMidp20PermissionGetExclusiveChoices");
    // the array is pinned while the two strings are made
    if (lockObjectMemory(out) != 0) {
        throwPendingException();
    }
    // The second string is made only after the first is stored in slot 0. A failure on the first
    // leaves both slots untouched; a failure on the second leaves only slot 0 set.
    StringInstance* a = tryInstantiateStringFromUnicode(first, firstLength);
    StringInstance* b = nullptr;
    if (a != nullptr) {
        setObjectArrayElement(out, 0, a);
        b = tryInstantiateStringFromUnicode(second, secondLength);
        if (b != nullptr) setObjectArrayElement(out, 1, b);
    }
    // The array is unpinned on every path before any exception. b is still null when either string
    // failed, so one test covers both failures.
    unlockObjectMemory(out);
    if (b == nullptr) throwPendingException();
}

void Java_com_movane_security_DefaultPermission_nativeSetExclusiveChoice() {
    // The store's answer to the chosen option is returned after checked.
    int32_t choice = popInt();
    pushInt(checked(PermissionPorting.MkMidp20PermissionSetExclusiveChoice(choice),
                    "MkMidp20PermissionSetExclusiveChoice"));
}

// The store is not asked here; 0 is pushed as the result.
void Java_com_movane_security_DefaultPermission_nativeBeginModifyStates() { pushInt(0); }

// A store that fails leaves the states as they were last stored; the caller learns it
// from the exception, not from a run that ends.
void Java_com_movane_security_DefaultPermission_nativeEndModifyStates() {
    // Any nonzero answer counts as failure, and checked is not used, so the run goes on and Java
    // receives a SecurityException.
    if (PermissionPorting.MkMidp20PermissionEndModifyStates() != 0) {
        mvTraceLog_warning("[permission] the permission states could not be stored\n");
        raiseExceptionWithMessage(SecurityException, "the permission states could not be stored");
    }
    // This is reached only when the store answered 0.
    pushInt(0);
}

// ---------------------------------------------------------------------------------
// PermissionFactory, SecurityManager, DeclaredPermissions

void Java_com_movane_security_PermissionFactory_nativeInitialize() {}

void Java_com_movane_security_PermissionFactory_nativeGetNumPermissions() {
    // The count goes to Java after checked; with the defaults it is 0.
    pushInt(checked(PermissionPorting.MkMidp20PermissionGetNumPermissions(), "MkMidp20PermissionGetNumPermissions"));
}

void Java_com_movane_security_PermissionFactory_nativeGetPermissionName() {
    int32_t i = popInt();
    // Permission names use the same 256-unit stack buffer and the same clamp as titles.
    uint16_t buffer[PERMISSION_TEXT_UNITS];
    int32_t length = checked(PermissionPorting.MkMidp20PermissionGetPermissionName(i, buffer),
                             "MkMidp20PermissionGetPermissionName");
    pushText(buffer, length);
}

void Java_com_movane_security_SecurityManager_nativeGetManager() {
    // The name is 8-bit text, so strlen gives its length in characters.
    StringInstance* s = tryInstantiateString(ManagerClassName, (int32_t)strlen(ManagerClassName));
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

// These two natives differ only in the flag passed to appPropertyNative.
void Java_com_movane_security_midp20_SecurityManagerImpl_nativeGetAppProperty() { appPropertyNative(false); }
void Java_com_movane_security_midp20_DeclaredPermissions_nativeGetAppProperty() { appPropertyNative(true); }

// The VM's answer is folded to 0 or 1 for a Java boolean.
void Java_com_movane_security_midp20_DeclaredPermissions_nativeIsTrusted() { pushInt(mvVm_isTrusted() != 0); }

// ---------------------------------------------------------------------------------
// Secure.checkPackage

namespace {

// This is a prefix test on a name-table entry. It is false for a null entry or one shorter than
// the prefix; for example, "ClassLoader" starts with "Class".
bool nameStarts(const NameTableEntry* name, const char* prefix) {
    size_t n = strlen(prefix);
    return name != nullptr && name->length >= n && memcmp(name->bytes, prefix, n) == 0;
}

// The method's name is found through its name key. A null from the lookup counts as no match.
bool methodNameStarts(const MethodRecord* m, const char* prefix) {
    int length = 0;
    const char* name = changeKeyToName(m->nt.k.nameKey, &length);
    size_t n = strlen(prefix);
    return name != nullptr && (size_t)length >= n && memcmp(name, prefix, n) == 0;
}

}  // namespace

bool secureGetCallerPackage(char* name, int32_t size) {
    // A missing or empty buffer is rejected. From here on, name holds at least an empty string, so
    // every later false leaves "" in it.
    if (name == nullptr || size < 1) return false;
    name[0] = 0;
    FrameRecord* fp = Regs.fp;
    if (fp == nullptr) return false;
    // This steps past the current frame, so the answer is the package of the method that called
    // the method invoking this native.
    fp = fp->previousFp;
    // Frames whose method name starts with runCustomCode, in a class whose base name starts with
    // Class, are skipped. A call that passes through them is charged to the frame beyond. The walk
    // also stops at a frame lacking a method or class.
    while (fp != nullptr && fp->thisMethod != nullptr && fp->thisMethod->ofClass != nullptr &&
           nameStarts(fp->thisMethod->ofClass->baseName, "Class") && methodNameStarts(fp->thisMethod, "runCustomCode"))
        fp = fp->previousFp;
    // When no frame is left, or the frame has no method, the caller is unknown.
    if (fp == nullptr || fp->thisMethod == nullptr) return false;
    const ClassRecord* c = fp->thisMethod->ofClass;
    // A package name of length 0 also counts as unknown, so a class in the default package gets
    // false.
    if (c == nullptr || c->packageName == nullptr || c->packageName->length == 0) return false;
    // At most size - 1 bytes are copied and then terminated: for example, a 300-byte name in a
    // 256-byte buffer keeps its first 255 bytes.
    int32_t n = c->packageName->length < size - 1 ? c->packageName->length : size - 1;
    memcpy(name, c->packageName->bytes, (size_t)n);
    name[n] = 0;
    return true;
}

bool secureIsSystemPackage(const char* p) {
    // strncmp compares 11 bytes, including each prefix's trailing slash. Only packages below the
    // two prefixes match; the two-segment package itself, stored without a trailing slash, does
    // not.
    return p != nullptr && (strncmp(p, "com/movane/", 11) == 0 || strncmp(p, "quelt/cldc/", 11) == 0);
}

bool secureMatchPackage(const char* p, const uint16_t* s, int32_t length) {
    // The string is compared unit by unit with the package bytes, with '.' in the string standing
    // for '/'. Only length units are compared, so this is a prefix test: "java.lang" matches
    // "java/lang" and also "java/lang/ref". An empty string matches any non-null package.
    if (p == nullptr || s == nullptr) return false;
    for (int32_t i = 0; i < length; i++) {
        char c = p[i];
        // If the package ends before the string does, the package is shorter and cannot match.
        if (c == 0) return false;
        uint16_t want = s[i] == '.' ? '/' : s[i];
        // Package bytes are compared as unsigned values against the UTF-16 unit.
        if ((uint16_t)(uint8_t)c != want) return false;
    }
    return true;
}

namespace {

// This many bytes hold the caller's package and its terminator; longer names are cut to 255 bytes.
enum { PACKAGE_BUFFER = 256 };

// The package is logged, or "(null)" when the caller is unknown and the buffer holds only "". Then
// SecurityException is raised, so this function does not return.
[[noreturn]] void refusePackage(const char* package, bool known) {
    mvTraceLog_warning("[com.movane.util.Secure.checkPackage] %s\n", known ? package : "(null)");
    raiseException(SecurityException);
}

// Both callers test s for null before calling this.
bool matchesString(const char* package, StringInstance* s) {
    // no allocation between here and the answer: the string stays where it is
    return secureMatchPackage(package, getStringCharsPointer(s), getStringLength(s));
}

}  // namespace

void Java_com_movane_util_Secure_checkPackage__() {
    char package[PACKAGE_BUFFER];
    bool known = secureGetCallerPackage(package, PACKAGE_BUFFER);
    // Only a known caller in a system package passes; an unknown caller is refused.
    if (known && secureIsSystemPackage(package)) return;
    refusePackage(package, known);
}

void Java_com_movane_util_Secure_checkPackage__Ljava_lang_String_2() {
    StringInstance* s = (StringInstance*)popObject();
    char package[PACKAGE_BUFFER];
    bool known = secureGetCallerPackage(package, PACKAGE_BUFFER);
    // A system caller passes, as does a known caller whose package starts with the given name. A
    // null name leaves only the system test.
    if (known && (secureIsSystemPackage(package) || (s != nullptr && matchesString(package, s)))) return;
    refusePackage(package, known);
}

void Java_com_movane_util_Secure_checkPackage___3Ljava_lang_String_2() {
    ArrayObject* a = (ArrayObject*)popObject();
    char package[PACKAGE_BUFFER];
    bool known = secureGetCallerPackage(package, PACKAGE_BUFFER);
    if (known && secureIsSystemPackage(package)) return;
    // An unknown caller is refused even when given a list. A null list, or one with no matching
    // element, is refused too.
    if (known && a != nullptr) {
        for (int32_t i = 0; i < getArrayLength(a); i++) {
            // a null element matches nothing
            StringInstance* s = (StringInstance*)getObjectArrayElement(a, i);
            // The first matching element ends the search and the check passes.
            if (s != nullptr && matchesString(package, s)) return;
        }
    }
    refusePackage(package, known);
}
