// The manager's descriptor interface: its pool in the caller's block, the checks it adds
// (notify URLs that the records hold) and the JAR reads into the shared entry buffer.
#include "manager/install/jadparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lowmem.h"
#include "support/lowmem_fixture.h"
#include "support/zipwriter.h"

namespace {

struct Context {
    void* block = lowAlloc(JADP_POOL_SIZE);
    JadpHandle h = JADP_INVALID_HANDLE;
    Context() { h = jadp_createContext(JADP_POOL_SIZE, block, nullptr); }
    ~Context() {
        jadp_destroyContext(h);
        lowFree(block);
    }
};

const std::string kJad =
    "MIDlet-Name: Game\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.2\r\n"
    "MIDlet-Jar-URL: game.jar\r\nMIDlet-Jar-Size: 100\r\nMIDlet-1: Game,,Game\r\n";

TEST(JadpContext, HeadAndPoolInTheBlock) {
    int32_t err = 0;
    EXPECT_EQ(JADP_INVALID_HANDLE, jadp_createContext(JADP_POOL_SIZE, nullptr, &err));
    EXPECT_EQ(JADP_BAD_ARGUMENT, err);
    Context c;
    ASSERT_NE(JADP_INVALID_HANDLE, c.h);
    const JadpContext* head = (const JadpContext*)c.block;
    EXPECT_EQ(head, head->self.get());
    EXPECT_EQ((uint32_t)JADP_CONTEXT_MAGIC, head->magic);
    EXPECT_EQ((uint32_t)JADP_POOL_SIZE, head->poolSize);
}

// A pool sized for a manifest spans the caller's larger block; a smaller size still
// gives the fixed pool, and no pool is sized above the manifest limit.
TEST(JadpContext, APoolOfTheManifestsSize) {
    const int32_t size = jadp_poolSizeFor(64 * 1024);
    ASSERT_GT(size, JADP_POOL_SIZE + 64 * 1024);
    void* block = lowAlloc((size_t)size);
    JadpHandle h = jadp_createContext(size, block, nullptr);
    ASSERT_NE(JADP_INVALID_HANDLE, h);
    EXPECT_EQ((uint32_t)size, ((const JadpContext*)block)->poolSize);
    jadp_destroyContext(h);
    h = jadp_createContext(100, block, nullptr);
    EXPECT_EQ((uint32_t)JADP_POOL_SIZE, ((const JadpContext*)block)->poolSize);
    jadp_destroyContext(h);
    lowFree(block);
    EXPECT_GT(jadp_poolSizeFor(QAMS_MANIFEST_LIMIT), QAMS_MANIFEST_LIMIT);
    EXPECT_EQ(JADP_BAD_ARGUMENT, jadp_poolSizeFor(QAMS_MANIFEST_LIMIT + 1));
    EXPECT_EQ(JADP_BAD_ARGUMENT, jadp_poolSizeFor(-1));
}

TEST(JadpParse, ValuesAndTheFixedPool) {
    Context c;
    int32_t err = 0;
    JadpDescriptor* d = jadp_parseJad(c.h, (int32_t)kJad.size(), (const uint8_t*)kJad.data(), nullptr, &err);
    ASSERT_NE(JADP_INVALID_DESCRIPTOR, d) << err;
    int32_t n = 0;
    const char* v = jadp_getValueByIndex(c.h, d, 2, &n, &err);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ("Game", std::string(v, (size_t)n));
    int32_t major = -1, minor = -1, micro = -1;
    EXPECT_EQ(0, jadp_getVersion(c.h, d, &major, &minor, &micro));
    EXPECT_EQ(1, major);
    EXPECT_EQ(2, minor);
    EXPECT_EQ(0, micro);
    EXPECT_EQ(0, jadp_checkProfile(c.h, d));
    EXPECT_EQ(0, jadp_freeDescriptor(c.h, d));
    // a text the pool cannot hold fails instead of reaching the system allocator
    std::string big = kJad + "X-Pad: " + std::string(JADP_POOL_SIZE, 'p') + "\r\n";
    err = 0;
    EXPECT_EQ(JADP_INVALID_DESCRIPTOR,
              jadp_parseJad(c.h, (int32_t)big.size(), (const uint8_t*)big.data(), nullptr, &err));
    EXPECT_EQ(JADP_OUT_OF_MEMORY, err);
}

TEST(JadpValidate, NotifyUrlsMustFitTheRecords) {
    struct Case {
        const char* key;
        size_t length;
        int32_t expected;
    } cases[] = {
        {"MIDlet-Install-Notify", 255, 0},
        {"MIDlet-Install-Notify", 256, JADP_URL_TOO_LONG},
        {"MIDlet-Delete-Notify", 255, 0},
        {"MIDlet-Delete-Notify", 256, JADP_URL_TOO_LONG},
        {"MIDlet-Delete-Notify", 300, JADP_URL_TOO_LONG},
    };
    for (const Case& k : cases) {
        Context c;
        std::string url = "http://h/" + std::string(k.length - 9, 'u');
        std::string text = kJad + k.key + ": " + url + "\r\n";
        int32_t err = 0;
        JadpDescriptor* d = jadp_parseJad(c.h, (int32_t)text.size(), (const uint8_t*)text.data(), nullptr, &err);
        ASSERT_NE(JADP_INVALID_DESCRIPTOR, d) << err;
        EXPECT_EQ(k.expected, jadp_validateAttributes(c.h, d, 1)) << k.key << " " << k.length;
        EXPECT_EQ(k.expected, jadp_checkProfile(c.h, d)) << k.key << " " << k.length;
        jadp_freeDescriptor(c.h, d);
    }
}

std::vector<uint8_t> jarWith(size_t iconSize, const std::string& manifest) {
    zipw::Archive a;
    a.add("META-INF/MANIFEST.MF", manifest, zipw::DEFLATED);
    a.add("icons/i.png", std::vector<uint8_t>(iconSize, 0x5A), zipw::DEFLATED);
    return a.write();
}

const std::string kManifestWithIcon =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.2\r\n"
    "MIDlet-1: Game,,Game\r\nMIDlet-Icon: /icons/i.png\r\nMicroEdition-Profile: MIDP-2.0\r\n"
    "MicroEdition-Configuration: CLDC-1.1\r\n";

TEST(JadpJar, ManifestIconAndEntriesIntoTheSharedBuffer) {
    struct Case {
        size_t iconSize;
        int32_t expected;
    } cases[] = {{4096, 4096}, {4097, JADP_BAD_ARGUMENT}, {1, 1}};
    for (const Case& k : cases) {
        Context c;
        LowBlock jar(jarWith(k.iconSize, kManifestWithIcon));
        int32_t err = 0;
        JadpJar* j = jadp_openJar(c.h, (int32_t)jar.size(), jar.data(), nullptr, &err);
        ASSERT_NE(JADP_INVALID_JAR, j) << err;
        JadpDescriptor* m = jadp_parseManifest(c.h, j, &err);
        ASSERT_NE(JADP_INVALID_DESCRIPTOR, m) << err;
        EXPECT_EQ(0, jadp_validateAttributes(c.h, m, 0));
        EXPECT_EQ((int32_t)k.iconSize, jadp_getIconSize(c.h, m, j));
        EXPECT_EQ(k.expected, jadp_readIcon(c.h, m, j)) << k.iconSize;
        if (k.expected > 0) {
            EXPECT_EQ(0x5A, jadp_entryBuffer()[k.expected - 1]);
        }
        EXPECT_EQ(JADP_READ_FAILURE, jadp_readEntry(c.h, j, "icons/none.png", 14));
        // the descriptor's values win, the manifest's order stays
        const std::string jad = kJad + "MIDlet-Icon: /icons/i.png\r\n";
        JadpDescriptor* d = jadp_parseJad(c.h, (int32_t)jad.size(), (const uint8_t*)jad.data(), nullptr, &err);
        ASSERT_NE(JADP_INVALID_DESCRIPTOR, d);
        EXPECT_EQ(0, jadp_matchJadManifest(c.h, d, m));
        JadpDescriptor* merged = jadp_mergeAttributes(c.h, d, m, &err);
        ASSERT_NE(JADP_INVALID_DESCRIPTOR, merged) << err;
        int32_t n = 0;
        const char* url = jadp_getValueByIndex(c.h, merged, 0, &n, &err);
        ASSERT_NE(nullptr, url);
        EXPECT_EQ("game.jar", std::string(url, (size_t)n));
        EXPECT_EQ(std::string("Manifest-Version"), std::string(merged->first->key.get(), 16));
        jadp_freeDescriptor(c.h, merged);
        jadp_freeDescriptor(c.h, d);
        jadp_freeDescriptor(c.h, m);
        jadp_closeJar(c.h, j);
    }
}

TEST(JadpJar, MismatchAndBadArchives) {
    Context c;
    std::string other = kManifestWithIcon;
    other.replace(other.find("Version: 1.2"), 12, "Version: 1.3");
    LowBlock jar(jarWith(10, other));
    int32_t err = 0;
    JadpJar* j = jadp_openJar(c.h, (int32_t)jar.size(), jar.data(), nullptr, &err);
    ASSERT_NE(JADP_INVALID_JAR, j);
    JadpDescriptor* m = jadp_parseManifest(c.h, j, &err);
    JadpDescriptor* d = jadp_parseJad(c.h, (int32_t)kJad.size(), (const uint8_t*)kJad.data(), nullptr, &err);
    EXPECT_EQ(-16, jadp_matchJadManifest(c.h, d, m));
    jadp_freeDescriptor(c.h, d);
    jadp_freeDescriptor(c.h, m);
    jadp_closeJar(c.h, j);

    // bytes after the end record, a directory offset past the end
    std::vector<uint8_t> good = jarWith(10, kManifestWithIcon);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> farOffset = good;
    zipw::patch32(farOffset, farOffset.size() - 6, 0x7FFFFFF0);
    for (const std::vector<uint8_t>* bytes : {&trailing, &farOffset}) {
        LowBlock b(*bytes);
        err = 0;
        JadpJar* bad = jadp_openJar(c.h, (int32_t)b.size(), b.data(), nullptr, &err);
        EXPECT_EQ(JADP_INVALID_JAR, bad);
        EXPECT_EQ(JADP_SYNTAX, err);
    }
}

}  // namespace
