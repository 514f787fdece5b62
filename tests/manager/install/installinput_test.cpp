// The install's input from a "-I" path: the JAR beside a descriptor (relative and
// absolute URLs, the twin file), a JAR to download, a bare JAR's descriptor from its
// manifest, and the failures by their string ids.
#include "manager/install/installinput.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "storage/qmfs.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor.h"

namespace {

// Checks how Install_PrepareInput turns one path into an InstallInput: which descriptor bytes it
// loads, whether it reads a local JAR or marks a URL for download, and which string id it returns
// on failure. The fixture builds, once per test, a JAR whose only entry is a deflated manifest
// from kManifest, points the device root at a temporary folder, creates the store's java folder
// and then calls qmfs_initialize. Each test writes its files with put and checks the returned id
// and the InstallInput fields. The manifest lists MIDlet-1, MIDlet-2 and MIDlet-4 with no
// MIDlet-3, and the descriptor made from it keeps only the first two.
const char kManifest[] =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.2\r\n"
    "MIDlet-1: Game,,Game\r\nMIDlet-2: Two,/t.png,Two\r\nMIDlet-4: Gap,,Gap\r\n"
    "MicroEdition-Profile: MIDP-2.0\r\nMicroEdition-Configuration: CLDC-1.1\r\n";

class InstallInputTest : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, not a
        // literal.
        char tmpl[] = "/tmp/movane-instinput-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF", std::string(kManifest), zipw::DEFLATED);
        std::vector<uint8_t> bytes = a.write();
        jar_.assign(bytes.begin(), bytes.end());
        // the store's folder, where a bare JAR's descriptor is written
        ASSERT_EQ(0, FsSetDeviceRoot((dir_ + "/device").c_str()));
        std::string cmd = "mkdir -p '" + dir_ + "/device/Storage/Movane/java'";
        ASSERT_EQ(0, system(cmd.c_str()));
        qmfs_initialize();
    }
    void TearDown() override {
        FsSetDeviceRoot(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The empty branch only consumes system's result; a failed removal does not fail the test.
        if (system(cmd.c_str()) != 0) {
        }
    }
    // Writes the bytes unchanged, replacing any earlier file of that name, and returns the full
    // path for Install_PrepareInput.
    std::string put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        return dir_ + "/" + name;
    }
    std::string jad(const std::string& urlLine) {
        // The URL line goes between the version and the size; an empty urlLine leaves the
        // descriptor with no URL at all. The size of 10 does not match the JAR, yet the valid
        // cases still succeed.
        return "MIDlet-Name: Game\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.2\r\n" + urlLine +
               "MIDlet-Jar-Size: 10\r\n";
    }
    std::string dir_;
    std::string jar_;
};

TEST_F(InstallInputTest, DescriptorsFindTheirJar) {
    put("beside.jar", jar_);
    // Each JAR gets a different tail, so the expected path shows which file was actually read.
    put("twin.jar", jar_ + "twin");
    put("abs.jar", jar_ + "abs");
    struct Case {
        const char* name;
        std::string text;
        int32_t result;
        std::string jarPath;  // the JAR read, or the URL to download
        bool download;
    } cases[] = {
        {"rel.jad", jad("MIDlet-Jar-URL: beside.jar\r\n"), 0, dir_ + "/beside.jar", false},
        {"twin.jad", jad("MIDlet-Jar-URL: elsewhere.jar\r\n"), 0, dir_ + "/twin.jar", false},
        {"abs.jad", jad("MIDlet-Jar-URL: http://127.0.0.1:1/abs.jar \r\n"), 0, dir_ + "/abs.jar", false},
        {"far.jad", jad("MIDlet-Jar-URL:  http://127.0.0.1:1/far.jar\r\n"), 0, "http://127.0.0.1:1/far.jar", true},
        {"none.jad", jad("MIDlet-Jar-URL: none.jar\r\n"), INSTALL_STRING_NO_FILES, "", false},
        {"nourl.jad", jad(""), INSTALL_STRING_NO_JAR_URL, "", false},
        {"empty.jad", jad("MIDlet-Jar-URL:   \r\n"), INSTALL_STRING_NO_JAR_URL, "", false},
        {"other.jad", jad("X-MIDlet-Jar-URL: beside.jar\r\n"), INSTALL_STRING_NO_JAR_URL, "", false},
    };
    for (const Case& k : cases) {
        InstallInput input;
        std::string path = put(k.name, k.text);
        EXPECT_EQ(k.result, Install_PrepareInput(path, &input)) << k.name;
        // Only the successful cases have fields worth checking.
        if (k.result != 0) continue;
        EXPECT_TRUE(input.descriptor.loaded) << k.name;
        EXPECT_EQ(k.text, std::string((const char*)input.descriptor.data, input.descriptor.size)) << k.name;
        EXPECT_EQ(k.download, input.download) << k.name;
        // A download is identified by jarUrl, a local JAR by jar.path.
        EXPECT_EQ(k.jarPath, input.download ? input.jarUrl : input.jar.path) << k.name;
        EXPECT_EQ(!k.download, input.jar.loaded) << k.name;
    }
    InstallInput missing;
    // A missing descriptor cannot be loaded, while a readable file that is neither a descriptor
    // nor an archive fails at extraction.
    EXPECT_EQ(INSTALL_STRING_LOAD_FAILED, Install_PrepareInput(dir_ + "/missing.jad", &missing));
    InstallInput other;
    EXPECT_EQ(INSTALL_STRING_EXTRACT_FAILED, Install_PrepareInput(put("x.txt", "text"), &other));
}

