// Registries of packages, URL checker, connection schemes, platform resources, open
// random-access files and native finalizers, and the start-up registrations of the VM's
// own parts. All of them are used on the VM thread only and are reset with each run.
#include <string.h>
#include <strings.h>

#include "vm/core/exceptions.h"
#include "vm/core/exithook.h"
#include "vm/core/heap.h"
#include "vm/core/romimage.h"
#include "vm/loader/hooks.h"
#include "vm/loader/registries.h"
#include "vm/trace/tracelog.h"

// Packages

// Besides the library's internals, its own record-store files and store, and the classes
// that hold and change permission states: an application reaching them could rewrite any
// file of the device or grant itself anything. The security manager's checks and the
// prompt stay open to applications: they only ask.
static const char* const BuiltInInternalPackages[] = {"quelt/cldc/",
                                                      "com/movane/rms/",
                                                      "com/movane/security/DefaultPermission",
                                                      "com/movane/security/PermissionFactory",
                                                      "com/movane/security/UserConfirmDialog",
                                                      "com/movane/security/DialogEventThread",
                                                      "com/movane/security/midp20/",
                                                      nullptr};
static const char* const BuiltInSystemPrefixes[] = {"java/", "javax/", "com/movane/", "quelt/cldc/"};
static const char* const NoPackages[] = {nullptr};

static VMBSS const char* const* InternalPackages[INTERNAL_PACKAGE_SLOTS];
static VMBSS int32_t InternalPackageCount;
static VMBSS const char* const* SystemPackages[SYSTEM_PACKAGE_SLOTS];
static VMBSS int32_t SystemPackageCount;

// A '.' of a registered prefix stands for the '/' of a class name.
static bool prefixMatches(const char* prefix, const char* name) {
    // An empty prefix is refused, since the loop below would otherwise match every name; a null
    // prefix is refused too.
    if (prefix == nullptr || prefix[0] == 0) return false;
    for (; *prefix; prefix++, name++) {
        char p = *prefix, n = *name;
        // The name ended before the prefix did, so a name shorter than the prefix never matches.
        if (n == 0) return false;
        if (p != n && !(p == '.' && n == '/')) return false;
    }
    // This is a prefix test, so "java." matches "java/lang/Object", and "com/movane/rms/" does not
    // match "com/movane/rmsx/A" because the slash must be present.
    return true;
}

static bool listMatches(const char* const* list, const char* name) {
    // Both a null list and an empty list (one whose first entry is nullptr) match nothing.
    for (; list != nullptr && *list != nullptr; list++) {
        if (prefixMatches(*list, name)) return true;
    }
    return false;
}

void initInternalPackages() {
    memset(InternalPackages, 0, sizeof InternalPackages);
    InternalPackageCount = 0;
    // The built-in list always occupies the first slot. Lists registered later are only added
    // after this call.
    registerInternalPackages(BuiltInInternalPackages);
}

void registerInternalPackages(const char* const* prefixes) {
    // When all slots are full, a further list is dropped silently. The caller gets no error.
    if (prefixes == nullptr || InternalPackageCount >= INTERNAL_PACKAGE_SLOTS) return;
    InternalPackages[InternalPackageCount++] = prefixes;
}

bool isInternalPackage(const char* className) {
    if (className == nullptr) return false;
    // an array, of any dimension, is as internal as its element class; one of a
    // primitive type is nobody's
    if (className[0] == '[') {
        while (*className == '[') className++;
        // Stripping leading '[' reduces "[[I" to "I", which is primitive and so is refused.
        // "[Ljava/lang/String;" becomes "java/lang/String;", whose trailing ';' does not affect a
        // prefix match.
        if (*className != 'L') return false;
        className++;
    }
    // Slots are filled from index 0 up with no gaps, so the first null slot ends the search.
    for (int i = 0; i < INTERNAL_PACKAGE_SLOTS && InternalPackages[i] != nullptr; i++) {
        if (listMatches(InternalPackages[i], className)) return true;
    }
    return false;
}

