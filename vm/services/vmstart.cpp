// mvVmStartMIDP and the runner of kvm_main. Everything a run needs is carved from the
// host's heap block: the class name, the VM parameters and then the Java heap. The run's
// end, whichever way it comes, cleans up the same: the stopped callbacks close the files
// and resources the run left, and the runner forgets "/app.jar" and its state words.
#include "vm/services/vmstart.h"

#include <setjmp.h>
#include <string.h>

#include "platform/atomicword.h"
#include "platform/vmsections.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/utf.h"
#include "vm/loader/registries.h"
#include "vm/loader/startup.h"
#include "vm/services/events.h"
#include "vm/services/memory.h"
#include "vm/services/runhooks.h"
#include "vm/services/tckagent.h"
#include "vm/services/vmreset.h"
#include "vm/trace/tracelog.h"

// kvm_main is always told to start this class. The MIDlet's own class reaches it as the one
// argument in Start.midletArguments, so argv ends with "<this class> <MIDlet class>".
static const char MainClassOfRun[] = "javax.microedition.midlet.MIDlet";
// The fallback mvVm_chooseClassName writes when the descriptors cannot be opened, when they have a
// "MIDlet-2" entry, or when "MIDlet-1" yields no class element.
static const char SelectorClass[] = "javax.microedition.midlet.MidletSelector";
static const char AppJarName[] = "/app.jar";
static const char TckJarName[] = "/tck.jar";
// A test run searches the agent's JAR and then the application's; other runs search /app.jar alone
// (see prepareKvm).
static const char TestClassPath[] = "/tck.jar;/app.jar";
static const char SocketScheme[] = "socket";
// Registered for the "socket" scheme only when the agent fetches the test from the server itself
// (Start.agentFetches).
static const char SocketBridgeClass[] = "com.movane.tck.socket2http.Protocol";
// Outside a test run the bridge is the library's own, like its other internal packages:
// only a test run's classes use it.
static const char* const SocketBridgePackage[] = {"com/movane/tck/socket2http/", nullptr};

// One run's state, kept in a static record because kvm_main reads argv and midletArguments after
// prepareKvm returns, and mvApp_getAppProperty answers from app during the run.
struct RunStart {
    const MKT_MIDP_Application* app;
    char mainClass[MAIN_CLASS_BUFFER];
    char* argv[KVM_ARGUMENTS + 1];
    P32<const char> midletArguments[2];  // the start record's argument vector
    MvTckAgent agent;
    MKT_MIDP_Application testApp;  // a test run's descriptors: those the agent chose
    // 1 when the test parameters ask for a server fetch; prepareKvm then also registers the socket
    // scheme.
    int32_t agentFetches;
};
static VMBSS RunStart Start;

// ---------------------------------------------------------------------------------
// The class name from the descriptor

static bool openDescriptors(QamsEnv* env, const MKT_MIDP_Application* app, QamsJar** jar, QamsDescriptor** manifest,
                            QamsDescriptor** jad, QamsDescriptor** merged) {
    // Each Qams call writes error, but failure is judged only by its sentinel return.
    int32_t error = 0;
    *jar = QamsJarOpen(env, app->jarSize, app->jarAddr, app->jarRead, &error);
    if (*jar == QAMS_NO_JAR) return false;
    *manifest = QamsManifestOpen(env, *jar, &error);
    if (*manifest == QAMS_NO_DESCRIPTOR) return false;
    // With neither a descriptor address nor a descriptor callback, the manifest alone serves as
    // the merged view and jad stays QAMS_NO_DESCRIPTOR. closeDescriptors then sees merged ==
    // manifest and does not close it twice.
    if (app->jadAddr == nullptr && app->jadRead == nullptr) {
        *merged = *manifest;
        return true;
    }
    *jad = QamsJadOpen(env, app->jadSize, app->jadAddr, app->jadRead, &error);
    if (*jad == QAMS_NO_DESCRIPTOR) return false;
    *merged = QamsDescriptorMerge(env, *jad, *manifest, &error);
    return *merged != QAMS_NO_DESCRIPTOR;
}

