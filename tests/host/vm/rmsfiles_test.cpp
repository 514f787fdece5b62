// The porting layer's record-store files over a suite store on a temporary device tree:
// open modes, the commit state, the quota, names by suite, and the natives' bridge.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../storage/store_fixture.h"
#include "host/vm/rmsfiles.h"
#include "storage/qmmm.h"
#include "support/lowmem_fixture.h"
#include "utf16_text.h"

namespace {

const uint16_t* units(const std::u16string& s) { return (const uint16_t*)s.data(); }

class RecordFiles : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The arena is 1 << 20 = 1,048,576 bytes, and its size is passed to qmmm_init as an
        // int32_t.
        arena_.resize(1 << 20);
        qmmm_init(arena_.data(), (int32_t)arena_.size());
        // Both suites have the vendor "Acme". "Game" is the one the commit helper names by
        // default. "Tool" is the other suite, whose files the tests use to check what a foreign
        // suite may do.
        suite_ = install(makeSuite("Game", "Acme"));
        other_ = install(makeSuite("Tool", "Acme"));
        ASSERT_GE(suite_, 0);
        ASSERT_GE(other_, 0);
        // Makes suite_ the running suite. The tests below depend on this, because only the running
        // suite may create or write its own stores.
        qmms_postLaunchDefault(suite_, 1, 0);
        // The override is cleared before the quota is computed. With no record files yet, the
        // quota then starts at RMS_QUOTA_TOTAL, as QuotaTakesGrowthAndTestsTheWholeCount expects.
        RmsSetQuotaTotal(-1);
        ASSERT_EQ(0, MkRmsComputeQuota());
    }
    void TearDown() override {
        // Files are closed before qmmm_fini because each handle is the address of a record inside
        // the arena. Resetting the quota and clearing the override keep the next test from
        // inheriting a charged count.
        RmsCloseAllFiles();
        MkRmsResetQuota();
        RmsSetQuotaTotal(-1);
        qmmm_fini();
        StoreTest::TearDown();
    }
    // Index 0 to 2 selects the suite's first to third record file, so index 0 gives ".rs1" and
    // index 2 gives ".rs3".
    std::u16string fileName(int suite, int index) {
        return u16(qmms_getSuiteFileName(suite, QMMS_FILE_RECORDS_1 + index));
    }
    // Returns -1 when the open is refused; otherwise it returns the handle, which is the record's
    // address.
    int32_t open(const std::u16string& name, int32_t mode) {
        return MkRandomAccessFileOpen(units(name), (int32_t)name.size(), mode);
    }
    // The default vendor and name match suite_, so commit(true) opens the window in which the
    // running suite's files accept writes. commit(false) closes it.
    void commit(bool begin, const char* vendor = "Acme", const char* name = "Game") {
        std::u16string v = u16(vendor), n = u16(name);
        if (begin)
            MkRecordStoreBeginCommit(units(v), (int32_t)v.size(), units(n), (int32_t)n.size());
        else
            MkRecordStoreEndCommit(units(v), (int32_t)v.size(), units(n), (int32_t)n.size());
    }
    LowVector<uint8_t> arena_;  // the records' addresses are the files' handles
    int suite_ = -1;
    int other_ = -1;
};

// The cases share one file and run in order. The first three leave it missing, "create" makes it,
// and the later cases find it already there. Reordering the table would change what each case
// sees.
TEST_F(RecordFiles, OpenModes) {
    std::u16string name = fileName(suite_, 0);
    struct Case {
        const char* name;
        int32_t mode;
        bool exists;
        bool opens;
    };
    const Case cases[] = {
        {"read a missing file", 0, false, false},       {"read-write a missing file", 2, false, false},
        {"mode 3 touches nothing", 3, false, false},    {"create a missing file", 1, false, true},
        {"read an existing file", 0, true, true},       {"read-write an existing file", 2, true, true},
        {"mode 3 with the file there", 3, true, false},
    };
    for (const Case& c : cases) {
        int32_t file = open(name, c.mode);
        EXPECT_EQ(c.opens, file != -1) << c.name;
        if (file != -1) {
            EXPECT_EQ(0, MkRandomAccessFileClose(file)) << c.name;
        }
        // The file must be on disk afterwards if it was already there or the open succeeded. Mode
        // 3 opens nothing, so it never creates the file.
        EXPECT_EQ(c.exists || c.opens, tree_.exists(tree_.javaFile(std::to_string(suite_) + ".rs1"))) << c.name;
    }
    // Closing a handle that no open returned fails with -1.
    EXPECT_EQ(-1, MkRandomAccessFileClose(12345)) << "a handle not in the list";
}

