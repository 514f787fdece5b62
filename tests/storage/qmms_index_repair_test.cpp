// The start's repair of a damaged suite index: every damage is reported on standard error
// and in the trace, naming the suite, and no installed suite loses its files or drops out
// of the list, since its own files vouch for it.
#include "storage/qmms_index.h"

#include "platform/fs.h"
#include "storage/qmfs.h"
#include "storage/qmms_suitefiles.h"
#include "store_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Seventeen suites need two pages: a page of 3840 bytes holds 15 slots of 256, so suites 15 and 16
// fall on page 1. The index is then 256 + 2 × 3840 = 7936 bytes.
const int SUITES = 17;  // page 0 full, two suites on page 1
const size_t HEADER = 256, SLOT = 256, PAGE = 3840;

// Each trace line the store emits is gathered here; startWith clears it before each start, so it
// holds only that start's trace.
std::string traced;
// Trace hook installed by startWith: it keeps only the text argument and ends each line with a
// newline, so expectReported can search for fragments.
void appendTraceLine(int, const char*, const char*, const char* text) { traced += std::string(text) + "\n"; }

// The same record serves both to install suite i and as the expected listing, so changing it
// changes both sides. For example, suite 3 is "Game 3" by "Vendor 3", version "1.3.0", with a JAR
// of 1000 + 30 = 1030 bytes, domain 1 and two MIDlets.
QmmsSuiteInfo suiteRecord(int i) {
    std::string n = std::to_string(i);
    QmmsSuiteInfo s = makeSuite(("Game " + n).c_str(), ("Vendor " + n).c_str(), 0, 1000 + 10 * (uint32_t)i);
    snprintf(s.version, sizeof s.version, "1.%d.0", i);
    s.domain = 1;
    s.midletCount = 2;
    return s;
}

// Installs as the installer does, under the store lock: the slot, the JAR, the resource
// file with manifest and descriptor, the security file, a record store, and last the suite
// data file. The id, or -1.
int installWhole(const QmmsSuiteInfo& s) {
    // Every step is chained through `ok` and never returns early, so unlockStore is reached even
    // when a step fails.
    qmms_lockStore();
    int id = -1;
    // If the slot cannot be added, id stays -1 and every later step is skipped by the `ok &&`
    // chain.
    bool ok = qmms_addSuite(&s, &id) == 0;
    std::string gfs = "gfs://java/" + std::to_string(id);
    // One descriptor text is written twice, as the manifest entry and as the "__JAD__" entry, so
    // both raw entry sizes are its length.
    std::string jad = std::string("MIDlet-Name: ") + s.name + "\nMIDlet-Vendor: " + s.vendor +
                      "\nMIDlet-Version: " + s.version + "\nMIDlet-1: One,,One\nMIDlet-2: Two,,Two\n";
    // The JAR's length equals the record's jarSize, so the size that expectEverySuiteWhole
    // compares agrees with the file on disk.
    std::vector<uint8_t> jar(s.jarSize, 'J');
    uint32_t sizes[2] = {(uint32_t)jad.size(), (uint32_t)jad.size()};
    uint32_t state = 1;
    ok = ok && qmfs_replaceFile((gfs + ".jar").c_str(), jar.data(), (int)jar.size()) == 0;
    ok = ok && qmms_createRawFile(id, 2, sizes) == 0 &&
         qmms_writeRawEntry(0, "META-INF/MANIFEST.MF", jad.data(), nullptr, 0) == 0 &&
         qmms_writeRawEntry(1, "__JAD__", jad.data(), nullptr, 0) == 0 && qmms_commitRawFile(1) == 0;
    // The security file takes the record's domain and holds a single state of 1.
    ok = ok && qmms_loadSecurity(id) == 0 && qmms_setSecurityHeader(s.domain, 1) == 0 &&
         qmms_setSecurityStates(&state) == 0 && qmms_saveSecurity(1) == 0;
    ok = ok && qmfs_replaceFile((gfs + ".rs1").c_str(), "records", 7) == 0;
    QmmsSuiteData d;
    memset(&d, 0, sizeof d);
    snprintf(d.jarLocation, sizeof d.jarLocation, "%s.jar", gfs.c_str());
    d.jadSize = (uint32_t)jad.size();
    d.jarSize = s.jarSize;
    d.midletCount = 2;
    d.versionMajor = 1;
    // versionMinor carries the id, so each suite data file differs from the others.
    d.versionMinor = (uint32_t)id;
    QmmsMidletInfo one = {"One", "", "One"}, two = {"Two", "", "Two"};
    ok = ok && qmms_openSuite(id) == 0 && qmms_setSuiteData(&d) == 0 && qmms_setMidletEntry(0, &one) == 0 &&
         qmms_setMidletEntry(1, &two) == 0 && qmms_closeSuite(1) == 0;
    qmms_unlockStore();
    // The id is returned only when every step succeeded; otherwise -1, which SetUp's ASSERT_EQ
    // rejects.
    return ok ? id : -1;
}

