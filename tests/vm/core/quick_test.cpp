// Quickened and combined opcodes: every instruction the slow interpreter rewrites gives
// the same results before and after its rewrite (and in read-only code, where it is
// never rewritten); every combined instruction gives the results of the standard
// sequence it stands for.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "main_method.h"
#include "methodcode.h"
#include "support/hookscope.h"
#include "support/vmasm.h"
#include "vm/core/hooks.h"

using namespace vmasm;

namespace {

// The opcode at the probed site, read by a native at the end of main (before the run's
// end puts cached call sites back).
int probeOffset;
int probedOpcode;
void nativeProbe() { probedOpcode = Regs.fp->thisMethod->u.code[probeOffset]; }

// Preparation that only marks the method, as the loader's leaves every method it saw.
void markPrepared(MethodRecord* m) {
    if (!(m->accessFlags & (ACC_NATIVE | ACC_ABSTRACT))) m->accessFlags |= ACC_PREPARED;
}

// Makes the whole heap count as the image's read-only bytecode for this run.
RomImage readOnlyImage;
void treatAllCodeAsReadOnly() {
    readOnlyImage = *CurrentRomImage;
    readOnlyImage.codeAreaStart = HeapStart;
    readOnlyImage.codeAreaEnd = (char*)HeapStart + HeapSize;
    CurrentRomImage = &readOnlyImage;
    RomCodeStart = (uintptr_t)HeapStart;
    RomCodeBytes = (uintptr_t)HeapSize;
}

// The bits of a double, as the double tests compare results and write constants.
int64_t doubleBits(double v) {
    int64_t b;
    memcpy(&b, &v, 8);
    return b;
}

// The class R of the double tests: a constructor, the given instance fields and the
// statics out and out2 (doubles) and caught (an int).
ClassSpec& addDoubleTestClass(Vm& vm, const std::vector<std::pair<const char*, const char*>>& fields) {
    ClassSpec& r = vm.cls("R");
    for (const auto& f : fields) r.field(f.first, f.second);
    r.field("out", "D", ACC_STATIC).field("out2", "D", ACC_STATIC).field("caught", "I", ACC_STATIC);
    r.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    return r;
}

// The end of a turn of the double tests' loops (label "join", three turns counted in
// local 2 from "loop"), and, emitted after the method's return, the handler of a null
// object read in [from, to): it counts into R.caught and joins the next turn; the values
// beneath the object are dropped with the frame's stack.
void endTurn(Code& c) { c.label("join").iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop"); }
void countNullsCaught(MethodSpec& main) {
    Code& c = main.code;
    c.label("caught").op(OP_POP).getstatic("R", "caught", "I").iconst(1).op(OP_IADD);
    c.putstatic("R", "caught", "I").branch(OP_GOTO, "join");
    main.handler("from", "to", "caught", "java/lang/NullPointerException");
}

// What a double test's run left in R: out, out2 (as bits) and caught.
struct DoubleOutcome {
    int64_t out = 0, out2 = 0;
    int32_t caught = 0;
};
DoubleOutcome runDoubleTest(Vm& vm) {
    DoubleOutcome o;
    vm.afterRun = [&] {
        memcpy(&o.out, vm.staticAddress("R", "out"), 8);
        memcpy(&o.out2, vm.staticAddress("R", "out2"), 8);
        o.caught = *vm.staticAddress("R", "caught");
    };
    RunResult result = vm.run("R");
    EXPECT_EQ(result.exitCode, 0) << result.trace;
    return o;
}

// P: fields, statics, methods of each kind; Q extends P and overrides virt; I is
// implemented by P. main (in P) runs body three times with the turn in local 2 and
// sums the int each turn leaves into the static acc.
void addClasses(Vm& vm, const std::function<void(Code&)>& body) {
    ClassSpec& iface = vm.cls("I", "java/lang/Object", ACC_PUBLIC | ACC_INTERFACE | ACC_ABSTRACT);
    iface.method("ifn", "(I)I", ACC_PUBLIC | ACC_ABSTRACT);
    ClassSpec& p = vm.cls("P");
    p.implements("I");
    p.field("i", "I").field("arr", "[I").field("j", "J");
    p.field("si", "I", ACC_STATIC)
        .field("sarr", "[I", ACC_STATIC)
        .field("sj", "J", ACC_STATIC)
        .field("acc", "I", ACC_STATIC);
    p.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    p.method("virt", "(I)I").code.iload(1).iconst(1).op(OP_IADD).op(OP_IRETURN);
    p.method("fin", "(I)I", ACC_PUBLIC | ACC_FINAL).code.iload(1).iconst(2).op(OP_IADD).op(OP_IRETURN);
    p.method("priv", "(I)I", ACC_PRIVATE).code.iload(1).iconst(3).op(OP_IADD).op(OP_IRETURN);
    p.method("st", "(I)I", ACC_PUBLIC | ACC_STATIC).code.iload(0).iconst(4).op(OP_IADD).op(OP_IRETURN);
    p.method("ifn", "(I)I").code.iload(1).iconst(5).op(OP_IADD).op(OP_IRETURN);
    p.nativeMethod("probe", "()V", ACC_STATIC, nativeProbe);
    MethodSpec& main = p.method("main", MAIN_SIG, MAIN_FLAGS).locals(4);
    Code& c = main.code;
    c.newObject("P").op(OP_DUP).invokespecial("P", "<init>", "()V").astore(1);
    c.aload(1).iconst(3).putfield("P", "i", "I");
    c.aload(1).iconst(4).newarray(T_INT).putfield("P", "arr", "[I");
    c.aload(1).ldc2Long(0x100000007LL).putfield("P", "j", "J");
    c.iconst(5).newarray(T_INT).putstatic("P", "sarr", "[I");
    // a zero beneath the body's work, added to its result, shows a stack left a word off
    c.iconst(0).istore(2).label("loop").iconst(0);
    body(c);
    c.op(OP_IADD).getstatic("P", "acc", "I").op(OP_IADD).putstatic("P", "acc", "I");
    c.iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop");
    c.invokestatic("P", "probe", "()V").op(OP_RETURN);
    ClassSpec& q = vm.cls("Q", "P");
    q.method("<init>", "()V").code.aload(0).invokespecial("P", "<init>", "()V").op(OP_RETURN);
    q.method("virt", "(I)I").code.iload(1).bipush(10).op(OP_IADD).op(OP_IRETURN);
}

TEST(QuickOpcodes, SameResultsBeforeAndAfterRewriteAndInReadOnlyCode) {
    struct Case {
        const char* name;
        std::function<void(Code&)> body;  // marks the instruction under test with "site"
        uint8_t quick;
        int32_t expected;  // sum over the turns 0, 1, 2
    };
    const std::vector<Case> cases = {
        {"getfield int", [](Code& c) { c.aload(1).label("site").getfield("P", "i", "I"); }, OP_GETFIELD_QUICK, 9},
        {"getfield reference", [](Code& c) { c.aload(1).label("site").getfield("P", "arr", "[I").op(OP_ARRAYLENGTH); },
         OP_GETFIELDP_QUICK, 12},
        {"getfield long", [](Code& c) { c.aload(1).label("site").getfield("P", "j", "J").op(OP_L2I); },
         OP_GETFIELD2_QUICK, 21},
        {"putfield int",
         [](Code& c) { c.aload(1).iload(2).label("site").putfield("P", "i", "I").aload(1).getfield("P", "i", "I"); },
         OP_PUTFIELD_QUICK, 3},
        {"putfield long",
         [](Code& c) {
             c.aload(1).iload(2).op(OP_I2L).iconst(40).op(OP_LSHL).label("site").putfield("P", "j", "J");
             c.aload(1).getfield("P", "j", "J").bipush(40).op(OP_LUSHR).op(OP_L2I);
         },
         OP_PUTFIELD2_QUICK, 3},
        {"getstatic int", [](Code& c) { c.label("site").getstatic("P", "si", "I").iload(2).op(OP_IADD); },
         OP_GETSTATIC_QUICK, 3},
        {"getstatic reference", [](Code& c) { c.label("site").getstatic("P", "sarr", "[I").op(OP_ARRAYLENGTH); },
         OP_GETSTATICP_QUICK, 15},
        {"getstatic long", [](Code& c) { c.label("site").getstatic("P", "sj", "J").op(OP_L2I).iload(2).op(OP_IADD); },
         OP_GETSTATIC2_QUICK, 3},
        {"putstatic int", [](Code& c) { c.iload(2).label("site").putstatic("P", "si", "I").getstatic("P", "si", "I"); },
         OP_PUTSTATIC_QUICK, 3},
        {"putstatic long",
         [](Code& c) {
             c.iload(2).op(OP_I2L).iconst(33).op(OP_LSHL).label("site").putstatic("P", "sj", "J");
             c.getstatic("P", "sj", "J").bipush(33).op(OP_LSHR).op(OP_L2I);
         },
         OP_PUTSTATIC2_QUICK, 3},
        {"invokevirtual through the inline cache",
         [](Code& c) { c.aload(1).iload(2).label("site").invokevirtual("P", "virt", "(I)I"); }, OP_INVOKEVIRTUAL_CACHED,
         6},
        {"invokevirtual meeting two receiver classes in turn",
         [](Code& c) {
             c.iconst(2).anewarray("P").op(OP_DUP).iconst(0).aload(1).op(OP_AASTORE);
             c.op(OP_DUP).iconst(1).newObject("Q").op(OP_DUP).invokespecial("Q", "<init>", "()V").op(OP_AASTORE);
             c.iload(2).iconst(1).op(OP_IAND).op(OP_AALOAD).iload(2).label("site").invokevirtual("P", "virt", "(I)I");
         },
         OP_INVOKEVIRTUAL_CACHED, 15},
        {"invokevirtual of a final method",
         [](Code& c) { c.aload(1).iload(2).label("site").invokevirtual("P", "fin", "(I)I"); }, OP_INVOKESPECIAL_QUICK,
         9},
        {"invokespecial of a private method",
         [](Code& c) { c.aload(1).iload(2).label("site").invokespecial("P", "priv", "(I)I"); }, OP_INVOKESPECIAL_QUICK,
         12},
        {"invokestatic", [](Code& c) { c.iload(2).label("site").invokestatic("P", "st", "(I)I"); },
         OP_INVOKESTATIC_QUICK, 15},
        {"invokeinterface through the inline cache",
         [](Code& c) { c.aload(1).iload(2).label("site").invokeinterface("I", "ifn", "(I)I", 2); },
         OP_INVOKEINTERFACE_CACHED, 18},
        {"new",
         [](Code& c) {
             c.label("site")
                 .newObject("Q")
                 .op(OP_DUP)
                 .invokespecial("Q", "<init>", "()V")
                 .iload(2)
                 .invokevirtual("P", "virt", "(I)I");
         },
         OP_NEW_QUICK, 33},
        {"anewarray", [](Code& c) { c.iload(2).label("site").anewarray("java/lang/String").op(OP_ARRAYLENGTH); },
         OP_ANEWARRAY_QUICK, 3},
        {"multianewarray",
         [](Code& c) {
             c.iconst(2).iload(2).label("site").multianewarray("[[I", 2).iconst(1).op(OP_AALOAD).op(OP_ARRAYLENGTH);
         },
         OP_MULTIANEWARRAY_QUICK, 3},
        {"checkcast",
         [](Code& c) { c.aload(1).label("site").checkcast("I").iload(2).invokeinterface("I", "ifn", "(I)I", 2); },
         OP_CHECKCAST_QUICK, 18},
        {"instanceof",
         [](Code& c) {
             c.aload(1)
                 .label("site")
                 .instanceOf("Q")
                 .newObject("Q")
                 .op(OP_DUP)
                 .invokespecial("Q", "<init>", "()V")
                 .instanceOf("I")
                 .op(OP_IADD);
         },
         OP_INSTANCEOF_QUICK, 3},
    };
    for (const Case& c : cases) {
        // read-only code is never rewritten, and a call of a method that needs no more
        // preparation (as the loader's preparation leaves it) may be made in the loop
        // itself, there only: elsewhere the site is still rewritten
        for (int mode = 0; mode < 4; mode++) {
            bool readOnly = mode & 1, prepared = mode & 2;
            Vm vm;
            HookScope<void (*)(MethodRecord*)> preparation(CoreHooks.prepareMethod,
                                                           prepared ? markPrepared : CoreHooks.prepareMethod);
            int siteOffset = -1;
            int original = -1;
            addClasses(vm, [&](Code& code) {
                c.body(code);
                siteOffset = code.labelAt("site");
                original = code.bytes[siteOffset];
            });
            if (readOnly) vm.beforeStart = treatAllCodeAsReadOnly;
            int32_t acc = 0;
            vm.afterRun = [&] { acc = *vm.staticAddress("P", "acc"); };
            probeOffset = siteOffset;
            probedOpcode = -1;
            RunResult r = vm.run("P");
            std::string name =
                std::string(c.name) + (readOnly ? " (read-only code)" : "") + (prepared ? " (prepared)" : "");
            EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.trace;
            EXPECT_EQ(acc, c.expected) << name;
            EXPECT_EQ(probedOpcode, readOnly ? original : (int)c.quick) << name;
        }
    }
}

// Preparation whose first attempt at R.virt raises, as the loader's does when a
// reference it resolves fails; every later one marks the method.
int virtPreparations;
void prepareVirtOnSecondTry(MethodRecord* m) {
    if (strcmp(changeKeyToName(m->nt.k.nameKey, nullptr), "virt") == 0 && virtPreparations++ == 0)
        raiseException(NoClassDefFoundError);
    markPrepared(m);
}

// The loop calls the method a read-only virtual site keeps without asking whether it is
// prepared: a site whose method's preparation raised keeps nothing, and the next call
// prepares again. Three turns of acc += r.virt(turn), the first caught (-33).
TEST(QuickOpcodes, ReadOnlyVirtualSiteKeepsOnlyAPreparedMethod) {
    for (bool readOnly : {false, true}) {
        Vm vm;
        HookScope<void (*)(MethodRecord*)> preparation(CoreHooks.prepareMethod, prepareVirtOnSecondTry);
        virtPreparations = 0;
        ClassSpec& r = vm.cls("R");
        r.field("acc", "I", ACC_STATIC);
        r.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
        r.method("virt", "(I)I").code.iload(1).iconst(1).op(OP_IADD).op(OP_IRETURN);
        MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(3);
        Code& c = main.code;
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(1);
        c.iconst(0).istore(2).label("loop");
        c.aload(1).iload(2).label("from").invokevirtual("R", "virt", "(I)I").label("to");
        c.label("join").getstatic("R", "acc", "I").op(OP_IADD).putstatic("R", "acc", "I");
        c.iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop").op(OP_RETURN);
        c.label("caught").op(OP_POP).bipush(-33).branch(OP_GOTO, "join");
        main.handler("from", "to", "caught", "java/lang/NoClassDefFoundError");
        vm.beforeStart = [&] {
            // as loaded: unprepared
            MethodTable* t = vm.classRecord("R")->methodTable;
            for (uint32_t i = 0; i < t->length; i++) t->methods[i].accessFlags &= ~(uint32_t)ACC_PREPARED;
            if (readOnly) treatAllCodeAsReadOnly();
        };
        int32_t acc = 0;
        vm.afterRun = [&] { acc = *vm.staticAddress("R", "acc"); };
        RunResult result = vm.run("R");
        const char* name = readOnly ? "read-only code" : "loaded code";
        EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.trace;
        EXPECT_EQ(acc, -33 + 2 + 3) << name;
        // loaded code's site is rewritten before the call, and its cache does not ask
        if (readOnly) {
            EXPECT_EQ(virtPreparations, 2) << name;
        }
    }
}

// A field read right behind the load of its object may run as one step with it: the
// same values in every form, and a null object raises at the field access itself (the
// handler covers only that instruction); so also for the object kept by dup for a
// field update (o.f += x). Locals: 1 and 5 an R (i = 3, arr = int[4],
// j = 0x100000007), 3 and 6 null; the turn in 2. Three turns, the first before the
// rewrite to the quick form; each turn adds its int (or -33 when caught) to R.acc.
TEST(QuickOpcodes, FieldReadOfAJustLoadedReference) {
    struct Case {
        const char* name;
        int local;
        const char* field;
        const char* signature;
        bool dup;  // the field read from a copy of the object; the object is dropped after
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"aload_1, int field", 1, "i", "I", false, 9},
        {"aload 5, reference field", 5, "arr", "[I", false, 12},
        {"aload 5, long field", 5, "j", "J", false, 21},
        {"aload_3 of null, reference field", 3, "arr", "[I", false, -99},
        {"aload 6 of null, int field", 6, "i", "I", false, -99},
        {"aload 6 of null, long field", 6, "j", "J", false, -99},
        {"dup, long field", 5, "j", "J", true, 21},
        {"dup, int field", 1, "i", "I", true, 9},
        {"dup of null, long field", 6, "j", "J", true, -99},
    };
    for (const Case& k : cases) {
        Vm vm;
        ClassSpec& r = vm.cls("R");
        r.field("i", "I").field("arr", "[I").field("j", "J").field("acc", "I", ACC_STATIC);
        r.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
        MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(7);
        Code& c = main.code;
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").op(OP_DUP).astore(1).astore(5);
        c.aload(1).iconst(3).putfield("R", "i", "I");
        c.aload(1).iconst(4).newarray(T_INT).putfield("R", "arr", "[I");
        c.aload(1).ldc2Long(0x100000007LL).putfield("R", "j", "J");
        c.op(OP_ACONST_NULL).astore(3).op(OP_ACONST_NULL).astore(6);
        c.iconst(0).istore(2).label("loop");
        c.aload(k.local);
        if (k.dup) c.op(OP_DUP);
        c.label("from").getfield("R", k.field, k.signature).label("to");
        if (k.signature[0] == '[') c.op(OP_ARRAYLENGTH);
        if (k.signature[0] == 'J') c.op(OP_L2I);
        if (k.dup) c.op(OP_SWAP).op(OP_POP);
        c.label("join").getstatic("R", "acc", "I").op(OP_IADD).putstatic("R", "acc", "I");
        c.iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop").op(OP_RETURN);
        c.label("caught").op(OP_POP).bipush(-33).branch(OP_GOTO, "join");
        main.handler("from", "to", "caught", "java/lang/NullPointerException");
        int32_t acc = 0;
        vm.afterRun = [&] { acc = *vm.staticAddress("R", "acc"); };
        RunResult result = vm.run("R");
        EXPECT_EQ(result.exitCode, 0) << k.name << "\n" << result.trace;
        EXPECT_EQ(acc, k.expected) << k.name;
    }
}

// A double field read with arithmetic behind it, which the loop may run in one step:
// each gives the bits the instructions give apart (the product rounded before it is
// added, the operands in their order; a product then multiplied by a local, local 3,
// and summed), a null object still raises at the read, and a read with no arithmetic
// behind it pushes the field. The object comes from a local
// (read and push in one step) or from another field (the read's own handler). Three
// turns, so that the reads are rewritten after the first; the last result is kept.
TEST(QuickOpcodes, DoubleFieldReadWithArithmeticBehindIt) {
    const double under = 7.5, second = -1.25, field = 0.3, third = 1.3;
    struct Case {
        const char* name;
        std::vector<int> ops;  // behind the read
        bool twoUnder;         // `second` pushed after `under`, both beneath the field
        double expected;
    };
    const std::vector<Case> cases = {
        {"dadd", {OP_DADD}, false, under + field},
        {"dsub keeps the order", {OP_DSUB}, false, under - field},
        {"dmul", {OP_DMUL}, false, under * field},
        {"ddiv keeps the order", {OP_DDIV}, false, under / field},
        {"dmul then dadd", {OP_DMUL, OP_DADD}, true, under + second * field},
        {"dmul then dsub", {OP_DMUL, OP_DSUB}, true, under - second * field},
        {"dmul then dmul", {OP_DMUL, OP_DMUL}, true, under * (second * field)},
        {"dmul, dload_3, dmul, dadd", {OP_DMUL, OP_DLOAD_3, OP_DMUL, OP_DADD}, true, under + second * field * third},
        {"dmul, dload 3, dmul, dsub", {OP_DMUL, OP_DLOAD, 3, OP_DMUL, OP_DSUB}, true, under - second * field * third},
        {"dmul, dload_3, dmul", {OP_DMUL, OP_DLOAD_3, OP_DMUL}, false, under * field * third},
        {"dmul, dload_3, ddiv", {OP_DMUL, OP_DLOAD_3, OP_DDIV}, false, under * field / third},
        {"dmul, dload_3, dadd", {OP_DMUL, OP_DLOAD_3, OP_DADD}, false, under * field + third},
        {"no arithmetic", {OP_DSTORE_3, OP_POP2, OP_DLOAD_3}, false, field},
    };
    struct Source {
        const char* name;
        std::function<void(Code&)> push;  // the object whose `d` is read
        bool null;
    };
    const std::vector<Source> sources = {
        {"aload_1", [](Code& c) { c.aload(1); }, false},
        {"aload 5", [](Code& c) { c.aload(5); }, false},
        {"a field of aload_1", [](Code& c) { c.aload(1).getfield("R", "self", "LR;"); }, false},
        {"aload 6 of null", [](Code& c) { c.aload(6); }, true},
        {"a null field of aload_1", [](Code& c) { c.aload(1).getfield("R", "none", "LR;"); }, true},
    };
    auto bits = doubleBits;
    for (const Source& from : sources) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(from.name) + ", " + k.name);
            Vm vm;
            ClassSpec& r = addDoubleTestClass(vm, {{"d", "D"}, {"self", "LR;"}, {"none", "LR;"}});
            MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(7);
            Code& c = main.code;
            c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").op(OP_DUP).astore(1).astore(5);
            c.aload(1).ldc2Long(bits(field)).putfield("R", "d", "D");
            c.aload(1).aload(1).putfield("R", "self", "LR;");
            c.op(OP_ACONST_NULL).astore(6);
            c.ldc2Long(bits(third)).op(OP_DSTORE_3);
            c.iconst(0).istore(2).label("loop");
            c.ldc2Long(bits(under));
            if (k.twoUnder) c.ldc2Long(bits(second));
            from.push(c);
            c.label("from").getfield("R", "d", "D").label("to");
            for (int op : k.ops) c.op(op);
            c.putstatic("R", "out", "D");
            endTurn(c);
            c.op(OP_RETURN);
            countNullsCaught(main);
            DoubleOutcome o = runDoubleTest(vm);
            if (from.null) {
                EXPECT_EQ(o.caught, 3);
                EXPECT_EQ(o.out, 0);
            } else {
                EXPECT_EQ(o.caught, 0);
                EXPECT_EQ(o.out, bits(k.expected));
            }
        }
    }
}