TEST_F(RecordFiles, WritesOnlyInsideACommitOfItsSuite) {
    // Mode 1 creates the running suite's second file (".rs2").
    int32_t mine = open(fileName(suite_, 1), 1);
    // The other suite's file is made empty first, because mode 2 opens only files that already
    // exist.
    tree_.write(tree_.javaFile(std::to_string(other_) + ".rs2"), {});
    int32_t theirs = open(fileName(other_, 1), 2);
    ASSERT_NE(-1, mine);
    ASSERT_NE(-1, theirs);
    const char text[] = "0123456789";
    // Refusal outside a commit returns -2, which keeps it apart from the -1 that an over-quota
    // write returns.
    EXPECT_EQ(-2, MkRandomAccessFileWrite(mine, text, 10)) << "before the commit";
    EXPECT_EQ(-2, MkRandomAccessFileTruncate(mine, 0));
    commit(true);
    EXPECT_EQ(0, MkRandomAccessFileWrite(mine, text, 10));
    EXPECT_EQ(-2, MkRandomAccessFileWrite(theirs, text, 10)) << "another suite's file stays out of the commit";
    // The file held 10 bytes. Truncating to 4 leaves 4, which is the disk size checked below.
    EXPECT_EQ(0, MkRandomAccessFileTruncate(mine, 4));
    commit(false);
    EXPECT_EQ(-2, MkRandomAccessFileWrite(mine, text, 10)) << "after the commit";
    EXPECT_EQ(4u, tree_.read(tree_.javaFile(std::to_string(suite_) + ".rs2")).size());
    // The other suite's file stays empty, since both of its writes were refused.
    EXPECT_EQ(0u, tree_.read(tree_.javaFile(std::to_string(other_) + ".rs2")).size());
}

// Only record-store files open: the running suite's in every mode, another suite's shared
// stores read and written but never created or emptied; nothing else of the store.
TEST_F(RecordFiles, OpensOnlyRecordStoreFiles) {
    // Seeds four files with the same five bytes, so any refused open that truncates or creates a
    // file is seen as a change.
    const std::string mine = std::to_string(suite_), theirs = std::to_string(other_);
    const std::vector<uint8_t> held = {1, 2, 3, 4, 5};
    for (const std::string& file : {theirs + ".rs1", mine + ".rs2", mine + ".jdx", mine + ".mss"})
        tree_.write(tree_.javaFile(file), held);
    struct Case {
        const char* name;
        std::string uri;
        int32_t mode;
        bool opens;
        std::string file;  // the device file that must keep its bytes (or stay missing) when refused
    };
    const Case cases[] = {
        {"the suite index, read", "gfs://java/suites.idx", 0, false, "suites.idx"},
        {"the suite index, created", "gfs://java/suites.idx", 1, false, "suites.idx"},
        {"the categories, created", "gfs://java/category.dat", 1, false, "category.dat"},
        {"a new file of the MIDlet's", "gfs://java/mine.dat", 1, false, "mine.dat"},
        {"the suite's data file", "gfs://java/" + mine + ".jdx", 2, false, mine + ".jdx"},
        {"the suite's security file", "gfs://java/" + mine + ".mss", 1, false, mine + ".mss"},
        {"a record-store file by another path", "gfs://java/../java/" + mine + ".rs2", 2, false, ""},
        {"a record-store file with a trailing byte", "gfs://java/" + mine + ".rs2x", 1, false, mine + ".rs2x"},
        {"a suite run from files, not running", "gfs://java/999.rs1", 1, false, "999.rs1"},
        {"another suite's store, created", "gfs://java/" + theirs + ".rs1", 1, false, theirs + ".rs1"},
        {"a suite not installed", "gfs://java/77.rs1", 1, false, "77.rs1"},
        {"another suite's shared store, read and written", "gfs://java/" + theirs + ".rs1", 2, true, ""},
        {"another suite's shared store, read", "gfs://java/" + theirs + ".rs1", 0, true, ""},
        {"the suite's own store, read and written", "gfs://java/" + mine + ".rs2", 2, true, ""},
        {"the suite's own store, created", "gfs://java/" + mine + ".rs3", 1, true, ""},
    };
    for (const Case& c : cases) {
        // Cases that name no file, such as the path through "..", skip the disk check, and
        // "existed" stays false for them.
        bool existed = c.file.empty() ? false : tree_.exists(tree_.javaFile(c.file));
        std::vector<uint8_t> before = existed ? tree_.read(tree_.javaFile(c.file)) : std::vector<uint8_t>();
        int32_t file = open(u16(c.uri), c.mode);
        EXPECT_EQ(c.opens, file != -1) << c.name;
        if (file != -1) MkRandomAccessFileClose(file);
        if (c.file.empty()) continue;
        EXPECT_EQ(existed, tree_.exists(tree_.javaFile(c.file))) << c.name;
        if (existed) {
            EXPECT_EQ(before, tree_.read(tree_.javaFile(c.file))) << c.name;
        }
    }
    // This file was opened in modes 2 and 0, and it still holds its five bytes.
    EXPECT_EQ(held, tree_.read(tree_.javaFile(theirs + ".rs1"))) << "a shared store opened is not emptied";
}