// Puts every compared field on one line, so a single EXPECT_EQ on two descriptions shows all
// mismatching fields at once. snprintf cuts the text at 399 characters.
std::string describe(const QmmsSuiteInfo& s) {
    char text[400];
    snprintf(text, sizeof text, "%u \"%s\" \"%s\" %s %s domain %u category %u jar %u pre %u second %u midlets %u",
             s.suiteId, s.name, s.vendor, s.version, s.directory, s.domain, s.category, s.jarSize, s.preinstalled,
             s.secondFlag, s.midletCount);
    return text;
}

using Files = std::map<std::string, std::vector<uint8_t>>;

// SetUp installs the suites once and stops the store. Each test then restarts it on altered copies
// of the files captured in installed_.
class QmmsIndexRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        QmmsHooks hooks{};
        hooks.storageFreeSpace = plentyOfSpace;
        qmms_setHooks(&hooks);
        ASSERT_EQ(qmms_init(0), 0);
        // Ids must come out 0, 1, …, 16 in install order; the tests address suites and slots by
        // these numbers.
        for (int i = 0; i < SUITES; i++) ASSERT_EQ(installWhole(suiteRecord(i)), i);
        // The store is stopped before the snapshot is taken, so the files read are the ones a
        // later start will find.
        ASSERT_EQ(qmms_fini(), 0);
        installed_ = readFolder();
        // The lock file is left out of the snapshot, so startWith never writes it back.
        installed_.erase("suites.idx.lock");
        index_ = installed_["suites.idx"];
        // The index must hold the header and two whole pages: 256 + 7680 = 7936 bytes.
        ASSERT_EQ(index_.size(), HEADER + 2 * PAGE);
    }
    void TearDown() override {
        // Unhooks the trace and stops the store even when a test failed midway, so no state
        // carries into the next test.
        qmfs_setTraceHook(nullptr);
        qmms_fini();
        qmms_setHooks(nullptr);
    }
    // Reads every file of the java folder whose name does not start with '.', keyed by name. A
    // folder that cannot be opened yields an empty map.
    Files readFolder() {
        Files files;
        std::string folder = tree_.javaFile("");
        DIR* d = opendir(folder.c_str());
        for (struct dirent* e; d != nullptr && (e = readdir(d)) != nullptr;)
            if (e->d_name[0] != '.') files[e->d_name] = tree_.read(folder + e->d_name);
        if (d != nullptr) closedir(d);
        return files;
    }
    // Starts the store on the installed files with this index; answers what the start
    // wrote on standard error, and leaves the trace in `traced`.
    std::string startWith(const Files& files) {
        // The store must be stopped before its files are swapped underneath it.
        qmms_fini();
        // Every file now in the folder is deleted, including the lock and anything an earlier
        // start created, so the start sees exactly `files`.
        for (const auto& f : readFolder()) unlink(tree_.javaFile(f.first).c_str());
        for (const auto& f : files) tree_.write(tree_.javaFile(f.first), f.second);
        traced.clear();
        qmfs_setTraceHook(appendTraceLine);
        // Standard error is captured only around qmms_init, so only what the start itself prints
        // is returned.
        testing::internal::CaptureStderr();
        // The result is not checked here; callers judge the start by qmms_isStarted and
        // qmms_lastStatus.
        qmms_init(0);
        std::string err = testing::internal::GetCapturedStderr();
        qmfs_setTraceHook(nullptr);
        return err;
    }
    // The installed files with only the index replaced.
    std::string startWith(const std::vector<uint8_t>& index) {
        Files files = installed_;
        files["suites.idx"] = index;
        return startWith(files);
    }
    // Every installed suite is listed with its own record and keeps every file.
    void expectEverySuiteWhole(const std::string& what) {
        EXPECT_EQ(qmms_getSuiteCount(-1), SUITES) << what;
        std::vector<QmmsSuiteInfo> list(SUITES + 1);
        ASSERT_EQ(qmms_getSuiteList(-1, list.data(), 0), 0) << what;
        for (int i = 0; i < SUITES; i++) {
            QmmsSuiteInfo want = suiteRecord(i), got;
            // Install gave suite i the id i, so the expected record carries that id.
            want.suiteId = (uint32_t)i;
            memset(&got, 0, sizeof got);
            EXPECT_EQ(qmms_getSuiteInfo(i, &got), 0) << what << ": suite " << i;
            EXPECT_EQ(describe(got), describe(want)) << what;
            // Looking a suite up by name and vendor must yield the same id, so a repair may not
            // renumber suites.
            EXPECT_EQ(qmms_getSuiteId(want.name, want.vendor), i) << what;
        }
        Files now = readFolder();
        for (const auto& f : installed_) {
            // The index itself may differ, since the repair rewrites it. Every other file must be
            // present and byte for byte as installed.
            if (f.first == "suites.idx") continue;
            EXPECT_TRUE(now.count(f.first) != 0 && now[f.first] == f.second) << what << ": " << f.first << " kept";
        }
    }
    DeviceTree tree_;
    Files installed_;
    std::vector<uint8_t> index_;
};

