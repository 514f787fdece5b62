#include "storage/qmfs_gfs.h"

#include "platform/fs.h"

#include "storage_fixture.h"

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class QmfsGfsTest : public StorageTest {
protected:
    // Looks up the connector registered as "gfs" on each call; its ops take paths such as
    // "//java/a" without the scheme.
    const QmfsOps& gfs() { return qmfs_findConnector("gfs")->ops; }
    // Collects the full names of a listing, such as "//java/one", and adds folder names to dirs
    // when one is given; if the open fails, the test is marked failed and an empty set comes back.
    std::set<std::string> list(const char* path, std::set<std::string>* dirs = nullptr) {
        std::set<std::string> names;
        int h = gfs().opendir(path);
        EXPECT_GE(h, 0) << path;
        if (h < 0) return names;
        for (QmfsDirEntry* e; (e = gfs().readdir(h)) != nullptr;) {
            names.insert(e->name.get());
            // Attributes are compared for equality, so an entry with any bit besides the folder
            // bit does not count as a folder here.
            if (dirs != nullptr && e->attributes == QMFS_ATTR_DIRECTORY) dirs->insert(e->name.get());
        }
        gfs().closedir(h);
        return names;
    }
};

TEST_F(QmfsGfsTest, PathsMapBelowTheRootFolders) {
    mkdir(tree_.javaFile("a").c_str(), 0777);
    tree_.write(tree_.javaFile("a/b"), {7, 8, 9});
    tree_.write(tree_.host("\\sd-card\\x.bin"), {1});
    struct Case {
        const char* name;
        const char* uri;
        int size;  // -1: does not open
        int error;
    } cases[] = {
        {"root folder and a nested file", "gfs://java/a/b", 3, 0},
        {"another root", "gfs://sd-card/x.bin", 1, 0},
        {"root itself is a folder", "gfs://java", -1, QMFS_ERR_BAD_URI},
        {"a folder is not opened as a file", "gfs://java/a", -1, QMFS_ERR_BAD_URI},
        {"a folder with a trailing slash", "gfs://java/a/", -1, QMFS_ERR_BAD_URI},
        {"unknown root", "gfs://nope/a/b", -1, QMFS_ERR_BAD_URI},
        {"single leading slash", "gfs:/java/a/b", -1, QMFS_ERR_BAD_URI},
        {"two characters", "gfs://", -1, QMFS_ERR_BAD_URI},
        {"root name of 32 characters", "gfs://abcdefghijabcdefghijabcdefghij12/x", -1, QMFS_ERR_BAD_URI},
    };
    // A negative size marks a URI that must not open; only then is the expected error checked.
    for (const Case& c : cases) {
        int h = qmfs_open(c.uri, nullptr);
        if (c.size < 0) {
            EXPECT_EQ(h, -1) << c.name;
            EXPECT_EQ(qmfs_getLastError(), c.error) << c.name;
            continue;
        }
        ASSERT_GE(h, 0) << c.name;
        QmfsStat st;
        ASSERT_EQ(qmfs_fstat(h, &st), 0) << c.name;
        EXPECT_EQ(st.size, (uint32_t)c.size) << c.name;
        // Files report flags 0, while the roots listed below report 1.
        EXPECT_EQ(st.flags, 0u) << c.name;
        qmfs_close(h);
    }
}

TEST_F(QmfsGfsTest, TooLongPathsAreRefusedNeverCut) {
    // "\java\" + rest must fit 127 characters; a cut path would name another file.
    std::string rest(121, 'x');
    // "longer" reaches 128 characters after the root prefix and must be refused rather than cut
    // back to the name of the existing file.
    std::string fits = "gfs://java/" + rest;
    std::string longer = fits + "y";
    tree_.write(tree_.javaFile(rest), {1});
    QmfsStat st;
    EXPECT_EQ(qmfs_stat(fits.c_str(), &st), 0);
    EXPECT_EQ(qmfs_stat(longer.c_str(), &st), -1);
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_BAD_URI);
    QmfsMode create = {2, 16};
    EXPECT_EQ(qmfs_open(longer.c_str(), &create), -1);
    // The refused create must leave no file of the longer name behind.
    EXPECT_FALSE(tree_.exists(tree_.javaFile(rest + "y")));
}