void checkInternalPackage(const char* className) {
    // This is fatal to the VM and is not a Java exception that the caller could catch.
    if (isInternalPackage(className)) fatalVMError("Cannot use class in Movane internal package");
}

void initSystemPackages() {
    memset(SystemPackages, 0, sizeof SystemPackages);
    SystemPackageCount = 0;
}

void registerSystemPackages(const char* const* prefixes) {
    if (SystemPackageCount >= SYSTEM_PACKAGE_SLOTS) {
        SystemPackageCount++;
        vmExitLongjmp(-1);
    }
    SystemPackages[SystemPackageCount++] = prefixes;
}

int32_t isSystemClass(const char* name, const char* jarName) {
    if (name == nullptr) return 0;
    // The jar name is compared exactly. A class loaded from "/sys.jar" is never reported as a
    // system class, whatever its name.
    if (jarName != nullptr && strcmp(jarName, "/sys.jar") == 0) return 0;
    for (const char* prefix : BuiltInSystemPrefixes) {
        // Built-in prefixes are compared literally with strncmp, so the '.'-for-'/' rule of
        // prefixMatches does not apply to them, only to registered lists.
        if (strncmp(name, prefix, strlen(prefix)) == 0) return 1;
    }
    // The loop is bounded by both the count and the slot array, so it never reads past
    // SystemPackages.
    for (int i = 0; i < SystemPackageCount && i < SYSTEM_PACKAGE_SLOTS; i++) {
        if (listMatches(SystemPackages[i], name)) return 1;
    }
    return 0;
}

// URL checker

static VMBSS const char* UrlCheckerClassName;

int32_t mvURLChecker_registerClassName(const char* className) {
    if (className == nullptr) {
        mvTraceLog_error(
            "mvURLChecker: Invalid parameter passed to mvURLChecker_registerClassName() - className is NULL.\n");
        return -1;
    }
    // A second registration replaces the first one, with only a warning.
    if (UrlCheckerClassName != nullptr)
        mvTraceLog_warning("mvURLChecker: Overwrite %s with %s.", className, UrlCheckerClassName);
    // Only the pointer is kept, so the caller's string must stay valid until mvURLChecker_reset.
    UrlCheckerClassName = className;
    return 0;
}

const char* mvURLChecker_getClassName() { return UrlCheckerClassName; }

void mvURLChecker_reset() { UrlCheckerClassName = nullptr; }

// Connection schemes; used entries are kept together at the front.

struct SchemeEntry {
    const char* scheme;
    const char* className;
};
static VMBSS SchemeEntry Schemes[SCHEME_TABLE_SIZE];

int32_t mvGenericConnection_register(const char* scheme, const char* className) {
    if (scheme == nullptr) return -1;
    // Used entries are packed at the front. Every earlier entry has therefore been checked for a
    // duplicate by the time the first empty slot is reached.
    for (int i = 0; i < SCHEME_TABLE_SIZE; i++) {
        SchemeEntry* e = &Schemes[i];
        if (e->scheme == nullptr) {
            e->scheme = scheme;
            e->className = className;
            return 0;
        }
        // Scheme names are compared case-insensitively, so "HTTP" is refused once "http" is
        // registered.
        if (strcasecmp(e->scheme, scheme) == 0) {
            mvTraceLog_error("mvGenericConnection: Error!! %s is already registered.\n", scheme);
            return -1;
        }
    }
    mvTraceLog_error("mvGenericConnection: Could not register. table is over.");
    return -1;
}

const char* mvGenericConnection_getClassName(const char* scheme) {
    if (scheme == nullptr) return nullptr;
    // The scan stops at the first empty entry, which is where the packed entries end.
    for (int i = 0; i < SCHEME_TABLE_SIZE && Schemes[i].scheme != nullptr; i++) {
        if (strcasecmp(Schemes[i].scheme, scheme) == 0) return Schemes[i].className;
    }
    return nullptr;
}

