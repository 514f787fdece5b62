// The one table of combined steps that preparation writes behind the extended opcode
// (186): the byte after the opcode indexes this table. Each row says which group of
// instructions the step replaces, its length, how many time-slice counts it takes and
// where, where it can raise and the stack effect the collector's walk reads (the letters
// of the opcode table). A step raises with ip on itself and the stack as it was before
// it, which is what the walk finds there; it counts the slice where the last of its
// instructions would, so thread switches fall where they fall without it.
//
// A step whose getfield is not resolved yet is "pending": its first run resolves the
// field, raising what the getfield would, and writes the resolved step in its place (or
// the group's own instructions back, when the slot does not fit the step's operand).
//
// The double arithmetic steps (dll_* to dls_*) run a group of local loads, one of dadd,
// dsub, dmul or ddiv, and a local store, each operand byte a local's index. Every one of
// their instructions counts for the slice, and they take all their counts at once when
// the slice has room for them. When it has not, the slice would have ended inside the
// group: the group, which touches nothing but this thread's own locals and stack, still
// runs to its end, the thread is switched there, and the counts left over are owed to
// its next slice (`sliceDebt`), so every later switch falls where it fell before.
//
// The chain steps (dlx_*, dllx_*) run two of those operations in a row into a local, the
// first on the stack's top or on a local, both named in the step's index: their five or
// six instructions count at once in the same way.
//
// The multiply-add steps (dllma_*, dllmas_*) add a product of two locals to the stack's
// top or take it from it, x + a * b or x - a * b, and store the result into a local
// (dllmas_*); they count as the double steps do.
//
// The int arithmetic steps (ills_*) run two local loads, one of iadd, isub, imul, iand,
// ior or ixor and a local store; like the instructions they replace they count nothing
// for the slice. A group of one-byte loads and store is too short for three operand
// bytes: its step (illsp_*) packs the two loaded locals, both below 16, into one. Without the store (two loads and the
// operation, 0.0 % on the general programs, worse than a load and iadd or isub as one instruction) they are not steps.
//
// The loop steps close a counted loop: iinc of 1 (loop*) or an int add step that stores
// into one of its own locals (addloop*), then a goto onto the loop's combined test of
// that local, whose exit lands right behind the goto. The step counts, runs the test and
// jumps into the body behind it, counting the goto; a switch there falls behind the test
// instead of in front of it, which no Java code can tell, as the test reads this
// thread's own locals only. Leaving, it takes the goto's and the taken test's counts at
// once, as the double steps do. The test stays where it was for the loop's first entry;
// the operands are the local (and the one added), then the test's other local or its
// constant. A test of the local against an array's length (iload, aload, len_icmp*) closes
// a loop too (lenloop*): the operand packs the array's local, times four, with the test's
// length less six; a null array runs the test itself, which raises.
//
// The element steps push an array from a local and an index, the sum of a local and a
// constant or another local, for the element access behind them: the array and the
// first index local packed into one operand byte, both below 16. Like the loads and the
// add they replace, they count nothing and cannot raise. With an iaload behind, the step
// reads the element itself (iaload_add, iaload_sum) and raises as the iaload would; a
// baload_ifeq or baload_ifne behind the two loads alone takes its array and index from
// them (baload_ifeq_at, baload_ifne_at). A daload behind the two loads alone, or behind
// them and a dup2 (a[i] op= v, the array and the index kept under the element), is one
// step too (daload_at, daload_dup), counting for the slice as the daload does. (The same
// for iaload behind a dup2, 1.0 % on fannkuch alone, is no step.) (The array and a local
// alone, 0.0 % on the general programs, are no step: an aload's own jump to an iload
// behind it costs as much.)
//
// idiv_k and irem_k divide a local by a constant above 0 (bipush or iconst): nothing to
// raise and no overflow, so no tests; they count nothing, as idiv and irem.
//
// The element store steps (*astore_at, *astore_add) store the int on the stack into an
// array from a local at an index from a local (or plus a constant, as element_add):
// preparation moves the value's instructions (v) in front of the array's and the
// index's loads when they only push, read and compute (loads, constants, int
// arithmetic, element and this-field reads), so nothing can tell the loads' order, and
// the value's raises come first either way. They count nothing, as the store does.
// The *astore_this steps do the same for an int array in a field of this (local 0 as
// for getfieldp_local0), the index and the value on the stack.
//
// A daload from a local array at a local index with the operation behind it on the value
// under the element (daload_add to daload_div), and an operation with the element store
// behind it (dastore_add to dastore_div: a[i] = x op y, a[i] op= y) hand the values on in
// registers. The first takes the daload's and the operation's counts at once after the
// read, as the double steps do; the second takes the operation's in front of the store,
// as the field store steps do (below), and the store's behind it.
//
// The double field steps read or write a field in a group with double arithmetic: the
// field of a local's object as the operation's second operand (fop_*, lfop_* with a
// local's double first), the start of `o.f op= x` (upd*: the object and its field) and
// the store of a result into the field of the object under it (fst_*). They are pending
// until their first run, which resolves the field and counts as the slow path counts
// the field instruction. An instruction that counts in front of the field access counts
// there: when the slice ends in it, the thread is switched in front of the access, so
// that the access keeps its order against other threads', and runs the step again on
// its return, given back the counts it takes again (a negative `sliceDebt`).
//
// Raw 186 never passes the verifier; preparation gives any it meets the index 0, whose
// handler stops the run as an illegal instruction.
#pragma once