TEST_F(QmfsGfsTest, ReadWriteSeekTruncateRoundTrip) {
    QmfsMode create = {2, 16};
    int h = qmfs_open("gfs://java/data.bin", &create);
    ASSERT_GE(h, 0);
    EXPECT_EQ(qmfs_write(h, "hello world", 11), 11);
    EXPECT_EQ(qmfs_tell(h), 11);
    EXPECT_EQ(qmfs_seek(h, 3, 0), 0);
    // Seeking from origin 0 returns 0, not the new position; origin 3 is rejected with a
    // bad-argument error.
    EXPECT_EQ(qmfs_seek(h, 0, 3), -1);
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_BAD_ARGUMENT);
    // Cutting the 11 written bytes to 5 leaves "hello", which the reopened handle reads below.
    EXPECT_EQ(qmfs_truncate(h, 5), 0);
    qmfs_close(h);
    QmfsMode readMode = {1, 64};
    h = qmfs_open("gfs://java/data.bin", &readMode);
    // The buffer is zeroed so that the 5 bytes read form a terminated string for EXPECT_STREQ.
    char buf[16] = {0};
    EXPECT_EQ(qmfs_read(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(qmfs_read(h, buf, sizeof buf), 0) << "at the end";
    EXPECT_EQ(qmfs_write(h, "x", 1), -1) << "opened for reading";
    // Writing through a handle opened for reading fails with the host-handle error, not a
    // bad-argument one.
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_HOST_HANDLE);
    qmfs_close(h);
    QmfsStat st;
    EXPECT_EQ(qmfs_stat("gfs://java/data.bin", &st), 0);
    EXPECT_EQ(st.size, 5u);
    // stat accepts a root with a trailing slash and reports it as a folder, although open refuses
    // the same kind of path.
    EXPECT_EQ(qmfs_stat("gfs://java/", &st), 0);
    EXPECT_EQ(st.attributes, (uint32_t)QMFS_ATTR_DIRECTORY);
}

TEST_F(QmfsGfsTest, PathOperations) {
    tree_.write(tree_.javaFile("old"), {1, 2});
    tree_.write(tree_.javaFile("taken"), {3});
    EXPECT_EQ(gfs().mkdir("//java/sub"), 0);
    // A second mkdir on the same path fails with QMFS_ERR_EXISTS.
    EXPECT_EQ(gfs().mkdir("//java/sub"), -1);
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_EXISTS);
    EXPECT_EQ(qmfs_rename("gfs://java/old", "gfs://java/sub/new"), 0);
    EXPECT_TRUE(tree_.exists(tree_.javaFile("sub/new")));
    EXPECT_EQ(qmfs_rename("gfs://java/sub/new", "gfs://java/taken"), -1) << "a move never replaces";
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_EXISTS);
    // truncateByPath creates a missing file and grows it with 10 bytes.
    EXPECT_EQ(gfs().truncateByPath("//java/grown", 10), 0);
    EXPECT_EQ(tree_.read(tree_.javaFile("grown")).size(), 10u);
    EXPECT_EQ(gfs().rmdir("//java/sub"), -1) << "not empty";
    EXPECT_EQ(qmfs_remove("gfs://java/sub/new"), 0);
    EXPECT_EQ(gfs().rmdir("//java/sub"), 0);
    EXPECT_EQ(qmfs_remove("gfs://java/sub/new"), -1);
    // Removing a file that is already gone reports QMFS_ERR_OTHER, not a separate not-found code.
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_OTHER);
    EXPECT_GT(qmfs_getFreeSpace("gfs://java/"), 0);
}

TEST_F(QmfsGfsTest, ListingsOfFoldersAndRoots) {
    tree_.write(tree_.javaFile("one"), {1, 2, 3});
    mkdir(tree_.javaFile("dir").c_str(), 0777);
    std::set<std::string> dirs;
    EXPECT_EQ(list("//java", &dirs), (std::set<std::string>{"//java/one", "//java/dir"}));
    EXPECT_EQ(dirs, (std::set<std::string>{"//java/dir"}));
    // An empty path lists the roots themselves, each as a "//name" entry.
    int h = gfs().opendir("");
    ASSERT_GE(h, 0);
    std::vector<std::string> roots;
    for (QmfsDirEntry* e; (e = gfs().readdir(h)) != nullptr;) {
        EXPECT_EQ(e->attributes, 26u);
        EXPECT_EQ(e->flags, 1u);
        roots.push_back(e->name.get());
    }
    // Roots come in this fixed order, and rewinddir restarts the listing at the first of them.
    EXPECT_EQ(roots, (std::vector<std::string>{"//java", "//sdc_root", "//sdc_secure", "//sd-card", "//current"}));
    EXPECT_EQ(gfs().rewinddir(h), 0);
    EXPECT_STREQ(gfs().readdir(h)->name.get(), "//java");
    gfs().closedir(h);
    // opendir on a file fails with -1.
    EXPECT_EQ(gfs().opendir("//java/one"), -1) << "a file is no folder";
}