// Whether every fragment appears in a "Movane: " line of err and in the trace.
void expectReported(const std::string& err, const std::vector<std::string>& fragments, const std::string& what) {
    // Only the first occurrence of each fragment is checked. The line holding it must begin
    // "Movane: ", and the trace must contain the fragment somewhere.
    for (const std::string& f : fragments) {
        size_t at = err.find(f);
        EXPECT_NE(at, std::string::npos) << what << ": standard error tells \"" << f << "\"\n" << err;
        if (at != std::string::npos) {
            // The search runs back from the fragment to the previous newline. In "Movane:
            // a\nMovane: b…" a fragment at 18 finds the newline at 9, so the line starts at 10;
            // with no newline before it, the line starts at 0.
            size_t lineStart = err.rfind('\n', at);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            EXPECT_EQ(err.compare(lineStart, 8, "Movane: "), 0)
                << what << ": " << err.substr(lineStart, at - lineStart);
        }
        EXPECT_NE(traced.find(f), std::string::npos) << what << ": the trace tells \"" << f << "\"\n" << traced;
    }
}

// The field list is left open, so a case can pass "name)" to require exactly that field, "used
// byte, name" to require a longer list starting so, or "" to accept any list. damagedSuite(3,
// "name)") gives: the slot of suite 3 "Game 3" was damaged (name).
std::string damagedSuite(int id, const char* fields) {
    return "the slot of suite " + std::to_string(id) + " \"Game " + std::to_string(id) + "\" was damaged (" + fields;
}