// A double field update o.f -= d * b.g * m (or +=) behind the copy of o, with d, b and m
// in locals, runs in one step: the result is the instructions' own, in their order (the
// values make a product taken in another order show in the bits), the sum may go to
// another field, and a null b raises at its field read (only it lies in the handler's
// range). A tail that differs anywhere runs instruction by instruction. Locals: 1 an R
// (d = 0.001, g = -1.25), 3 and 9 = 0.3, 5 another R (g = 0.1), 6 null, 7 = 0.1; three
// turns, so that the reads are rewritten after the first. Locals from 4 up have the long
// forms of their loads, those below 4 the short ones.
TEST(QuickOpcodes, DoubleFieldUpdateInOneStep) {
    const double d0 = 0.001, g1 = -1.25, g5 = 0.1, local3 = 0.3, local7 = 0.1;
    struct Case {
        const char* name;
        std::function<void(Code&)> tail;             // behind aload_1, dup, getfield d
        std::function<void(double&, double&)> turn;  // one turn's change to R's d and e
        bool raises;
    };
    auto update = [](int d, int b, int m, uint8_t sum, const char* field, uint8_t second = OP_DMUL) {
        return [=](Code& c) {
            c.local(OP_DLOAD_0, OP_DLOAD, d);
            c.aload(b).label("from").getfield("R", "g", "D").label("to");
            c.op(OP_DMUL).local(OP_DLOAD_0, OP_DLOAD, m).op(second).op(sum).putfield("R", field, "D");
        };
    };
    const std::vector<Case> cases = {
        {"d -= local7 * b.g * local9", update(7, 5, 9, OP_DSUB, "d"),
         [&](double& d, double&) { d = d - local7 * g5 * local3; }, false},
        {"d -= local7 * b.g * local3", update(7, 5, 3, OP_DSUB, "d"),
         [&](double& d, double&) { d = d - local7 * g5 * local3; }, false},
        {"d += local3 * o.g * local7", update(3, 1, 7, OP_DADD, "d"),
         [&](double& d, double&) { d = d + local3 * g1 * local7; }, false},
        {"e = d - local7 * b.g * local9", update(7, 5, 9, OP_DSUB, "e"),
         [&](double& d, double& e) { e = d - local7 * g5 * local3; }, false},
        {"a division in place of the second product", update(7, 5, 9, OP_DSUB, "d", OP_DDIV),
         [&](double& d, double&) { d = d - local7 * g5 / local3; }, false},
        {"b null", update(7, 6, 9, OP_DSUB, "d"), [](double&, double&) {}, true},
        {"b null, short forms", update(3, 6, 3, OP_DADD, "d"), [](double&, double&) {}, true},
    };
    auto bits = doubleBits;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vm vm;
        ClassSpec& r = addDoubleTestClass(vm, {{"d", "D"}, {"e", "D"}, {"g", "D"}});
        MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(11);
        Code& c = main.code;
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(1);
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(5);
        c.ldc2Long(bits(local3)).local(OP_DSTORE_0, OP_DSTORE, 9);
        c.aload(1).ldc2Long(bits(d0)).putfield("R", "d", "D");
        c.aload(1).ldc2Long(bits(g1)).putfield("R", "g", "D");
        c.aload(5).ldc2Long(bits(g5)).putfield("R", "g", "D");
        c.op(OP_ACONST_NULL).astore(6);
        c.ldc2Long(bits(local3)).op(OP_DSTORE_3).ldc2Long(bits(local7)).local(OP_DSTORE_0, OP_DSTORE, 7);
        c.iconst(0).istore(2).label("loop");
        c.aload(1).op(OP_DUP).getfield("R", "d", "D");
        k.tail(c);
        endTurn(c);
        c.aload(1).getfield("R", "d", "D").putstatic("R", "out", "D");
        c.aload(1).getfield("R", "e", "D").putstatic("R", "out2", "D").op(OP_RETURN);
        countNullsCaught(main);
        DoubleOutcome o = runDoubleTest(vm);
        double d = d0, e = 0;
        for (int i = 0; i < 3; i++) k.turn(d, e);
        EXPECT_EQ(o.caught, k.raises ? 3 : 0);
        EXPECT_EQ(o.out, bits(d)) << "d should be " << d;
        EXPECT_EQ(o.out2, bits(e)) << "e should be " << e;
    }
}