// A descriptor above the most one may have is refused for that, not as one that could not
// be read; one at the limit is read.
TEST_F(InstallInputTest, DescriptorSizeLimit) {
    put("beside.jar", jar_);
    put("twin.jar", jar_);
    const std::string text = jad("MIDlet-Jar-URL: beside.jar\r\n");
    struct Case {
        const char* name;
        const char* input;  // the file given, beside the descriptor
        size_t size;
        int32_t result;
    } cases[] = {
        {"large.jad", "large.jad", INSTALL_MAX_DESCRIPTOR + 1, INSTALL_STRING_DESCRIPTOR_TOO_LARGE},
        {"limit.jad", "limit.jad", INSTALL_MAX_DESCRIPTOR, 0},
        {"twin.jad", "twin.jar", INSTALL_MAX_DESCRIPTOR + 1, INSTALL_STRING_DESCRIPTOR_TOO_LARGE},
    };
    for (const Case& c : cases) {
        // Pads with spaces to the exact size, which assumes the text is shorter than
        // INSTALL_MAX_DESCRIPTOR.
        put(c.name, text + std::string(c.size - text.size(), ' '));
        InstallInput input;
        EXPECT_EQ(c.result, Install_PrepareInput(dir_ + "/" + c.input, &input)) << c.name;
    }
}

TEST_F(InstallInputTest, BareJarGetsADescriptorFromItsManifest) {
    InstallInput input;
    std::string path = put("Game.JAR", jar_);
    ASSERT_EQ(0, Install_PrepareInput(path, &input));
    // The expected order is Name, the real JAR size, the URL as the file's own name with its case
    // kept, Version, Vendor, Profile, Configuration, then the MIDlet entries, all ending in LF;
    // Manifest-Version is dropped.
    std::string expected = "MIDlet-Name: Game\nMIDlet-Jar-Size: " + std::to_string(jar_.size()) +
                           "\nMIDlet-Jar-URL: Game.JAR\nMIDlet-Version: 1.2\nMIDlet-Vendor: Movane\n"
                           "MicroEdition-Profile: MIDP-2.0\nMicroEdition-Configuration: CLDC-1.1\n"
                           "MIDlet-1: Game,,Game\nMIDlet-2: Two,/t.png,Two\n";
    EXPECT_EQ(expected, std::string((const char*)input.descriptor.data, input.descriptor.size));
    EXPECT_EQ(jar_.size(), input.jar.size);
    // read back from the store's folder, where it stays
    const std::string temp = dir_ + "/device/Storage/Movane/java/tempjad.jad";
    EXPECT_EQ(temp, input.descriptor.path);
    std::ifstream written(temp, std::ios::binary);
    EXPECT_EQ(expected, std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()));
    // the next bare JAR writes it anew
    InstallInput next;
    ASSERT_EQ(0, Install_PrepareInput(put("Next.jar", jar_), &next));
    std::ifstream again(temp, std::ios::binary);
    std::string rewritten((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, rewritten.find("MIDlet-Jar-URL: Next.jar\n")) << rewritten;
    // a folder that cannot be written gives no descriptor
    std::string cmd =
        "rm -rf '" + dir_ + "/device/Storage/Movane/java' && touch '" + dir_ + "/device/Storage/Movane/java'";
    ASSERT_EQ(0, system(cmd.c_str()));
    InstallInput unwritable;
    EXPECT_EQ(INSTALL_STRING_EXTRACT_FAILED, Install_PrepareInput(put("Lone.jar", jar_), &unwritable));

    // a descriptor beside it wins; a JAR that is no archive has no descriptor to make
    put("Pair.jar", jar_);
    std::string text = jad("MIDlet-Jar-URL: Pair.jar\r\n");
    put("Pair.jad", text);
    InstallInput pair;
    ASSERT_EQ(0, Install_PrepareInput(dir_ + "/Pair.jar", &pair));
    EXPECT_EQ(text, std::string((const char*)pair.descriptor.data, pair.descriptor.size));
    InstallInput broken;
    // The file starts like a zip but is not one, so no manifest can be read.
    EXPECT_EQ(INSTALL_STRING_EXTRACT_FAILED, Install_PrepareInput(put("broken.jar", "PK not a zip"), &broken));
}

