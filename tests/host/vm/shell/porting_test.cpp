// The porting layer's small services: VM memory, properties, platform requests.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "host/common/settings.h"
#include "host/vm/porting.h"
#include "platform/lowmem.h"
#include "platform/registry.h"

namespace {

TEST(Porting, VmMemoryFollowsTheHeapSettingAndGivesBothBlocksBackOnFailure) {
    // The registry file carries the process id, so runs side by side never share the heap setting,
    // and it is removed at the end.
    std::string file = "/tmp/movane-porting-registry-" + std::to_string(getpid());
    RegistrySetFile(file.c_str());
    // Static so that the capture-free allocator lambdas below can reach them; each case resets all
    // three before it runs.
    static int allocations, allowed, released;
    struct Case {
        const char* name;
        int heapSetting;  // -1: missing
        // How many allocations succeed before the double starts returning null: 2 lets heap and
        // arena through, 1 grants the heap and refuses the arena, 0 refuses the heap.
        int allow;
        int32_t result;
        uint32_t heapSize;
    };
    const Case cases[] = {
        {"missing setting", -1, 2, 1, DEFAULT_JAVA_HEAP},
        {"zero counts as missing", 0, 2, 1, DEFAULT_JAVA_HEAP},
        {"3,000,000 bytes", 3000000, 2, 1, 3000000},
        {"no arena", 3000000, 1, 0, 0},
        {"no heap", 3000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A negative setting deletes the value so the default applies; zero is written as it
        // stands and is expected to act as if missing.
        if (c.heapSetting < 0) {
            RegistryDeleteValue(HKEY_CURRENT_USER, "Software\\Movane", "JavaHeapSize");
        } else {
            RegistrySetDword(HKEY_CURRENT_USER, "Software\\Movane", "JavaHeapSize", (uint32_t)c.heapSetting);
        }
        allocations = 0;
        allowed = c.allow;
        released = 0;
        SysSetVmMemoryAllocator(
            [](uint32_t size) -> void* { return allocations++ < allowed ? lowAlloc(size) : nullptr; },
            [](void* block) {
                released++;
                lowFree(block);
            });
        VmMemoryRecord r;
        // The result is 1 only when both blocks were had; either failure gives 0 with the sizes
        // and the heap pointer left at zero.
        EXPECT_EQ(SysAllocVmMemory(&r), c.result) << c.name;
        EXPECT_EQ(r.heapSize, c.heapSize) << c.name;
        EXPECT_EQ(r.arenaSize, c.result ? (uint32_t)VM_ARENA_SIZE : 0u) << c.name;
        EXPECT_EQ(r.heap == nullptr, c.result == 0) << c.name;
        // Only allow 1 frees anything: the heap came, the arena did not, so the heap goes back
        // (released 1); with 0 nothing was had, and with 2 the caller keeps both.
        EXPECT_EQ(released, c.allow == 1 ? 1 : 0) << c.name << ": a heap without an arena is given back";
        // After a success both blocks belong to the caller, so the test gives them back here.
        lowFree(r.heap);
        lowFree(r.arena);
    }
    // The default allocator comes back for later tests.
    SysSetVmMemoryAllocator(nullptr, nullptr);
    unlink(file.c_str());
    RegistrySetFile(nullptr);
}

TEST(Porting, MediaPropertiesAndPlatformRequests) {
    EXPECT_STREQ(SysGetProperty("supports.mixing"), "false");
    EXPECT_STREQ(SysGetProperty("microedition.media.version"), "1.1");
    EXPECT_EQ(SysGetProperty("audio.encodings"), nullptr);
    EXPECT_EQ(SysGetProperty("Supports.mixing"), nullptr) << "names compare exactly";
    // Static for the capture-free opener and dialler; the opener records the URL and answers
    // openResult through the comma expression.
    static std::string opened, dialled;
    static int32_t openResult;
    SysSetPlatformOpener([](const char* url) { return opened = url, openResult; },
                         [](const char* number) { return dialled = number, 0; });
    struct Case {
        const char* request;
        int32_t openAnswer;
        int32_t result;
        const char* opened;
        const char* dialled;
    };
    // Result 1 means handed on with an opener answer of 0, 2 means the opener answered -1, 0 means
    // refused; a tel: request reaches the dialler without its scheme and the plus sign.
    const Case cases[] = {
        {"https://example.test/x", 0, 1, "https://example.test/x", ""},
        {"http://example.test/", -1, 2, "http://example.test/", ""},
        {"tel:+123456", 0, 1, "", "123456"},
        {"mailto:someone", 0, 0, "", ""},
        // the scheme decides, not "http" or "tel" anywhere in the text
        {"file:///x#http", 0, 0, "", ""},
        {"file:///home/u/http/page.html", 0, 0, "", ""},
        {"xhttp://example.test/", 0, 0, "", ""},
        {"telnet://host", 0, 0, "", ""},
        {"see http://example.test/", 0, 0, "", ""},
        {"HTTPS://Example.test/A", 0, 1, "HTTPS://Example.test/A", ""},
        {"http:", 0, 1, "http:", ""},
        {":http", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        // Cleared each case, since the doubles only overwrite them when called.
        opened.clear();
        dialled.clear();
        openResult = c.openAnswer;
        EXPECT_EQ(SysPlatformRequest(c.request), c.result) << c.request;
        EXPECT_EQ(opened, c.opened) << c.request;
        EXPECT_EQ(dialled, c.dialled) << c.request;
    }
    // Null puts the default opener back, which the desktop test below relies on.
    SysSetPlatformOpener(nullptr, nullptr);
}

}  // namespace

// The desktop's handler runs beside the VM: the request returns while the handler still
// runs, and the handler gets the URL whole, as one argument.
TEST(PortingDesktop, TheOpenerDoesNotWaitForTheHandler) {
    std::string folder = "/tmp/movane-opener-" + std::to_string(getpid());
    std::string seen = folder + "/seen", go = folder + "/go", done = folder + "/done";
    // A fresh folder each run, so a seen or done file from an earlier run cannot pass the checks.
    ASSERT_EQ(0, system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()));
    // the handler notes its argument, then waits (at most 20 s) until the test lets it go
    std::string script = folder + "/xdg-open";
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, f);
    // The %% keeps a literal %s for the shell's printf, which writes $1 with no newline; the loop
    // waits at most 200 x 0.1 s for the go file, then touches done.
    fprintf(f,
            "#!/bin/sh\nprintf '%%s' \"$1\" > '%s'\nn=0\nwhile [ ! -e '%s' ] && [ $n -lt 200 ]; do sleep 0.1; "
            "n=$((n+1)); done\ntouch '%s'\n",
            seen.c_str(), go.c_str(), done.c_str());
    fclose(f);
    // Executable, so the lookup through PATH can run it.
    chmod(script.c_str(), 0755);
    const char* oldPath = getenv("PATH");
    std::string savedPath = oldPath != nullptr ? oldPath : "";
    // The test folder goes first in PATH so this script is found before any installed handler.
    setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    // Null handlers select the default opener, the one that starts the desktop handler.
    SysSetPlatformOpener(nullptr, nullptr);
    // A space, query separators and non-ASCII bytes: the handler must get this as one unchanged
    // argument.
    const char* url = "http://example.test/a b?c=\xc3\xa9&d";
    int32_t result = SysPlatformRequest(url);
    // the handler ends only after the go below: done there now would mean a wait for it
    bool endedBefore = access(done.c_str(), F_OK) == 0;
    // PATH is restored before any check, so later tests look programs up as usual.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(1, result);
    EXPECT_FALSE(endedBefore) << "the request waited for the handler";
    // One deadline covers both waits below and matches the script's own 20 s limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string got;
    while (std::chrono::steady_clock::now() < deadline) {
        // The file can exist yet still be empty while the handler writes it, so the loop goes on
        // until it reads something.
        FILE* in = fopen(seen.c_str(), "r");
        if (in != nullptr) {
            char buffer[256] = {};
            // One byte of the zeroed buffer is kept back; the URL is far shorter than 255 bytes.
            size_t n = fread(buffer, 1, sizeof buffer - 1, in);
            fclose(in);
            got.assign(buffer, n);
            if (!got.empty()) break;
        }
        usleep(20000);
    }
    EXPECT_EQ(url, got);
    // let the handler end, and see that it did (its reaper collects it)
    fclose(fopen(go.c_str(), "w"));
    while (std::chrono::steady_clock::now() < deadline && access(done.c_str(), F_OK) != 0) usleep(20000);
    EXPECT_EQ(0, access(done.c_str(), F_OK));
    // The handler's last command is the touch, so a short pause lets it exit before its folder is
    // removed.
    usleep(100000);
    system(("rm -rf " + folder).c_str());
}
