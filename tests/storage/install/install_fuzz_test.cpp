// Spoiled descriptors and JARs through the checks and the install: a mutation loop with a
// fixed seed. Every request ends with one of its status codes, and a refused install
// leaves every file as it was (run under AddressSanitizer too, where a bad read fails).
#include "install_fixture.h"
#include "storage/qmms_ams.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Mutator {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return bound == 0 ? 0 : (state >> 8) % bound;
    }
    // One change: a byte replaced or its bits flipped, a byte put in or taken out, the end
    // cut off, or a line doubled.
    void spoil(std::vector<uint8_t>* bytes) {
        if (bytes->empty()) {
            bytes->push_back((uint8_t)next(256));
            return;
        }
        size_t at = next((uint32_t)bytes->size());
        static const uint8_t interesting[] = {0, ':', '\n', '\r', ' ', ',', '.', '-', 0xFF, 0x80};
        switch (next(6)) {
            case 0:
                (*bytes)[at] = interesting[next(sizeof interesting)];
                break;
            case 1:
                (*bytes)[at] ^= (uint8_t)(1u << next(8));
                break;
            case 2:
                bytes->insert(bytes->begin() + (long)at, (uint8_t)next(256));
                break;
            case 3:
                bytes->erase(bytes->begin() + (long)at);
                break;
            case 4:
                bytes->resize(at);
                break;
            default: {
                size_t start = at, end = at;
                while (start > 0 && (*bytes)[start - 1] != '\n') start--;
                while (end < bytes->size() && (*bytes)[end] != '\n') end++;
                std::vector<uint8_t> line(bytes->begin() + (long)start, bytes->begin() + (long)end);
                line.push_back('\n');
                bytes->insert(bytes->begin() + (long)start, line.begin(), line.end());
                break;
            }
        }
    }
};

const std::set<int> Statuses = {900, 901, 902, 904, 905, 906, 907, 908, 909, 910, 911, 256};

class InstallFuzzTest : public InstallTest {
protected:
    // The checks and the install of one spoiled pair; a refused install changes no file.
    void run(const std::vector<uint8_t>& jad, const std::vector<uint8_t>& jar, const std::string& what) {
        LowBytes jadBytes(jad.empty() ? std::vector<uint8_t>{' '} : jad), jarBytes(jar);
        QmmsSource jadSource = jadBytes.source(), jarSource = jarBytes.source(), none = noSource();
        qmms_setDownloadInfo(0, &jadSource, "http://example.com/apps/game.jad", &jarSource, 0, &result_, recordCall,
                             recordCall);
        EXPECT_EQ(Statuses.count(qmms_ota_checkJADInternal()), 1u) << what;
        qmms_setDownloadInfo(0, &none, "", &jarSource, 0, &result_, recordCall, recordCall);
        EXPECT_EQ(Statuses.count(qmms_ota_checkJar()), 1u) << what;
        StoreFiles before = storeFiles(tree_);
        int status = installBytes(jad.empty() ? std::vector<uint8_t>{' '} : jad, jar);
        EXPECT_EQ(Statuses.count(status), 1u) << what;
        if (status != QMMS_OTA_SUCCESS) {
            EXPECT_EQ(storeFiles(tree_), before) << what;
        } else {
            ASSERT_EQ(qmms_deleteSuite(installedId()), 0) << what;
        }
    }
};

TEST_F(InstallFuzzTest, SpoiledDescriptorsAndJarsAreRefusedCleanly) {
    TestSuite s;
    s.icon = "i.png";
    s.manifestExtra = "MIDlet-2: Two, i.png, Main\nMIDlet-Permissions-Opt: javax.microedition.io.Connector.http\n";
    s.jadExtra = "MIDlet-Description: a suite\n";
    std::vector<uint8_t> jar = s.jar();
    std::string jadText = s.jad(jar.size());
    std::vector<uint8_t> jad(jadText.begin(), jadText.end());
    std::string manifestText = s.manifest();
    std::vector<uint8_t> manifest(manifestText.begin(), manifestText.end());
    Mutator m{20261212u};
    const char* const parts[] = {"descriptor", "manifest", "JAR bytes"};
    for (int round = 0; round < 300; round++) {
        int part = (int)m.next(3);
        int changes = 1 + (int)m.next(4);
        std::vector<uint8_t> spoiledJad = jad, spoiledJar = jar, spoiledManifest = manifest;
        std::vector<uint8_t>* target = part == 0 ? &spoiledJad : part == 1 ? &spoiledManifest : &spoiledJar;
        for (int k = 0; k < changes; k++) m.spoil(target);
        if (part == 1) {
            zipw::Archive a;
            a.add("META-INF/MANIFEST.MF", std::string(spoiledManifest.begin(), spoiledManifest.end()), zipw::DEFLATED);
            a.add("Main.class", std::string("\xCA\xFE\xBA\xBE", 4));
            a.add("i.png", std::string("PNGDATA"));
            spoiledJar = a.write();
        }
        if (part != 0) {
            // the descriptor names the spoiled JAR's size, so that its reading is reached
            std::string text = s.jad(spoiledJar.size());
            spoiledJad.assign(text.begin(), text.end());
        }
        run(spoiledJad, spoiledJar, "round " + std::to_string(round) + ", " + parts[part]);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