// A whole update matched in one run is remembered by where its code lies; a later run
// with other code in the same place (a sum in place of a difference) must compute its
// own. Three turns of d -= (or +=) 0.1 * 0.1 * 0.3 from 0.001.
TEST(QuickOpcodes, FieldUpdateMatchedInOneRunIsNotTakenInTheNext) {
    const double d0 = 0.001, g = 0.1, local3 = 0.3, local7 = 0.1;
    auto bits = doubleBits;
    const uint8_t* codeAt[2] = {};
    void* heap = lowAlloc(256 * 1024 + 8);
    for (int run = 0; run < 2; run++) {
        uint8_t sum = run == 0 ? OP_DSUB : OP_DADD;
        SCOPED_TRACE(run == 0 ? "d -= ..." : "d += ...");
        Vm vm;
        vm.heapBlock = heap;
        ClassSpec& r = addDoubleTestClass(vm, {{"d", "D"}, {"g", "D"}});
        MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(9);
        Code& c = main.code;
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(1);
        c.aload(1).ldc2Long(bits(d0)).putfield("R", "d", "D");
        c.aload(1).ldc2Long(bits(g)).putfield("R", "g", "D");
        c.ldc2Long(bits(local3)).op(OP_DSTORE_3).ldc2Long(bits(local7)).local(OP_DSTORE_0, OP_DSTORE, 7);
        c.iconst(0).istore(2).label("loop");
        c.aload(1).op(OP_DUP).getfield("R", "d", "D").local(OP_DLOAD_0, OP_DLOAD, 7);
        c.aload(1).getfield("R", "g", "D").op(OP_DMUL).op(OP_DLOAD_3).op(OP_DMUL).op(sum).putfield("R", "d", "D");
        c.label("join").iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop");
        c.aload(1).getfield("R", "d", "D").putstatic("R", "out", "D").op(OP_RETURN);
        DoubleOutcome o;
        vm.afterRun = [&] {
            memcpy(&o.out, vm.staticAddress("R", "out"), 8);
            codeAt[run] = coretest::codeAddressOf(vm.classRecord("R"), "main");
        };
        RunResult result = vm.run("R");
        EXPECT_EQ(result.exitCode, 0) << result.trace;
        double d = d0;
        for (int i = 0; i < 3; i++) d = run == 0 ? d - local7 * g * local3 : d + local7 * g * local3;
        EXPECT_EQ(o.out, bits(d)) << "d should be " << d;
    }
    lowFree(heap);
    // otherwise the second run could not have met the first one's update
    EXPECT_EQ(codeAt[0], codeAt[1]);
}