TEST_F(RecordFiles, ReadSeekAndLength) {
    int32_t file = open(fileName(suite_, 0), 1);
    commit(true);
    ASSERT_EQ(0, MkRandomAccessFileWrite(file, "abcdef", 6));
    commit(false);
    MkRandomAccessFileClose(file);
    // Reopening in mode 2 checks that the record's size comes from the six bytes already on disk.
    file = open(fileName(suite_, 0), 2);
    ASSERT_NE(-1, file);
    EXPECT_EQ(6, p32Ptr<RandomAccessFileRecord>(file)->size) << "the size found at the opening";
    // Origins 0, 1 and 2 count from the start, the current position and the end. Seeking 2 from
    // the start gives 2, then 1 more from there gives 3, and 0 from the end gives 6.
    EXPECT_EQ(2, MkRandomAccessFileSeek(file, 2, 0));
    EXPECT_EQ(3, MkRandomAccessFileSeek(file, 1, 1));
    EXPECT_EQ(6, MkRandomAccessFileSeek(file, 0, 2));
    EXPECT_EQ(-1, MkRandomAccessFileSeek(file, 0, 3)) << "no fourth origin";
    // The buffer is zeroed and holds 8 bytes. Five bytes are read into it, so buffer[5] is still 0
    // and terminates the string for EXPECT_STREQ.
    char buffer[8] = {};
    EXPECT_EQ(0, MkRandomAccessFileRead(file, buffer, 8)) << "at the end";
    ASSERT_EQ(1, MkRandomAccessFileSeek(file, 1, 0));
    EXPECT_EQ(5, MkRandomAccessFileRead(file, buffer, 8));
    EXPECT_STREQ("bcdef", buffer);
    EXPECT_EQ(RMS_PREFERRED_SIZE, MkRandomAccessFileGetPreferredSize());
}

// The quota is charged only for bytes past the file's end, and each write is tested against the
// whole remaining count.
TEST_F(RecordFiles, QuotaTakesGrowthAndTestsTheWholeCount) {
    int32_t file = open(fileName(suite_, 0), 1);
    std::vector<char> bytes(RMS_QUOTA_TOTAL + 10, 'x');
    commit(true);
    EXPECT_EQ(RMS_QUOTA_TOTAL, RmsGetQuota());
    ASSERT_EQ(0, MkRandomAccessFileWrite(file, bytes.data(), 100));
    EXPECT_EQ(RMS_QUOTA_TOTAL - 100, RmsGetQuota()) << "growth is charged";
    MkRandomAccessFileSeek(file, 0, 0);
    ASSERT_EQ(0, MkRandomAccessFileWrite(file, bytes.data(), 10));
    EXPECT_EQ(RMS_QUOTA_TOTAL - 100, RmsGetQuota()) << "overwriting costs nothing";
    MkRandomAccessFileSeek(file, 95, 0);
    // After the seek to 95, ten bytes reach 105. Only 5 of them lie beyond the old end at 100, so
    // the charge is 5.
    ASSERT_EQ(0, MkRandomAccessFileWrite(file, bytes.data(), 10));
    EXPECT_EQ(RMS_QUOTA_TOTAL - 105, RmsGetQuota()) << "only the part beyond the end";
    // The position is now 105, so this write would grow the file by RMS_QUOTA_TOTAL - 104 bytes.
    // That is one more than the RMS_QUOTA_TOTAL - 105 left, so it fails with -1.
    EXPECT_EQ(-1, MkRandomAccessFileWrite(file, bytes.data(), RMS_QUOTA_TOTAL - 104)) << "over the quota";
    ASSERT_EQ(0, MkRandomAccessFileTruncate(file, 0));
    EXPECT_EQ(RMS_QUOTA_TOTAL - 105, RmsGetQuota()) << "truncation gives nothing back";
    std::u16string v = u16("Acme"), n = u16("Game");
    EXPECT_EQ(RMS_QUOTA_TOTAL - 105, MkRecordStoreGetAvailSize(units(v), 4, units(n), 4));
    commit(false);
    MkRandomAccessFileClose(file);
    // The file was truncated to 0 bytes, so recounting after close restores the full quota.
    ASSERT_EQ(0, MkRmsComputeQuota());
    EXPECT_EQ(RMS_QUOTA_TOTAL, RmsGetQuota()) << "the next start counts the files as they are";
}

