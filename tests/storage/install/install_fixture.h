// Suites made at test time (a JAR with its manifest, a descriptor naming it) and a started
// store that installs them through the install requests.
#pragma once

#include "../store_fixture.h"
#include "platform/lowmem.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_push.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor_store.h"

#include <dirent.h>
#include <stdlib.h>
#include <functional>

#include <map>
#include <string>
#include <vector>

// Describes one suite by its fields. manifest() and jar() build the JAR from them, and
// jad(jarSize) builds the descriptor, so a change to a shared field such as name or version
// reaches both. manifestExtra, jadExtra and jadDrop touch only their own side.
struct TestSuite {
    std::string name = "Game";
    std::string vendor = "Acme";
    std::string version = "1.0.0";
    std::string manifestExtra;  // further manifest lines
    std::string jadExtra;       // further descriptor lines
    std::string jarUrl = "game.jar";
    long jarSizeDelta = 0;  // added to the size the descriptor declares
    size_t padding = 0;     // bytes of a stored filler entry
    std::string icon;       // an icon entry of the JAR and of MIDlet-1
    std::string profile = "MIDP-2.0";
    std::vector<std::string> jadDrop;  // descriptor keys left out

    // MIDlet-1 always carries the icon field, so an empty icon gives "Game, , Main". manifestExtra
    // is appended as it is, so each of its lines must end with its own newline.
    std::string manifest() const {
        return "Manifest-Version: 1.0\nMIDlet-Name: " + name + "\nMIDlet-Vendor: " + vendor +
               "\nMIDlet-Version: " + version + "\nMIDlet-1: " + name + ", " + icon +
               ", Main\nMicroEdition-Configuration: CLDC-1.1\nMicroEdition-Profile: " + profile + "\n" + manifestExtra;
    }
    // Entries come in a fixed order: the deflated manifest, a four-byte class, the icon if there
    // is one, then the filler if padding is set. An icon written with a leading slash, as MIDlet-1
    // needs it, is stored without the slash, so "/icons/game.png" becomes the entry
    // "icons/game.png".
    std::vector<uint8_t> jar() const {
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF", manifest(), zipw::DEFLATED);
        a.add("Main.class", std::string("\xCA\xFE\xBA\xBE", 4));
        if (!icon.empty()) a.add(icon[0] == '/' ? icon.substr(1) : icon, std::string("PNGDATA"));
        if (padding > 0) {
            std::vector<uint8_t> filler(padding);
            // The filler starts from a fixed seed, so every call with the same padding gives the
            // same bytes and the same JAR size. jad() and the tests' size arithmetic rely on a
            // second jar() call matching the first.
            uint32_t x = 12345;
            for (auto& b : filler) b = (uint8_t)((x = x * 1103515245 + 12345) >> 16);
            a.add("filler.bin", filler);
        }
        return a.write();
    }
    // The lines come from a std::map, so they are written sorted by key rather than in manifest
    // order. The declared size is the real size plus jarSizeDelta, so a 700-byte JAR with a delta
    // of 1 declares 701.
    std::string jad(size_t jarSize) const {
        std::map<std::string, std::string> lines = {{"MIDlet-Name", name},
                                                    {"MIDlet-Vendor", vendor},
                                                    {"MIDlet-Version", version},
                                                    {"MIDlet-Jar-URL", jarUrl},
                                                    {"MIDlet-Jar-Size", std::to_string((long)jarSize + jarSizeDelta)},
                                                    {"MIDlet-1", name + ", " + icon + ", Main"},
                                                    {"MicroEdition-Configuration", "CLDC-1.1"},
                                                    {"MicroEdition-Profile", profile}};
        std::string out;
        for (const auto& l : lines) {
            bool dropped = false;
            // A key named in jadDrop leaves its generated line out, but jadExtra is not filtered,
            // so a test can drop a key and give it again in another form.
            for (const auto& d : jadDrop) dropped = dropped || d == l.first;
            if (!dropped) out += l.first + ": " + l.second + "\n";
        }
        // jadExtra comes after the sorted lines and is not checked against them, so it may repeat
        // a key that was already written.
        return out + jadExtra;
    }
};

// Bytes in low memory, as a memory source requires.
class LowBytes {
public:
    // At least one byte is allocated, so an empty input still gets a usable address while size_
    // stays 0. The destructor frees the buffer.
    explicit LowBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
        data_ = (uint8_t*)lowAlloc(bytes.size() > 0 ? bytes.size() : 1);
        if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
    }
    ~LowBytes() { lowFree(data_); }
    // Copying is deleted, so each low buffer has a single owner and is freed once, by that owner's
    // destructor.
    LowBytes(const LowBytes&) = delete;
    LowBytes& operator=(const LowBytes&) = delete;
    // The source points into this object's buffer, so it is valid only while the LowBytes lives.
    // Every caller keeps the LowBytes alive until the request that reads the source has returned.
    // The struct is zeroed first so that fields not set here, such as fileName, are empty.
    QmmsSource source() const {
        QmmsSource s;
        memset(&s, 0, sizeof s);
        s.kind = QMMS_SOURCE_MEMORY;
        s.address = data_;
        s.size = (uint32_t)size_;
        return s;
    }

private:
    uint8_t* data_;
    size_t size_;
};

// Names a file for the store to read and zeroes every other field. snprintf cuts a name longer
// than fileName to fit and always ends it with a nul.
inline QmmsSource fileSource(uint32_t kind, const char* name) {
    QmmsSource s;
    memset(&s, 0, sizeof s);
    s.kind = kind;
    snprintf(s.fileName, sizeof s.fileName, "%s", name);
    return s;
}