// Double work on locals and fields that runs in one step: a difference or sum of two
// objects' fields stored at once into a local (dx = a.x - b.x; the first object pushed
// by a local or read from a field), and a square of a local with the sum behind it. Each
// result is the instructions' own, in their order; a null second object raises at its
// field read (only it lies in the handler's range); forms that differ run instruction by
// instruction. Locals: 1 an R (x = 0.3, self = itself), 3 and 7 = 0.1, 5 another R
// (x = 0.7), 6 null, 9 = 1.3; the body leaves a double in local 7. Three turns, so that
// the reads are rewritten after the first.
TEST(QuickOpcodes, DoubleLocalsAndFieldsInOneStep) {
    const double x1 = 0.3, x5 = 0.7, small = 0.1, third = 1.3;
    struct Case {
        const char* name;
        std::function<void(Code&)> body;
        double expected;  // local 7 after a turn (the same every turn)
        bool raises;
    };
    auto dload = [](Code& c, int n) { c.local(OP_DLOAD_0, OP_DLOAD, n); };
    auto dstore = [](Code& c, int n) { c.local(OP_DSTORE_0, OP_DSTORE, n); };
    // local 1's x, then the x of the object in `second`, `op` and the result into local 7
    auto fields = [&](std::function<void(Code&)> first, int second, uint8_t op, int to = 7) {
        return [=](Code& c) {
            first(c);
            c.aload(second).label("from").getfield("R", "x", "D").label("to").op(op);
            dstore(c, to);
            if (to != 7) {
                dload(c, to);
                dstore(c, 7);
            }
        };
    };
    auto local1 = [](Code& c) { c.aload(1).getfield("R", "x", "D"); };
    auto selfOf1 = [](Code& c) { c.aload(1).getfield("R", "self", "LR;").getfield("R", "x", "D"); };
    // third (+ or -) the square of local n, into local 7
    auto square = [&](int n, uint8_t sum, int other = -1) {
        return [=](Code& c) {
            dload(c, 9);
            dload(c, n);
            dload(c, other < 0 ? n : other);
            c.label("from").op(OP_DMUL).label("to").op(sum);
            dstore(c, 7);
        };
    };
    const std::vector<Case> cases = {
        {"a.x - b.x stored", fields(local1, 5, OP_DSUB), x1 - x5, false},
        {"a.x + b.x stored", fields(local1, 5, OP_DADD), x1 + x5, false},
        {"a.self.x - b.x stored", fields(selfOf1, 5, OP_DSUB), x1 - x5, false},
        {"a.x - b.x stored into local 3", fields(local1, 5, OP_DSUB, 3), x1 - x5, false},
        {"a.x * b.x stored", fields(local1, 5, OP_DMUL), x1 * x5, false},
        {"b null", fields(local1, 6, OP_DSUB), small, true},
        {"a.x - a.x through aload_1", fields(local1, 1, OP_DSUB), 0.0, false},
        {"third + local7 * local7", square(7, OP_DADD), third + small * small, false},
        {"third - local7 * local7", square(7, OP_DSUB), third - small * small, false},
        {"third + local3 * local3, short forms", square(3, OP_DADD), third + small * small, false},
        {"third + local7 * local9", square(7, OP_DADD, 9), third + small * third, false},
        {"third * (local7 * local7)", square(7, OP_DMUL), third * (small * small), false},
    };
    auto bits = doubleBits;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vm vm;
        ClassSpec& r = addDoubleTestClass(vm, {{"x", "D"}, {"self", "LR;"}});
        MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(11);
        Code& c = main.code;
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(1);
        c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(5);
        c.aload(1).ldc2Long(bits(x1)).putfield("R", "x", "D");
        c.aload(1).aload(1).putfield("R", "self", "LR;");
        c.aload(5).ldc2Long(bits(x5)).putfield("R", "x", "D");
        c.op(OP_ACONST_NULL).astore(6);
        c.ldc2Long(bits(third)).local(OP_DSTORE_0, OP_DSTORE, 9);
        c.iconst(0).istore(2).label("loop");
        c.ldc2Long(bits(small)).op(OP_DSTORE_3).ldc2Long(bits(small)).local(OP_DSTORE_0, OP_DSTORE, 7);
        k.body(c);
        endTurn(c);
        c.local(OP_DLOAD_0, OP_DLOAD, 7).putstatic("R", "out", "D").op(OP_RETURN);
        countNullsCaught(main);
        DoubleOutcome o = runDoubleTest(vm);
        EXPECT_EQ(o.caught, k.raises ? 3 : 0);
        EXPECT_EQ(o.out, bits(k.expected)) << "expected " << k.expected;
    }
}