TEST_F(RecordFiles, AFullSuiteStartsWithQuotaZeroAndStillReads) {
    // One record file of RMS_QUOTA_TOTAL bytes takes the suite's whole quota.
    std::vector<uint8_t> full(RMS_QUOTA_TOTAL, 7);
    tree_.write(tree_.javaFile(std::to_string(suite_) + ".rs3"), full);
    ASSERT_EQ(0, MkRmsComputeQuota());
    EXPECT_EQ(0, RmsGetQuota());
    int32_t file = open(fileName(suite_, 2), 2);
    commit(true);
    // Inside the commit, a one-byte write returns -1 (the quota's refusal) rather than -2.
    EXPECT_EQ(-1, MkRandomAccessFileWrite(file, "x", 1));
    commit(false);
    uint8_t buffer[4];
    // Reading needs no commit and no quota. Each byte read is the seeded value 7.
    EXPECT_EQ(4, MkRandomAccessFileRead(file, buffer, 4));
    EXPECT_EQ(7, buffer[3]);
    // After MkRmsResetQuota the quota here still reads 0.
    MkRmsResetQuota();
    EXPECT_EQ(0, RmsGetQuota());
}

TEST_F(RecordFiles, ReservationNeverGoesBelowZero) {
    int32_t file = open(fileName(suite_, 0), 1);
    RandomAccessFileRecord* r = p32Ptr<RandomAccessFileRecord>(file);
    // Reserving 100 returns 0 and records 100 on the handle.
    EXPECT_EQ(0, MkRandomAccessFileReserveSpace(file, 100));
    // A request of 0 returns 0 and leaves the reservation at 100.
    EXPECT_EQ(0, MkRandomAccessFileReserveSpace(file, 0)) << "nothing below 1";
    EXPECT_EQ(100, r->reserved);
    MkRandomAccessFileFreeSpace(file, 40);
    EXPECT_EQ(60, r->reserved);
    // Freeing 1000 of the 60 left clamps the reservation at 0.
    MkRandomAccessFileFreeSpace(file, 1000);
    EXPECT_EQ(0, r->reserved);
}

TEST_F(RecordFiles, FileNamesBySuite) {
    struct Case {
        const char* name;
        std::string vendor;
        std::string suite;
        int32_t index;
        // An empty expected string means the call must return -1.
        std::string expected;  // empty: refused
    };
    const std::string id = std::to_string(suite_);
    const Case cases[] = {
        {"first file", "Acme", "Game", 0, "gfs://java/" + id + ".rs1"},
        {"third file", "Acme", "Game", 2, "gfs://java/" + id + ".rs3"},
        {"no fourth file", "Acme", "Game", 3, ""},
        {"unknown suite", "Acme", "Nothing", 0, ""},
        // a count of 200 read as a signed byte would be negative
        {"vendor of 200 characters", std::string(200, 'v'), "Game", 0, ""},
        {"name of 128 characters", "Acme", std::string(128, 'n'), 0, ""},
    };
    for (const Case& c : cases) {
        std::u16string v = u16(c.vendor), n = u16(c.suite);
        // A null buffer asks only for the name's length in UTF-16 units.
        int32_t length =
            MkRecordStoreGetFileNameBySuite(units(v), (int32_t)v.size(), units(n), (int32_t)n.size(), c.index, nullptr);
        if (c.expected.empty()) {
            EXPECT_EQ(-1, length) << c.name;
            continue;
        }
        ASSERT_EQ((int32_t)c.expected.size(), length) << c.name;
        // One unit more than the length is allocated. Only the first length units are compared
        // afterwards.
        std::u16string buffer(length + 1, u'\0');
        // With a buffer, a successful call returns 0 instead of the length.
        EXPECT_EQ(0, MkRecordStoreGetFileNameBySuite(units(v), (int32_t)v.size(), units(n), (int32_t)n.size(), c.index,
                                                     (uint16_t*)&buffer[0]))
            << c.name;
        EXPECT_EQ(u16(c.expected), buffer.substr(0, length)) << c.name;
    }
}