TEST_F(QmfsGfsTest, SlotsAreSharedByFilesAndListings) {
    tree_.write(tree_.javaFile("f"), {1});
    int h[QMFS_GFS_SLOTS];
    // Every slot is taken by a listing, so none is left for a file.
    for (int i = 0; i < QMFS_GFS_SLOTS; i++) ASSERT_GE(h[i] = gfs().opendir("//java"), 0);
    EXPECT_EQ(gfs().opendir("//java"), -1);
    // The same exhaustion is reported as QMFS_ERR_NO_HANDLE by opendir but as QMFS_ERR_SLOTS_FULL
    // by open.
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_NO_HANDLE);
    EXPECT_EQ(gfs().open("//java/f", nullptr), -1);
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_SLOTS_FULL);
    QmfsMode truncate = {2, 16};
    EXPECT_EQ(gfs().open("//java/f", &truncate), -1);
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_SLOTS_FULL);
    // The refused open with a create mode must fail before it touches the file, so its single byte
    // survives.
    EXPECT_EQ(tree_.read(tree_.javaFile("f")), std::vector<uint8_t>{1}) << "a refused open truncates nothing";
    char b[1];
    // A handle that holds a listing is rejected by read with QMFS_ERR_BAD_HANDLE.
    EXPECT_EQ(gfs().read(h[0], b, 1), -1) << "a listing is not read as a file";
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_BAD_HANDLE);
    EXPECT_EQ(gfs().read(8, b, 1), -1);
    EXPECT_EQ(gfs().lastError(), QMFS_ERR_BAD_HANDLE);
    for (int x : h) gfs().closedir(x);
}

TEST_F(QmfsGfsTest, ReplaceWholeFilesAndLocks) {
    tree_.write(tree_.javaFile("old"), {1, 2, 3});
    tree_.write(tree_.javaFile("temp"), {9});
    struct Case {
        const char* name;
        std::function<int()> call;
        int error;           // 0: succeeds
        const char* target;  // whose bytes are checked, or null
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"replace an existing file",
         [] { return qmfs_replaceFile("gfs://java/old", "\x05\x06", 2); },
         0,
         "old",
         {5, 6}},
        {"replace a missing file", [] { return qmfs_replaceFile("gfs://java/new", "", 0); }, 0, "new", {}},
        {"put a finished file in place",
         [] { return qmfs_replace("gfs://java/temp", "gfs://java/old"); },
         0,
         "old",
         {9}},
        {"rom files are read-only",
         [] { return qmfs_replaceFile("rom://midlet/x", "a", 1); },
         QMFS_ERR_UNSUPPORTED,
         nullptr,
         {}},
        {"across schemes", [] { return qmfs_replace("gfs://java/new", "rom://x"); }, QMFS_ERR_UNSUPPORTED, nullptr, {}},
        {"a folder is no file", [] { return qmfs_replaceFile("gfs://java", "a", 1); }, QMFS_ERR_ACCESS, nullptr, {}},
    };
    for (const Case& c : cases) {
        // The cases run in order and build on each other: the third moves "temp" over the "old"
        // that the first rewrote.
        EXPECT_EQ(c.call(), c.error == 0 ? 0 : -1) << c.name;
        // A successful call must leave the last error at 0, so success clears an earlier error.
        EXPECT_EQ(qmfs_getLastError(), c.error) << c.name;
        if (c.target != nullptr) {
            EXPECT_EQ(tree_.read(tree_.javaFile(c.target)), c.bytes) << c.name;
        }
    }
    // qmfs_replace moved "temp" rather than copying it.
    EXPECT_FALSE(tree_.exists(tree_.javaFile("temp")));
    FsLock* lock = qmfs_openLock("gfs://java/l.lock");
    ASSERT_NE(lock, nullptr);
    uint32_t word = 7;
    ASSERT_EQ(FsLockTake(lock, 1), 0);
    EXPECT_EQ(FsLockReadWord(lock, &word), 0);
    // A freshly created lock file reads as word 0.
    EXPECT_EQ(word, 0u) << "a new lock file";
    EXPECT_EQ(FsLockWriteWord(lock, 0x01020304), 0);
    EXPECT_EQ(FsLockRelease(lock), 0);
    FsLockClose(lock);
    // The word 0x01020304 is stored low byte first, as bytes 4, 3, 2, 1.
    EXPECT_EQ(tree_.read(tree_.javaFile("l.lock")), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(qmfs_openLock("rom://midlet/x.lock"), nullptr);
    // The rom scheme offers no locks and reports QMFS_ERR_UNSUPPORTED.
    EXPECT_EQ(qmfs_getLastError(), QMFS_ERR_UNSUPPORTED);
}

}  // namespace