// Pairs the loop runs as one step: an array and index copied for an element's update
// with the element's read, a 0 or 1 with its store into a byte array, a byte element
// with the test behind it, a sum with the store of it, an element of two locals with its
// store into another element or a local, a double element with the product (and sum)
// behind it, and a whole update a[i] += c * b[j] behind the copy. Each gives the result
// of the instructions apart, and a bad array or index raises at the second: only it lies
// in the handlers' range, so an exception raised at the first would end the run. Locals:
// 1 an int[] {10, 20, 30}, 2 a byte[] {0, 1, 0}, 3 a double[] {1.5, 2.5}, 4 null, 5 = 1,
// 6 = 7, 9 the double 3.0, 11 = 0, 12 the double[] of 3 again; the body leaves an int,
// -100 for a bad index, -99 for a null array.
TEST(QuickOpcodes, PairsRunAsOneStep) {
    struct Case {
        const char* name;
        std::function<void(Code&)> before;  // up to the pair's first instruction, included
        std::vector<uint8_t> second;        // the pair's second instruction
        std::function<void(Code&)> after;   // leaves the result
        int32_t expected;
    };
    auto intElement1 = [](Code& c) { c.aload(1).iload(5).op(OP_IALOAD); };
    // behind a branch whose offset (8) reaches the bipush 22: 11 when not taken
    auto doubleElement1 = [](Code& c) { c.aload(3).iload(5).op(OP_DALOAD).op(OP_D2I); };
    // a[1] += c * b[j] up to b[j]'s read, with b and j in the locals given
    auto updateUpToSecondRead = [](Code& c, int array, int index) {
        c.aload(3).iload(5).op(OP_DUP2).op(OP_DALOAD).local(OP_DLOAD_0, OP_DLOAD, 9).aload(array).iload(index);
    };
    auto elevenOrTaken22 = [](Code& c) { c.bipush(11).branch(OP_GOTO, "joined").bipush(22).label("joined"); };
    const std::vector<Case> cases = {
        {"dup2 iaload",
         [](Code& c) { c.aload(1).iload(5).op(OP_DUP2); },
         {OP_IALOAD},
         [&](Code& c) {
             c.iconst(5).op(OP_IADD).op(OP_IASTORE);
             intElement1(c);
         },
         25},
        {"dup2 iaload, index past the end",
         [](Code& c) { c.aload(1).iload(6).op(OP_DUP2); },
         {OP_IALOAD},
         [](Code& c) { c.op(OP_POP).op(OP_POP2).iconst(0); },
         -100},
        {"dup2 daload",
         [](Code& c) { c.aload(3).iload(5).op(OP_DUP2); },
         {OP_DALOAD},
         [](Code& c) { c.op(OP_DCONST_1).op(OP_DADD).op(OP_DASTORE).aload(3).iload(5).op(OP_DALOAD).op(OP_D2I); },
         3},
        {"dup2 daload, null array",
         [](Code& c) { c.aload(4).iload(5).op(OP_DUP2); },
         {OP_DALOAD},
         [](Code& c) { c.op(OP_POP2).op(OP_POP2).iconst(0); },
         -99},
        // a[i] += c * b[j] in one step: 2.5 + 3.0 * 1.5 (c in local 9, j in local 11)
        {"dup2 daload, then a product of a local and an element added and stored",
         [](Code& c) { c.aload(3).iload(5).op(OP_DUP2); },
         {OP_DALOAD, OP_DLOAD, 9, OP_ALOAD_3, OP_ILOAD, 11, OP_DALOAD, OP_DMUL, OP_DADD, OP_DASTORE},
         doubleElement1,
         7},
        {"dup2 daload, then the same update with every local in its long form",
         [](Code& c) { c.aload(3).iload(5).op(OP_DUP2); },
         {OP_DALOAD, OP_DLOAD, 9, OP_ALOAD, 12, OP_ILOAD, 11, OP_DALOAD, OP_DMUL, OP_DADD, OP_DASTORE},
         doubleElement1,
         7},
        {"dup2 daload, then a product subtracted: instruction by instruction",
         [](Code& c) { c.aload(3).iload(5).op(OP_DUP2); },
         {OP_DALOAD, OP_DLOAD, 9, OP_ALOAD_3, OP_ILOAD, 11, OP_DALOAD, OP_DMUL, OP_DSUB, OP_DASTORE},
         doubleElement1,
         -2},
        {"dup2 daload, then a product subtracted, long forms: instruction by instruction",
         [](Code& c) { c.aload(3).iload(5).op(OP_DUP2); },
         {OP_DALOAD, OP_DLOAD, 9, OP_ALOAD, 12, OP_ILOAD, 11, OP_DALOAD, OP_DMUL, OP_DSUB, OP_DASTORE},
         doubleElement1,
         -2},
        // the second array and index are checked only at their own read, which raises
        {"dup2 daload, then a product with an element of a null array",
         [&](Code& c) { updateUpToSecondRead(c, 4, 11); },
         {OP_DALOAD},
         [](Code& c) { c.op(OP_DMUL).op(OP_DADD).op(OP_DASTORE).iconst(0); },
         -99},
        {"dup2 daload, then a product with an element past the end",
         [&](Code& c) { updateUpToSecondRead(c, 3, 6); },
         {OP_DALOAD},
         [](Code& c) { c.op(OP_DMUL).op(OP_DADD).op(OP_DASTORE).iconst(0); },
         -100},
        {"iconst_1 bastore",
         [](Code& c) { c.aload(2).iconst(0).iconst(1); },
         {OP_BASTORE},
         [](Code& c) { c.aload(2).iconst(0).op(OP_BALOAD); },
         1},
        {"iconst_0 bastore",
         [](Code& c) { c.aload(2).iconst(1).iconst(0); },
         {OP_BASTORE},
         [](Code& c) { c.aload(2).iconst(1).op(OP_BALOAD); },
         0},
        {"iconst_1 bastore, index past the end",
         [](Code& c) { c.aload(2).iload(6).iconst(1); },
         {OP_BASTORE},
         [](Code& c) { c.iconst(0); },
         -100},
        {"iconst_0 bastore, null array",
         [](Code& c) { c.aload(4).iconst(0).iconst(0); },
         {OP_BASTORE},
         [](Code& c) { c.iconst(0); },
         -99},
        {"baload ifeq taken",
         [](Code& c) { c.aload(2).iconst(0).op(OP_BALOAD); },
         {OP_IFEQ, 0, 8},
         elevenOrTaken22,
         22},
        {"baload ifeq not taken",
         [](Code& c) { c.aload(2).iconst(1).op(OP_BALOAD); },
         {OP_IFEQ, 0, 8},
         elevenOrTaken22,
         11},
        {"baload ifne taken",
         [](Code& c) { c.aload(2).iconst(1).op(OP_BALOAD); },
         {OP_IFNE, 0, 8},
         elevenOrTaken22,
         22},
        {"baload ifne not taken",
         [](Code& c) { c.aload(2).iconst(2).op(OP_BALOAD); },
         {OP_IFNE, 0, 8},
         elevenOrTaken22,
         11},
        // a goto just behind the untaken test is run in the same step
        {"baload ifeq not taken, then a goto",
         [](Code& c) { c.aload(2).iconst(1).op(OP_BALOAD); },
         {OP_IFEQ, 0, 6},
         [](Code& c) {
             c.branch(OP_GOTO, "eleven")
                 .bipush(22)
                 .branch(OP_GOTO, "joined")
                 .label("eleven")
                 .bipush(11)
                 .label("joined");
         },
         11},
        // the element is read before the test: a bad index raises at the baload itself
        {"baload ifeq, index past the end",
         [](Code& c) { c.aload(2).iload(6); },
         {OP_BALOAD},
         [](Code& c) { c.branch(OP_IFEQ, "joined").label("joined").iconst(0); },
         -100},
        {"arraylength if_icmpge taken, index at the length",
         [](Code& c) { c.iconst(3).aload(1).op(OP_ARRAYLENGTH); },
         {OP_IF_ICMPGE, 0, 8},
         elevenOrTaken22,
         22},
        {"arraylength if_icmpge not taken",
         [](Code& c) { c.iload(5).aload(1).op(OP_ARRAYLENGTH); },
         {OP_IF_ICMPGE, 0, 8},
         elevenOrTaken22,
         11},
        {"arraylength if_icmplt taken",
         [](Code& c) { c.iload(5).aload(1).op(OP_ARRAYLENGTH); },
         {OP_IF_ICMPLT, 0, 8},
         elevenOrTaken22,
         22},
        {"arraylength if_icmplt not taken, index at the length",
         [](Code& c) { c.iconst(3).aload(1).op(OP_ARRAYLENGTH); },
         {OP_IF_ICMPLT, 0, 8},
         elevenOrTaken22,
         11},
        // the length is read before the test: a null array raises at the arraylength itself
        {"arraylength if_icmpge, null array",
         [](Code& c) { c.iload(5).aload(4); },
         {OP_ARRAYLENGTH},
         [](Code& c) { c.branch(OP_IF_ICMPGE, "joined").label("joined").iconst(0); },
         -99},
        {"sum of a local stored",
         [](Code& c) { c.iload(6).u1(OP_IADD_LOCAL).u1(4 * 5); },
         {OP_ISTORE, 8},
         [](Code& c) { c.iload(8); },
         8},
        {"sum of a local stored, then a goto",
         [](Code& c) { c.iload(6).u1(OP_IADD_LOCAL).u1(4 * 5); },
         {OP_ISTORE, 8},
         [](Code& c) { c.branch(OP_GOTO, "over").bipush(99).branch(OP_GOTO, "end").label("over").iload(8); },
         8},
        {"daload dmul",
         [](Code& c) { c.ldc2Long(0x4000000000000000).aload(3).iload(5).op(OP_DALOAD); },
         {OP_DMUL},
         [](Code& c) { c.op(OP_D2I); },
         5},
        {"daload dmul dadd",
         [](Code& c) { c.ldc2Long(0x4024000000000000).ldc2Long(0x4000000000000000).aload(3).iload(5).op(OP_DALOAD); },
         {OP_DMUL, OP_DADD},
         [](Code& c) { c.op(OP_D2I); },
         15},
        {"daload dmul dsub",
         [](Code& c) { c.ldc2Long(0x4024000000000000).ldc2Long(0x4000000000000000).aload(3).iload(5).op(OP_DALOAD); },
         {OP_DMUL, OP_DSUB},
         [](Code& c) { c.op(OP_D2I); },
         5},
        // the element is read before the product: a bad index raises at the daload itself
        {"daload dmul, index past the end",
         [](Code& c) { c.ldc2Long(0x4000000000000000).aload(3).iload(6); },
         {OP_DALOAD},
         [](Code& c) { c.op(OP_DMUL).op(OP_D2I); },
         -100},
        {"element of locals copied into an element",
         [](Code& c) { c.aload(1).iconst(0).u1(OP_IALOAD_LOCALS).u1(4 * 1).u1(4 * 5); },
         {OP_IASTORE},
         [](Code& c) { c.aload(1).iconst(0).op(OP_IALOAD); },
         20},
        {"element of locals copied past the end of an array",
         [](Code& c) { c.aload(1).iload(6).u1(OP_IALOAD_LOCALS).u1(4 * 1).u1(4 * 5); },
         {OP_IASTORE},
         [](Code& c) { c.iconst(0); },
         -100},
        {"element of locals copied into a null array",
         [](Code& c) { c.aload(4).iconst(0).u1(OP_IALOAD_LOCALS).u1(4 * 1).u1(4 * 5); },
         {OP_IASTORE},
         [](Code& c) { c.iconst(0); },
         -99},
        {"element of locals stored in a local",
         [](Code& c) { c.u1(OP_IALOAD_LOCALS).u1(4 * 1).u1(4 * 5); },
         {OP_ISTORE, 8},
         [](Code& c) { c.iload(8); },
         20},
        {"difference with a local, then stored",
         [](Code& c) { c.iload(6).u1(OP_ISUB_LOCAL).u1(4 * 5); },
         {OP_ISTORE, 8},
         [](Code& c) { c.iload(8); },
         6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vm vm;
        ClassSpec& t = vm.cls("T");
        t.field("r", "I", ACC_STATIC);
        MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(13);
        Code& c = main.code;
        c.iconst(3).newarray(T_INT).astore(1);
        for (int i = 0; i < 3; i++) c.aload(1).iconst(i).bipush((int8_t)(10 * (i + 1))).op(OP_IASTORE);
        c.iconst(3).newarray(T_BYTE).astore(2).aload(2).iconst(1).iconst(1).op(OP_BASTORE);
        c.iconst(2).newarray(T_DOUBLE).astore(3);
        c.aload(3).iconst(0).ldc2Long(0x3FF8000000000000).op(OP_DASTORE);
        c.aload(3).iconst(1).ldc2Long(0x4004000000000000).op(OP_DASTORE);
        c.op(OP_ACONST_NULL).astore(4).iconst(1).istore(5).iconst(7).istore(6);
        c.ldc2Long(0x4008000000000000).local(OP_DSTORE_0, OP_DSTORE, 9).iconst(0).istore(11).aload(3).astore(12);
        k.before(c);
        c.label("from");
        for (uint8_t b : k.second) c.u1(b);
        c.label("to");
        k.after(c);
        c.label("end").putstatic("T", "r", "I").op(OP_RETURN);
        c.label("bounds").op(OP_POP).bipush(-100).putstatic("T", "r", "I").op(OP_RETURN);
        c.label("null").op(OP_POP).bipush(-99).putstatic("T", "r", "I").op(OP_RETURN);
        main.handler("from", "to", "bounds", "java/lang/ArrayIndexOutOfBoundsException");
        main.handler("from", "to", "null", "java/lang/NullPointerException");
        int32_t r = 0;
        vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
        RunResult result = vm.run("T");
        EXPECT_EQ(result.exitCode, 0) << result.trace;
        EXPECT_EQ(r, k.expected);
    }
}

// Field accesses and calls in read-only code, which stays in its standard form: each
// turn after the first may be done without the slow path, yet a null object or receiver
// still raises at the instruction itself, and a value lands where the quick form puts
// it. Locals: 1 an R (i = 3, j = 0x100000007), 3 null; three turns, each adding its int
// (or -33 when caught) to R.acc; in writable code too, prepared or not.
TEST(QuickOpcodes, ReadOnlyCodeRaisesAtTheInstruction) {
    struct Case {
        const char* name;
        std::function<void(Code&)> body;  // leaves an int, between "from" and "to"
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"getfield int", [](Code& c) { c.aload(1).label("from").getfield("R", "i", "I").label("to"); }, 9},
        {"getfield long of null",
         [](Code& c) { c.aload(3).label("from").getfield("R", "j", "J").label("to").op(OP_L2I); }, -99},
        {"putfield int",
         [](Code& c) {
             c.aload(1).iload(2).label("from").putfield("R", "i", "I").label("to").aload(1).getfield("R", "i", "I");
         },
         3},
        {"putfield long of null",
         [](Code& c) { c.aload(3).ldc2Long(5).label("from").putfield("R", "j", "J").label("to").iconst(1); }, -99},
        {"putfield long",
         [](Code& c) {
             c.aload(1).iload(2).op(OP_I2L).label("from").putfield("R", "j", "J").label("to");
             c.aload(1).getfield("R", "j", "J").op(OP_L2I);
         },
         3},
        {"invokevirtual",
         [](Code& c) { c.aload(1).iload(2).label("from").invokevirtual("R", "virt", "(I)I").label("to"); }, 6},
        {"invokevirtual of null",
         [](Code& c) { c.aload(3).iload(2).label("from").invokevirtual("R", "virt", "(I)I").label("to"); }, -99},
        {"invokespecial of null",
         [](Code& c) { c.aload(3).iload(2).label("from").invokespecial("R", "priv", "(I)I").label("to"); }, -99},
        {"invokestatic, long argument",
         [](Code& c) { c.iload(2).op(OP_I2L).label("from").invokestatic("R", "st", "(J)I").label("to"); }, 15},
        {"getstatic and putstatic long",
         [](Code& c) {
             c.iload(2).op(OP_I2L).label("from").putstatic("R", "sj", "J").getstatic("R", "sj", "J").label("to");
             c.op(OP_L2I);
         },
         3},
    };
    for (const Case& k : cases) {
        for (int mode = 0; mode < 4; mode++) {
            bool readOnly = mode & 1, prepared = mode & 2;
            Vm vm;
            HookScope<void (*)(MethodRecord*)> preparation(CoreHooks.prepareMethod,
                                                           prepared ? markPrepared : CoreHooks.prepareMethod);
            ClassSpec& r = vm.cls("R");
            r.field("i", "I").field("j", "J").field("acc", "I", ACC_STATIC).field("sj", "J", ACC_STATIC);
            r.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
            r.method("virt", "(I)I").code.iload(1).iconst(1).op(OP_IADD).op(OP_IRETURN);
            r.method("priv", "(I)I", ACC_PRIVATE).code.iload(1).iconst(2).op(OP_IADD).op(OP_IRETURN);
            r.method("st", "(J)I", ACC_PUBLIC | ACC_STATIC)
                .code.lload(0)
                .op(OP_L2I)
                .iconst(4)
                .op(OP_IADD)
                .op(OP_IRETURN);
            MethodSpec& main = r.method("main", MAIN_SIG, MAIN_FLAGS).locals(4);
            Code& c = main.code;
            c.newObject("R").op(OP_DUP).invokespecial("R", "<init>", "()V").astore(1);
            c.aload(1).iconst(3).putfield("R", "i", "I");
            c.aload(1).ldc2Long(0x100000007LL).putfield("R", "j", "J");
            c.op(OP_ACONST_NULL).astore(3);
            c.iconst(0).istore(2).label("loop").iconst(0);
            k.body(c);
            c.op(OP_IADD).label("join").getstatic("R", "acc", "I").op(OP_IADD).putstatic("R", "acc", "I");
            c.iinc(2, 1).iload(2).iconst(3).branch(OP_IF_ICMPLT, "loop").op(OP_RETURN);
            c.label("caught").op(OP_POP).bipush(-33).branch(OP_GOTO, "join");
            main.handler("from", "to", "caught", "java/lang/NullPointerException");
            if (readOnly) vm.beforeStart = treatAllCodeAsReadOnly;
            int32_t acc = 0;
            vm.afterRun = [&] { acc = *vm.staticAddress("R", "acc"); };
            RunResult result = vm.run("R");
            std::string name =
                std::string(k.name) + (readOnly ? " (read-only code)" : "") + (prepared ? " (prepared)" : "");
            EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.trace;
            EXPECT_EQ(acc, k.expected) << name;
        }
    }
}