TEST_F(RecordFiles, LongSuiteNamesFindTheirSuite) {
    // names as long as the store keeps them (63 bytes) reach it whole
    int id = install(makeSuite(std::string(63, 'n').c_str(), std::string(63, 'v').c_str()));
    ASSERT_GE(id, 0);
    std::u16string v = u16(std::string(63, 'v')), n = u16(std::string(63, 'n'));
    // The expected length is that of the store's own name for the new suite's first file.
    EXPECT_EQ((int32_t)strlen(qmms_getSuiteFileName(id, QMMS_FILE_RECORDS_1)),
              MkRecordStoreGetFileNameBySuite(units(v), 63, units(n), 63, 0, nullptr));
}

// "key: value" lines, the value trimmed.
int descriptorValue(const char* text, int length, const char* key, char* out, int outSize, int) {
    // Scans the text line by line and takes the first line that starts with "key:". Only leading
    // spaces are removed from its value, and a value of nothing but spaces becomes empty. The
    // result is written into out, cut to outSize. The call returns -1 when no line has the key,
    // and the last parameter is ignored.
    std::string jad(text, (size_t)length), prefix = std::string(key) + ":";
    for (size_t at = 0; at < jad.size();) {
        size_t end = jad.find('\n', at);
        if (end == std::string::npos) end = jad.size();
        if (jad.compare(at, prefix.size(), prefix) == 0) {
            std::string value = jad.substr(at + prefix.size(), end - at - prefix.size());
            value.erase(0, value.find_first_not_of(' '));
            snprintf(out, (size_t)outSize, "%s", value.c_str());
            return 0;
        }
        at = end + 1;
    }
    return -1;
}

TEST_F(RecordFiles, ASuiteRunFromItsDescriptorHasRecordStores) {
    // The hook is set before registering, so the suite's name and vendor are read from this
    // descriptor text.
    QmmsHooks hooks = *qmms_getHooks();
    hooks.getAttribute = descriptorValue;
    qmms_setHooks(&hooks);
    // the store keeps the two blocks' addresses in words
    const std::string text = "MIDlet-Name: Memo\nMIDlet-Vendor: Acme\nMIDlet-1: Memo, , Memo\n";
    const LowVector<char> jad(text.begin(), text.end()), jar = {'P', 'K'};
    ASSERT_EQ(0, qmms_registerMemorySuite(jad.data(), (int)jad.size(), jar.data(), 2, 1, 0));
    struct Case {
        const char* name;
        const char* vendor;
        const char* suite;
        int32_t length;
    };
    const Case cases[] = {
        {"the running suite by its names", "Acme", "Memo", (int32_t)strlen("gfs://java/999.rs1")},
        {"another name", "Acme", "Other", -1},
        {"another vendor", "Other", "Memo", -1},
        {"an installed suite still", "Acme", "Game",
         (int32_t)strlen(qmms_getSuiteFileName(suite_, QMMS_FILE_RECORDS_1))},
    };
    for (const Case& c : cases) {
        std::u16string v = u16(c.vendor), n = u16(c.suite);
        EXPECT_EQ(c.length,
                  MkRecordStoreGetFileNameBySuite(units(v), (int32_t)v.size(), units(n), (int32_t)n.size(), 0, nullptr))
            << c.name;
    }
    std::u16string v = u16("Acme"), n = u16("Memo");
    std::u16string buffer(32, u'\0');
    // Index 2 returns the third name. The 32-unit buffer holds it, and its first 18 units are
    // compared.
    ASSERT_EQ(0, MkRecordStoreGetFileNameBySuite(units(v), 4, units(n), 4, 2, (uint16_t*)&buffer[0]));
    EXPECT_EQ(u"gfs://java/999.rs3", buffer.substr(0, 18));
}

}  // namespace