#include <stdint.h>
#include <string.h>

#include "vm/core/opcodes.h"
#include "vm/core/records.h"
#include "vm/core/vmassert.h"

// X(index, NAME, name, pattern, operands, counts, before, raises, stack, gain).
// operands: one letter per byte behind the step's index, in order; the step's length is
// two more, and a branch's offset, counted from the byte after the opcode, lies at its
// "bb". Preparation packs each byte and the interpreter unpacks it by its letter:
//   l  a local's index                  d  the index of the double local stored into
//   i  the index of the int local stored into
//   o  a local's byte offset (its index times four, below 64)
//   n  two locals below 16 packed in nibbles, the high one first (an array and an index)
//   p  the loop-against-length packing: the array's local times four plus the bytes
//      the loop's test lies further in front of the body than six
//   k  a signed 8-bit constant           s  a field's slot below 256
//   SS a field's 16-bit slot, host order bb a branch offset, host order
//   cc a double's pool index, host order xx a pending field's pool index, big-endian
//   m  a pending field step's local times four plus its operation (dadd to ddiv as 0 to 3)
// counts: the slice counts the step takes at its end, all at once (CHARGE) or, with 1,
// through the reschedule check; a branch step on the branch taken, a loop step on
// leaving (its back edge takes 1), a pending step once. before: those it takes in front
// of its field or array access (COUNT_BEFORE). gain is the share of machine
// instructions the step's group saves over the general speed programs and over the nine
// (tests/host/vm/speed), with the programs it helps most; "alone": the step's family
// switched off by itself, machine instructions counted on each of the seventeen (what a
// step must pay is 0.5 % on one of them).
// A step behind the extended opcode pays a second indirect jump: a group of two cheap
// instructions gains nothing by it (iconst bastore and dup2 with an element read, both
// measured at 0.0 % on the general programs, are not steps for that reason).
#define FOR_EACH_STEP(X)                                                                                         \
    X(0, ILLEGAL, illegal, "a raw 186", "", 0, 0, "stops the run", "*", "-")                                     \
    X(1, BALOAD_IFEQ, baload_ifeq, "baload ifeq", "bb", 1, 0, "null, index", "!AI>", BALOAD_GAIN)                \
    X(2, BALOAD_IFNE, baload_ifne, "baload ifne", "bb", 1, 0, "null, index", "!AI>", BALOAD_GAIN)                \
    X(3, FIELD_PENDING_0, field_pending_0, "aload_0 getfield", "xx", 1, 0, "resolution", "*", FIELD_GAIN)        \
    X(4, FIELD_PENDING_1, field_pending_1, "aload_1 getfield", "xx", 1, 0, "resolution", "*", FIELD_GAIN)        \
    X(5, FIELD_PENDING_2, field_pending_2, "aload_2 getfield", "xx", 1, 0, "resolution", "*", FIELD_GAIN)        \
    X(6, FIELD_PENDING_3, field_pending_3, "aload_3 getfield", "xx", 1, 0, "resolution", "*", FIELD_GAIN)        \
    X(7, FIELD_PENDING_N, field_pending_n, "aload n getfield", "lxx", 1, 0, "resolution", "*", FIELD_GAIN)       \
    X(8, DUP_FIELD_PENDING, dup_field_pending, "dup getfield", "xx", 1, 0, "resolution", "*", DUP_GAIN)          \
    X(9, LOAD_FIELD, load_field, "aload_n getfield (int)", "os", 0, 0, "null", ">I", FIELD_GAIN)                 \
    X(10, LOAD_FIELDP, load_fieldp, "aload_n getfield (reference)", "os", 0, 0, "null", ">A", FIELD_GAIN)        \
    X(11, LOAD_FIELD2, load_field2, "aload_n getfield (two words)", "os", 0, 0, "null", ">J", FIELD_GAIN)        \
    X(12, LOAD_FIELD_N, load_field_n, "aload n getfield (int)", "oSS", 0, 0, "null", ">I", FIELD_GAIN)           \
    X(13, LOAD_FIELDP_N, load_fieldp_n, "aload n getfield (reference)", "oSS", 0, 0, "null", ">A", FIELD_GAIN)   \
    X(14, LOAD_FIELD2_N, load_field2_n, "aload n getfield (two words)", "oSS", 0, 0, "null", ">J", FIELD_GAIN)   \
    X(15, DUP_FIELD, dup_field, "dup getfield (int)", "SS", 0, 0, "null", "A>AI", DUP_GAIN)                      \
    X(16, DUP_FIELDP, dup_fieldp, "dup getfield (reference)", "SS", 0, 0, "null", "A>AA", DUP_GAIN)              \
    X(17, DUP_FIELD2, dup_field2, "dup getfield (two words)", "SS", 0, 0, "null", "A>AJ", DUP_GAIN)              \
    X(18, DLL_ADD, dll_add, "dload dload dadd", "ll", 3, 0, "-", ">D", DLL_GAIN)                                 \
    X(19, DLL_SUB, dll_sub, "dload dload dsub", "ll", 3, 0, "-", ">D", DLL_GAIN)                                 \
    X(20, DLL_MUL, dll_mul, "dload dload dmul", "ll", 3, 0, "-", ">D", DLL_GAIN)                                 \
    X(21, DLL_DIV, dll_div, "dload dload ddiv", "ll", 3, 0, "-", ">D", DLL_GAIN)                                 \
    X(22, DL_ADD, dl_add, "dload dadd", "l", 2, 0, "-", "D>D", DL_GAIN)                                          \
    X(23, DL_SUB, dl_sub, "dload dsub", "l", 2, 0, "-", "D>D", DL_GAIN)                                          \
    X(24, DL_MUL, dl_mul, "dload dmul", "l", 2, 0, "-", "D>D", DL_GAIN)                                          \
    X(25, DL_DIV, dl_div, "dload ddiv", "l", 2, 0, "-", "D>D", DL_GAIN)                                          \
    X(26, DS_ADD, ds_add, "dadd dstore", "d", 2, 0, "-", "DD>", DS_GAIN)                                         \
    X(27, DS_SUB, ds_sub, "dsub dstore", "d", 2, 0, "-", "DD>", DS_GAIN)                                         \
    X(28, DS_MUL, ds_mul, "dmul dstore", "d", 2, 0, "-", "DD>", DS_GAIN)                                         \
    X(29, DS_DIV, ds_div, "ddiv dstore", "d", 2, 0, "-", "DD>", DS_GAIN)                                         \
    X(30, DLLS_ADD, dlls_add, "dload dload dadd dstore", "lld", 4, 0, "-", ">", DLLS_GAIN)                       \
    X(31, DLLS_SUB, dlls_sub, "dload dload dsub dstore", "lld", 4, 0, "-", ">", DLLS_GAIN)                       \
    X(32, DLLS_MUL, dlls_mul, "dload dload dmul dstore", "lld", 4, 0, "-", ">", DLLS_GAIN)                       \
    X(33, DLLS_DIV, dlls_div, "dload dload ddiv dstore", "lld", 4, 0, "-", ">", DLLS_GAIN)                       \
    X(34, DLS_ADD, dls_add, "dload dadd dstore", "ld", 3, 0, "-", "D>", DLS_GAIN)                                \
    X(35, DLS_SUB, dls_sub, "dload dsub dstore", "ld", 3, 0, "-", "D>", DLS_GAIN)                                \
    X(36, DLS_MUL, dls_mul, "dload dmul dstore", "ld", 3, 0, "-", "D>", DLS_GAIN)                                \
    X(37, DLS_DIV, dls_div, "dload ddiv dstore", "ld", 3, 0, "-", "D>", DLS_GAIN)                                \
    X(38, ILLS_ADD, ills_add, "iload iload iadd istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                       \
    X(39, ILLS_SUB, ills_sub, "iload iload isub istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                       \
    X(40, ILLS_MUL, ills_mul, "iload iload imul istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                       \
    X(41, ILLS_AND, ills_and, "iload iload iand istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                       \
    X(42, ILLS_OR, ills_or, "iload iload ior istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                          \
    X(43, ILLS_XOR, ills_xor, "iload iload ixor istore", "lli", 0, 0, "-", ">", ILLS_GAIN)                       \
    X(44, ILLSP_ADD, illsp_add, "iload iload iadd istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)   \
    X(45, ILLSP_SUB, illsp_sub, "iload iload isub istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)   \
    X(46, ILLSP_MUL, illsp_mul, "iload iload imul istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)   \
    X(47, ILLSP_AND, illsp_and, "iload iload iand istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)   \
    X(48, ILLSP_OR, illsp_or, "iload iload ior istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)      \
    X(49, ILLSP_XOR, illsp_xor, "iload iload ixor istore (locals below 16)", "ni", 0, 0, "-", ">", ILLSP_GAIN)   \
    X(50, LOOP_EQ, loop_eq, "iinc goto if_icmpeq_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(51, LOOP_NE, loop_ne, "iinc goto if_icmpne_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(52, LOOP_LT, loop_lt, "iinc goto if_icmplt_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(53, LOOP_GE, loop_ge, "iinc goto if_icmpge_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(54, LOOP_GT, loop_gt, "iinc goto if_icmpgt_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(55, LOOP_LE, loop_le, "iinc goto if_icmple_locals", "llbb", 2, 0, "-", ">", LOOP_GAIN)                     \
    X(56, LOOPK_EQ, loopk_eq, "iinc goto if_icmpeq_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(57, LOOPK_NE, loopk_ne, "iinc goto if_icmpne_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(58, LOOPK_LT, loopk_lt, "iinc goto if_icmplt_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(59, LOOPK_GE, loopk_ge, "iinc goto if_icmpge_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(60, LOOPK_GT, loopk_gt, "iinc goto if_icmpgt_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(61, LOOPK_LE, loopk_le, "iinc goto if_icmple_const", "lkbb", 2, 0, "-", ">", LOOP_GAIN)                    \
    X(62, ADDLOOP_EQ, addloop_eq, "x += y, goto if_icmpeq_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(63, ADDLOOP_NE, addloop_ne, "x += y, goto if_icmpne_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(64, ADDLOOP_LT, addloop_lt, "x += y, goto if_icmplt_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(65, ADDLOOP_GE, addloop_ge, "x += y, goto if_icmpge_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(66, ADDLOOP_GT, addloop_gt, "x += y, goto if_icmpgt_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(67, ADDLOOP_LE, addloop_le, "x += y, goto if_icmple_locals", "lllbb", 2, 0, "-", ">", ADD_GAIN)            \
    X(68, ADDLOOPK_EQ, addloopk_eq, "x += y, goto if_icmpeq_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(69, ADDLOOPK_NE, addloopk_ne, "x += y, goto if_icmpne_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(70, ADDLOOPK_LT, addloopk_lt, "x += y, goto if_icmplt_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(71, ADDLOOPK_GE, addloopk_ge, "x += y, goto if_icmpge_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(72, ADDLOOPK_GT, addloopk_gt, "x += y, goto if_icmpgt_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(73, ADDLOOPK_LE, addloopk_le, "x += y, goto if_icmple_const", "llkbb", 2, 0, "-", ">", ADD_GAIN)           \
    X(74, LCMP_IFEQ, lcmp_ifeq, "lcmp ifeq", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(75, LCMP_IFNE, lcmp_ifne, "lcmp ifne", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(76, LCMP_IFLT, lcmp_iflt, "lcmp iflt", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(77, LCMP_IFGE, lcmp_ifge, "lcmp ifge", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(78, LCMP_IFGT, lcmp_ifgt, "lcmp ifgt", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(79, LCMP_IFLE, lcmp_ifle, "lcmp ifle", "bb", 1, 0, "-", "JJ>", LCMP_GAIN)                                  \
    X(80, LEN_ICMPEQ, len_icmpeq, "arraylength if_icmpeq", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(81, LEN_ICMPNE, len_icmpne, "arraylength if_icmpne", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(82, LEN_ICMPLT, len_icmplt, "arraylength if_icmplt", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(83, LEN_ICMPGE, len_icmpge, "arraylength if_icmpge", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(84, LEN_ICMPGT, len_icmpgt, "arraylength if_icmpgt", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(85, LEN_ICMPLE, len_icmple, "arraylength if_icmple", "bb", 1, 0, "null", "!IA>", LEN_GAIN)                 \
    X(86, THIS_ICMPEQ, this_icmpeq, "getfield_local0 if_icmpeq", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(87, THIS_ICMPNE, this_icmpne, "getfield_local0 if_icmpne", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(88, THIS_ICMPLT, this_icmplt, "getfield_local0 if_icmplt", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(89, THIS_ICMPGE, this_icmpge, "getfield_local0 if_icmpge", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(90, THIS_ICMPGT, this_icmpgt, "getfield_local0 if_icmpgt", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(91, THIS_ICMPLE, this_icmple, "getfield_local0 if_icmple", "sbb", 1, 0, "-", "I>", THIS_GAIN)              \
    X(92, DCMPL_IFEQ, dcmpl_ifeq, "dcmpl ifeq", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(93, DCMPL_IFNE, dcmpl_ifne, "dcmpl ifne", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(94, DCMPL_IFLT, dcmpl_iflt, "dcmpl iflt", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(95, DCMPL_IFGE, dcmpl_ifge, "dcmpl ifge", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(96, DCMPL_IFGT, dcmpl_ifgt, "dcmpl ifgt", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(97, DCMPL_IFLE, dcmpl_ifle, "dcmpl ifle", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(98, DCMPG_IFEQ, dcmpg_ifeq, "dcmpg ifeq", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(99, DCMPG_IFNE, dcmpg_ifne, "dcmpg ifne", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                               \
    X(100, DCMPG_IFLT, dcmpg_iflt, "dcmpg iflt", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                              \
    X(101, DCMPG_IFGE, dcmpg_ifge, "dcmpg ifge", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                              \
    X(102, DCMPG_IFGT, dcmpg_ifgt, "dcmpg ifgt", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                              \
    X(103, DCMPG_IFLE, dcmpg_ifle, "dcmpg ifle", "bb", 2, 0, "-", "DD>", DCMP_GAIN)                              \
    X(104, ELEMENT_ADD, element_add, "aload iload iadd_const", "nk", 0, 0, "-", ">AI", ELEMENT_GAIN)             \
    X(105, ELEMENT_LOCAL, element_local, "aload iload iadd_local", "no", 0, 0, "-", ">AI", ELEMENT_GAIN)         \
    X(106, DKL_ADD, dkl_add, "ldc2_w dload dadd", "ccl", 2, 0, "-", ">D", DKL_GAIN)                              \
    X(107, DKL_SUB, dkl_sub, "ldc2_w dload dsub", "ccl", 2, 0, "-", ">D", DKL_GAIN)                              \
    X(108, DKL_MUL, dkl_mul, "ldc2_w dload dmul", "ccl", 2, 0, "-", ">D", DKL_GAIN)                              \
    X(109, DKL_DIV, dkl_div, "ldc2_w dload ddiv", "ccl", 2, 0, "-", ">D", DKL_GAIN)                              \
    X(110, KCMPL_IFEQ, kcmpl_ifeq, "ldc2_w dcmpl ifeq", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(111, KCMPL_IFNE, kcmpl_ifne, "ldc2_w dcmpl ifne", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(112, KCMPL_IFLT, kcmpl_iflt, "ldc2_w dcmpl iflt", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(113, KCMPL_IFGE, kcmpl_ifge, "ldc2_w dcmpl ifge", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(114, KCMPL_IFGT, kcmpl_ifgt, "ldc2_w dcmpl ifgt", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(115, KCMPL_IFLE, kcmpl_ifle, "ldc2_w dcmpl ifle", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(116, KCMPG_IFEQ, kcmpg_ifeq, "ldc2_w dcmpg ifeq", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(117, KCMPG_IFNE, kcmpg_ifne, "ldc2_w dcmpg ifne", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(118, KCMPG_IFLT, kcmpg_iflt, "ldc2_w dcmpg iflt", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(119, KCMPG_IFGE, kcmpg_ifge, "ldc2_w dcmpg ifge", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(120, KCMPG_IFGT, kcmpg_ifgt, "ldc2_w dcmpg ifgt", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(121, KCMPG_IFLE, kcmpg_ifle, "ldc2_w dcmpg ifle", "ccbb", 2, 0, "-", "D>", KCMP_GAIN)                      \
    X(122, DLX_ADDADD, dlx_addadd, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(123, DLX_ADDSUB, dlx_addsub, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(124, DLX_ADDMUL, dlx_addmul, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(125, DLX_ADDDIV, dlx_adddiv, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(126, DLX_SUBADD, dlx_subadd, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(127, DLX_SUBSUB, dlx_subsub, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(128, DLX_SUBMUL, dlx_submul, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(129, DLX_SUBDIV, dlx_subdiv, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(130, DLX_MULADD, dlx_muladd, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(131, DLX_MULSUB, dlx_mulsub, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(132, DLX_MULMUL, dlx_mulmul, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(133, DLX_MULDIV, dlx_muldiv, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(134, DLX_DIVADD, dlx_divadd, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(135, DLX_DIVSUB, dlx_divsub, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(136, DLX_DIVMUL, dlx_divmul, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(137, DLX_DIVDIV, dlx_divdiv, "dload dop dload dop dstore", "lld", 5, 0, "-", "D>", DX_GAIN)                \
    X(138, DLLX_ADDADD, dllx_addadd, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(139, DLLX_ADDSUB, dllx_addsub, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(140, DLLX_ADDMUL, dllx_addmul, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(141, DLLX_ADDDIV, dllx_adddiv, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(142, DLLX_SUBADD, dllx_subadd, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(143, DLLX_SUBSUB, dllx_subsub, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(144, DLLX_SUBMUL, dllx_submul, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(145, DLLX_SUBDIV, dllx_subdiv, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(146, DLLX_MULADD, dllx_muladd, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(147, DLLX_MULSUB, dllx_mulsub, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(148, DLLX_MULMUL, dllx_mulmul, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(149, DLLX_MULDIV, dllx_muldiv, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(150, DLLX_DIVADD, dllx_divadd, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(151, DLLX_DIVSUB, dllx_divsub, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(152, DLLX_DIVMUL, dllx_divmul, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(153, DLLX_DIVDIV, dllx_divdiv, "dload dload dop dload dop dstore", "llld", 6, 0, "-", ">", DX_GAIN)        \
    X(154, IASTORE_AT, iastore_at, "aload iload v iastore", "n", 0, 0, "null, index", "I>", STORE_GAIN)          \
    X(155, IASTORE_ADD, iastore_add, "element_add v iastore", "nk", 0, 0, "null, index", "I>", STORE_GAIN)       \
    X(156, BASTORE_AT, bastore_at, "aload iload v bastore", "n", 0, 0, "null, index", "I>", STORE_GAIN)          \
    X(157, BASTORE_ADD, bastore_add, "element_add v bastore", "nk", 0, 0, "null, index", "I>", STORE_GAIN)       \
    X(158, CASTORE_AT, castore_at, "aload iload v c/sastore", "n", 0, 0, "null, index", "I>", STORE_GAIN)        \
    X(159, CASTORE_ADD, castore_add, "element_add v c/sastore", "nk", 0, 0, "null, index", "I>", STORE_GAIN)     \
    X(160, IASTORE_THIS, iastore_this, "this.f i v iastore", "s", 0, 0, "null, index", "II>", THIS_STORE)        \
    X(161, BASTORE_THIS, bastore_this, "this.f i v bastore", "s", 0, 0, "null, index", "II>", THIS_STORE)        \
    X(162, CASTORE_THIS, castore_this, "this.f i v c/sastore", "s", 0, 0, "null, index", "II>", THIS_STORE)      \
    X(163, IALOAD_ADD, iaload_add, "element_add iaload", "nk", 0, 0, "null, index", ">I", LOAD_GAIN)             \
    X(164, IALOAD_SUM, iaload_sum, "element_local iaload", "no", 0, 0, "null, index", ">I", LOAD_GAIN)           \
    X(165, BALOAD_IFEQ_AT, baload_ifeq_at, "aload iload baload_ifeq", "nbb", 1, 0, "null, index", ">", BAT_GAIN) \
    X(166, BALOAD_IFNE_AT, baload_ifne_at, "aload iload baload_ifne", "nbb", 1, 0, "null, index", ">", BAT_GAIN) \
    X(167, DALOAD_AT, daload_at, "aload iload daload", "n", 1, 0, "null, index", ">D", DALOAD_GAIN)              \
    X(168, DALOAD_DUP, daload_dup, "aload iload dup2 daload", "n", 1, 0, "null, index", ">AID", DALOAD_GAIN)     \
    X(169, IDIV_K, idiv_k, "iload k idiv (k > 0)", "lk", 0, 0, "-", ">I", DIVK_GAIN)                             \
    X(170, IREM_K, irem_k, "iload k irem (k > 0)", "lk", 0, 0, "-", ">I", DIVK_GAIN)                             \
    X(171, FOP_PENDING, fop_pending, "aload getfield op", "mxx", 1, 0, "resolution", "*", FOP_GAIN)              \
    X(172, FOP_ADD, fop_add, "aload getfield dadd", "oSS", 1, 0, "null", "D>D", FOP_GAIN)                        \
    X(173, FOP_SUB, fop_sub, "aload getfield dsub", "oSS", 1, 0, "null", "D>D", FOP_GAIN)                        \
    X(174, FOP_MUL, fop_mul, "aload getfield dmul", "oSS", 1, 0, "null", "D>D", FOP_GAIN)                        \
    X(175, FOP_DIV, fop_div, "aload getfield ddiv", "oSS", 1, 0, "null", "D>D", FOP_GAIN)                        \
    X(176, LFOP_PENDING, lfop_pending, "dload aload getfield", "lmxx", 1, 1, "resolution", "*", LFOP_GAIN)       \
    X(177, LFOP_ADD, lfop_add, "dload aload getfield dadd", "loSS", 1, 1, "null", ">D", LFOP_GAIN)               \
    X(178, LFOP_SUB, lfop_sub, "dload aload getfield dsub", "loSS", 1, 1, "null", ">D", LFOP_GAIN)               \
    X(179, LFOP_MUL, lfop_mul, "dload aload getfield dmul", "loSS", 1, 1, "null", ">D", LFOP_GAIN)               \
    X(180, LFOP_DIV, lfop_div, "dload aload getfield ddiv", "loSS", 1, 1, "null", ">D", LFOP_GAIN)               \
    X(181, UPD_PENDING, upd_pending, "aload dup getfield", "lxx", 1, 0, "resolution", "*", UPD_GAIN)             \
    X(182, UPD, upd, "aload dup getfield (int)", "oSS", 0, 0, "null", ">AI", UPD_GAIN)                           \
    X(183, UPDP, updp, "aload dup getfield (reference)", "oSS", 0, 0, "null", ">AA", UPD_GAIN)                   \
    X(184, UPD2, upd2, "aload dup getfield (two words)", "oSS", 0, 0, "null", ">AJ", UPD_GAIN)                   \
    X(185, FST_PENDING_ADD, fst_pending_add, "dadd putfield", "xx", 1, 1, "resolution", "*", FST_GAIN)           \
    X(186, FST_PENDING_SUB, fst_pending_sub, "dsub putfield", "xx", 1, 1, "resolution", "*", FST_GAIN)           \
    X(187, FST_PENDING_MUL, fst_pending_mul, "dmul putfield", "xx", 1, 1, "resolution", "*", FST_GAIN)           \
    X(188, FST_PENDING_DIV, fst_pending_div, "ddiv putfield", "xx", 1, 1, "resolution", "*", FST_GAIN)           \
    X(189, FST_ADD, fst_add, "dadd putfield (double)", "SS", 0, 1, "null", "ADD>", FST_GAIN)                     \
    X(190, FST_SUB, fst_sub, "dsub putfield (double)", "SS", 0, 1, "null", "ADD>", FST_GAIN)                     \
    X(191, FST_MUL, fst_mul, "dmul putfield (double)", "SS", 0, 1, "null", "ADD>", FST_GAIN)                     \
    X(192, FST_DIV, fst_div, "ddiv putfield (double)", "SS", 0, 1, "null", "ADD>", FST_GAIN)                     \
    X(193, LENLOOP_EQ, lenloop_eq, "iinc goto len_icmpeq", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(194, LENLOOP_NE, lenloop_ne, "iinc goto len_icmpne", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(195, LENLOOP_LT, lenloop_lt, "iinc goto len_icmplt", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(196, LENLOOP_GE, lenloop_ge, "iinc goto len_icmpge", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(197, LENLOOP_GT, lenloop_gt, "iinc goto len_icmpgt", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(198, LENLOOP_LE, lenloop_le, "iinc goto len_icmple", "lpbb", 2, 0, "-", ">", LENLOOP_GAIN)                 \
    X(199, DALOAD_ADD, daload_add, "aload iload daload dadd", "n", 2, 0, "null, index", "D>D", DA_GAIN)          \
    X(200, DALOAD_SUB, daload_sub, "aload iload daload dsub", "n", 2, 0, "null, index", "D>D", DA_GAIN)          \
    X(201, DALOAD_MUL, daload_mul, "aload iload daload dmul", "n", 2, 0, "null, index", "D>D", DA_GAIN)          \
    X(202, DALOAD_DIV, daload_div, "aload iload daload ddiv", "n", 2, 0, "null, index", "D>D", DA_GAIN)          \
    X(203, DASTORE_ADD, dastore_add, "dadd dastore", "", 1, 1, "null, index", "[DIDD>", DA_GAIN)                 \
    X(204, DASTORE_SUB, dastore_sub, "dsub dastore", "", 1, 1, "null, index", "[DIDD>", DA_GAIN)                 \
    X(205, DASTORE_MUL, dastore_mul, "dmul dastore", "", 1, 1, "null, index", "[DIDD>", DA_GAIN)                 \
    X(206, DASTORE_DIV, dastore_div, "ddiv dastore", "", 1, 1, "null, index", "[DIDD>", DA_GAIN)                 \
    X(207, DLLMA_ADD, dllma_add, "dload dload dmul dadd", "ll", 4, 0, "-", "D>D", MA_GAIN)                       \
    X(208, DLLMA_SUB, dllma_sub, "dload dload dmul dsub", "ll", 4, 0, "-", "D>D", MA_GAIN)                       \
    X(209, DLLMAS_ADD, dllmas_add, "dload dload dmul dadd dstore", "lld", 5, 0, "-", "D>", MA_GAIN)              \
    X(210, DLLMAS_SUB, dllmas_sub, "dload dload dmul dsub dstore", "lld", 5, 0, "-", "D>", MA_GAIN)              \
    X(211, ALOAD_ILOAD, aload_iload, "aload iload (locals below 16)", "n", 0, 0, "-", ">AI", ALOAD_ILOAD_GAIN)
#define BALOAD_GAIN "general 0.2 %, nine 0.2 % (prime flags 1.2, sieve 1.6)"
#define FIELD_GAIN                                                                         \
    "general 0.1 %, nine 0.2 % (n-body 1.1, scheduler 0.8, event queue 0.7); as reads of " \
    "this of two words or with local 0 stored: general 0.6 % (particles 3.0, event queue 1.8)"
#define DUP_GAIN "general 0.1 %, nine 0.2 % (n-body 1.2, scheduler 0.3)"
#define DLL_GAIN "general 1.2 %, nine 0.2 % (mandelbrot 6.9, particles 2.6, n-body 1.9)"
#define DL_GAIN "general 0.8 %, nine 0.3 % (mandelbrot 5.3, n-body 2.8, particles 0.8)"
#define DS_GAIN "general 0.2 %, nine 0.2 % (n-body 2.0, particles 1.4)"
#define DLLS_GAIN "general 1.3 %, nine 0.0 % (mandelbrot 8.5, particles 1.4)"
#define ILLSP_GAIN "general 0.5 %, nine 0.1 % (prime flags 2.9, event queue 0.5, collections 0.4)"
#define ILLS_GAIN "general 0.15 %, nine 0.8 % (sieve 7.1, tile map 1.2)"
#define LOOP_GAIN "general 1.3 %, nine 1.2 % (tile map 3.9, prime flags 3.9, sieve 3.7, mat mul 3.8)"
#define ADD_GAIN "general 1.5 %, nine 1.3 % (prime flags 11.1, sieve 10.7)"
#define DCMP_GAIN "general 0.85 %, nine 0.0 % (mandelbrot 4.8, particles 1.9)"
#define LCMP_GAIN "alone: event queue 3.3 %, the others 0.0 %"
#define LEN_GAIN "general 0.1 %, nine 0.3 % (scheduler 0.8, n-body 0.7, particles 0.3)"
#define THIS_GAIN "general 0.2 %, nine 0.2 % (collections 1.4, event queue 0.8)"
#define DKL_GAIN "alone: mandelbrot 5.5 %, the others 0.0 %"
#define DX_GAIN "alone: mandelbrot 13.8 %, the others 0.0 %"
#define KCMP_GAIN "alone: mandelbrot 6.3 %, the others 0.0 %"
#define DLS_GAIN "general 1.0 %, nine 0.0 % (mandelbrot 6.9, particles 0.7)"
#define STORE_GAIN "general 1.8 %, nine 2.3 % (prime flags 11.9, sieve 10.6, fannkuch 8.0, sorting 1.4)"
#define THIS_STORE "alone: tile map 3.8 %, the others 0.0 %"
#define LOAD_GAIN "general 0.7 %, nine 0.1 % (tile map 5.7, fannkuch 1.0, sorting 0.2)"
#define BAT_GAIN "general 0.9 %, nine 0.6 % (prime flags 7.0, sieve 5.0)"
#define DALOAD_GAIN "alone: mat mul 17.2 %, the others 0.0 %"
#define DIVK_GAIN "general 0.9 %, nine 0.1 % (tile map 6.8, string build 1.2, mandelbrot 0.3)"
#define FOP_GAIN "with lfop, upd, fst: general 0.1 %, nine 1.4 % (n-body 11.6, scheduler 0.9, event queue 0.5)"
#define LFOP_GAIN "alone: n-body 6.2 % (without it fop takes the group), the others 0.0 %"
#define UPD_GAIN "n-body 2.0 %, scheduler 1.2 %, event queue 0.5 %, expr parser 0.3 %"
#define FST_GAIN "alone: n-body 6.4 %, the others 0.0 %"
#define LENLOOP_GAIN "general 0.9 %, nine 0.7 % (n-body 4.9, particles 3.7, sorting 1.7, expr parser 0.7)"
#define DA_GAIN "alone, with dastore_*: mat mul 21.6 %, the others 0.0 %"
#define MA_GAIN "general 0.3 %, nine 0.2 % (n-body 2.4, particles 2.1)"
#define ALOAD_ILOAD_GAIN                                                                        \
    "alone, with aload no longer testing what follows it: collections 3.8 %, scheduler 3.6 %, " \
    "particles 3.6 %, binary trees 3.3 %, word count 3.2 %, event queue 1.9 %, expr parser "    \
    "1.8 %, sorting 1.1 %, string build 1.1 %, fannkuch 0.9 %, the others 0.4 % or less"
#define ELEMENT_GAIN "general 1.0 %, nine 0.0 % (prime flags 4.5, tile map 2.2, sorting 0.9, expr parser 0.3)"

enum Step : uint8_t {
#define STEP_ENUM(n, NAME, name, pattern, operands, counts, before, raises, stack, gain) STEP_##NAME = n,
    FOR_EACH_STEP(STEP_ENUM)
#undef STEP_ENUM
        STEP_COUNT
};
// The same indices by the steps' lower-case names, as the interpreter's handlers are named.
enum StepIndexByName : uint8_t {
#define STEP_BY_NAME(n, NAME, name, pattern, operands, counts, before, raises, stack, gain) StepIndex_##name = n,
    FOR_EACH_STEP(STEP_BY_NAME)
#undef STEP_BY_NAME
};

// The byte of a step's first operand of the given letter, counted from the opcode, or 0.
constexpr uint8_t stepOperandByte(const char* operands, char letter) {
    for (uint8_t i = 0; operands[i] != 0; i++)
        if (operands[i] == letter) return (uint8_t)(2 + i);
    return 0;
}
constexpr uint8_t stepLengthOf(const char* operands) {
    uint8_t n = 0;
    while (operands[n] != 0) n++;
    return (uint8_t)(2 + n);
}

struct StepInfo {
    const char* name;
    const char* pattern;
    const char* operands;
    uint8_t length;
    uint8_t counts;
    uint8_t before;
    const char* raises;
    const char* stack;
    uint8_t branch;        // the byte of its "bb", or 0
    uint8_t storedDouble;  // the byte of its "d", or 0
    uint8_t storedInt;     // the byte of its "i", or 0
    const char* gain;
};

inline constexpr StepInfo StepTable[STEP_COUNT] = {
#define STEP_INFO(n, NAME, name, pattern, operands, counts, before, raises, stack, gain) \
    {#name,                                                                              \
     pattern,                                                                            \
     operands,                                                                           \
     stepLengthOf(operands),                                                             \
     counts,                                                                             \
     before,                                                                             \
     raises,                                                                             \
     stack,                                                                              \
     stepOperandByte(operands, 'b'),                                                     \
     stepOperandByte(operands, 'd'),                                                     \
     stepOperandByte(operands, 'i'),                                                     \
     gain},
    FOR_EACH_STEP(STEP_INFO)
#undef STEP_INFO
};
extern const StackWords StepStackWords[STEP_COUNT];

// The step an extended opcode's operand names; any index past the table is the illegal one.
static inline uint8_t stepAt(const uint8_t* ip) { return ip[1] < STEP_COUNT ? ip[1] : (uint8_t)STEP_ILLEGAL; }

// The local a step stores a double into, or -1 for a step that stores none.
static inline int stepStoredLocal(const uint8_t* ip) {
    uint8_t at = StepTable[stepAt(ip)].storedDouble;
    return at != 0 ? ip[at] : -1;
}

// The local a step stores an int into, or -1 for a step that stores none.
static inline int stepStoredIntLocal(const uint8_t* ip) {
    uint8_t at = StepTable[stepAt(ip)].storedInt;
    return at != 0 ? ip[at] : -1;
}

// The operand bytes as preparation packs them (the letters above). Each asserts the range
// the interpreter's unpacking relies on: a value out of it would read another local.
static inline uint8_t packLocal(int local) {
    VM_ASSERT(local >= 0 && local <= 255);
    return (uint8_t)local;
}
static inline uint8_t packLocalOffset(int local) {
    VM_ASSERT(local >= 0 && local < 64);
    return (uint8_t)(4 * local);
}
static inline uint8_t packNibbles(int high, int low) {
    VM_ASSERT(high >= 0 && high < 16 && low >= 0 && low < 16);
    return (uint8_t)(high << 4 | low);
}
static inline uint8_t packLengthLoop(int array, int further) {
    VM_ASSERT(array >= 0 && array < 64 && further >= 0 && further <= 3);
    return (uint8_t)(4 * array + further);
}
static inline uint8_t packFieldOperation(int local, int operation) {
    VM_ASSERT(local >= 0 && local < 64 && operation >= 0 && operation <= 3);
    return (uint8_t)(local << 2 | operation);
}

// A resolved field step's slot at p, in the host's byte order: one 16-bit load, no
// swap (n-body 5.8 %, scheduler 1.1 %, event queue 0.3 % over the swapped read).
static inline uint32_t stepSlotAt(const uint8_t* p) {
    uint16_t slot;
    memcpy(&slot, p, 2);
    return slot;
}
static inline void writeStepSlot(uint8_t* p, uint32_t slot) {
    uint16_t value = (uint16_t)slot;
    memcpy(p, &value, 2);
}

// A step's branch offset at p, counted from the byte after the opcode: the same 16 bits
// in the host's byte order, read signed.
static inline int32_t stepOffsetAt(const uint8_t* p) { return (int16_t)stepSlotAt(p); }
static inline void writeStepOffset(uint8_t* p, int32_t offset) {
    VM_ASSERT(offset >= INT16_MIN && offset <= INT16_MAX);
    writeStepSlot(p, (uint16_t)offset);
}

// The first run of a pending field step at ip: resolves the field as its field
// instruction would (raising what it raises) and writes the resolved step in place.
// Registers stored.
void resolvePendingField(uint8_t* ip);

// Gives every extended opcode at an instruction start of loaded code the index of the
// illegal step, so that it stops the run as any illegal instruction does. Preparation
// does it first, also for code it does not rewrite, and so does a thread's start for a
// run method, which stays as loaded.
void stopRawSteps(MethodRecord* method);