// Locals of the combined-opcode runs: 0 an object of C2 (int fields f0..f5 = 0, 11,
// .., 55, then arr = int[5]), 1 int[] {10, 20, 30}, 2 the index 2, 3 -1, 4 0, 5 5,
// 6 5, 7 int[2][4], 8 3 (the length of local 1), 9 77, 10 null.
void addCombinedClasses(Vm& vm, const std::function<void(Code&)>& snippet) {
    ClassSpec& c2 = vm.cls("C2");
    for (int i = 0; i < 6; i++) c2.field("f" + std::to_string(i), "I");
    c2.field("arr", "[I");
    c2.method("<init>", "()V").code.aload(0).invokespecial("java/lang/Object", "<init>", "()V").op(OP_RETURN);
    ClassSpec& t = vm.cls("T");
    t.field("r", "I", ACC_STATIC);
    MethodSpec& main = t.method("main", MAIN_SIG, MAIN_FLAGS).locals(11);
    Code& c = main.code;
    c.newObject("C2").op(OP_DUP).invokespecial("C2", "<init>", "()V").astore(0);
    for (int i = 1; i < 6; i++) c.aload(0).bipush((int8_t)(11 * i)).putfield("C2", "f" + std::to_string(i), "I");
    c.aload(0).iconst(5).newarray(T_INT).putfield("C2", "arr", "[I");
    c.iconst(3).newarray(T_INT).astore(1);
    for (int i = 0; i < 3; i++) c.aload(1).iconst(i).bipush((int8_t)(10 * (i + 1))).op(OP_IASTORE);
    c.iconst(2).istore(2).iconst(-1).istore(3).iconst(0).istore(4).iconst(5).istore(5).iconst(5).istore(6);
    c.iconst(2).iconst(4).multianewarray("[[I", 2).astore(7);
    c.iconst(3).istore(8).bipush(77).istore(9).op(OP_ACONST_NULL).astore(10);
    c.label("start");
    snippet(c);
    c.label("end").putstatic("T", "r", "I").op(OP_RETURN);
    c.label("bounds").op(OP_POP).bipush(-100).putstatic("T", "r", "I").op(OP_RETURN);
    c.label("null").op(OP_POP).bipush(-99).putstatic("T", "r", "I").op(OP_RETURN);
    main.handler("start", "end", "bounds", "java/lang/ArrayIndexOutOfBoundsException");
    main.handler("start", "end", "null", "java/lang/NullPointerException");
}

