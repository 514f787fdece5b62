/*
 * Tests the settings store that RegistrySetFile points at a single text file. Typed values are
 * written and read back, key and value names match regardless of case, hand-edited or damaged
 * lines are kept, and a write leaves no temporary file and loses no values when two processes
 * write at once. SetUp gives each test a fresh folder whose store file does not exist until the
 * first write. TearDown detaches the store before deleting the folder. text() returns the raw file
 * so a test can check exactly what a write left there.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so tmpl holds the created folder's path
        // afterwards.
        char tmpl[] = "/tmp/movane-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = dir_ + "/user.reg";
        RegistrySetFile(file_.c_str());
    }
    void TearDown() override {
        // The store is detached first, so nothing still points into the folder that is about to be
        // removed.
        RegistrySetFile(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The exit status of rm is read only to be dropped; a folder left behind does not fail the
        // test.
        if (system(cmd.c_str()) != 0) {
        }
    }
    std::string text() {
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dir_, file_;
};

const char* const SETTINGS_KEY = "Software\\Movane";

TEST_F(RegistryTest, TypedValuesRoundTrip) {
    // Before any write the file is absent, and opening a key reports not-found rather than an
    // empty store.
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, SETTINGS_KEY), REG_ERROR_FILE_NOT_FOUND) << "no file yet";
    ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, "TraceLog", 1), REG_OK);
    // The string holds backslashes, double quotes and a line feed, so it must survive the file's
    // escaping on the way out and back.
    ASSERT_EQ(RegistrySetString(HKEY_CURRENT_USER, SETTINGS_KEY, "Movane_Dir", "\\Program Files\\\"Movane\"\nx"),
              REG_OK);
    ASSERT_EQ(RegistrySetDword(HKEY_LOCAL_MACHINE, "System\\GDI\\Rotation", "Angle", 90), REG_OK);
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, SETTINGS_KEY), REG_OK);
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, "software\\MOVANE"), REG_OK) << "names ignore case";
    uint32_t type = 0, v = 0, size = 4;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "tracelog", &type, &v, &size), REG_OK);
    EXPECT_EQ(type, (uint32_t)REG_DWORD);
    EXPECT_EQ(v, 1u);
    char buf[64];
    size = sizeof buf;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Movane_Dir", &type, buf, &size), REG_OK);
    EXPECT_EQ(type, (uint32_t)REG_SZ);
    EXPECT_STREQ(buf, "\\Program Files\\\"Movane\"\nx");
    // On success, size comes back as the string length plus its terminating NUL.
    EXPECT_EQ(size, strlen(buf) + 1);
    size = 4;
    // A 4-byte buffer is too small: the call answers MORE_DATA and rewrites size to the length
    // needed.
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Movane_Dir", &type, buf, &size),
              REG_ERROR_MORE_DATA);
    EXPECT_EQ(size, strlen("\\Program Files\\\"Movane\"\nx") + 1) << "the size needed";
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Missing", &type, buf, &size),
              REG_ERROR_FILE_NOT_FOUND);
    // Setting the upper-case spelling overwrites the existing value, and the file keeps the first
    // spelling, as the next line's search shows.
    ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, "TRACELOG", 0), REG_OK) << "replaces, keeps one value";
    EXPECT_EQ(text().find("TRACELOG"), std::string::npos);
    ASSERT_EQ(RegistryDeleteValue(HKEY_CURRENT_USER, SETTINGS_KEY, "TraceLog"), REG_OK);
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "TraceLog", &type, nullptr, &size),
              REG_ERROR_FILE_NOT_FOUND);
    size = 4;
    // The HKEY_LOCAL_MACHINE value written at the start is still readable after all the rewrites
    // for the other root.
    ASSERT_EQ(RegistryQueryValue(HKEY_LOCAL_MACHINE, "System\\GDI\\Rotation", "Angle", &type, &v, &size), REG_OK);
    EXPECT_EQ(v, 90u);
}

TEST_F(RegistryTest, WritesAreAtomicAndDamageIsContained) {
    {
        std::ofstream out(file_);
        out << "[HKEY_CURRENT_USER\\Software\\Movane]\n"
            << "\"Good\"=dword:0000002a\n"
            << "\"Broken\"=dword:zz\n"
            << "garbage line\n"
            << "\"Unterminated\"=\"abc\n"
            << "\"Str\"=\"ok\"\n";
    }
    uint32_t type, v, size = 4;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Good", &type, &v, &size), REG_OK);
    // The stored hexadecimal 0000002a reads back as 42.
    EXPECT_EQ(v, 42u);
    // A dword with unparsable digits is not a value at all.
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Broken", &type, nullptr, &size),
              REG_ERROR_FILE_NOT_FOUND);
    char s[8];
    size = sizeof s;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "Str", &type, s, &size), REG_OK);
    EXPECT_STREQ(s, "ok");
    ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, "New", 7), REG_OK);
    std::string t = text();
    EXPECT_NE(t.find("\"New\"=dword:00000007"), std::string::npos);
    EXPECT_NE(t.find("\"Good\"=dword:0000002a"), std::string::npos);
    // No temporary file is left beside the store.
    int temps = -1;
    // grep -c prints 0 when no name in the folder contains tmp, so fscanf always has a count to
    // read.
    std::string cmd = "ls -A '" + dir_ + "' | grep -c tmp";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_EQ(fscanf(p, "%d", &temps), 1);
    pclose(p);
    EXPECT_EQ(temps, 0);
}

// Parent and child each write 40 differently named values into one file at the same time. All 80
// can be present afterwards only if no write reads the file, then overwrites it without the
// other's update.
TEST_F(RegistryTest, TwoWritersLoseNoValues) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    for (int i = 0; i < 40; i++)
        RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, (std::string(who) + std::to_string(i)).c_str(), (uint32_t)i);
    // _exit ends the child at once, so it never reaches TearDown, which would delete the folder
    // the parent still reads.
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    for (const char* w : {"child", "parent"}) {
        for (int i = 0; i < 40; i++) {
            // v starts at 99, so a failed query cannot pass by leaving a matching value behind.
            uint32_t type, v = 99, size = 4;
            std::string name = std::string(w) + std::to_string(i);
            EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, name.c_str(), &type, &v, &size), REG_OK)
                << name;
            EXPECT_EQ(v, (uint32_t)i) << name;
        }
    }
}

// A store file that cannot be read is never taken for an empty one: a write would wipe
// every value while answering success.
TEST_F(RegistryTest, AStoreThatCannotBeReadRefusesWrites) {
    // A folder at the store's path makes reading fail with an error other than not-found.
    ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);  // read fails (a folder), unlike a missing file
    uint32_t type, v, size = 4;
    EXPECT_EQ(RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, "New", 7), REG_ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryDeleteValue(HKEY_CURRENT_USER, SETTINGS_KEY, "New"), REG_ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "New", &type, &v, &size), REG_ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, SETTINGS_KEY), REG_ERROR_ACCESS_DENIED);
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    // No operation renamed a new file over the folder.
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "nothing replaced it";
}

TEST_F(RegistryTest, LinesThatDoNotParseAreWrittenBackAsTheyWere) {
    // Each of these lines is expected back byte for byte after the store is rewritten.
    const std::string kept[] = {
        "; a comment of the user", "\"Broken\"=dword:zz", "garbage line",
        "\"Unterminated\"=\"abc",  "[Damaged key",        "\"UnderDamagedKey\"=dword:00000001",
    };
    {
        std::ofstream out(file_);
        out << "; stray line before any key\n[HKEY_CURRENT_USER\\Software\\Movane]\n\"Good\"=dword:0000002a\n";
        for (const std::string& line : kept) out << line << "\n";
    }
    // The name follows the store's path plus .tmp. and a number, the form the next write is
    // expected to clear away.
    std::ofstream(file_ + ".tmp.99999") << "left by a crash";
    ASSERT_EQ(RegistrySetDword(HKEY_CURRENT_USER, SETTINGS_KEY, "New", 7), REG_OK);
    std::string t = text();
    for (const std::string& line : kept) EXPECT_NE(t.find(line + "\n"), std::string::npos) << line;
    EXPECT_NE(t.find("; stray line before any key\n"), std::string::npos);
    // Kept lines stay after Good, under the key they were written beneath.
    EXPECT_LT(t.find("\"Good\"=dword:0000002a"), t.find("[Damaged key")) << "kept lines stay under their key";
    uint32_t type, v = 0, size = 4;
    ASSERT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "New", &type, &v, &size), REG_OK);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(RegistryQueryValue(HKEY_CURRENT_USER, SETTINGS_KEY, "UnderDamagedKey", &type, &v, &size),
              REG_ERROR_FILE_NOT_FOUND)
        << "a value under a damaged key line belongs to no key";
    struct stat st;
    EXPECT_NE(stat((file_ + ".tmp.99999").c_str(), &st), 0) << "a stale temporary file is removed";
}

}  // namespace