namespace {

// The drm scheme: its two roots over their own folders, no way from one scheme into the
// other's roots, and the whole-file replace that the installer puts a JAR in place with.
TEST_F(QmfsGfsTest, DrmRootsServeTheirOwnFolders) {
    tree_.write(tree_.host("\\drm\\game.jar"), {1, 2, 3});
    tree_.write(tree_.host("\\drm-sd\\card.jar"), {4});
    tree_.write(tree_.javaFile("game.jar"), {9, 9});
    struct Case {
        const char* uri;
        int size;  // -1: no such file
    };
    const Case cases[] = {
        {"drm://java/game.jar", 3},     {"drm://sd-card/card.jar", 1},   {"gfs://java/game.jar", 2},
        {"drm://sd-card/game.jar", -1}, {"drm://sdc_root/game.jar", -1}, {"gfs://drm/game.jar", -1},
        {"drm://current/game.jar", -1},
    };
    for (const Case& c : cases) {
        QmfsStat st;
        int r = qmfs_stat(c.uri, &st);
        // A failed stat is folded to -1 so that it compares with the expected size.
        EXPECT_EQ(r == 0 ? (int)st.size : -1, c.size) << c.uri;
    }
    std::set<std::string> roots;
    const QmfsOps& drm = qmfs_findConnector("drm")->ops;
    int h = drm.opendir("");
    ASSERT_GE(h, 0);
    for (QmfsDirEntry* e; (e = drm.readdir(h)) != nullptr;) roots.insert(e->name.get());
    drm.closedir(h);
    // The drm scheme lists only its two roots.
    EXPECT_EQ(roots, (std::set<std::string>{"//java", "//sd-card"}));
    std::vector<uint8_t> bytes = {5, 6, 7, 8};
    ASSERT_EQ(qmfs_replaceFile("drm://java/new.tmp", bytes.data(), 4), 0);
    ASSERT_EQ(qmfs_replace("drm://java/new.tmp", "drm://java/game.jar"), 0);
    EXPECT_EQ(tree_.read(tree_.host("\\drm\\game.jar")), bytes);
    EXPECT_FALSE(tree_.exists(tree_.host("\\drm\\new.tmp")));
    // Neither replace nor rename may move a file from one scheme to the other.
    EXPECT_EQ(qmfs_replace("drm://java/game.jar", "gfs://java/game.jar"), -1);
    EXPECT_EQ(qmfs_rename("drm://java/game.jar", "gfs://java/x.jar"), -1);
    QmfsMode mode = QmfsReadExisting;
    int f = qmfs_open("drm://java/game.jar", &mode);
    ASSERT_GE(f, 0);
    uint8_t read[4] = {0};
    EXPECT_EQ(qmfs_read(f, read, 4), 4);
    EXPECT_EQ(read[3], 8);
    EXPECT_EQ(qmfs_close(f), 0);
    EXPECT_EQ(qmfs_remove("drm://java/game.jar"), 0);
    EXPECT_FALSE(tree_.exists(tree_.host("\\drm\\game.jar")));
    // Unlike gfs, drm gives no lock file.
    EXPECT_EQ(qmfs_openLock("drm://java/lock"), nullptr);
}

}  // namespace