const uint8_t L1 = 4, L2 = 8, L3 = 12, L4 = 16, L5 = 20, L6 = 24, L7 = 28, L8 = 32, L9 = 36, L10 = 40;

typedef std::function<void(Code&)> Snippet;

Snippet bytes(std::vector<uint8_t> b) {
    return [b](Code& c) {
        for (uint8_t x : b) c.u1(x);
    };
}
Snippet then(Snippet a, Snippet b) {
    return [a, b](Code& c) {
        a(c);
        b(c);
    };
}
// A combined branch to "taken" pushes 1, else 0; its off16 (7) reaches the iconst_1.
Snippet combinedBranch(std::vector<uint8_t> head) {
    return [head](Code& c) {
        for (uint8_t x : head) c.u1(x);
        c.u2(7).iconst(0).branch(OP_GOTO, "joined").iconst(1).label("joined");
    };
}
Snippet standardBranch(Snippet loads, uint8_t opcode) {
    return [loads, opcode](Code& c) {
        loads(c);
        c.branch(opcode, "taken").iconst(0).branch(OP_GOTO, "joined").label("taken").iconst(1).label("joined");
    };
}
Snippet loads(std::vector<int> locals) {
    return [locals](Code& c) {
        for (int l : locals) c.iload(l);
    };
}
Snippet localAndConst(int local, int8_t k) {
    return [=](Code& c) { c.iload(local).bipush(k); };
}

