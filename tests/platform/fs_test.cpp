/*
 * Tests the file layer that maps backslash device paths under a settable host root onto host
 * files: SetUp makes a fresh temporary root with a dev folder, so \dev\name reaches root/dev/name.
 * The cases cover open modes, the codes FsLastError leaves, path length counted in characters,
 * folder listings, truncating, renaming, free space capping, replacing a file through a temporary
 * copy, and file locks shared between openings and processes. TearDown clears the listing and step
 * hooks so one test's hook never reaches the next; the trace hook is cleared by the test that sets
 * it.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

class FsTest : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so tmpl holds the created folder's name
        // when it is copied into root_.
        char tmpl[] = "/tmp/movane-fs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(FsSetDeviceRoot(root_.c_str()), 0);
        mkdir((root_ + "/dev").c_str(), 0777);
    }
    void TearDown() override {
        FsSetListingPassHook(nullptr);
        FsSetStepHook(nullptr);
        std::string cmd = "rm -rf '" + root_ + "'";
        // The status of rm is ignored on purpose: the empty body only takes the return value, so a
        // failed cleanup does not fail the test.
        if (system(cmd.c_str()) != 0) {
        }
    }
    // Host path of a device-relative name, used to check the files behind the Fs calls directly.
    std::string host(const std::string& rel) const { return root_ + "/dev/" + rel; }
    void put(const std::string& rel, const std::string& text) { std::ofstream(host(rel), std::ios::binary) << text; }
    std::string get(const std::string& rel) {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Device spelling of the same name with backslash separators: dev("a") and host("a") name one
    // file.
    static std::string dev(const std::string& rel) { return "\\dev\\" + rel; }
    std::string root_;
};

// Each case sets a new root and asks FsMakeDeviceRoot to create it; the result must agree with
// whether a folder ends up at FsGetDeviceRoot(). The last two cases put a regular file at or above
// the root, and the final check shows that failing over it left the file's byte intact.
TEST_F(FsTest, MakeDeviceRoot) {
    put("file", "x");
    struct Case {
        const char* name;
        std::string root;
        int result;
    } cases[] = {
        {"missing parents are made", root_ + "/new/a/b", 0},
        {"an existing folder is kept", root_ + "/dev", 0},
        {"a trailing slash", root_ + "/new/c/", 0},
        {"a file in the way", root_ + "/dev/file", -1},
        {"a file as a parent", root_ + "/dev/file/below", -1},
    };
    for (const Case& c : cases) {
        // Setting a root succeeds even for a path below a file, so only the make step reports the
        // failure.
        ASSERT_EQ(FsSetDeviceRoot(c.root.c_str()), 0) << c.name;
        EXPECT_EQ(FsMakeDeviceRoot(), c.result) << c.name;
        struct stat st;
        bool folder = stat(FsGetDeviceRoot(), &st) == 0 && S_ISDIR(st.st_mode);
        EXPECT_EQ(folder, c.result == 0) << c.name;
    }
    EXPECT_EQ(get("file"), "x");
}

// Each case starts from f holding "hello" or from no f, opens it with the mode bits in its name,
// writes "XY" at the start, seeks back and reads one byte. Writing over the start of "hello"
// leaves "XYllo"; a truncating open leaves just "XY".
TEST_F(FsTest, OpenModes) {
    struct Case {
        const char* name;
        int mode;
        bool exists;
        bool opens;
        bool canRead;
        bool canWrite;
        const char* after;  // file content after writing "XY" (when it can write)
    } cases[] = {
        {"64|1|2 opens read-only", 64 | 1 | 2, true, true, true, false, "hello"},
        {"64|2 opens write-only", 64 | 2, true, true, false, true, "XYllo"},
        {"64|8 reads and writes", 64 | 8, true, true, true, true, "XYllo"},
        {"64 alone reads and writes", 64, true, true, true, true, "XYllo"},
        {"64 of a missing file fails", 64 | 1, false, false, false, false, nullptr},
        {"16|2 truncates, write-only", 16 | 2, true, true, false, true, "XY"},
        {"16 without 2 truncates, reads and writes", 16 | 4, true, true, true, true, "XY"},
        {"32 keeps an existing file", 32, true, true, true, true, "XYllo"},
        {"32 creates a missing file", 32, false, true, true, true, "XY"},
        {"no bits: existing, read", 0, true, true, true, false, "hello"},
        {"no bits: missing fails", 0, false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Removing the previous case's file lets the exists flag alone decide whether f is there.
        unlink(host("f").c_str());
        if (c.exists) put("f", "hello");
        FsFile* f = FsOpen(dev("f").c_str(), c.mode);
        ASSERT_EQ(f != nullptr, c.opens) << c.name;
        if (f == nullptr) continue;
        char b[2];
        int wrote = FsWrite("XY", 2, f);
        EXPECT_EQ(wrote == 2, c.canWrite) << c.name;
        if (!c.canWrite) {
            EXPECT_EQ(FsLastError(), 19) << c.name << ": write on a read-only handle";
        }
        // Whence 0 with offset 0 rewinds, so the one-byte read starts at the beginning whether or
        // not the write moved the position.
        FsSeek(f, 0, 0);
        errno = 0;
        int r = FsRead(b, 1, f);
        EXPECT_EQ(r == 1, c.canRead) << c.name;
        FsClose(f);
        // after is null only in cases that fail to open, and those continue before reaching this
        // comparison.
        EXPECT_EQ(get("f"), c.after) << c.name;
    }
}

// Each case runs one failing call through a lambda that returns 0 when it failed as expected, then
// checks the code FsLastError reports. The lambdas capture nothing so they convert to the plain
// function pointer in Case, and get the fixture through their argument.
TEST_F(FsTest, ErrorMapping) {
    put("file", "x");
    mkdir(host("dir").c_str(), 0777);
    struct Case {
        const char* name;
        int (*run)(FsTest* t);
        int code;
    } cases[] = {
        {"missing file", [](FsTest*) { return FsOpen(dev("none").c_str(), 64) == nullptr ? 0 : 1; }, 255},
        {"folder as a file", [](FsTest*) { return FsOpen(dev("dir").c_str(), 64) == nullptr ? 0 : 1; }, 18},
        {"create over a folder", [](FsTest*) { return FsMakeDir(dev("dir").c_str()) == -1 ? 0 : 1; }, 16},
        {"rename onto an existing file",
         [](FsTest* t) {
             // The source is made inside the case so both names exist when FsRename is asked to
             // rename onto the existing file.
             t->put("other", "y");
             return FsRename(dev("other").c_str(), dev("file").c_str()) == -1 ? 0 : 1;
         },
         16},
        {"remove a folder as a file", [](FsTest*) { return FsRemove(dev("dir").c_str()) == -1 ? 0 : 1; }, 18},
        {"whence 3",
         [](FsTest*) {
             FsFile* f = FsOpen(dev("file").c_str(), 64 | 1);
             int r = FsSeek(f, 0, 3);
             int e = FsLastError();
             FsClose(f);
             // The error is read before FsClose, and the loop's own check after the close expects
             // the same 21, so closing leaves the last error as it was.
             return r == -1 && e == 21 ? 0 : 1;
         },
         21},
        {"climbing out of the device root",
         [](FsTest*) { return FsOpen("\\dev\\..\\..\\etc\\passwd", 64) == nullptr ? 0 : 1; }, 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(this), 0) << c.name;
        EXPECT_EQ(FsLastError(), c.code) << c.name;
    }
}

TEST_F(FsTest, PathLengthLimit) {
    // "\dev\" is 5 characters: a name of 122 makes 127.
    std::string fits(122, 'a');
    put(fits, "ok");
    FsAttributes a;
    EXPECT_EQ(FsGetAttributes(dev(fits).c_str(), &a), 0);
    EXPECT_EQ(a.size, 2u);
    std::string longer = fits + "b";
    // A name one character past the limit must fail as missing rather than being cut to the
    // existing 122-character name, so that file keeps "ok" and no host file with the longer name
    // appears.
    EXPECT_EQ(FsOpen(dev(longer).c_str(), 16 | 2), nullptr) << "never cut to the 127-character name";
    EXPECT_EQ(FsLastError(), 255);
    EXPECT_EQ(get(fits), "ok");
    struct stat st;
    EXPECT_NE(stat(host(longer).c_str(), &st), 0);
    // Characters, not bytes, count: 122 two-byte characters still fit.
    std::string wide;
    // Each appended pair of bytes is one two-byte UTF-8 character, so the name is 244 bytes but
    // 122 characters and the full path stays at 127.
    for (int i = 0; i < 122; i++) wide += "\xC3\xA9";
    FsFile* f = FsOpen(dev(wide).c_str(), 16 | 2);
    EXPECT_NE(f, nullptr);
    FsClose(f);
}

// An empty folder and a missing one both give a null listing. Once three entries exist, the
// listing names exactly those three with no dot entries, a rewind starts over from a first name,
// and attributes can be read through a folder path with a trailing backslash.
TEST_F(FsTest, ListingsAndAttributes) {
    mkdir(host("empty").c_str(), 0777);
    EXPECT_EQ(FsOpenDir(dev("empty").c_str()), nullptr) << "an empty folder gives no listing";
    EXPECT_EQ(FsOpenDir(dev("missing").c_str()), nullptr);
    put("empty/a", "1");
    put("empty/bb", "22");
    mkdir(host("empty/sub").c_str(), 0777);
    FsDirListing* l = FsOpenDir(dev("empty").c_str());
    ASSERT_NE(l, nullptr);
    std::set<std::string> names;
    for (const char* n; (n = FsReadDir(l)) != nullptr;) names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"a", "bb", "sub"}));
    FsRewindDir(l);
    EXPECT_NE(FsReadDir(l), nullptr);
    FsCloseDir(l);
    FsAttributes a;
    ASSERT_EQ(FsGetAttributes(dev("empty\\sub\\").c_str(), &a), 0);
    EXPECT_TRUE(FsIsDirectory(a.attributes));
    ASSERT_EQ(FsGetAttributes(dev("empty\\bb").c_str(), &a), 0);
    EXPECT_FALSE(FsIsDirectory(a.attributes));
    EXPECT_EQ(a.size, 2u);
}

std::string grower;
// Listing-pass hook: given the host folder, it adds 50 empty files named late0 to late49, so the
// listing's later pass finds more entries than its first pass counted.
void addEntriesBetweenPasses(const char* hostPath) {
    for (int i = 0; i < 50; i++) {
        std::string p = std::string(hostPath) + "/late" + std::to_string(i);
        close(open(p.c_str(), O_CREAT | O_WRONLY, 0666));
    }
}

// The hook is removed right after FsOpenDir so only this one listing sees the added files; it must
// still yield exactly the two names counted first, although the folder then holds 52 files.
TEST_F(FsTest, ListingNeverHoldsMoreNamesThanCounted) {
    mkdir(host("grow").c_str(), 0777);
    put("grow/one", "");
    put("grow/two", "");
    FsSetListingPassHook(addEntriesBetweenPasses);
    FsDirListing* l = FsOpenDir(dev("grow").c_str());
    FsSetListingPassHook(nullptr);
    ASSERT_NE(l, nullptr);
    int n = 0;
    while (FsReadDir(l) != nullptr) n++;
    EXPECT_EQ(n, 2) << "the count of the first pass bounds the names";
    FsCloseDir(l);
}

TEST_F(FsTest, TruncateRemoveRenameFreeSpace) {
    // FsTruncateByPath creates the missing file and extends it to 100 bytes; FsTruncate on a
    // handle then shortens it to 10, and FsTell reports 10 afterwards.
    EXPECT_EQ(FsTruncateByPath(dev("t").c_str(), 100), 0);
    EXPECT_EQ(get("t").size(), 100u);
    FsFile* f = FsOpen(dev("t").c_str(), 64 | 8);
    EXPECT_EQ(FsTruncate(f, 10), 0);
    EXPECT_EQ(FsTell(f), 10);
    FsClose(f);
    EXPECT_EQ(get("t").size(), 10u);
    EXPECT_EQ(FsRename(dev("t").c_str(), dev("u").c_str()), 0);
    EXPECT_EQ(FsRemove(dev("u").c_str()), 0);
    // Removing the same name a second time fails, since the first removal already took it.
    EXPECT_EQ(FsRemove(dev("u").c_str()), -1);
    // Free space of the dev folder must be non-zero and capped at 0x7FFFFFFF. A path through
    // folders that don't exist reports the free space of its nearest existing folder, which here
    // is on the same volume.
    uint32_t free1 = FsGetFreeSpace(dev("").c_str());
    EXPECT_GT(free1, 0u);
    EXPECT_LE(free1, 0x7FFFFFFFu) << "saturated, never wrapped";
    EXPECT_EQ(FsGetFreeSpace(dev("no\\such\\folder").c_str()), free1) << "nearest existing folder";
    EXPECT_EQ(FsGetSeparator(), '\\');
}

// FsSaturateFreeBytes caps a 64-bit byte count at the largest signed 32-bit value rather than
// keeping its low 32 bits: 0x1400000000 + 1000 has low bits of only 1000, yet it reports
// 0x7FFFFFFF.
TEST(FsFreeSpaceTest, LargeVolumesSaturate) {
    struct Case {
        const char* name;
        uint64_t bytes;
        uint32_t reported;
    } cases[] = {
        {"small", 102400, 102400},
        {"largest signed count", 0x7FFFFFFF, 0x7FFFFFFF},
        {"2 GB would read as negative", 0x80000000ull, 0x7FFFFFFF},
        {"85 GB whose low 32 bits are below 100 KB", 0x1400000000ull + 1000, 0x7FFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(FsSaturateFreeBytes(c.bytes), c.reported) << c.name;
    EXPECT_GE(GetStorageFreeSpace(), 0);
}

// The disk fills up at the n-th write (counting from 1): that write gets half its bytes.
int writesUntilFull;
std::vector<std::string> hookSteps;
// Step hook: it records each step as its number and the host file's base name, then returns how
// many of count bytes the step may handle. With writesUntilFull at 1, the first write step brings
// it to 0 and gets half; starting at 0, the pre-decrement makes it -1 and no write is ever cut.
int fillUp(int step, const char* hostPath, int count, int offset) {
    // Only the part after the last slash is kept, so recorded steps compare against plain names.
    const char* base = strrchr(hostPath, '/');
    hookSteps.push_back(std::to_string(step) + " " + (base != nullptr ? base + 1 : hostPath));
    if (step == FS_STEP_WRITE && --writesUntilFull == 0) return count / 2;
    return count;
}

// Names in a host folder, leaving out entries that start with a dot (so . and ..); a folder that
// can't be opened gives an empty set.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* d = opendir(folder.c_str());
    for (struct dirent* e; d != nullptr && (e = readdir(d)) != nullptr;)
        if (e->d_name[0] != '.') names.insert(e->d_name);
    if (d != nullptr) closedir(d);
    return names;
}

// The temporary file is named from the target, the process id and FS_REPLACE_SUFFIX, and its steps
// are recorded under that name. With room, steps 2 and 1 on the temporary file are followed by 3
// on f. When the write step gets 4 of its 9 bytes, step 5 on the temporary file follows instead
// and f keeps "old". Either way only f is left in the dev folder.
TEST_F(FsTest, ReplaceLeavesTheOldFileOrTheWholeNewOne) {
    std::string tempName = "f." + std::to_string((long)getpid()) + FS_REPLACE_SUFFIX;
    struct Case {
        const char* name;
        int fullAtWrite;  // 0: room for everything
        int result;
        const char* after;
        std::vector<std::string> steps;
    } cases[] = {
        {"room: replaced through a temporary file", 0, 0, "new bytes", {"2 " + tempName, "1 " + tempName, "3 f"}},
        {"full disk: the old file stays", 1, -1, "old", {"2 " + tempName, "1 " + tempName, "5 " + tempName}},
    };
    FsSetStepHook(fillUp);
    for (const Case& c : cases) {
        put("f", "old");
        writesUntilFull = c.fullAtWrite;
        hookSteps.clear();
        EXPECT_EQ(FsReplaceFile(dev("f").c_str(), "new bytes", 9), c.result) << c.name;
        EXPECT_EQ(get("f"), c.after) << c.name;
        EXPECT_EQ(hookSteps, c.steps) << c.name;
        EXPECT_EQ(namesIn(root_ + "/dev"), std::set<std::string>{"f"}) << c.name << ": no temporary file left";
    }
    FsSetStepHook(nullptr);
    put("g", "finished");
    // With the hook cleared, FsRename refuses an existing target while FsReplace moves g over f
    // and leaves no g behind; a missing source fails and f keeps its content.
    EXPECT_EQ(FsRename(dev("g").c_str(), dev("f").c_str()), -1) << "a rename never replaces";
    EXPECT_EQ(FsReplace(dev("g").c_str(), dev("f").c_str()), 0);
    EXPECT_EQ(get("f"), "finished");
    EXPECT_EQ(namesIn(root_ + "/dev"), std::set<std::string>{"f"});
    EXPECT_EQ(FsReplace(dev("none").c_str(), dev("f").c_str()), -1);
    EXPECT_EQ(get("f"), "finished");
}

// The parent takes the lock and writes 1; the forked child opens its own lock and blocks in
// FsLockTake, so after the sleep the word is still 1. The parent writes 2 and releases; the child
// then reads 2 and writes 12, which the parent sees after retaking the lock once the child has
// exited.
TEST_F(FsTest, LockExcludesOtherProcesses) {
    FsLock* lock = FsLockOpen(dev("l").c_str());
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(FsLockTake(lock, 1), 0);
    ASSERT_EQ(FsLockWriteWord(lock, 1), 0);
    pid_t child = fork();
    if (child == 0) {
        // bumps the word under its own lock
        FsLock* mine = FsLockOpen(dev("l").c_str());
        uint32_t w = 0;
        // _exit ends the child without running gtest's or the parent's exit handlers, so only the
        // exit status reports back.
        if (mine == nullptr || FsLockTake(mine, 1) != 0 || FsLockReadWord(mine, &w) != 0) _exit(1);
        FsLockWriteWord(mine, w + 10);
        _exit(0);
    }
    usleep(100 * 1000);
    uint32_t w = 0;
    EXPECT_EQ(FsLockReadWord(lock, &w), 0);
    EXPECT_EQ(w, 1u) << "the other process waits for the lock";
    ASSERT_EQ(FsLockWriteWord(lock, 2), 0);
    ASSERT_EQ(FsLockRelease(lock), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(FsLockTake(lock, 0), 0);
    EXPECT_EQ(FsLockReadWord(lock, &w), 0);
    EXPECT_EQ(w, 12u) << "it read the word after this process let go";
    FsLockClose(lock);
}

// A try never waits: it answers 1 while another holder has the lock (another process, or
// another opening of the file), and takes it once that holder let go.
TEST_F(FsTest, LockTryAnswersAtOnce) {
    FsLock* held = FsLockOpen(dev("t").c_str());
    FsLock* other = FsLockOpen(dev("t").c_str());
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(FsLockTry(held, 1), 0);
    EXPECT_EQ(FsLockTry(other, 1), 1) << "held exclusively elsewhere";
    EXPECT_EQ(FsLockTry(other, 0), 1) << "not even shared";
    pid_t child = fork();
    if (child == 0) {
        FsLock* mine = FsLockOpen(dev("t").c_str());
        _exit(mine != nullptr && FsLockTry(mine, 1) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is answered 1";
    ASSERT_EQ(FsLockRelease(held), 0);
    EXPECT_EQ(FsLockTry(other, 1), 0) << "free again";
    // A null lock answers -1, which is distinct from the 1 of a held lock.
    EXPECT_EQ(FsLockTry(nullptr, 1), -1);
    FsLockRelease(other);
    FsLockClose(other);
    FsLockClose(held);
}

// A holder may remove the lock file before it lets go. An opening made before the
// removal then takes the lock on the file at the name, not on the removed one, so that
// it excludes whoever opens the name later; removed and taken again, in either order.
TEST_F(FsTest, LockFileRemovedByItsHolderStillExcludes) {
    for (bool removedWhileHeld : {true, false}) {
        SCOPED_TRACE(removedWhileHeld ? "removed while held" : "removed before the other's try");
        FsLock* holder = FsLockOpen(dev("r").c_str());
        FsLock* early = FsLockOpen(dev("r").c_str());
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(early, nullptr);
        ASSERT_EQ(FsLockTry(holder, 1), 0);
        if (removedWhileHeld) {
            EXPECT_EQ(FsLockTry(early, 1), 1) << "held by the holder";
        }
        // The lock file is unlinked while the holder still holds it; the early opening's next try
        // must then land on a file at the name, which the following namesIn check shows was
        // created anew.
        ASSERT_EQ(FsLockRemove(holder), 0);
        EXPECT_EQ(namesIn(root_ + "/dev"), std::set<std::string>{}) << "the file is gone";
        ASSERT_EQ(FsLockRelease(holder), 0);
        FsLockClose(holder);
        EXPECT_EQ(FsLockTry(early, 1), 0) << "free again";
        EXPECT_EQ(namesIn(root_ + "/dev"), std::set<std::string>{"r"}) << "taken on a file at the name";
        pid_t child = fork();
        if (child == 0) {
            // The child opens the name fresh; its try answering 1 shows that early's lock is on
            // the file now at the name, not on the unlinked one.
            FsLock* late = FsLockOpen(dev("r").c_str());
            _exit(late != nullptr && FsLockTry(late, 1) == 1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a later opening is held off";
        ASSERT_EQ(FsLockRemove(early), 0);
        ASSERT_EQ(FsLockRelease(early), 0);
        FsLockClose(early);
    }
    EXPECT_EQ(FsLockRemove(nullptr), -1);
}

std::vector<std::string> tracedLines;
void captureTrace(const char* line) { tracedLines.push_back(line); }

// A failed open and a truncate through missing folders each trace one line with the same text; the
// hook is removed before the comparison so no later call adds to it.
TEST_F(FsTest, FailedOpenIsTraced) {
    FsSetTraceHook(captureTrace);
    tracedLines.clear();
    EXPECT_EQ(FsOpen(dev("none").c_str(), 64), nullptr);
    EXPECT_EQ(FsTruncateByPath("\\no\\such\\folder\\f", 1), -1);
    FsSetTraceHook(nullptr);
    EXPECT_EQ(tracedLines,
              (std::vector<std::string>{"CreateFileW() failed, err=2\n", "CreateFileW() failed, err=2\n"}));
}

}  // namespace
