// Test support: Fib built with the assembler, for the interpreter's tests and its
// benchmark: static int fib(int) by plain recursion, and the class "Fib" whose main
// stores fib(n) in the static int "result".
#pragma once

#include <stdint.h>

#include "support/vmasm.h"

// static int fib(int) by plain recursion, in the class c named className.
inline void addFibMethod(vmasm::ClassSpec& c, const char* className) {
    using namespace vmasm;
    c.method("fib", "(I)I", ACC_STATIC)
        .stack(4)
        .code.iload(0)
        .iconst(2)
        .branch(OP_IF_ICMPGE, "recurse")
        .iload(0)
        .op(OP_IRETURN)
        .label("recurse")
        .iload(0)
        .iconst(1)
        .op(OP_ISUB)
        .invokestatic(className, "fib", "(I)I")
        .iload(0)
        .iconst(2)
        .op(OP_ISUB)
        .invokestatic(className, "fib", "(I)I")
        .op(OP_IADD)
        .op(OP_IRETURN);
}

inline void addFibClass(vmasm::Vm& vm, int32_t n) {
    using namespace vmasm;
    ClassSpec& c = vm.cls("Fib");
    c.field("result", "I", ACC_STATIC);
    addFibMethod(c, "Fib");
    c.method("main", "([Ljava/lang/String;)V", ACC_PUBLIC | ACC_STATIC)
        .code.iconst(n)
        .invokestatic("Fib", "fib", "(I)I")
        .putstatic("Fib", "result", "I")
        .op(OP_RETURN);
}