int32_t mvGenericConnection_unregister(const char* scheme) {
    for (int i = 0; scheme != nullptr && i < SCHEME_TABLE_SIZE && Schemes[i].scheme != nullptr; i++) {
        if (strcasecmp(Schemes[i].scheme, scheme) != 0) continue;
        // Later entries slide down one place to keep the table packed. For example, with 8 slots
        // and a match at i=2, entries 3..7 move to 2..6 and slot 7 is then cleared.
        memmove(&Schemes[i], &Schemes[i + 1], (size_t)(SCHEME_TABLE_SIZE - 1 - i) * sizeof(SchemeEntry));
        memset(&Schemes[SCHEME_TABLE_SIZE - 1], 0, sizeof(SchemeEntry));
        return 0;
    }
    mvTraceLog_error("mvGenericConnection: Could not unregister. \"%s\" is not found.\n", scheme ? scheme : "");
    return -1;
}

void mvGenericConnection_reset() { memset(Schemes, 0, sizeof Schemes); }

// Platform resources

static VMBSS PlatformResource* PlatformResources;
static VMBSS int32_t PlatformResourcesFinalized;

// The result is 1 both for a new record and for one already listed; it is 0 only for nullptr.
int32_t registerPlatformResource(PlatformResource* record) {
    if (record == nullptr) return 0;
    PlatformResource* last = nullptr;
    for (PlatformResource* r = PlatformResources; r != nullptr; r = r->next) {
        if (r == record) return 1;
        last = r;
    }
    // The record's next is cleared before appending, because a stale link would splice foreign
    // records into the list.
    record->next = nullptr;
    // Appending at the tail means suspend, resume and finalize visit resources in registration
    // order.
    if (last == nullptr)
        PlatformResources = record;
    else
        last->next = record;
    return 1;
}

void mvPlatformResourceSuspend() {
    mvTraceLog_info("--------- mvPlatformResourceSuspend()\n");
    for (PlatformResource* r = PlatformResources; r != nullptr; r = r->next) {
        // A null callback is skipped, so a resource may supply only some of the three.
        if (r->suspend) r->suspend(r);
    }
}

void mvPlatformResourceResume() {
    mvTraceLog_info("--------- mvPlatformResourceResume()\n");
    for (PlatformResource* r = PlatformResources; r != nullptr; r = r->next) {
        if (r->resume) r->resume(r);
    }
}

void mvPlatformResourceFinalize() {
    // The flag makes finalization happen at most once, however many times this is called.
    if (PlatformResourcesFinalized) return;
    for (PlatformResource* r = PlatformResources; r != nullptr; r = r->next) {
        if (r->finalize) r->finalize(r);
    }
    PlatformResourcesFinalized = 1;
}

// Open random-access files: a last-in first-out list whose header and nodes are pinned
// heap blocks (header {head, tail}, node {value, previous, next}); handle 0 is kept as -1.

struct OpenFileNode {
    int32_t value;
    P32<OpenFileNode> previous;
    P32<OpenFileNode> next;
};
static_assert(sizeof(OpenFileNode) == 12, "an open-file node is three words");
struct OpenFileQueue {
    P32<OpenFileNode> head;
    P32<OpenFileNode> tail;
};
static_assert(sizeof(OpenFileQueue) == 8, "the open-file header is two words");
static VMBSS OpenFileQueue* OpenFiles;

static void* allocPinned(int32_t bytes) {
    // The size is rounded up to whole 4-byte cells, so 8 bytes become 2 cells and 12 bytes become
    // 3.
    cell* p = mallocHeapObject((bytes + 3) / 4, GCT_NOPOINTERS);
    if (p == nullptr) return nullptr;
    memset(p, 0, (size_t)bytes);
    // The block is locked so that the raw addresses held in OpenFiles and in the node links stay
    // usable.
    lockObjectMemory(p);
    return p;
}

