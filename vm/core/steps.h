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
// Raw 186 never passes the verifier; preparation gives any it meets the index 0, whose
// handler stops the run as an illegal instruction.
#pragma once

#include <stdint.h>

#include "vm/core/opcodes.h"
#include "vm/core/records.h"

// X(index, NAME, name, pattern, length, slices, raises, stack, branch, gain): branch is
// the byte of a 16-bit offset counted from the byte after the opcode (0: none); gain is
// the share of machine instructions the step's group saves over the general speed
// programs and over the nine (tests/host/vm/speed), with the programs it helps most.
// A step behind the extended opcode pays a second indirect jump: a group of two cheap
// instructions gains nothing by it (iconst bastore and dup2 with an element read, both
// measured at 0.0 % on the general programs, are not steps for that reason).
#define FOR_EACH_STEP(X)                                                                                       \
    X(0, ILLEGAL, illegal, "a raw 186", 2, "-", "stops the run", "*", 0, "-")                                  \
    X(1, BALOAD_IFEQ, baload_ifeq, "baload ifeq", 4, "1 when taken", "null, index", "!AI>", 2, BALOAD_GAIN)    \
    X(2, BALOAD_IFNE, baload_ifne, "baload ifne", 4, "1 when taken", "null, index", "!AI>", 2, BALOAD_GAIN)    \
    X(3, FIELD_PENDING_0, field_pending_0, "aload_0 getfield", 4, "1, once", "resolution", "*", 0, FIELD_GAIN) \
    X(4, FIELD_PENDING_1, field_pending_1, "aload_1 getfield", 4, "1, once", "resolution", "*", 0, FIELD_GAIN) \
    X(5, FIELD_PENDING_2, field_pending_2, "aload_2 getfield", 4, "1, once", "resolution", "*", 0, FIELD_GAIN) \
    X(6, FIELD_PENDING_3, field_pending_3, "aload_3 getfield", 4, "1, once", "resolution", "*", 0, FIELD_GAIN) \
    X(7, FIELD_PENDING_N, field_pending_n, "aload n getfield", 5, "1, once", "resolution", "*", 0, FIELD_GAIN) \
    X(8, DUP_FIELD_PENDING, dup_field_pending, "dup getfield", 4, "1, once", "resolution", "*", 0, DUP_GAIN)   \
    X(9, LOAD_FIELD, load_field, "aload_n getfield (int)", 4, "0", "null", ">I", 0, FIELD_GAIN)                \
    X(10, LOAD_FIELDP, load_fieldp, "aload_n getfield (reference)", 4, "0", "null", ">A", 0, FIELD_GAIN)       \
    X(11, LOAD_FIELD2, load_field2, "aload_n getfield (two words)", 4, "0", "null", ">J", 0, FIELD_GAIN)       \
    X(12, LOAD_FIELD_N, load_field_n, "aload n getfield (int)", 5, "0", "null", ">I", 0, FIELD_GAIN)           \
    X(13, LOAD_FIELDP_N, load_fieldp_n, "aload n getfield (reference)", 5, "0", "null", ">A", 0, FIELD_GAIN)   \
    X(14, LOAD_FIELD2_N, load_field2_n, "aload n getfield (two words)", 5, "0", "null", ">J", 0, FIELD_GAIN)   \
    X(15, DUP_FIELD, dup_field, "dup getfield (int)", 4, "0", "null", "A>AI", 0, DUP_GAIN)                     \
    X(16, DUP_FIELDP, dup_fieldp, "dup getfield (reference)", 4, "0", "null", "A>AA", 0, DUP_GAIN)             \
    X(17, DUP_FIELD2, dup_field2, "dup getfield (two words)", 4, "0", "null", "A>AJ", 0, DUP_GAIN)
#define BALOAD_GAIN "general 0.2 %, nine 0.2 % (prime flags 1.2, sieve 1.6)"
#define FIELD_GAIN "general 0.1 %, nine 0.2 % (n-body 1.1, scheduler 0.8, event queue 0.7)"
#define DUP_GAIN "general 0.1 %, nine 0.2 % (n-body 1.2, scheduler 0.3)"

enum Step : uint8_t {
#define STEP_ENUM(n, NAME, name, pattern, length, slices, raises, stack, branch, gain) STEP_##NAME = n,
    FOR_EACH_STEP(STEP_ENUM)
#undef STEP_ENUM
        STEP_COUNT
};

struct StepInfo {
    const char* name;
    const char* pattern;
    uint8_t length;
    const char* slices;
    const char* raises;
    const char* stack;
    uint8_t branch;
    const char* gain;
};

extern const StepInfo StepTable[STEP_COUNT];
extern const StackWords StepStackWords[STEP_COUNT];

// The step an extended opcode's operand names; any index past the table is the illegal one.
static inline uint8_t stepAt(const uint8_t* ip) { return ip[1] < STEP_COUNT ? ip[1] : (uint8_t)STEP_ILLEGAL; }

// Gives every extended opcode at an instruction start of loaded code the index of the
// illegal step, so that it stops the run as any illegal instruction does. Preparation
// does it first, also for code it does not rewrite, and so does a thread's start for a
// run method, which stays as loaded.
void stopRawSteps(MethodRecord* method);