// A source of kind QMMS_SOURCE_NONE, used where a request is given no descriptor or no JAR.
inline QmmsSource noSource() { return fileSource(QMMS_SOURCE_NONE, ""); }

// What the callbacks saw.
struct Calls {
    // Each callback call as {first, second, third}, in call order. The tests compare these lists
    // with whole expected lists.
    std::vector<std::vector<int>> steps;
    int cancelAt = -1;  // the step whose callback answers 0
    // The last non-null result pointer that any callback passed.
    void* lastResult = nullptr;
};
// Points at the running test's Calls. InstallTest::SetUp sets it and recordCall dereferences it,
// so recordCall must not run before SetUp.
inline Calls* CurrentCalls;

// Records the call, then answers 0 (cancel) only on a progress call, where first >= 0, whose step
// equals cancelAt. With cancelAt at -1 it always answers 1. For example, with cancelAt 2 the call
// {12, 2, -1} gets 0, while a final {-1, 905, -1} gets 1 because first is negative.
inline int32_t recordCall(int32_t first, int32_t second, int32_t third, void* result) {
    CurrentCalls->steps.push_back({first, second, third});
    if (result != nullptr) CurrentCalls->lastResult = result;
    return first >= 0 && second == CurrentCalls->cancelAt ? 0 : 1;
}

// Push hooks of a device where push is available and every connection starts.
inline int pushAvailable(const char*, int) { return 1; }
inline int pushStarts(int, int, const char*, int, const char*) { return 1; }

// Every file of the store's folders, by folder and name.
using StoreFiles = std::map<std::string, std::vector<uint8_t>>;

// Reads every file of the java and drm folders into a map keyed "java/name" or "drm/name", so two
// snapshots compare by name and content. Dot entries are skipped, and a folder that cannot be
// opened adds nothing.
inline StoreFiles storeFiles(const DeviceTree& tree) {
    StoreFiles files;
    for (const char* folder : {"java", "drm"}) {
        std::string dir = tree.host(std::string("\\") + folder + "\\");
        DIR* d = opendir(dir.c_str());
        for (struct dirent* e; d != nullptr && (e = readdir(d)) != nullptr;)
            if (e->d_name[0] != '.' && strcmp(e->d_name, "suites.idx.lock") != 0)
                files[std::string(folder) + "/" + e->d_name] = tree.read(dir + e->d_name);
        if (d != nullptr) closedir(d);
    }
    return files;
}

// A store fixture whose tests run installs. SetUp installs the descriptor ops and points
// CurrentCalls at calls_ before any test body runs. TearDown removes the ops before StoreTest
// tears down, the reverse of SetUp.
class InstallTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        qmms_setDescriptorOps(QamsStoreOps());
        CurrentCalls = &calls_;
    }
    void TearDown() override {
        qmms_setDescriptorOps(nullptr);
        StoreTest::TearDown();
    }
    // Copies the given hooks and always replaces storageFreeSpace with plentyOfSpace. A test that
    // needs a different free-space answer calls qmms_setHooks itself, as RoomOnTheVolume does.
    void setHooks(const QmmsHooks& h) {
        QmmsHooks hooks = h;
        hooks.storageFreeSpace = plentyOfSpace;
        qmms_setHooks(&hooks);
    }
    // Installs a descriptor and JAR from memory; the status.
    int install(const TestSuite& s, int keepData = 0, const char* url = "http://example.com/apps/game.jad",
                int category = 0) {
        // The JAR is built first because the descriptor declares its size; both then go through
        // installBytes.
        std::vector<uint8_t> jar = s.jar();
        std::string jadText = s.jad(jar.size());
        return installBytes(std::vector<uint8_t>(jadText.begin(), jadText.end()), jar, keepData, url, category);
    }
    // An empty descriptor is passed as no source, while the JAR is always given from memory. Both
    // LowBytes live until qmms_parseManifest returns, because the sources point into them. The
    // steps are cleared after qmms_setDownloadInfo and before the install, so calls_.steps holds
    // only this install's callbacks.
    int installBytes(const std::vector<uint8_t>& jad, const std::vector<uint8_t>& jar, int keepData = 0,
                     const char* url = "http://example.com/apps/game.jad", int category = 0) {
        LowBytes jadBytes(jad), jarBytes(jar);
        QmmsSource jadSource = jad.empty() ? noSource() : jadBytes.source();
        QmmsSource jarSource = jarBytes.source();
        qmms_setDownloadInfo(category, &jadSource, url, &jarSource, keepData, &result_, recordCall, recordCall);
        calls_.steps.clear();
        return qmms_parseManifest();
    }
    // Runs only the descriptor check, with no JAR source, and returns its status. result_ receives
    // what the check found.
    int check(const TestSuite& s, const char* url = "http://example.com/apps/game.jad") {
        std::vector<uint8_t> jar = s.jar();
        std::string jadText = s.jad(jar.size());
        LowBytes jadBytes(std::vector<uint8_t>(jadText.begin(), jadText.end()));
        QmmsSource jadSource = jadBytes.source();
        QmmsSource none = noSource();
        qmms_setDownloadInfo(0, &jadSource, url, &none, 0, &result_, recordCall, recordCall);
        calls_.steps.clear();
        return qmms_ota_checkJADInternal();
    }
    // The last callback of a finished install is {total, total, id}, so {12, 12, 3} gives 3. Any
    // other last step, such as a failure's {-1, status, -1}, gives -1. At least one callback must
    // have been recorded.
    int installedId() const {
        const auto& last = calls_.steps.back();
        return last[0] >= 0 && last[0] == last[1] ? last[2] : -1;
    }
    Calls calls_;
    // Filled in by the checks. Tests read it after check() or qmms_ota_checkJar.
    QmmsCheckResult result_;
};