static void freePinned(void* p) {
    // freePinned only unlocks the block and does nothing else with it.
    if (p != nullptr) unlockObjectMemory(p);
}

static void unlinkOpenFile(OpenFileNode* node) {
    // The head and tail are patched when the node is at either end, which keeps both in step for
    // an empty or one-node list.
    if (node->previous)
        node->previous->next = node->next;
    else
        OpenFiles->head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        OpenFiles->tail = node->previous;
    freePinned(node);
}

int32_t registerOpenFile(int32_t handle) {
    // The header is created on first use. If that allocation fails, nothing is registered and -1
    // is returned.
    if (OpenFiles == nullptr) {
        OpenFiles = (OpenFileQueue*)allocPinned(sizeof(OpenFileQueue));
        if (OpenFiles == nullptr) return -1;
    }
    OpenFileNode* node = (OpenFileNode*)allocPinned(sizeof(OpenFileNode));
    // If the node cannot be allocated, the header stays in place for later calls.
    if (node == nullptr) return -1;
    node->value = handle == 0 ? -1 : handle;
    node->previous = OpenFiles->tail;
    if (OpenFiles->tail)
        OpenFiles->tail->next = node;
    else
        OpenFiles->head = node;
    OpenFiles->tail = node;
    return 0;
}

void unregisterOpenFile(int32_t handle) {
    if (OpenFiles == nullptr) return;
    int32_t value = handle == 0 ? -1 : handle;
    for (OpenFileNode* n = OpenFiles->head; n != nullptr; n = n->next) {
        // Only the first node with this handle is removed, so a handle registered twice needs two
        // calls.
        if (n->value == value) {
            unlinkOpenFile(n);
            return;
        }
    }
}

void closeAllOpenFiles() {
    if (OpenFiles == nullptr) return;
    // Nodes are taken from the tail, so files are closed newest first. Each node is unlinked
    // before its close hook runs.
    while (OpenFiles->tail != nullptr) {
        OpenFileNode* last = OpenFiles->tail;
        // A stored -1 is turned back into handle 0 before it is passed to the close hook.
        int32_t handle = last->value == -1 ? 0 : last->value;
        unlinkOpenFile(last);
        LoaderHooks.MkRandomAccessFileClose(handle);
    }
    // The header is released and the pointer cleared, so the next registerOpenFile starts with a
    // fresh header.
    freePinned(OpenFiles);
    OpenFiles = nullptr;
}

// Native finalizers, newest first.

static VMBSS NativeFinalizerRecord* NativeFinalizers;
// The class last found to have none: a sweep meets the dead objects of a few classes
// over and over. A new registration may give it one.
static VMBSS ClassRecord* ClassWithoutFinalizer;

int32_t registerNativeFinalizer(NativeFinalizerRecord* record) {
    if (record == nullptr) return 0;
    // The new record is put at the front, so it is found before any older record for the same or
    // an ancestor class.
    record->next = NativeFinalizers;
    NativeFinalizers = record;
    // The cache is cleared because the new record may cover the class that was cached as having no
    // finalizer.
    ClassWithoutFinalizer = nullptr;
    return 0;
}

// Object's own finalizer would run for everything; it is never taken.
static bool inFinalizerChain(ClassRecord* clazz, ClassRecord* target) {
    for (ClassRecord* c = clazz; c != nullptr && c != JavaLangObject; c = c->superClass) {
        if (c == target) return true;
    }
    return false;
}