TEST_F(QmmsIndexRepairTest, EveryDamageIsReportedAndNoInstalledSuiteIsLost) {
    using Bytes = std::vector<uint8_t>;
    // Suite 3's slot begins at 256 + 3 × 256 = 1024.
    const size_t slot3 = HEADER + 3 * SLOT;
    // flip, set and cut each build a change for one case, applied later to a fresh copy of the
    // installed index.
    auto flip = [](size_t at, int bit) { return [at, bit](Bytes& b) { b[at] ^= (uint8_t)(1u << bit); }; };
    auto set = [](size_t at, uint8_t v) { return [at, v](Bytes& b) { b[at] = v; }; };
    auto cut = [](size_t n) { return [n](Bytes& b) { b.resize(n); }; };
    // the suites whose slots a file of n bytes does not hold whole
    auto cutSuites = [](size_t n) {
        std::vector<std::string> out;
        for (int id = 0; id < SUITES; id++) {
            std::string suite = "suite " + std::to_string(id) + " \"Game " + std::to_string(id) + "\"";
            // For n = 1034, the cut inside suite 3's name: suites 0–2 end by 1024 and are whole,
            // suite 3 (1024 to 1280) is damaged, and suites 4 to 16 start at or beyond 1280, so
            // they have no slot.
            if (HEADER + (size_t)id * SLOT >= n)
                out.push_back(suite + " had no slot left in the file: rebuilt from the suite's files");
            else if (HEADER + (size_t)(id + 1) * SLOT > n)
                out.push_back(damagedSuite(id, ""));
        }
        return out;
    };
    // Returns a copy of the list with b appended; the argument is taken by value for that reason.
    auto with = [](std::vector<std::string> a, const std::string& b) {
        a.push_back(b);
        return a;
    };
    const std::string cutShort = "suites.idx is cut short or its header is damaged";
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
        std::vector<std::string> reported;
    } cases[] = {
        // One bit of each field of suite 3's slot, flipped so that the field cannot be
        // what the store wrote (a flag flipped to its other value is no damage the layout
        // shows, nor a name turned into another plausible name).
        {"used byte flipped to 0", flip(slot3 + QMMS_SLOT_USED, 0), {damagedSuite(3, "used byte)")}},
        {"used byte flipped to 3", flip(slot3 + QMMS_SLOT_USED, 1), {damagedSuite(3, "used byte)")}},
        {"used byte of another value", set(slot3 + QMMS_SLOT_USED, 0x5A), {damagedSuite(3, "used byte)")}},
        {"name", flip(slot3 + QMMS_SLOT_NAME, 7), {damagedSuite(3, "name)")}},
        {"name without its end",
         [slot3](Bytes& b) { memset(&b[slot3 + QMMS_SLOT_NAME + 6], 'x', 58); },
         {damagedSuite(3, "name)")}},
        {"vendor", flip(slot3 + QMMS_SLOT_VENDOR, 7), {damagedSuite(3, "vendor)")}},
        {"version", flip(slot3 + QMMS_SLOT_VERSION, 6), {damagedSuite(3, "version)")}},
        {"directory", flip(slot3 + QMMS_SLOT_DIRECTORY, 0), {damagedSuite(3, "directory)")}},
        {"domain", flip(slot3 + QMMS_SLOT_DOMAIN, 7), {damagedSuite(3, "domain)")}},
        {"category", flip(slot3 + QMMS_SLOT_CATEGORY, 4), {damagedSuite(3, "category)")}},
        {"JAR size", flip(slot3 + QMMS_SLOT_JAR_SIZE, 0), {damagedSuite(3, "JAR size)")}},
        {"JAR size, high byte", flip(slot3 + QMMS_SLOT_JAR_SIZE + 3, 7), {damagedSuite(3, "JAR size)")}},
        {"preinstalled flag", flip(slot3 + QMMS_SLOT_PREINSTALLED, 0), {damagedSuite(3, "preinstalled flag)")}},
        {"second flag", flip(slot3 + QMMS_SLOT_SECOND_FLAG, 1), {damagedSuite(3, "second flag)")}},
        {"MIDlet count", flip(slot3 + QMMS_SLOT_MIDLETS, 7), {damagedSuite(3, "MIDlet count)")}},
        {"MIDlet count of 0", set(slot3 + QMMS_SLOT_MIDLETS, 0), {damagedSuite(3, "MIDlet count)")}},
        {"sequence number, a twin of another",
         flip(slot3 + QMMS_SLOT_SEQUENCE, 0),
         {damagedSuite(3, "sequence number)")}},
        {"sequence number beyond the next",
         flip(slot3 + QMMS_SLOT_SEQUENCE + 1, 7),
         {damagedSuite(3, "sequence number)")}},
        {"zeroed slot", [slot3](Bytes& b) { memset(&b[slot3], 0, SLOT); }, {damagedSuite(3, "used byte, name")}},
        {"slot of 0xFF bytes",
         [slot3](Bytes& b) { memset(&b[slot3], 0xFF, SLOT); },
         {damagedSuite(3, "used byte, name")}},
        // the header
        {"header counting no page", set(QMMS_HDR_PAGES, 0), {cutShort}},
        {"header counting three pages", flip(QMMS_HDR_PAGES, 0), {cutShort}},
        {"header's next sequence number low", set(QMMS_HDR_SEQUENCE, 4), {"header's next sequence number 4"}},
        // cut short anywhere
        {"cut to nothing", cut(0), with(cutSuites(0), "suites.idx holds 0 bytes and no page")},
        {"cut inside the header", cut(100), with(cutSuites(0), "suites.idx holds 100 bytes")},
        {"cut after the header", cut(HEADER), with(cutSuites(0), "suites.idx holds 256 bytes")},
        {"cut after the used byte of suite 3", cut(slot3 + 1), with(cutSuites(slot3 + 1), cutShort)},
        {"cut inside suite 3's name", cut(slot3 + 10), with(cutSuites(slot3 + 10), cutShort)},
        {"cut inside suite 3's version", cut(slot3 + 135), with(cutSuites(slot3 + 135), cutShort)},
        {"cut before suite 3's sequence number", cut(slot3 + 219), with(cutSuites(slot3 + 219), cutShort)},
        {"cut after page 0", cut(HEADER + PAGE), with(cutSuites(HEADER + PAGE), cutShort)},
        {"cut inside suite 16's slot", cut(HEADER + 16 * SLOT + 128),
         with(cutSuites(HEADER + 16 * SLOT + 128), cutShort)},
        {"cut one byte short", cut(HEADER + 2 * PAGE - 1), {cutShort}},
        {"garbage",
         [](Bytes& b) {
             // A fixed seed gives the same garbage on every run, so the expected reports stay the
             // same.
             srand(11);
             for (uint8_t& x : b) x = (uint8_t)rand();
         },
         [] {
             // Garbage is expected to damage every slot; any field list is accepted for each.
             std::vector<std::string> out;
             for (int id = 0; id < SUITES; id++) out.push_back(damagedSuite(id, ""));
             return out;
         }()},
    };
    for (const Damage& c : cases) {
        // Each case damages its own copy of the pristine index, so no damage leaks into the next
        // case.
        Bytes index = index_;
        c.apply(index);
        std::string err = startWith(index);
        // However damaged the index, the store still starts, but it flags the repair with
        // FILE_ERROR.
        EXPECT_TRUE(qmms_isStarted()) << c.name;
        EXPECT_EQ(qmms_lastStatus(), QMMS_STATUS_FILE_ERROR) << c.name;
        expectReported(err, c.reported, c.name);
        expectEverySuiteWhole(c.name);
        // the repair holds: the next start finds nothing to repair
        ASSERT_EQ(qmms_fini(), 0) << c.name;
        Files repaired = readFolder();
        repaired.erase("suites.idx.lock");
        std::string again = startWith(repaired);
        EXPECT_EQ(again, "") << c.name << ": the next start";
        EXPECT_EQ(qmms_lastStatus(), 0) << c.name << ": the next start";
        expectEverySuiteWhole(std::string(c.name) + ", the next start");
    }
}

