// The inline cache: call sites cached per receiver class, the ring of 128 entries that
// gives the oldest site back its instruction, and the restoring of every cached site
// at the end of a run.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "main_method.h"
#include "methodcode.h"
#include "platform/lowmem.h"
#include "support/vmasm.h"

using namespace vmasm;

namespace {

using coretest::codeOf;

// What main's code looked like while it ran, read by a native at its end.
std::vector<uint8_t> codeWhileRunning;
int32_t nextIndexWhileRunning, wrappedWhileRunning;
uint8_t* entryZeroSite;
uint8_t* mainCode;
// Copies the code of the method in the current frame, which the tests take to be main because
// snapshot is called from main's last instructions. Copying while the run is live keeps the cached
// opcodes, which the end-of-run restore would otherwise erase.
void nativeSnapshot() {
    MethodRecord* m = Regs.fp->thisMethod;
    mainCode = m->u.code;
    codeWhileRunning.assign(m->u.code.get(), m->u.code + m->codeLength);
    // The ring's next index and wrap flag are read here because FinalizeInlineCaching sets both
    // back to 0 at the end of a run.
    nextIndexWhileRunning = InlineCacheNextIndex;
    wrappedWhileRunning = InlineCacheWrapped;
    // The site pointer held by entry 0, compared later against an address in mainCode to see which
    // site owns that entry.
    entryZeroSite = getInlineCacheEntry(0)->site;
}

// A.f and B.f (B extends A and overrides) answer 1 and 2; I.g is implemented by both.
void addReceivers(Vm& vm) {
    // Only the interface declares g abstract; A implements I, so B and every later subclass reach
    // g through A's or its own override.
    vm.cls("I", "java/lang/Object", ACC_PUBLIC | ACC_INTERFACE | ACC_ABSTRACT)
        .method("g", "()I", ACC_PUBLIC | ACC_ABSTRACT);
    ClassSpec& a = vm.cls("A");
    a.implements("I");
    a.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    a.method("f", "()I").code.iconst(1).op(OP_IRETURN);
    a.method("g", "()I").code.bipush(10).op(OP_IRETURN);
    // Final and declared only in A, so a call on a B still runs this body.
    a.method("fixed", "()I", ACC_PUBLIC | ACC_FINAL).code.iconst(5).op(OP_IRETURN);
    ClassSpec& b = vm.cls("B", "A");
    b.method("<init>", "()V").code.aload(0).invokespecial("A", "<init>", "()V").op(OP_RETURN);
    b.method("f", "()I").code.iconst(2).op(OP_IRETURN);
    b.method("g", "()I").code.bipush(20).op(OP_IRETURN);
}

TEST(InlineCache, AlternatingReceiversGiveCorrectResultsAndSitesAreRestored) {
    struct Case {
        const char* name;
        std::function<void(Code&)> call;  // receiver in local 3; leaves an int
        uint8_t cached;
        // 10,000 turns split 5,000 on A and 5,000 on B: 5000*1 + 5000*2 = 15000 for f and 5000*10
        // + 5000*20 = 150000 for g.
        int32_t expected;  // over 10,000 turns, A on even turns
    };
    const std::vector<Case> cases = {
        {"invokevirtual", [](Code& c) { c.aload(3).label("site").invokevirtual("A", "f", "()I"); },
         OP_INVOKEVIRTUAL_CACHED, 15000},
        {"invokeinterface", [](Code& c) { c.aload(3).label("site").invokeinterface("I", "g", "()I", 1); },
         OP_INVOKEINTERFACE_CACHED, 150000},
    };
    // A fresh Vm for each case, so the cache ring and the rewritten code never carry over from one
    // case to the next.
    for (const Case& k : cases) {
        Vm vm;
        addReceivers(vm);
        ClassSpec& t = vm.cls("T");
        t.resolvedPool = false;
        t.field("r", "I", ACC_STATIC);
        t.nativeMethod("snapshot", "()V", ACC_STATIC, nativeSnapshot);
        // Local 1 holds the A, local 2 the B, local 3 this turn's receiver and local 4 the turn
        // counter.
        Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(5).code;
        c.newObject("A").op(OP_DUP).invokespecial("A", "<init>", "()V").astore(1);
        c.newObject("B").op(OP_DUP).invokespecial("B", "<init>", "()V").astore(2);
        c.iconst(0).istore(4).label("loop");
        // Local 3 starts as A and becomes B only when i & 1 is nonzero, so even turns call A and
        // odd turns call B.
        c.aload(1).astore(3).iload(4).iconst(1).op(OP_IAND).branch(OP_IFEQ, "call").aload(2).astore(3).label("call");
        k.call(c);
        // Each call's result is added into T.r, so a call that reaches the wrong class's method
        // changes the total.
        c.getstatic("T", "r", "I").op(OP_IADD).putstatic("T", "r", "I");
        c.iinc(4, 1).iload(4).sipush(10000).branch(OP_IF_ICMPLT, "loop");
        // The snapshot runs after the last turn, while the site is still cached and before the
        // run's end restores it.
        c.invokestatic("T", "snapshot", "()V").op(OP_RETURN);
        // The label sits after the receiver's load, so this is the offset of the invoke opcode
        // itself.
        int site = c.labelAt("site");
        std::vector<uint8_t> original;
        std::vector<uint8_t> after;
        int32_t r = 0;
        // Runs after the run has ended, so after holds main's code once every cached site has been
        // restored.
        vm.afterRun = [&] {
            r = *vm.staticAddress("T", "r");
            after = codeOf(vm.classRecord("T"), "main");
        };
        codeWhileRunning.clear();
        RunResult result = vm.run("T");
        // The assembled bytes, never rewritten by the run, serve as the reference for the restore
        // checks.
        original = c.bytes;
        ASSERT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, k.expected) << k.name;
        // codeWhileRunning was cleared before the run, so an empty copy means snapshot never ran;
        // this also guards the index.
        ASSERT_GT(codeWhileRunning.size(), (size_t)site);
        EXPECT_EQ(codeWhileRunning[site], k.cached) << k.name;
        // The opcode and its two operand bytes must all be back in their original form once the
        // run has ended.
        EXPECT_EQ(after[site], original[site]) << k.name;
        EXPECT_EQ(after[site + 1], original[site + 1]) << k.name;
        EXPECT_EQ(after[site + 2], original[site + 2]) << k.name;
    }
}