// Closes in the reverse order of opening. It runs after every openDescriptors call, failed ones
// included, so handles may still hold their QAMS_NO_ sentinels.
static void closeDescriptors(QamsEnv* env, QamsJar* jar, QamsDescriptor* manifest, QamsDescriptor* jad,
                             QamsDescriptor* merged) {
    if (merged != manifest) QamsJadClose(env, merged);
    QamsJadClose(env, jad);
    QamsJadClose(env, manifest);
    QamsJarClose(env, jar);
}

// The Qams environment works in the memory after the first CLASS_NAME_AREA bytes, so the name
// written at name[0..] and the parser's data share the block without overlapping. memorySize is
// the room after that area. Returns the name's length, or -1 when it is empty.
int32_t mvVm_chooseClassName(const MKT_MIDP_Application* app, char* name, int32_t memorySize) {
    int32_t error = 0;
    QamsEnv* env = QamsEnvInitialize(memorySize, name + CLASS_NAME_AREA, &error);
    const char* chosen = SelectorClass;
    int32_t length = (int32_t)strlen(SelectorClass);
    QamsJar* jar = QAMS_NO_JAR;
    QamsDescriptor *manifest = QAMS_NO_DESCRIPTOR, *jad = QAMS_NO_DESCRIPTOR, *merged = QAMS_NO_DESCRIPTOR;
    if (env != QAMS_NO_ENV && openDescriptors(env, app, &jar, &manifest, &jad, &merged)) {
        int32_t n = 0;
        // A second MIDlet entry leaves the selector in place. Only then is list element 2 of the
        // "MIDlet-1" value taken as the class.
        if (QamsDescriptorGetValueByKey(env, merged, "MIDlet-2", 8, &n, &error) == nullptr) {
            const char* first = QamsDescriptorGetValueByKey(env, merged, "MIDlet-1", 8, &n, &error);
            const char* element = first ? QamsGetListElement(first, n, 2, &n, &error) : nullptr;
            if (element != nullptr) {
                chosen = element;
                // Clipped to CLASS_NAME_AREA - 1 bytes, so the terminator at name[length] still
                // lies inside the name area.
                length = n < CLASS_NAME_AREA - 1 ? n : CLASS_NAME_AREA - 1;
            }
        }
    }
    // element points into the environment's memory in the same block. The copy must come before
    // closeDescriptors and QamsEnvFinalize release that memory.
    memmove(name, chosen, (size_t)length);
    name[length] = 0;
    if (env != QAMS_NO_ENV) {
        closeDescriptors(env, jar, manifest, jad, merged);
        QamsEnvFinalize(env);
    }
    return length > 0 ? length : -1;
}

// ---------------------------------------------------------------------------------
// Application properties

static void* pointerAlloc(int32_t size, QamsEnv*) { return mvMemory_allocPointer(size); }
static void pointerFree(void* block, QamsEnv*) { mvMemory_freePointer(block); }

// mvVmStartMIDP sets this to the run's descriptors (the agent's for a test run) and clears it when
// the run ends.
void mvApp_setApplication(const MKT_MIDP_Application* app) { Start.app = app; }

