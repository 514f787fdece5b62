// Registries: internal and system packages, the URL checker, the scheme table, platform
// resources, open files, native finalizers and the start-up registrations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/hookscope.h"
#include "support/lowmem_fixture.h"
#include "support/vmasm.h"
#include "vm/loader/hooks.h"
#include "vm/loader/registries.h"

namespace {

// Each case gets a fresh Vm, registers an empty and a dotted prefix list, then checks one name; a
// fatal check must not return, must end the run with exit code 127 and must print the alert.
TEST(Registries, InternalPackages) {
    // The lists are null-terminated; this prefix is written with dots but must still match class
    // names written with slashes.
    static const char* const dotted[] = {"com.example.hidden.", nullptr};
    static const char* const emptyPrefix[] = {"", nullptr};
    struct Case {
        const char* name;
        const char* className;
        bool fatal;
    };
    // Array names of any depth are judged by their element class, primitive arrays never match,
    // and a package name without its trailing slash is not inside that package.
    const Case cases[] = {
        {"built-in internal package", "quelt/cldc/io/Secret", true},
        {"the library's record-store file", "com/movane/rms/RandomAccessFile", true},
        {"the library's record store", "com/movane/rms/IndexedRecordStoreManager", true},
        {"the library's permission states", "com/movane/security/DefaultPermission", true},
        {"the library's permission table", "com/movane/security/PermissionFactory", true},
        {"the library's security manager itself", "com/movane/security/midp20/SecurityManagerImpl", true},
        {"the security manager's checks only ask", "com/movane/security/SecurityManager", false},
        {"the library's public classes stay usable", "com/movane/util/Rectangle", false},
        {"a prefix written with dots matches slashes", "com/example/hidden/X", true},
        {"the package name itself without its slash", "quelt/cldc", false},
        {"ordinary class", "app/Main", false},
        {"an empty prefix never matches", "anything", false},
        {"an array of an internal class", "[Lcom/movane/rms/IndexedRecordStoreManager;", true},
        {"an array of arrays of an internal class", "[[[Lquelt/cldc/io/Secret;", true},
        {"an array matches a dotted prefix too", "[Lcom/example/hidden/X;", true},
        {"an array of a public class", "[Lcom/movane/util/Rectangle;", false},
        {"an array of a primitive type", "[[I", false},
        {"an array of an application class", "[Lapp/Main;", false},
    };
    for (const Case& c : cases) {
        vmasm::Vm vm;
        bool returned = false;
        // returned stays false when checkInternalPackage ends the run, which is how the fatal
        // cases are told apart.
        vmasm::RunResult r = vm.inside([&] {
            initInternalPackages();
            registerInternalPackages(emptyPrefix);
            registerInternalPackages(dotted);
            checkInternalPackage(c.className);
            returned = true;
        });
        EXPECT_EQ(returned, !c.fatal) << c.name;
        EXPECT_EQ(r.exitCode, c.fatal ? 127 : 0) << c.name;
        EXPECT_EQ(r.trace.find("ALERT: Cannot use class in Movane internal package") != std::string::npos, c.fatal)
            << c.name;
    }
}

// After more registrations than are kept, a name that matches none of them must still pass, and
// the run must end with code 0.
TEST(Registries, InternalPackageLookupStopsAtAnEmptySlot) {
    static const char* const later[] = {"late/", nullptr};
    vmasm::Vm vm;
    vmasm::RunResult r = vm.inside([&] {
        initInternalPackages();
        for (int i = 0; i < 12; i++) registerInternalPackages(later);  // slots beyond ten are not kept
        checkInternalPackage("early/X");
    });
    EXPECT_EQ(r.exitCode, 0) << r.trace;
}

// Built-in prefixes are compared as plain bytes, so a dotted name misses them, while registered
// prefixes given with dots match slash names; the jar name is passed with each class, and
// javaish/X shows a prefix must match up to its slash.
TEST(Registries, SystemClasses) {
    static const char* const extra[] = {"org.extra.", "net/x/", nullptr};
    struct Case {
        const char* name;
        const char* className;
        const char* jarName;
        int32_t expected;
    };
    const Case cases[] = {
        {"java/ in /sys.jar", "java/lang/Object", "/sys.jar", 0},
        {"javax/ in /app.jar", "javax/microedition/X", "/app.jar", 1},
        {"com/movane/", "com/movane/Y", "/app.jar", 1},
        {"quelt/cldc/", "quelt/cldc/Z", "/tck.jar", 1},
        {"a built-in prefix compares plain bytes", "java.lang.Object", "/app.jar", 0},
        {"a registered dotted prefix", "org/extra/A", "/app.jar", 1},
        {"a registered slash prefix", "net/x/B", "/app.jar", 1},
        {"application class", "app/Main", "/app.jar", 0},
        {"javaish is no package", "javaish/X", "/app.jar", 0},
    };
    // A single Vm runs every case, so the registered extra prefixes hold for all of them.
    vmasm::Vm vm;
    std::vector<int32_t> got;
    vmasm::RunResult r = vm.inside([&] {
        initSystemPackages();
        registerSystemPackages(extra);
        // Results are stored in case order, so got[i] is later compared with cases[i].
        for (const Case& c : cases) got.push_back(isSystemClass(c.className, c.jarName));
    });
    ASSERT_EQ(r.exitCode, 0) << r.trace;
    // The loop is bounded by got.size(), so it never indexes past the results that were actually
    // collected.
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
}

// Five lists are kept; the sixth call ends the run with exit code -1 before registered is bumped,
// so the count stops at 5.
TEST(Registries, SixthSystemPackageListEndsTheStart) {
    static const char* const list[] = {"a/", nullptr};
    vmasm::Vm vm;
    int registered = 0;
    vmasm::RunResult r = vm.inside([&] {
        initSystemPackages();
        for (int i = 0; i < 6; i++) {
            registerSystemPackages(list);
            registered++;
        }
    });
    EXPECT_EQ(registered, 5);
    EXPECT_EQ(r.exitCode, -1);
}

TEST(Registries, UrlChecker) {
    vmasm::Vm vm;
    std::vector<std::string> got;
    vmasm::RunResult r = vm.inside([&] {
        mvURLChecker_reset();
        // Right after a reset no checker name is set.
        got.push_back(mvURLChecker_getClassName() ? "set" : "null");
        // A null name returns -1 and logs the invalid-parameter line.
        got.push_back(std::to_string(mvURLChecker_registerClassName(nullptr)));
        got.push_back(std::to_string(mvURLChecker_registerClassName("first.Checker")));
        // A second registration also returns 0, replaces the stored name and logs an overwrite
        // line.
        got.push_back(std::to_string(mvURLChecker_registerClassName("second.Checker")));
        got.push_back(mvURLChecker_getClassName());
        // A null after a valid name still returns -1 and leaves second.Checker in place.
        got.push_back(std::to_string(mvURLChecker_registerClassName(nullptr)));
        got.push_back(mvURLChecker_getClassName());
        mvURLChecker_reset();
        got.push_back(mvURLChecker_getClassName() ? "set" : "null");
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(got,
              (std::vector<std::string>{"null", "-1", "0", "0", "second.Checker", "-1", "second.Checker", "null"}));
    EXPECT_NE(r.trace.find(
                  "mvURLChecker: Invalid parameter passed to mvURLChecker_registerClassName() - className is NULL.\n"),
              std::string::npos);
    EXPECT_NE(r.trace.find("mvURLChecker: Overwrite second.Checker with first.Checker."), std::string::npos) << r.trace;
}

// Each step is a closure that returns its result as a string, so registrations, lookups and
// removals can all be compared in one vector.
TEST(Registries, SchemeTable) {
    struct Step {
        const char* name;
        std::function<std::string()> act;
        const char* expected;
    };
    // The closures copy the pointers; string literals live for the whole program, so the copies
    // stay valid.
    auto reg = [](const char* s, const char* c) {
        return [=] { return std::to_string(mvGenericConnection_register(s, c)); };
    };
    auto get = [](const char* s) {
        return [=] {
            const char* c = mvGenericConnection_getClassName(s);
            return std::string(c ? c : "null");
        };
    };
    auto unreg = [](const char* s) { return [=] { return std::to_string(mvGenericConnection_unregister(s)); }; };
    // Lookups and duplicate checks ignore case, removing one scheme leaves the others in place, a
    // second removal gives -1, and after http is removed the next scheme becomes the third entry.
    const Step steps[] = {
        {"register http", reg("http", "HttpImpl"), "0"},
        {"register socket", reg("socket", "SocketImpl"), "0"},
        {"register sms", reg("sms", "SmsImpl"), "0"},
        {"case is ignored in lookups", get("HTTP"), "HttpImpl"},
        {"case is ignored in duplicates", reg("Http", "Other"), "-1"},
        {"unknown scheme", get("ftp"), "null"},
        {"unregister the first", unreg("http"), "0"},
        {"the others stay", get("socket"), "SocketImpl"},
        {"the last one stays", get("sms"), "SmsImpl"},
        {"unregister again", unreg("http"), "-1"},
        {"a new scheme goes to the third entry", reg("file", "FileImpl"), "0"},
        {"found", get("FILE"), "FileImpl"},
    };
    vmasm::Vm vm;
    std::vector<std::string> got;
    std::string third;
    vmasm::RunResult r = vm.inside([&] {
        mvGenericConnection_reset();
        for (const Step& s : steps) got.push_back(s.act());
        // fill the table: entries 4..20, then one too many
        static char names[20][8];
        for (int i = 0; i < 17; i++) {
            // The largest name, "s16", needs four bytes with its NUL and fits easily in eight.
            snprintf(names[i], sizeof names[i], "s%d", i);
            got.push_back(std::to_string(mvGenericConnection_register(names[i], "X")));
        }
        // With twenty entries held, this registration is refused with -1, and the lookup of file
        // that follows shows the table kept its contents.
        got.push_back(std::to_string(mvGenericConnection_register("overflow", "X")));
        got.push_back(get("file")());
        mvGenericConnection_reset();
        // After the reset even socket, which was never removed, is gone.
        got.push_back(get("socket")());
    });
    ASSERT_EQ(r.exitCode, 0);
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) EXPECT_EQ(got[i], steps[i].expected) << steps[i].name;
    // Layout of got: n step results, then 17 fills at n to n+16, the overflow at n+17, the file
    // lookup at n+18 and the socket lookup at n+19.
    size_t n = sizeof steps / sizeof steps[0];
    // i - n + 4 turns the result index into the entry number 4 to 20 for the failure message.
    for (size_t i = n; i < n + 17; i++) EXPECT_EQ(got[i], "0") << "filling entry " << i - n + 4;
    EXPECT_EQ(got[n + 17], "-1") << "a full table";
    EXPECT_EQ(got[n + 18], "FileImpl") << "the full table is unchanged";
    EXPECT_EQ(got[n + 19], "null") << "after the reset";
    EXPECT_NE(r.trace.find("mvGenericConnection: Error!! Http is already registered.\n"), std::string::npos);
    EXPECT_NE(r.trace.find("mvGenericConnection: Could not unregister. \"http\" is not found.\n"), std::string::npos);
    EXPECT_NE(r.trace.find("mvGenericConnection: Could not register. table is over."), std::string::npos);
}

// Each callback appends one letter, so the log shows the order and count of calls; the log is
// global because the callbacks are plain function pointers with no context.
std::string resourceLog;
void onResume(PlatformResource*) { resourceLog += "r"; }
void onFinalize(PlatformResource*) { resourceLog += "f"; }
void tagA(PlatformResource*) { resourceLog += "A"; }
void tagB(PlatformResource*) { resourceLog += "B"; }

TEST(Registries, PlatformResources) {
    // From the expected log, the second, third and fourth members are the suspend, resume and
    // finalize callbacks; partial has no suspend callback, so suspend adds nothing for it.
    LowRecord<PlatformResource> a({nullptr, tagA, tagA, tagA});
    LowRecord<PlatformResource> b({nullptr, tagB, tagB, tagB});
    LowRecord<PlatformResource> partial({nullptr, nullptr, onResume, onFinalize});
    vmasm::Vm vm;
    std::vector<int32_t> answers;
    resourceLog.clear();
    vmasm::RunResult r = vm.inside([&] {
        // A null resource returns 0; each real one returns 1, the repeat of a included, and the
        // log shows a is not called twice.
        answers.push_back(registerPlatformResource(nullptr));
        answers.push_back(registerPlatformResource(a.get()));
        answers.push_back(registerPlatformResource(b.get()));
        answers.push_back(registerPlatformResource(a.get()));  // already there: unchanged
        answers.push_back(registerPlatformResource(partial.get()));
        mvPlatformResourceSuspend();
        resourceLog += "|";
        mvPlatformResourceResume();
        resourceLog += "|";
        mvPlatformResourceFinalize();
        // The expected log ends with a single "ABf", so this second finalize calls nothing.
        mvPlatformResourceFinalize();  // once per run
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 1, 1, 1, 1}));
    // Callbacks run in registration order, a then b then partial, in every phase.
    EXPECT_EQ(resourceLog, "AB|ABr|ABf");
    EXPECT_NE(r.trace.find("--------- mvPlatformResourceSuspend()\n"), std::string::npos);
    EXPECT_NE(r.trace.find("--------- mvPlatformResourceResume()\n"), std::string::npos);
}

// The porting layer's close, replaced by a recorder in the test that needs it.
std::vector<int32_t> closedFiles;
// Records the handle and reports success, so closeAllOpenFiles sees every close succeed.
int32_t recordFileClose(int32_t handle) {
    closedFiles.push_back(handle);
    return 0;
}

TEST(Registries, OpenFiles) {
    vmasm::Vm vm;
    std::vector<int32_t> answers;
    closedFiles.clear();
    // Points MkRandomAccessFileClose at the recorder, so closes are captured instead of reaching
    // the file layer.
    HookScope<int32_t (*)(int32_t)> hook(LoaderHooks.MkRandomAccessFileClose, recordFileClose);
    vmasm::RunResult r = vm.inside([&] {
        unregisterOpenFile(5);  // no queue yet: nothing happens
        // Every registration returns 0, including handle 0 and the second 7.
        for (int32_t h : {0, 7, 9, 7, 11}) answers.push_back(registerOpenFile(h));
        unregisterOpenFile(7);   // the one nearer the head
        unregisterOpenFile(42);  // unknown
        closeAllOpenFiles();     // last in, first out; -1 back to 0
        closeAllOpenFiles();     // the queue is gone
        // Registering after the queue is gone starts a new one, so 3 is closed by the next call.
        answers.push_back(registerOpenFile(3));
        closeAllOpenFiles();
    });
    ASSERT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    // 11, 7, 9, 0 is the reverse of 0, 9, 7, 11, which shows the 7 registered first was the one
    // removed, and nothing was closed for 42.
    EXPECT_EQ(closedFiles, (std::vector<int32_t>{11, 7, 9, 0, 3}));
}

std::string finalizerLog;
// Appends "ok1" when the record has a next record linked after it and "ok0" otherwise, so the log
// shows the record's place in the list.
int32_t finalizeOk(OBJECT, NativeFinalizerRecord* r) {
    finalizerLog += "ok" + std::to_string((int)(r->next != nullptr));
    return 0;
}
// Returns a nonzero result so the warning path is exercised.
int32_t finalizeFails(OBJECT, NativeFinalizerRecord*) {
    finalizerLog += "fail";
    return 7;
}

TEST(Registries, NativeFinalizers) {
    vmasm::Vm vm;
    vm.cls("ui/Peer");
    // ui/SubPeer has ui/Peer as its superclass and has no finalizer of its own.
    vm.cls("ui/SubPeer", "ui/Peer");
    vm.cls("ui/Other");
    vm.cls("ui/Late");
    vm.cls("Plain");
    struct Case {
        const char* name;
        const char* instanceClass;
        int32_t result;
        const char* log;
    };
    // Object's finalizer is registered but must not run, neither for a class directly under Object
    // nor for Object itself.
    const Case cases[] = {
        {"the class's own finalizer, newest first", "ui/Other", 7, "fail"},
        {"a subclass runs its superclass's finalizer", "ui/SubPeer", 0, "ok1"},
        {"java/lang/Object's finalizer never runs", "Plain", 0, ""},
        {"nor for Object itself", "java/lang/Object", 0, ""},
    };
    // The third member is the callback, and clazz is set inside the run once class records exist.
    LowRecord<NativeFinalizerRecord> forObject({nullptr, nullptr, finalizeOk});
    LowRecord<NativeFinalizerRecord> forPeer({nullptr, nullptr, finalizeOk});
    LowRecord<NativeFinalizerRecord> forOther({nullptr, nullptr, finalizeFails});
    LowRecord<NativeFinalizerRecord> forLate({nullptr, nullptr, finalizeFails});
    std::vector<int32_t> results, lateResults;
    std::vector<std::string> logs;
    std::string lateLog;
    vmasm::RunResult r = vm.inside([&] {
        forObject->clazz = vm.classRecord("java/lang/Object");
        forPeer->clazz = vm.classRecord("ui/Peer");
        forOther->clazz = vm.classRecord("ui/Other");
        // Registered in the order Object, Peer, Other; newest first, forPeer is followed by
        // forObject, which is why the SubPeer case logs "ok1".
        registerNativeFinalizer(forObject.get());
        registerNativeFinalizer(forPeer.get());
        registerNativeFinalizer(forOther.get());
        for (const Case& c : cases) {
            finalizerLog.clear();
            ClassRecord* clazz = vm.classRecord(c.instanceClass);
            // The callback's result is passed back; 7 from ui/Other also prints a warning that
            // names the class.
            results.push_back(runNativeFinalizer(nullptr, clazz));
            logs.push_back(finalizerLog);
        }
        // a class met without a finalizer has one once one is registered for it
        finalizerLog.clear();
        ClassRecord* late = vm.classRecord("ui/Late");
        // Before forLate is registered, both calls return 0 and log nothing.
        lateResults.push_back(runNativeFinalizer(nullptr, late));
        lateResults.push_back(runNativeFinalizer(nullptr, late));
        forLate->clazz = late;
        registerNativeFinalizer(forLate.get());
        // Now the callback runs and returns 7, so the two earlier misses were not remembered as
        // "no finalizer".
        lateResults.push_back(runNativeFinalizer(nullptr, late));
        lateLog = finalizerLog;
    });
    ASSERT_EQ(r.exitCode, 0) << r.trace;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        EXPECT_EQ(results[i], cases[i].result) << cases[i].name;
        EXPECT_EQ(logs[i], cases[i].log) << cases[i].name;
    }
    EXPECT_EQ(lateResults, (std::vector<int32_t>{0, 0, 7}));
    EXPECT_EQ(lateLog, "fail");
    EXPECT_NE(r.trace.find("WARNING: Native finalize error. result: 7 instance:"), std::string::npos) << r.trace;
    EXPECT_NE(r.trace.find("class name ui/Other \n"), std::string::npos) << r.trace;
}

