// The manager's exported MessageProc: the hook slot it calls (in this process), and the
// procedure as another module finds it by name in the real program (headless, in a
// process group of its own, killed and reaped however the test ends).
#include <gtest/gtest.h>

#include "ams_program_fixture.h"
#include "manager/messagehook.h"

namespace {

struct Call {
    uintptr_t context;
    int code;
    unsigned int wParam;
    long lParam;
};
std::vector<Call> calls;

long recordingHook(uintptr_t context, int code, unsigned int wParam, long lParam) {
    calls.push_back({context, code, wParam, lParam});
    return lParam * 2 + code;
}

// The slot's procedure gets the slot's word and the three arguments and answers for them;
// an empty slot answers 0 and calls nothing.
TEST(AmsMessageHook, TheSlotsProcedureAnswers) {
    AmsSetMessageHook(nullptr, 0);
    calls.clear();
    EXPECT_EQ(0, AmsCallMessageHook(1, 2, 3));
    EXPECT_TRUE(calls.empty());
    const struct {
        int code;
        unsigned int wParam;
        long lParam;
    } cases[] = {{0, 0, 0}, {7, 0xFFFFFFFFu, -5}, {-1, 1, 0x7FFFFFFF}};
    AmsSetMessageHook(recordingHook, 0xC0FFEE);
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(c.lParam * 2 + c.code, AmsCallMessageHook(c.code, c.wParam, c.lParam));
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(0xC0FFEEu, calls[0].context);
        EXPECT_EQ(c.code, calls[0].code);
        EXPECT_EQ(c.wParam, calls[0].wParam);
        EXPECT_EQ(c.lParam, calls[0].lParam);
    }
    AmsSetMessageHook(nullptr, 0x1234);
    calls.clear();
    EXPECT_EQ(0, AmsCallMessageHook(1, 2, 3));
    EXPECT_TRUE(calls.empty());
}

class AmsMessageProc : public amstest::ProgramsFixture {};

// Movane_AMS exports MessageProc by name: the program finds it in its own dynamic symbols
// and its empty slot answers 0.
TEST_F(AmsMessageProc, TheProgramExportsIt) {
    storeDone();
    EXPECT_EQ(0, runManager("wait list\nprint messageproc\nexit\n")) << amstest::readText(err());
    std::string said = amstest::readText(out());
    EXPECT_NE(std::string::npos, said.find("messageproc 0\n")) << said << amstest::readText(err());
}

}  // namespace