// C extends A and answers 3 and 30; D extends B and inherits both of B's methods.
void addMoreReceivers(Vm& vm) {
    addReceivers(vm);
    ClassSpec& c = vm.cls("C", "A");
    c.method("<init>", "()V").code.aload(0).invokespecial("A", "<init>", "()V").op(OP_RETURN);
    c.method("f", "()I").code.iconst(3).op(OP_IRETURN);
    c.method("g", "()I").code.bipush(30).op(OP_IRETURN);
    // D declares only its constructor, so both f and g come from B: D answers 2 and 20.
    ClassSpec& d = vm.cls("D", "B");
    d.method("<init>", "()V").code.aload(0).invokespecial("B", "<init>", "()V").op(OP_RETURN);
}

// One site meets receivers in a repeating order: three classes are kept side by side, a
// fourth takes the place of the oldest, and a method inherited from a superclass is
// kept for the receiver's own class. Each call must still reach its class's method.
TEST(InlineCache, ReceiverOrdersReachEachClassesOwnMethod) {
    // 12000 divides evenly by 2, 3 and 4, so every order repeats a whole number of times: 6000,
    // 4000 or 3000 rounds.
    const int32_t turns = 12000;
    struct Case {
        const char* name;
        bool interface;
        const char* order;  // receiver classes, one letter each, repeated
        // For "ABCD" virtual, D inherits B.f, so one round sums 1+2+3+2 = 8, and 3000 rounds give
        // 24000.
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"virtual, three classes", false, "ABC", 4000 * (1 + 2 + 3)},
        {"virtual, three classes, one of them twice", false, "ABCB", 3000 * (1 + 2 + 3 + 2)},
        {"virtual, four classes with one inherited", false, "ABCD", 3000 * (1 + 2 + 3 + 2)},
        {"virtual, inherited beside its owner", false, "DB", 6000 * (2 + 2)},
        {"interface, three classes", true, "ABC", 4000 * (10 + 20 + 30)},
        {"interface, four classes with one inherited", true, "ABCD", 3000 * (10 + 20 + 30 + 20)},
        {"interface, inherited beside its owner", true, "DBDA", 3000 * (20 + 20 + 20 + 10)},
    };
    for (const Case& k : cases) {
        Vm vm;
        addMoreReceivers(vm);
        ClassSpec& t = vm.cls("T");
        t.resolvedPool = false;
        t.field("r", "I", ACC_STATIC);
        t.nativeMethod("snapshot", "()V", ACC_STATIC, nativeSnapshot);
        Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(5).code;
        int n = (int)strlen(k.order);
        // The array's element type is A, which works because every receiver class here is A or a
        // subclass of it.
        c.iconst(n).anewarray("A").astore(1);
        for (int i = 0; i < n; i++) {
            std::string name(1, k.order[i]);
            // Slot i gets a new instance of the class named by the i-th letter of the order.
            c.aload(1).iconst(i).newObject(name).op(OP_DUP).invokespecial(name, "<init>", "()V").op(OP_AASTORE);
        }
        c.iconst(0).istore(4).label("loop");
        // The receiver is element i % n; in "ABCD", turn 5 takes index 1, which is B.
        c.aload(1).iload(4).iconst(n).op(OP_IREM).op(OP_AALOAD).astore(3).aload(3).label("site");
        if (k.interface)
            c.invokeinterface("I", "g", "()I", 1);
        else
            c.invokevirtual("A", "f", "()I");
        c.getstatic("T", "r", "I").op(OP_IADD).putstatic("T", "r", "I");
        c.iinc(4, 1).iload(4).sipush(turns).branch(OP_IF_ICMPLT, "loop");
        c.invokestatic("T", "snapshot", "()V").op(OP_RETURN);
        int site = c.labelAt("site");
        int32_t r = 0;
        vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
        codeWhileRunning.clear();
        RunResult result = vm.run("T");
        ASSERT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(r, k.expected) << k.name;
        ASSERT_GT(codeWhileRunning.size(), (size_t)site);
        // Even after more receiver classes than are kept side by side, the site still holds the
        // cached opcode when the run ends.
        EXPECT_EQ(codeWhileRunning[site], k.interface ? OP_INVOKEINTERFACE_CACHED : OP_INVOKEVIRTUAL_CACHED) << k.name;
    }
}