// Starts from empty registries, so every scheme, checker and system prefix seen afterwards comes
// from mvParts_Initializer.
TEST(Registries, PartsInitializer) {
    vmasm::Vm vm;
    std::vector<std::string> got;
    vmasm::RunResult r = vm.inside([&] {
        initSystemPackages();
        mvGenericConnection_reset();
        mvURLChecker_reset();
        got.push_back(std::to_string(mvParts_Initializer()));
        // HTTPS is found through a case-insensitive lookup, and socket gets no built-in class.
        for (const char* s : {"http", "HTTPS", "resource", "socket"}) {
            const char* c = mvGenericConnection_getClassName(s);
            got.push_back(c ? c : "null");
        }
        got.push_back(mvURLChecker_getClassName());
        // The initializer leaves application classes outside the system packages.
        got.push_back(std::to_string(isSystemClass("app/X", "/app.jar")));
        // the built-in list took the first of the five slots
        static const char* const list[] = {"x/", nullptr};
        // Each of these calls would end the run if the slots were already full, so the exit code
        // of 0 proves four more fit.
        for (int i = 0; i < 4; i++) registerSystemPackages(list);
        got.push_back("four more kept");
    });
    EXPECT_EQ(r.exitCode, 0) << r.trace;
    EXPECT_EQ(got, (std::vector<std::string>{"0", "quelt.cldc.io.j2me.http.HttpConnectionImpl",
                                             "quelt.cldc.io.j2me.http.HttpsConnectionImpl",
                                             "com.movane.io.j2me.resource.Protocol", "null",
                                             "quelt.cldc.io.MIDPURLChecker", "0", "four more kept"}));
}

