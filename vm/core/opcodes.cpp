// The opcode table itself and the length of an instruction at a code offset.
#include "vm/core/opcodes.h"

#include "platform/bytes.h"
#include "vm/core/steps.h"

// Entry i comes from the i-th X line of FOR_EACH_OPCODE, so the list must stay in numeric order
// with no gaps for OpcodeTable[op] to describe op. #name turns the lower-case token into the name
// string.
const OpcodeInfo OpcodeTable[256] = {
#define OPCODE_INFO(n, NAME, name, length, format, kind, stack) {#name, length, format, kind, stack},
    FOR_EACH_OPCODE(OPCODE_INFO)
#undef OPCODE_INFO
};

// Built in the same order, with each stack string reduced to word counts by stackWordsOf.
const StackWords OpcodeStackWords[256] = {
#define OPCODE_WORDS(n, NAME, name, length, format, kind, stack) stackWordsOf(stack),
    FOR_EACH_OPCODE(OPCODE_WORDS)
#undef OPCODE_WORDS
};

// The combined steps' stack effects, in FOR_EACH_STEP order, reduced the same way.
const StackWords StepStackWords[STEP_COUNT] = {
#define STEP_WORDS(n, NAME, name, pattern, operands, counts, before, raises, stack, gain) stackWordsOf(stack),
    FOR_EACH_STEP(STEP_WORDS)
#undef STEP_WORDS
};

int instructionLength(const uint8_t* code, uint32_t pc) {
    const uint8_t* ip = code + pc;
    switch (*ip) {
        case OP_TABLESWITCH: {
            // Switch operands start at the next 4-byte boundary after the opcode, and base is
            // where default lies. Example: a tableswitch at 5 has base 8; low 0 and high 2 give 3
            // + 12 + 12 = 27 bytes.
            uint32_t base = (pc + 4) & ~3u;
            int32_t low = beS32(code + base + 4);
            int32_t high = beS32(code + base + 8);
            return (int)(base - pc) + 12 + 4 * (high - low + 1);
        }
        // Example: at pc 4, base is 8, and 2 pairs give 4 + 8 + 16 = 28 bytes.
        case OP_LOOKUPSWITCH: {
            uint32_t base = (pc + 4) & ~3u;
            int32_t pairs = beS32(code + base + 4);
            return (int)(base - pc) + 8 + 8 * pairs;
        }
        case OP_WIDE:
            // A widened iinc has a two-byte index and a two-byte increment, 6 bytes in all; any
            // other widened instruction is 4.
            return ip[1] == OP_IINC ? 6 : 4;
        case OP_STEP:
            return StepTable[stepAt(ip)].length;
        default:
            return OpcodeTable[*ip].length;
    }
}

// Walks the method's instructions and overwrites the index byte of each combined step with
// STEP_ILLEGAL, moving two bytes past each step.
void stopRawSteps(MethodRecord* method) {
    uint8_t* code = method->u.code;
    uint32_t length = method->codeLength;
    for (uint32_t pc = 0; pc < length;) {
        if (code[pc] == OP_STEP) {
            if (pc + 1 < length) code[pc + 1] = STEP_ILLEGAL;
            pc += 2;
            continue;
        }
        int n = instructionLength(code, pc);
        // A length that is not above zero ends the walk, since pc would otherwise never advance.
        if (n <= 0) return;
        pc += (uint32_t)n;
    }
}