int32_t runNativeFinalizer(OBJECT instance, ClassRecord* clazz) {
    // A repeat query for the cached class returns at once, without walking any records.
    if (clazz == ClassWithoutFinalizer) return 0;
    for (NativeFinalizerRecord* r = NativeFinalizers; r != nullptr; r = r->next) {
        // A record applies when its class is the object's class or one of its superclasses below
        // Object.
        if (!inFinalizerChain(clazz, r->clazz)) continue;
        // A record whose finalizer is null counts as success.
        int32_t result = r->finalizer ? r->finalizer(instance, r) : 0;
        if (result != 0) {
            mvTraceLog_warning("WARNING: Native finalize error. result: %d instance:%p class:%p \n", result,
                               (void*)instance, (void*)clazz);
            // The class name fields may be null, so empty strings are substituted in the log line.
            const char* package = clazz && clazz->packageName ? clazz->packageName->bytes : "";
            const char* base = clazz && clazz->baseName ? clazz->baseName->bytes : "";
            mvTraceLog_warning("  %p class name %s/%s \n", (void*)clazz, package, base);
        }
        // Only the first matching record runs, even when records for several ancestors are
        // registered.
        return result;
    }
    // The class is cached only after every record has been checked and none applies.
    ClassWithoutFinalizer = clazz;
    return 0;
}

// Start-up registrations

// The VM callback table's record (VmCallbackRecord of vm/services): four words, each a
// function of the program. Filled when registered, since a word of a function's address
// is no constant.
typedef void (*PartsCallbackFn)(void* entry);
struct PartsCallbackRecord {
    P32Fn<PartsCallbackFn> started;
    P32Fn<PartsCallbackFn> suspended;
    P32Fn<PartsCallbackFn> resumed;
    P32Fn<PartsCallbackFn> stopped;
};
static_assert(sizeof(PartsCallbackRecord) == 16, "a VM callback record is four words");

static void partsResumed(void*) { LoaderHooks.timerResumeCountDown(); }

static VMBSS PartsCallbackRecord PartsCallbacks;

static void refuseRuntimeExit(int32_t) { raiseException("java/lang/SecurityException"); }

static int32_t secondPartsInitializer() { return 0; }

int32_t mvParts_Initializer() {
    // Registering the empty list still uses a system-package slot but adds no prefixes.
    registerSystemPackages(NoPackages);
    mvGenericConnection_register("http", "quelt.cldc.io.j2me.http.HttpConnectionImpl");
    mvGenericConnection_register("https", "quelt.cldc.io.j2me.http.HttpsConnectionImpl");
    mvGenericConnection_register("resource", "com.movane.io.j2me.resource.Protocol");
    mvURLChecker_registerClassName("quelt.cldc.io.MIDPURLChecker");
    PartsCallbacks.started = nullptr;
    PartsCallbacks.suspended = nullptr;
    // Of the four callbacks, only resume is set; it restarts the timer countdown through the
    // loader hooks.
    PartsCallbacks.resumed = partsResumed;
    PartsCallbacks.stopped = nullptr;
    // The table receives the address of the static PartsCallbacks, so the record stays valid after
    // this function returns.
    LoaderHooks.mvVmCallback_registerFunction((VmCallbackRecord*)&PartsCallbacks);
    // From now on, a runtime exit raises SecurityException instead of ending the VM.
    setRuntimeExitHook(refuseRuntimeExit);
    LoaderHooks.mvConnectionResource_init();
    // The result is ignored; this initializer always returns 0.
    secondPartsInitializer();
    return 0;
}

// Host images of the toolkit: slots 21 and 22 of its host-service table.

enum { HOST_SLOT_IMAGE_WIDTH = 21, HOST_SLOT_IMAGE_HEIGHT = 22 };
// The host function receives the surface and also the service table it was read from.
typedef int32_t (*HostImageSizeFn)(void* surface, void** table);

static int32_t hostImageSize(void* surface, int slot) {
    void** table = LoaderHooks.GuiTkGetHostServices();
    // A missing table or an empty slot gives a size of 0 rather than a call through a null
    // pointer.
    if (table == nullptr || table[slot] == nullptr) return 0;
    return ((HostImageSizeFn)table[slot])(surface, table);
}

int32_t guiTk_hostImageWidth(void* surface) { return hostImageSize(surface, HOST_SLOT_IMAGE_WIDTH); }
int32_t guiTk_hostImageHeight(void* surface) { return hostImageSize(surface, HOST_SLOT_IMAGE_HEIGHT); }