TEST(InlineCache, FinalMethodIsCalledDirectlyWithoutAnEntry) {
    Vm vm;
    addReceivers(vm);
    ClassSpec& t = vm.cls("T");
    t.resolvedPool = false;
    t.field("r", "I", ACC_STATIC);
    t.nativeMethod("snapshot", "()V", ACC_STATIC, nativeSnapshot);
    Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    c.newObject("B").op(OP_DUP).invokespecial("B", "<init>", "()V").astore(1);
    // Both calls go through A.fixed on a B. 5 + 5 gives the expected 10.
    c.aload(1).label("site").invokevirtual("A", "fixed", "()I").aload(1).invokevirtual("A", "fixed", "()I").op(OP_IADD);
    c.putstatic("T", "r", "I").invokestatic("T", "snapshot", "()V").op(OP_RETURN);
    int site = c.labelAt("site");
    int32_t r = 0;
    vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
    RunResult result = vm.run("T");
    ASSERT_EQ(result.exitCode, 0) << result.trace;
    EXPECT_EQ(r, 10);
    // A final method has only one target, so the site is rewritten to a direct call instead of the
    // cached form.
    EXPECT_EQ(codeWhileRunning[site], OP_INVOKESPECIAL_QUICK);
    // No entry was taken from the ring, so its next index never moved from 0.
    EXPECT_EQ(nextIndexWhileRunning, 0);
}

