/*
 * Tests the trace gate and sink. TraceIsEnabled compares a level against the threshold set by
 * TraceSetThreshold. TraceSinkPutChar collects characters into whole lines, which go to a file
 * named by TraceSetOutput, to standard error, or to nothing. A capture callback also sees each
 * character, and removing it waits for any call already running. The MOVANE_TRACE environment
 * variable chooses the output in a fresh process. The output, the capture and the threshold are
 * shared by all threads, so each test puts them back to off or to -1 before it ends.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// The process id in the name keeps the files of concurrent test runs apart.
std::string tempPath(const char* tag) {
    return std::string(::testing::TempDir()) + "movane_trace_" + tag + "_" + std::to_string(getpid());
}

std::string readFile(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        // A distinct marker, so a missing file reads differently from an empty one in a failed
        // comparison.
        return "<missing>";
    }
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    fclose(f);
    return text;
}

void put(const char* s) {
    while (*s) {
        // Every character must be accepted (0), even when output is off or could not be opened.
        EXPECT_EQ(0, TraceSinkPutChar((unsigned char)*s++));
    }
}

TEST(TraceGate, LevelAgainstThreshold) {
    const struct {
        const char* name;
        int threshold;
        int level;
        int enabled;
    } cases[] = {
        {"default threshold takes level 0", -1, 0, 1},
        {"default threshold takes level -1", -1, -1, 1},
        {"default threshold refuses -2", -1, -2, 0},
        {"level equal to threshold", 3, 3, 1},
        {"level below threshold", 3, 2, 0},
        {"level above threshold", 1, 5, 1},
    };
    for (const auto& c : cases) {
        TraceSetThreshold(c.threshold);
        EXPECT_EQ(c.enabled, TraceIsEnabled(c.level, "source.cpp", "function")) << c.name;
    }
    // The threshold is shared by all tests, so it goes back to -1.
    TraceSetThreshold(-1);
}

TEST(TraceSink, FileOutputGetsWholeLinesAndOffDiscards) {
    const std::string path = tempPath("file");
    remove(path.c_str());
    ASSERT_EQ(0, TraceSetOutput(path.c_str()));
    put("first line\nsecond ");
    put("part\n");
    put("unfinished");
    ASSERT_EQ(0, TraceSetOutput(nullptr));
    // Only whole lines reach the file; unfinished is still held when output closes.
    EXPECT_EQ("first line\nsecond part\n", readFile(path));
    put("while off\n");
    // Text put while output is off is dropped, and the file is unchanged.
    EXPECT_EQ("first line\nsecond part\n", readFile(path));
    // Appends to an existing file.
    ASSERT_EQ(0, TraceSetOutput(path.c_str()));
    put("\nthird\n");
    ASSERT_EQ(0, TraceSetOutput(""));
    // The held partial line was kept across the off period, so the leading line feed completes
    // unfinished. An empty path ends output as nullptr does, here before the file is read.
    EXPECT_EQ("first line\nsecond part\nunfinished\nthird\n", readFile(path));
    remove(path.c_str());
}

TEST(TraceSink, LongLinesAndThreadsDoNotInterleaveWithinALine) {
    const std::string path = tempPath("threads");
    remove(path.c_str());
    ASSERT_EQ(0, TraceSetOutput(path.c_str()));
    auto writer = [](char c) {
        for (int line = 0; line < 50; line++) {
            for (int i = 0; i < 40; i++) {
                TraceSinkPutChar(c);
            }
            TraceSinkPutChar('\n');
        }
    };
    // Two threads each write 50 lines of 40 copies of one letter, so a mixed line would show
    // interleaving.
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string longLine(600, 'z');
    put((longLine + "\n").c_str());
    ASSERT_EQ(0, TraceSetOutput(nullptr));
    std::string text = readFile(path);
    size_t lines = 0, start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        ASSERT_NE(std::string::npos, end);
        std::string line = text.substr(start, end - start);
        if (line[0] != 'z') {
            EXPECT_EQ(std::string(40, line[0]), line) << "line " << lines;
        }
        lines++;
        start = end + 1;
    }
    // 100 lines from the two threads plus the one 600-character line.
    EXPECT_EQ(101u, lines);
    EXPECT_NE(std::string::npos, text.find(longLine + "\n"));
    remove(path.c_str());
}

TEST(TraceSink, UnopenableFileLeavesOutputOff) {
    // The folder does not exist, so opening fails with -1 and output stays off.
    EXPECT_EQ(-1, TraceSetOutput("/nonexistent-dir/x/trace.log"));
    put("nowhere\n");  // must neither crash nor fail
}

TEST(TraceSink, CaptureSeesEveryCharacter) {
    std::string seen;
    TraceSetCapture([](int c, void* s) { *static_cast<std::string*>(s) += (char)c; }, &seen);
    put("ab\ncd");
    TraceSetCapture(nullptr, nullptr);
    // Once the capture is removed, its target no longer changes.
    put("ef");
    EXPECT_EQ("ab\ncd", seen);
}

// Another thread may be inside the capture when it is taken down; the capture's owner
// frees what it captured into as soon as the take-down returns.
TEST(TraceSink, TakingDownACaptureWaitsForTheCharacterInFlight) {
    struct Target {
        std::atomic<bool> entered{false};
        std::atomic<bool> inside{false};
    } target;
    TraceSetCapture(
        [](int, void* context) {
            Target* t = static_cast<Target*>(context);
            t->inside = true;
            t->entered = true;
            // keeps the character in flight long enough for the take-down to meet it
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            t->inside = false;
        },
        &target);
    // This thread enters the callback and holds there for 50 ms while the main thread takes the
    // capture down.
    std::thread other([] { TraceSinkPutChar('x'); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!target.entered && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(target.entered);
    // Must not return while the callback still runs, so inside has to be false straight after.
    TraceSetCapture(nullptr, nullptr);
    EXPECT_FALSE(target.inside);
    other.join();
}

TEST(TraceSink, EnvironmentChoosesOutput) {
    // The child process re-runs this body, so it takes the parent's path from the environment.
    if (!getenv("MOVANE_TRACE_TEST_FILE")) {
        setenv("MOVANE_TRACE_TEST_FILE", tempPath("env").c_str(), 1);
    }
    const std::string path = getenv("MOVANE_TRACE_TEST_FILE");
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so the child runs this
    // body again from its first line.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process the variable is read at the first character.
    EXPECT_EXIT(
        {
            remove(path.c_str());
            setenv("MOVANE_TRACE", path.c_str(), 1);
            put("from env\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child wrote the file under MOVANE_TRACE. The parent, whose output was never set, reads
    // it back.
    EXPECT_EQ("from env\n", readFile(path));
    remove(path.c_str());
    // The value stderr sends lines to standard error, where EXPECT_EXIT's pattern looks for the
    // text.
    EXPECT_EXIT(
        {
            setenv("MOVANE_TRACE", "stderr", 1);
            put("to standard error\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "to standard error");
}

}  // namespace