// Looks up a UTF-16 key in the merged descriptors. It returns the value's full length and copies
// at most bufferSize bytes without a terminator. A 12-byte value with bufferSize 8 returns 12 with
// 8 bytes copied, so a result above bufferSize means a cut copy. Returns -1 when there is no
// application, the input is bad, the descriptors cannot be opened or the key is absent, and -2
// when memory is short.
int32_t mvApp_getAppProperty(const uint16_t* key, int32_t keyLength, char* buffer, int32_t bufferSize) {
    const MKT_MIDP_Application* app = Start.app;
    if (app == nullptr || key == nullptr || keyLength < 1) return -1;
    int32_t error = 0;
    QamsEnv* env = QamsEnvInitializeWith(pointerAlloc, pointerFree, &error);
    if (env == QAMS_NO_ENV) return -2;
    int32_t result = -1;
    QamsJar* jar = QAMS_NO_JAR;
    QamsDescriptor *manifest = QAMS_NO_DESCRIPTOR, *jad = QAMS_NO_DESCRIPTOR, *merged = QAMS_NO_DESCRIPTOR;
    // sized by the key's real UTF-8 length, which may be three bytes a character
    int32_t utfLength = unicode2utfstrlen(key, keyLength);
    char* utf = (char*)mvMemory_allocPointer(utfLength + 1);
    if (utf == nullptr) {
        result = -2;
    } else if (openDescriptors(env, app, &jar, &manifest, &jad, &merged)) {
        unicode2utf(key, keyLength, utf, utfLength + 1);
        int32_t n = 0;
        const char* value = QamsDescriptorGetValueByKey(env, merged, utf, utfLength, &n, &error);
        if (value != nullptr) {
            result = n;
            if (buffer != nullptr && bufferSize > 0) memcpy(buffer, value, (size_t)(n < bufferSize ? n : bufferSize));
        }
    }
    mvMemory_freePointer(utf);
    closeDescriptors(env, jar, manifest, jad, merged);
    QamsEnvFinalize(env);
    return result;
}

// ---------------------------------------------------------------------------------
// The runner

// Registers "/app.jar" and builds kvm_main's vector; -1 on failure.
static int32_t prepareKvm(const KvmStartRecord* record, int32_t paramCount, const P32<char>* params, int* argc) {
    const char* name = record->mainClass;
    if (name == nullptr) {
        mvTraceLog_error("Error: Application class name is NULL.\n");
        return -1;
    }
    strncpy(Start.mainClass, name, MAIN_CLASS_BUFFER - 1);
    const VmRunHooks* hooks = mvRunHooks();
    int32_t registered =
        hooks->registerMemoryFile(AppJarName, (const uint8_t*)record->jarAddr.get(),
                                  (int32_t(*)(uint8_t*, int32_t, int32_t))record->jarRead.get(), record->jarSize);
    if (registered < 0) {
        mvTraceLog_error("Error: can't set APP_JAR to mvMemStream %d.\n", registered);
        return -1;
    }
    // The agent rides in the start record's tckState and is non-null only for a test run.
    const MvTckAgent* agent = (const MvTckAgent*)record->tckState.get();
    if (agent != nullptr) {
        // Registered with no read callback, because the agent's JAR is always whole in memory:
        // downloaded, the start record's own, or copied by readWholeJar.
        registered = hooks->registerMemoryFile(TckJarName, agent->jar, nullptr, agent->jarLength);
        if (registered < 0) {
            mvTraceLog_error("Error: can't set TCK_JAR to mvMemStream %d.\n", registered);
            return -1;
        }
        if (Start.agentFetches) {
            registered = hooks->registerScheme(SocketScheme, SocketBridgeClass);
            if (registered < 0) {
                mvTraceLog_error("Error: can't set GCF for TCK %d.\n", registered);
                return -1;
            }
        }
    } else {
        registerInternalPackages(SocketBridgePackage);
    }
    // Counts the fixed words ("kvm", "-classpath", the path), the parameters, the class and the
    // terminator. Room for the MIDlet arguments is checked one by one in the loop below.
    if (3 + paramCount + 2 >= KVM_ARGUMENTS + 1) return -1;
    int n = 0;
    Start.argv[n++] = (char*)"kvm";
    Start.argv[n++] = (char*)"-classpath";
    Start.argv[n++] = (char*)(agent != nullptr ? TestClassPath : AppJarName);
    for (int32_t i = 0; i < paramCount; i++) Start.argv[n++] = params[i];
    Start.argv[n++] = Start.mainClass;
    // Walks the null-ended argument vector. From mvVmStartMIDP it holds just the MIDlet's class.
    for (const P32<const char>* a = record->arguments; a != nullptr && *a != nullptr; a++) {
        // Keeping n below KVM_ARGUMENTS means the terminator written after the loop lands at most
        // at argv[KVM_ARGUMENTS], the array's last slot.
        if (n >= KVM_ARGUMENTS) return -1;
        Start.argv[n++] = (char*)a->get();
    }
    Start.argv[n] = nullptr;
    *argc = n;
    return 0;
}