TEST(InlineCache, SiteBeyondTheCapacityGivesTheOldestSiteBack) {
    Vm vm;
    addReceivers(vm);
    ClassSpec& t = vm.cls("T");
    t.resolvedPool = false;
    t.nativeMethod("snapshot", "()V", ACC_STATIC, nativeSnapshot);
    Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(2).code;
    c.newObject("A").op(OP_DUP).invokespecial("A", "<init>", "()V").astore(1);
    std::vector<int> sites;
    // INLINE_CACHE_SIZE + 1 distinct sites: one more than the ring holds, so the last site has to
    // reclaim entry 0.
    for (int i = 0; i <= INLINE_CACHE_SIZE; i++) {
        // The offset of the invokevirtual, one byte past the load of local 1 that comes before it.
        sites.push_back((int)c.bytes.size() + 1);
        c.aload(1).invokevirtual("A", "f", "()I").op(OP_POP);
    }
    c.invokestatic("T", "snapshot", "()V").op(OP_RETURN);
    std::vector<uint8_t> after;
    vm.afterRun = [&] { after = codeOf(vm.classRecord("T"), "main"); };
    RunResult result = vm.run("T");
    ASSERT_EQ(result.exitCode, 0) << result.trace;
    const std::vector<uint8_t>& original = c.bytes;
    // the 129th site took entry 0: the first site has its instruction back
    EXPECT_EQ(wrappedWhileRunning, 1);
    // After wrapping onto entry 0, the next entry to hand out is 1.
    EXPECT_EQ(nextIndexWhileRunning, 1);
    // Entry 0 now belongs to the last site, at sites[INLINE_CACHE_SIZE].
    EXPECT_EQ(entryZeroSite, mainCode + sites[INLINE_CACHE_SIZE]);
    for (int i = 0; i <= INLINE_CACHE_SIZE; i++) {
        int at = sites[i];
        if (i == 0) {
            // The first site lost its entry, so it holds the plain invokevirtual with its original
            // operands.
            EXPECT_EQ(codeWhileRunning[at], OP_INVOKEVIRTUAL) << "site " << i;
            EXPECT_EQ(codeWhileRunning[at + 1], original[at + 1]) << "site " << i;
            EXPECT_EQ(codeWhileRunning[at + 2], original[at + 2]) << "site " << i;
        } else {
            EXPECT_EQ(codeWhileRunning[at], OP_INVOKEVIRTUAL_CACHED) << "site " << i;
            // The cached operand is the entry index, high byte first. Site i holds entry i %
            // INLINE_CACHE_SIZE, so the last site holds 0.
            int entry = (codeWhileRunning[at + 1] << 8) | codeWhileRunning[at + 2];
            EXPECT_EQ(entry, i % INLINE_CACHE_SIZE) << "site " << i;
        }
        // at the end of the run every site holds its original bytes again
        EXPECT_EQ(after[at], original[at]) << "site " << i;
        EXPECT_EQ(after[at + 1], original[at + 1]) << "site " << i;
        EXPECT_EQ(after[at + 2], original[at + 2]) << "site " << i;
    }
}