TEST(CombinedOpcodes, SameResultsAsTheStandardSequences) {
    struct Case {
        const char* name;
        Snippet combined;
        Snippet standard;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"224 int element at local index", then([](Code& c) { c.aload(1); }, bytes({224, L2})),
         [](Code& c) { c.aload(1).iload(2).op(OP_IALOAD); }, 30},
        {"224 index equal to the length", then([](Code& c) { c.aload(1); }, bytes({224, L8})),
         [](Code& c) { c.aload(1).iload(8).op(OP_IALOAD); }, -100},
        {"224 null array", then([](Code& c) { c.aload(10); }, bytes({224, L2})),
         [](Code& c) { c.aload(10).iload(2).op(OP_IALOAD); }, -99},
        {"225 reference element",
         then([](Code& c) { c.aload(7); }, then(bytes({225, L4}), [](Code& c) { c.op(OP_ARRAYLENGTH); })),
         [](Code& c) { c.aload(7).iload(4).op(OP_AALOAD).op(OP_ARRAYLENGTH); }, 4},
        {"226 int element of locals", bytes({226, L1, L2}), [](Code& c) { c.aload(1).iload(2).op(OP_IALOAD); }, 30},
        {"226 negative index", bytes({226, L1, L3}), [](Code& c) { c.aload(1).iload(3).op(OP_IALOAD); }, -100},
        {"227 reference element of locals", then(bytes({227, L7, L4}), [](Code& c) { c.op(OP_ARRAYLENGTH); }),
         [](Code& c) { c.aload(7).iload(4).op(OP_AALOAD).op(OP_ARRAYLENGTH); }, 4},
        {"227 null array", then(bytes({227, L10, L4}), [](Code& c) { c.op(OP_ARRAYLENGTH); }),
         [](Code& c) { c.aload(10).iload(4).op(OP_AALOAD).op(OP_ARRAYLENGTH); }, -99},
        {"228 local = 0", then(bytes({228, L9}), [](Code& c) { c.iload(9); }),
         [](Code& c) { c.iconst(0).istore(9).iload(9); }, 0},
        {"229 local = 1", then(bytes({229, L9}), [](Code& c) { c.iload(9); }),
         [](Code& c) { c.iconst(1).istore(9).iload(9); }, 1},
        {"230 add local", then([](Code& c) { c.iconst(7); }, bytes({230, L5})),
         [](Code& c) { c.iconst(7).iload(5).op(OP_IADD); }, 12},
        {"231 add constant", then([](Code& c) { c.iconst(7); }, bytes({231, 0xFE})),
         [](Code& c) { c.iconst(7).bipush(-2).op(OP_IADD); }, 5},
        {"232 subtract local", then([](Code& c) { c.iconst(7); }, bytes({232, L5})),
         [](Code& c) { c.iconst(7).iload(5).op(OP_ISUB); }, 2},
        {"233 subtract constant", then([](Code& c) { c.iconst(7); }, bytes({233, 0xFE})),
         [](Code& c) { c.iconst(7).bipush(-2).op(OP_ISUB); }, 9},
        {"234 field of local 0", bytes({234, 0, 3}), [](Code& c) { c.aload(0).getfield("C2", "f3", "I"); }, 33},
        {"235 reference field of local 0", then(bytes({235, 0, 6}), [](Code& c) { c.op(OP_ARRAYLENGTH); }),
         [](Code& c) { c.aload(0).getfield("C2", "arr", "[I").op(OP_ARRAYLENGTH); }, 5},
        {"236 slot byte 5 whatever the second operand holds",
         then(bytes({236, L5, 0x77, 5}), [](Code& c) { c.aload(0).getfield("C2", "f5", "I"); }),
         [](Code& c) { c.aload(0).iload(5).putfield("C2", "f5", "I").aload(0).getfield("C2", "f5", "I"); }, 5},
        {"237 filler", then([](Code& c) { c.iconst(4); }, bytes({237, 0xAB})), [](Code& c) { c.iconst(4).op(OP_NOP); },
         4},
        {"238 local zero", combinedBranch({238, L4}), standardBranch(loads({4}), OP_IFEQ), 1},
        {"238 null local", combinedBranch({238, L10}),
         [](Code& c) {
             c.aload(10)
                 .branch(OP_IFNULL, "taken")
                 .iconst(0)
                 .branch(OP_GOTO, "joined")
                 .label("taken")
                 .iconst(1)
                 .label("joined");
         },
         1},
        {"239 local not zero", combinedBranch({239, L4}), standardBranch(loads({4}), OP_IFNE), 0},
        {"240 local below zero", combinedBranch({240, L3}), standardBranch(loads({3}), OP_IFLT), 1},
        {"241 local at least zero", combinedBranch({241, L3}), standardBranch(loads({3}), OP_IFGE), 0},
        {"242 local above zero", combinedBranch({242, L5}), standardBranch(loads({5}), OP_IFGT), 1},
        {"243 local at most zero", combinedBranch({243, L4}), standardBranch(loads({4}), OP_IFLE), 1},
        {"244 locals equal", combinedBranch({244, L5, L6}), standardBranch(loads({5, 6}), OP_IF_ICMPEQ), 1},
        {"245 locals differ", combinedBranch({245, L5, L6}), standardBranch(loads({5, 6}), OP_IF_ICMPNE), 0},
        {"246 local below local", combinedBranch({246, L3, L5}), standardBranch(loads({3, 5}), OP_IF_ICMPLT), 1},
        {"247 local at least local", combinedBranch({247, L3, L5}), standardBranch(loads({3, 5}), OP_IF_ICMPGE), 0},
        {"248 local above local", combinedBranch({248, L5, L3}), standardBranch(loads({5, 3}), OP_IF_ICMPGT), 1},
        {"249 local at most local", combinedBranch({249, L3, L4}), standardBranch(loads({3, 4}), OP_IF_ICMPLE), 1},
        {"250 c = -1 compares against -1, not 255", combinedBranch({250, L3, 0xFF}),
         standardBranch(localAndConst(3, -1), OP_IF_ICMPEQ), 1},
        {"251 local differs from constant", combinedBranch({251, L5, 5}),
         standardBranch(localAndConst(5, 5), OP_IF_ICMPNE), 0},
        {"252 local -1 below constant 0", combinedBranch({252, L3, 0}),
         standardBranch(localAndConst(3, 0), OP_IF_ICMPLT), 1},
        {"253 local at least constant", combinedBranch({253, L4, 0}), standardBranch(localAndConst(4, 0), OP_IF_ICMPGE),
         1},
        {"254 local above constant", combinedBranch({254, L5, 4}), standardBranch(localAndConst(5, 4), OP_IF_ICMPGT),
         1},
        {"255 local at most constant", combinedBranch({255, L5, 4}), standardBranch(localAndConst(5, 4), OP_IF_ICMPLE),
         0},
    };
    for (const Case& c : cases) {
        for (bool combined : {true, false}) {
            Vm vm;
            addCombinedClasses(vm, combined ? c.combined : c.standard);
            int32_t r = 0;
            vm.afterRun = [&] { r = *vm.staticAddress("T", "r"); };
            RunResult result = vm.run("T");
            std::string name = std::string(c.name) + (combined ? "" : " (standard sequence)");
            EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.trace;
            EXPECT_EQ(r, c.expected) << name;
        }
    }
}

}  // namespace