// The count stays the same however long a run goes: a root made per use would end some
// run at the table's size. Tests read it from the trace.
static void traceGlobalRoots() { mvTraceLog_info("global roots at the end of the run: %d\n", GlobalRootsLength); }

// Installs its own exit frame, so a VM exit through VmExitFrame longjmps back here. The longjmp
// path and the normal return do the same clean-up and restore the previous frame. The longjmp path
// returns VmExitCode, the other kvm_main's code, or -1 when prepareKvm failed.
static int32_t runKvm(KvmStartRecord* record, int32_t paramCount, const P32<char>* params) {
    jmp_buf* previous = VmExitFrame;
    jmp_buf exitFrame;
    VmExitFrame = &exitFrame;
    // volatile because it is set after setjmp in a function that longjmp can re-enter.
    volatile int32_t code = -1;
    if (setjmp(exitFrame) != 0) {
        VmExitFrame = previous;
        traceGlobalRoots();
        mvVm_endKvm();
        mvRunHooks()->unregisterMemoryFile(AppJarName, 0);
        mvRunHooks()->unregisterMemoryFile(TckJarName, 0);
        return VmExitCode;
    }
    const VmRunHooks* hooks = mvRunHooks();
    hooks->initNativeStackLimit();
    mvVm_setInKvm(1);
    mvVm_keepStartRecord(record);
    int argc = 0;
    if (prepareKvm(record, paramCount, params, &argc) == 0) {
        code = hooks->kvmMain(argc, Start.argv);
        mvTraceLog_info("kvm_main return code = %d\n", code);
        mvVm_setVmActive(0);
        // a stop or an abort left kvm_main through its exit: no stopped report, the same clean-up
        mvVmEvent_stopped(code, !mvVm_leftThroughExitFrame());
    }
    traceGlobalRoots();
    mvVm_endKvm();
    hooks->unregisterMemoryFile(AppJarName, 0);
    hooks->unregisterMemoryFile(TckJarName, 0);
    // The record is a local of mvVmStartMIDP, so nothing may keep pointing at it after this
    // returns.
    mvVm_keepStartRecord(nullptr);
    VmExitFrame = previous;
    return code;
}

// ---------------------------------------------------------------------------------
// mvVmStartMIDP

static void traceBanner() {
    // Builds "yyyy-mm-dd_hh:mm" from the compiler's __DATE__ and __TIME__. A day padded with a
    // space gets a leading '0', and date + 7 is the year.
    static const char Months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;  // "Mmm dd yyyy"
    int month = 1;
    for (int m = 0; m < 12; m++) {
        if (memcmp(Months + 3 * m, date, 3) == 0) month = m + 1;
    }
    char stamp[24];
    mvSprintf(stamp, sizeof stamp, "%s-%02d-%c%c_%c%c%c%c%c", date + 7, month, date[4] == ' ' ? '0' : date[4], date[5],
              __TIME__[0], __TIME__[1], __TIME__[2], __TIME__[3], __TIME__[4]);
    mvTraceLog_info("Movane VM for MIDP 2.0 / CLDC 1.1\n");
    mvTraceLog_info(" build date : %s\n", stamp);
}

static int32_t resetForRun() { return mvVm_resetKeepingHostState(MV_SECTIONS_PER_RUN); }