TEST(InlineCache, RingReleasesInOrderAndFinalizeRestoresEverySite) {
    struct Case {
        const char* name;
        int created;
        // Each creation past INLINE_CACHE_SIZE releases the oldest entry. With 2*128+64 = 320
        // sites, 320 - 128 = 192 are given back before the end.
        int restoredByRing;  // sites given back by the ring before the end
    };
    const std::vector<Case> cases = {
        {"half full", 64, 0},
        {"exactly full", INLINE_CACHE_SIZE, 0},
        {"one over", INLINE_CACHE_SIZE + 1, 1},
        {"round and a half", INLINE_CACHE_SIZE * 2 + 64, INLINE_CACHE_SIZE + 64},
    };
    for (const Case& k : cases) {
        Vm vm;
        // call sites are kept in words: low memory
        uint8_t* sites = (uint8_t*)lowCalloc(3, (size_t)k.created);
        // Each simulated site holds a plain invokevirtual with its own index i as the two-byte
        // operand, so a restore can be checked site by site.
        for (int i = 0; i < k.created; i++) {
            sites[3 * i] = OP_INVOKEVIRTUAL;
            sites[3 * i + 1] = (uint8_t)(i >> 8);
            sites[3 * i + 2] = (uint8_t)i;
        }
        // -1 remains only if the lambda returned early because an entry index was wrong, which
        // makes the check at 269 fail.
        int stillCached = -1;
        bool finalizedAll = false;
        RunResult result = vm.inside([&] {
            // Any method record will do as the entry's method; this one is the first in Object's
            // method table.
            MethodRecord* method = &JavaLangObject->methodTable->methods[0];
            for (int i = 0; i < k.created; i++) {
                uint8_t* site = &sites[3 * i];
                // The ring must hand out indexes in order, wrapping around: i % INLINE_CACHE_SIZE.
                int entry = createInlineCacheEntry(method, site);
                if (entry != i % INLINE_CACHE_SIZE) return;
                // As the interpreter does, the site is rewritten to the cached opcode with its
                // entry index only after the entry exists.
                site[0] = OP_INVOKEVIRTUAL_CACHED;
                site[1] = (uint8_t)(entry >> 8);
                site[2] = (uint8_t)entry;
            }
            stillCached = 0;
            // Sites already released by the ring are back to invokevirtual, so they are not
            // counted here.
            for (int i = 0; i < k.created; i++) stillCached += sites[3 * i] == OP_INVOKEVIRTUAL_CACHED;
            // Restores every site still cached and resets the ring, so both its next index and its
            // wrap flag must read 0.
            FinalizeInlineCaching();
            finalizedAll = InlineCacheNextIndex == 0 && InlineCacheWrapped == 0;
        });
        ASSERT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        // For "one over": 129 created and 1 released, so 128 are still cached before finalizing.
        EXPECT_EQ(stillCached, k.created - k.restoredByRing) << k.name;
        EXPECT_TRUE(finalizedAll) << k.name;
        for (int i = 0; i < k.created; i++) {
            EXPECT_EQ(sites[3 * i], OP_INVOKEVIRTUAL) << k.name << " site " << i;
            EXPECT_EQ((sites[3 * i + 1] << 8) | sites[3 * i + 2], i) << k.name << " site " << i;
        }
        // The simulated sites came from lowCalloc, so they go back through lowFree.
        lowFree(sites);
    }
}

// A cached interface call that meets a receiver without a public method ends the run,
// named after the method the entry held.
TEST(InlineCache, CachedInterfaceCallWithoutAPublicMethodIsFatal) {
    struct Case {
        const char* name;
        bool declaresG;  // C declares a package-private g; else none at all
    };
    const std::vector<Case> cases = {{"non-public method", true}, {"no method", false}};
    for (const Case& k : cases) {
        Vm vm;
        addReceivers(vm);
        ClassSpec& c2 = vm.cls("C");
        c2.implements("I");
        c2.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
        if (k.declaresG) c2.method("g", "()I", 0).code.iconst(3).op(OP_IRETURN);
        ClassSpec& t = vm.cls("T");
        t.resolvedPool = false;
        // One interface call site, shared by both calls: A's call caches it with A.g, and C then
        // meets the already-cached site.
        t.method("call", "(LI;)I", ACC_STATIC).code.aload(0).invokeinterface("I", "g", "()I", 1).op(OP_IRETURN);
        Code& c = t.method("main", MAIN_SIG, MAIN_FLAGS).code;
        c.newObject("A").op(OP_DUP).invokespecial("A", "<init>", "()V").invokestatic("T", "call", "(LI;)I").op(OP_POP);
        c.newObject("C")
            .op(OP_DUP)
            .invokespecial("C", "<init>", "()V")
            .invokestatic("T", "call", "(LI;)I")
            .op(OP_POP)
            .op(OP_RETURN);
        RunResult result = vm.run("T");
        // The run ends with 127, and the alert names g.()I, the method the entry held.
        EXPECT_EQ(result.exitCode, 127) << k.name;
        EXPECT_NE(result.trace.find("ALERT: No such method g.()I\n"), std::string::npos) << k.name << "\n"
                                                                                         << result.trace;
    }
}

}  // namespace