// A bare JAR's manifest is read in a pool of its size: many attributes besides the
// MIDlet's, or the shortest lines, make a descriptor up to the manifest limit.
TEST_F(InstallInputTest, BareJarManifestsOfEveryShapeWithinTheLimit) {
    std::string many, shortest;
    // 300 extra lines, none of which may reach the descriptor.
    for (int n = 0; n < 300; n++) many += "X-Attribute-" + std::to_string(n) + ": value " + std::to_string(n) + "\r\n";
    const char names[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The array includes its terminating NUL, which the check below skips: 62 × 62 = 3,844 lines
    // of four bytes each, 15,376 bytes in all.
    for (char a : names)
        for (char b : names)
            if (a != 0 && b != 0) shortest += std::string{a, b, ':', '\n'};
    struct Case {
        const char* name;
        std::string extra;  // manifest lines after the MIDlet's own
        int32_t result;
    };
    const Case cases[] = {
        {"300 attributes more", many, 0},
        {"3,844 attributes of four bytes", shortest, 0},
        {"a manifest above the limit", "X-Pad: " + std::string(QAMS_MANIFEST_LIMIT, 'p') + "\n",
         INSTALL_STRING_EXTRACT_FAILED},
    };
    for (const Case& c : cases) {
        zipw::Archive a;
        a.add("META-INF/MANIFEST.MF", std::string(kManifest) + c.extra, zipw::DEFLATED);
        std::vector<uint8_t> bytes = a.write();
        InstallInput input;
        // Every case reuses Many.jar, overwriting the previous archive.
        EXPECT_EQ(c.result, Install_PrepareInput(put("Many.jar", std::string(bytes.begin(), bytes.end())), &input))
            << c.name;
        if (c.result != 0) continue;
        std::string made((const char*)input.descriptor.data, input.descriptor.size);
        EXPECT_EQ(0u, made.find("MIDlet-Name: Game\n")) << c.name;
        EXPECT_NE(std::string::npos, made.find("\nMIDlet-2: Two,/t.png,Two\n")) << c.name;
        // No line starting with X- is copied into the made descriptor.
        EXPECT_EQ(std::string::npos, made.find("X-")) << c.name;
    }
}

TEST(InstallInput, ExtensionsVersionWordsAndFreeSpace) {
    // Only a dot after the last slash starts an extension; without one, the new extension is
    // appended, and only the last dot is replaced.
    EXPECT_EQ("/a/b.jar", Install_ReplaceExtension("/a/b.jad", ".jar"));
    EXPECT_EQ("/a.d/b.jar", Install_ReplaceExtension("/a.d/b", ".jar"));
    EXPECT_EQ("b.x.jad", Install_ReplaceExtension("b.x.jar", ".jad"));
    struct Case {
        int8_t compare;
        int32_t word;
    } words[] = {{-1, INSTALL_STRING_NEWER},
                 {0, INSTALL_STRING_SAME},
                 {1, INSTALL_STRING_OLDER},
                 {-128, INSTALL_STRING_NEWER},
                 {127, INSTALL_STRING_OLDER}};
    for (const Case& k : words) EXPECT_EQ(k.word, Install_VersionWord(k.compare)) << (int)k.compare;
    uint64_t available = 0;
    EXPECT_FALSE(Install_FreeSpaceOk("/no/such/folder", &available));
    // The result for /tmp is not checked, only that some free space was reported.
    Install_FreeSpaceOk("/tmp", &available);
    EXPECT_GT(available, 0u);
}

}  // namespace
