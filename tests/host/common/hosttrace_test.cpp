// The host trace file: only with TraceLog 1, emptied at each opening, UTF-16LE lines.
#include "host/common/hosttrace.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/registry.h"

namespace {

std::string readAll(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<none>";
    std::string s;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
    return s;
}

// A folder of the test's own, removed with all it holds (the registry leaves its lock file
// beside the store) however the test ends.
struct TestFolder {
    std::string path;
    TestFolder() {
        char pattern[] = "/tmp/movane-hosttrace-XXXXXX";
        // If mkdtemp fails, path stays empty and the test stops at its ASSERT.
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TestFolder() {
        if (path.empty()) return;
        // Removes the folder together with the registry store and its lock file.
        std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
};

TEST(HostTrace, TheTraceFileFollowsTheSetting) {
    TestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string& dir = folder.path;
    std::string registry = dir + "/registry.reg", file = dir + "/Movane_vm.trace.txt";
    // The registry store lives in the test folder, and Movane_Dir points there, which is where the
    // test expects the trace file.
    RegistrySetFile(registry.c_str());
    RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "Movane_Dir", dir.c_str());
    struct Case {
        const char* name;
        int traceLog;  // -1: stored as a string
        int opened;
        std::string content;
    };
    // "a=é\n" in UTF-16LE is 8 bytes: 'a' 0, '=' 0, 0xE9 0, '\n' 0.
    const Case cases[] = {
        {"TraceLog 1 writes the file, emptied at the start", 1, 1, std::string("a\0=\0\xe9\0\n\0", 8)},
        {"TraceLog 0 writes none", 0, 0, "<none>"},
        {"TraceLog as a string counts as missing", -1, 0, "<none>"},
    };
    for (const Case& c : cases) {
        unlink(file.c_str());
        if (c.traceLog == 1) {
            // Old content is written only where the file should open, which shows that opening
            // empties it.
            FILE* old = fopen(file.c_str(), "wb");
            fputs("old content", old);
            fclose(old);
        }
        if (c.traceLog >= 0) {
            RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "TraceLog", (uint32_t)c.traceLog);
        } else {
            RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "TraceLog", "1");
        }
        EXPECT_EQ(OpenTraceLog("Movane_vm.trace.txt"), c.opened) << c.name;
        // The UTF-8 bytes C3 A9 are é, which is stored as the single UTF-16 unit 0x00E9.
        TraceLogA("a=%s\n", "\xc3\xa9");
        CloseTraceLog();
        EXPECT_EQ(readAll(file), c.content) << c.name;
    }
    RegistrySetFile(nullptr);
}

TEST(HostTrace, LinesAreCutAt256Characters) {
    static std::string seen;
    // The lambda captures nothing so it can convert to a function pointer; it reaches the result
    // through a static.
    HostTraceSetHook([](const char* line) { seen = line; });
    std::string longText(400, 'x');
    TraceLogLineA("%s", longText.c_str());
    // 400 characters come out as 255 with no newline added, while the short line ends in "\n".
    EXPECT_EQ(seen, std::string(255, 'x'));
    TraceLogLineA("short %d", 5);
    EXPECT_EQ(seen, "short 5\n");
    HostTraceSetHook(nullptr);
}

}  // namespace