// A string, its terminating zero and the padding to the next four bytes: a length that is
// a multiple of four takes four bytes more, one of 4n + 3 takes 4n + 4.
static int32_t roundedLength(int32_t length) { return length + (4 - length % 4); }

// Reads the start record's JAR whole into memory through its callback: its size, -10
// when it does not fit, -1 when a read fails or brings nothing too many times in a row.
static int32_t readWholeJar(const MKT_MIDP_Application* app, uint8_t* memory, int32_t room) {
    // The callback takes (buffer, offset, size), the order the one-byte probe in mvVmStartMIDP
    // checks.
    if (app->jarSize > room) return -10;
    int32_t done = 0, idle = 0;
    while (done < app->jarSize) {
        int32_t n = app->jarRead.get()(memory + done, done, app->jarSize - done);
        if (n < 0) return -1;
        if (n == 0) {
            // Only empty reads count; any data resets the counter, so 10001 empty reads in a row
            // end the read.
            if (++idle > 10000) return -1;
            continue;
        }
        idle = 0;
        // A callback that reports more than was asked counts only the remainder, so done never
        // passes jarSize.
        done += n < app->jarSize - done ? n : app->jarSize - done;
    }
    return done;
}

// The test run's agent: 1 when the run goes on (the class and the heap possibly moved),
// else the start's result.
static int32_t prepareTestRun(const MKT_MIDP_Application* app, int32_t* paramCount, P32<char>* params, char** cursor,
                              int32_t* left, const char** midletClass) {
    MvTckAgent* agent = &Start.agent;
    // mvTck_agentInit may remove "-tck_host" and its value from params, dropping *paramCount by 2.
    int32_t init = mvTck_agentInit(agent, app, paramCount, params, *left, *cursor, *midletClass);
    if (init < 0) return MV_START_TEST_SERVER_REFUSED;
    // A start carrying test parameters whose class is no harness class ends mvVmStartMIDP with -1.
    // A failed fetch below ends it with 0.
    if (init == 0) return -1;
    const MvTckParams* given = (const MvTckParams*)app->tckParams.get();
    // Copied whole, so fields the agent does not replace, such as trusted and tckParams, stay the
    // start record's.
    Start.testApp = *app;
    Start.agentFetches = given->fetch != 0;
    if (Start.agentFetches) {
        int32_t status = mvTck_download(agent, 0);
        if (status != 200) {
            mvTraceLog_error("The test could not be fetched (%d): %s.\n", status,
                             status < 0 ? mvTck_errorText(status) : "the JAR's status was not 200");
            return 0;
        }
        *midletClass = agent->mainClass;
        Start.testApp.jadAddr = (const uint8_t*)agent->jad.get();
        Start.testApp.jadSize = agent->jadLength;
        Start.testApp.jadRead = nullptr;
        Start.testApp.jarAddr = agent->jar.get();
        Start.testApp.jarSize = agent->jarLength;
        Start.testApp.jarRead = nullptr;
        return 1;
    }
    // Without a fetch, a JAR given in memory is used in place. Only a JAR read through its
    // callback is copied into the block.
    if (app->jarAddr != nullptr) {
        agent->jar = (uint8_t*)app->jarAddr.get();
        agent->jarLength = app->jarSize;
        return 1;
    }
    int32_t read = readWholeJar(app, (uint8_t*)*cursor, *left);
    if (read < 0) return read;
    agent->jar = (uint8_t*)*cursor;
    agent->jarLength = read;
    // Rounds up to four bytes and adds nothing to an exact multiple: 1000 takes 1000, 1001 takes
    // 1004.
    int32_t taken = (read + 3) & ~3;
    *cursor += taken;
    *left -= taken;
    return 1;
}

