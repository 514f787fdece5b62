// The push porting functions answer that no connection can be had and write their lines
// to the trace, never to standard output (which is the MIDlet's).
#include "host/common/push.h"
#include "host/common/hosttrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines;
void keep(const char* line) { Lines.push_back(line); }

TEST(PushPorting, AnswersAndTraces) {
    Lines.clear();
    HostTraceSetHook(keep);
    testing::internal::CaptureStdout();
    int available = kjava_push_isAvailable("socket://:", 5000);
    int started = kjava_push_startConn(3, 1, "socket://:", 5000, "*");
    std::string out = testing::internal::GetCapturedStdout();
    HostTraceSetHook(nullptr);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(out, "");
    std::vector<std::string> expected = {
        "kjava_push_isAvailable() protocol 'socket://:'port 5000\n",
        "kjava_push_startConn() suite 3 midlet 1 protocol 'socket://:' port 5000 fil '*'\n"};
    EXPECT_EQ(Lines, expected);
}

}  // namespace