// Slots 21 and 22 hold the size functions. The surface is two int32 values, width then height.
void* hostTable[42];
// Returns -1 unless it is given hostTable itself, so the test also checks that the toolkit passes
// its own table back.
int32_t imageWidth(void* surface, void** table) { return table == hostTable ? *(int32_t*)surface : -1; }
int32_t imageHeight(void* surface, void** table) { return table == hostTable ? ((int32_t*)surface)[1] : -1; }
// The toolkit's table, given by a stand-in of its getter in the test that needs it.
void** hostServices() { return hostTable; }

TEST(Registries, HostImageSizeThroughTheToolkitTable) {
    int32_t surface[2] = {176, 208};
    // The hook is not installed yet, so with no table the width comes back as 0.
    EXPECT_EQ(guiTk_hostImageWidth(surface), 0) << "no table yet";
    hostTable[21] = (void*)imageWidth;
    hostTable[22] = (void*)imageHeight;
    // From here the getter returns hostTable, whose slots 21 and 22 give 176 and 208 for this
    // surface.
    HookScope<void** (*)()> hook(LoaderHooks.GuiTkGetHostServices, hostServices);
    EXPECT_EQ(guiTk_hostImageWidth(surface), 176);
    EXPECT_EQ(guiTk_hostImageHeight(surface), 208);
}

}  // namespace