int32_t mvVmStartMIDP(int32_t vmId, int32_t heapSize, void* heapAddr, const MKT_MIDP_Application* app,
                      VmEventHandler handler, int32_t vmParamCount, const char* const* vmParams,
                      const int32_t* vmParamLens) {
    traceBanner();
    // The running flag is checked here, before any reset, and again just before the run is marked
    // running.
    if (atomicLoad(&VmState.vmRunning) == 1) return -2;
    // mvVm_beginRun is called three times: without a handler while the state resets, with the
    // handler once the reset succeeded, and with app->trusted only after the record passes its
    // checks.
    int32_t reset = resetForRun();
    mvVm_beginRun(vmId, nullptr, 0);
    mvRunHooks()->resetRegistries();
    mvK6Event_resetForRun();
    if (reset != 0) {
        mvTraceLog_error("ERROR: VM variable initialization.\n");
        return reset;
    }
    mvVm_beginRun(vmId, handler, 0);
    mvTraceLog_info("===> mvVmStartMIDP\n");
    mvTraceLog_info("vmId:%d\n", vmId);
    mvTraceLog_info("heapAddr:0x%p\n", heapAddr);
    mvTraceLog_info("heapSize:%d\n", heapSize);
    mvTraceLog_info("EventHandler:%p\n", (void*)handler);
    mvTraceLog_info("vmParamCount:%d\n", vmParamCount);
    mvTraceLog_info("vmParams:0x%p\n", (const void*)vmParams);
    mvTraceLog_info("vmParamLens:0x%p\n", (const void*)vmParamLens);
    // Each rejection returns -1. The JAR needs an address or a callback, a descriptor given by
    // address or only by callback needs a positive size, and a given class name needs a positive
    // length.
    if (vmId < 1 || heapSize < 1 || heapAddr == nullptr || app == nullptr || app->jarSize < 1 ||
        (app->jarAddr == nullptr && app->jarRead == nullptr) || (app->jadAddr != nullptr && app->jadSize < 1) ||
        (app->jadAddr == nullptr && app->jadRead != nullptr && app->jadSize < 1) ||
        (app->className != nullptr && app->classNameLen < 1))
        return -1;
    mvTraceLog_info("===> MKT_MIDP_Application\n");
    // the record's own words
    mvTraceLog_info("jarAddr:0x%x\n", app->jarAddr.w);
    mvTraceLog_info("jarSize:%d\n", app->jarSize);
    mvTraceLog_info("jarRead:0x%x\n", app->jarRead.w);
    mvTraceLog_info("className:%d\n", (int32_t)app->className.w);
    mvTraceLog_info("classNameLen:%d\n", app->classNameLen);
    mvTraceLog_info("jadAddr:0x%x\n", app->jadAddr.w);
    mvTraceLog_info("jadSize:%d\n", app->jadSize);
    mvTraceLog_info("jadRead:0x%x\n", app->jadRead.w);
    mvTraceLog_info("trusted:%d\n", app->trusted);
    // A callback taking (buffer, offset, size) returns 1 for this one-byte read at offset 0. Any
    // other answer only raises a warning, and the start goes on.
    uint8_t probe = 0;
    if (app->jarAddr == nullptr && app->jarRead != nullptr && app->jarRead.get()(&probe, 0, 1) != 1)
        mvTraceLog_warning(
            "The parameters for jarRead() is not (buff, size, offset) but (buff, offset, size). Be careful.\n");
    if (app->jadAddr == nullptr && app->jadRead != nullptr && app->jadRead.get()(&probe, 0, 1) != 1)
        mvTraceLog_warning(
            "The parameters for jadRead() is not (buff, size, offset) but (buff, offset, size). Be careful.\n");
    mvVm_beginRun(vmId, handler, app->trusted);

    // the strings from the bottom of the block, the Java heap above them
    char* cursor = (char*)heapAddr;
    int32_t left = heapSize;
    int32_t nameLength;
    if (app->className != nullptr) {
        if (app->classNameLen > heapSize) return -10;
        memcpy(cursor, app->className.get(), (size_t)app->classNameLen);
        nameLength = app->classNameLen;
    } else {
        // mvVm_chooseClassName needs room past CLASS_NAME_AREA for its parser.
        if (heapSize <= CLASS_NAME_AREA) return -10;
        nameLength = mvVm_chooseClassName(app, cursor, heapSize - CLASS_NAME_AREA);
        if (nameLength < 1) return nameLength;
    }
    if (roundedLength(nameLength) > left) return -10;
    cursor[nameLength] = 0;
    const char* midletClass = cursor;
    cursor += roundedLength(nameLength);
    left -= roundedLength(nameLength);
    // the parameter table is words in the block (the block is low), then the strings
    P32<char>* params = nullptr;
    int32_t paramCount = vmParamCount > 0 ? vmParamCount : 0;
    if (paramCount > 0) {
        int32_t tableBytes = paramCount * (int32_t)sizeof(P32<char>);
        // Compares the count with left / 4 instead of the table's bytes with left.
        if (paramCount > left / (int32_t)sizeof(P32<char>)) return -10;
        params = (P32<char>*)cursor;
        cursor += tableBytes;
        left -= tableBytes;
        for (int32_t i = 0; i < paramCount; i++) {
            if (vmParams == nullptr || vmParams[i] == nullptr || vmParamLens == nullptr || vmParamLens[i] < 1)
                return -1;
            // the string, its terminator and its padding must all fit before any is written
            if (vmParamLens[i] >= left) return -10;
            // A 7-byte string takes 8 bytes, an 8-byte one 12.
            int32_t taken = roundedLength(vmParamLens[i]);
            if (taken > left) return -10;
            memcpy(cursor, vmParams[i], (size_t)vmParamLens[i]);
            cursor[vmParamLens[i]] = 0;
            params[i] = cursor;
            cursor += taken;
            left -= taken;
        }
    }
    atomicAnd(&VmState.stateFlags, ~0x7F);
    const MKT_MIDP_Application* sources = app;
    if (app->tckParams != nullptr) {
        // May shrink paramCount, move cursor and left past a copied JAR, and replace midletClass
        // with the class the server named.
        int32_t prepared = prepareTestRun(app, &paramCount, params, &cursor, &left, &midletClass);
        if (prepared != 1) return prepared;
        sources = &Start.testApp;
    }
    // Another start marked the VM running meanwhile.
    if (atomicLoad(&VmState.vmRunning) == 1) return -108;
    mvVm_setRunning(1);
    Start.app = sources;
    // A failed registration is only traced; the run goes on.
    if (!mvVmCallback_registerFunction(mvVm_ownCallbacks()))
        mvTraceLog_error("ERROR: mvVmCallback_registerFunction.\n");

    KvmStartRecord record = {};
    Start.midletArguments[0] = midletClass;
    Start.midletArguments[1] = nullptr;
    record.mainClass = MainClassOfRun;
    record.arguments = Start.midletArguments;
    // The JAR fields come from app, not sources. For a test run prepareKvm registers the agent's
    // JAR separately as /tck.jar.
    record.jarSize = app->jarSize;
    record.jarAddr = app->jarAddr;
    record.jarRead = (void*)app->jarRead.get();
    // Every piece taken before the heap is a multiple of four bytes, so heapStart keeps heapAddr's
    // alignment and the size is rounded down to four.
    record.heapSize = left & ~3;
    record.heapStart = cursor;
    if (app->tckParams != nullptr) record.tckState = &Start.agent;
    int32_t status = runKvm(&record, paramCount, params);

    mvTraceLog_info("core exit status: %d\n", status);
    // These overrides apply in order: a status above 1 becomes -127, every test run returns 2, and
    // a commanded stop wins with -11.
    if (status > 1) status = -127;
    if (app->tckParams != nullptr) status = 2;
    if (mvVm_takeStopCommanded()) status = -11;
    // Property lookups after the run find no application and return -1.
    Start.app = nullptr;
    mvVm_setRunning(0);
    return status;
}