// A slot that no suite data file backs is freed, and said so: a removed suite's slot that
// came back to life, or one too damaged to tell.
TEST_F(QmmsIndexRepairTest, SlotsWithoutSuiteFilesAreFreedAndReported) {
    // Removing suite 5's files through the store leaves its slot marked unused, as asserted below,
    // while the other 16 suites stay installed.
    ASSERT_EQ(qmms_init(0), 0);
    ASSERT_EQ(qmms_removeSuiteFiles(5), 0);
    ASSERT_EQ(qmms_fini(), 0);
    Files removed = readFolder();
    removed.erase("suites.idx.lock");
    const std::vector<uint8_t> index = removed["suites.idx"];
    // Suite 5's slot begins at 256 + 5 × 256 = 1536.
    const size_t slot5 = HEADER + 5 * SLOT;
    ASSERT_EQ(index[slot5 + QMMS_SLOT_USED], 0);
    struct Case {
        const char* name;
        uint8_t used;
        int status;
        std::string reported;
    } cases[] = {
        {"the used byte flipped back to 1", 1, 0,
         "suite 5 \"Game 5\" has no suite data file, as an install or removal cut short leaves it"},
        {"a used byte of another value", 0x41, QMMS_STATUS_FILE_ERROR,
         "the slot of suite 5 \"Game 5\" was damaged (used byte) and no suite data file backs it"},
    };
    // Only the used byte of slot 5 changes. A value of 1 is read as an interrupted install or
    // removal and keeps status 0; any other value counts as damage and sets FILE_ERROR.
    for (const Case& c : cases) {
        Files files = removed;
        files["suites.idx"][slot5 + QMMS_SLOT_USED] = c.used;
        std::string err = startWith(files);
        EXPECT_EQ(qmms_lastStatus(), c.status) << c.name;
        expectReported(err, {c.reported}, c.name);
        // Either way the slot is freed: one suite fewer is listed, and suite 5 cannot be read.
        EXPECT_EQ(qmms_getSuiteCount(-1), SUITES - 1) << c.name;
        QmmsSuiteInfo info;
        EXPECT_EQ(qmms_getSuiteInfo(5, &info), -1) << c.name;
        // Suite 6 keeps its id and is still found by name, so freeing slot 5 shifts no later
        // suite.
        EXPECT_EQ(qmms_getSuiteId("Game 6", "Vendor 6"), 6) << c.name;
        // The header's suite count on disk is rewritten to 16.
        EXPECT_EQ(tree_.read(tree_.javaFile("suites.idx"))[QMMS_HDR_SUITES], SUITES - 1) << c.name;
    }
}

// Files of a suite whose id lies beyond what the index can rebuild are never taken for a
// crash's leftovers.
TEST_F(QmmsIndexRepairTest, SuiteFilesWithoutASlotAreLeftAlone) {
    // Suite 3's data file is copied under id 1000, beside a record store and a temporary file of
    // that id.
    Files files = installed_;
    files["1000.jdx"] = installed_["3.jdx"];
    files["1000.rs1"] = {'r', 's'};
    files["1000_5.tmp"] = {1};  // an unfinished write goes all the same
    std::string err = startWith(files);
    expectReported(err, {"gfs://java/1000.jdx and the files of suite 1000 have no slot in suites.idx: left alone"},
                   "suite 1000");
    // The data file and record store of suite 1000 survive, but its temporary file is cleared.
    EXPECT_TRUE(tree_.exists(tree_.javaFile("1000.jdx")));
    EXPECT_TRUE(tree_.exists(tree_.javaFile("1000.rs1")));
    EXPECT_FALSE(tree_.exists(tree_.javaFile("1000_5.tmp")));
    // The stray files must not disturb any installed suite.
    expectEverySuiteWhole("suite 1000");
}

}  // namespace
