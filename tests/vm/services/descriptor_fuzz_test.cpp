// Mutated JADs, manifests and JARs: the descriptor interface answers each with a
// result or an error and never reads or writes outside what it was given.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/lowmem_fixture.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor.h"

namespace {

// The valid JAD that every mutation starts from. It uses CRLF lines and covers the required
// attributes, two MIDlet-n entries (the second with an empty icon field), profile, configuration,
// icon, a push registration and a user key with a multi-byte value, so mutations can land in each
// kind of field.
const char* const BasisJad =
    "MIDlet-Name: Game\r\nMIDlet-Vendor: Movane\r\nMIDlet-Version: 1.2.3\r\nMIDlet-Jar-URL: game.jar\r\n"
    "MIDlet-Jar-Size: 1234\r\nMIDlet-1: Game, /icon.png, game.Main\r\nMIDlet-2: Two,,game.Two\r\n"
    "MicroEdition-Profile: MIDP-2.0\r\nMicroEdition-Configuration: CLDC-1.1\r\nMIDlet-Icon: /icon.png\r\n"
    "MIDlet-Push-1: socket://:5000, game.Main, *\r\nUser-Key: \xE3\x81\x82 value\r\n";

// Applies one to four random edits in place: an overwrite, a single-bit flip, a deletion or an
// insertion at a random position. Deletions and insertions change the length, so a text can end up
// to four bytes shorter or longer. The loop stops once the vector is empty, because positions are
// taken modulo its size.
void mutate(std::vector<uint8_t>& bytes, std::mt19937& random) {
    // Example: a draw whose remainder by 4 is 2 gives three edits.
    int edits = 1 + (int)(random() % 4);
    for (int i = 0; i < edits && !bytes.empty(); i++) {
        size_t at = random() % bytes.size();
        switch (random() % 4) {
            case 0:
                bytes[at] = (uint8_t)random();
                break;
            case 1:
                bytes[at] ^= (uint8_t)(1u << (random() % 8));
                break;
            case 2:
                bytes.erase(bytes.begin() + (long)at);
                break;
            default:
                bytes.insert(bytes.begin() + (long)at, (uint8_t)random());
                break;
        }
    }
}

// Exercises every reader of a parsed descriptor.
void useDescriptor(QamsEnv* env, QamsDescriptor* d, QamsJar* jar) {
    // Results are ignored. Each reader just has to run on whatever the parse produced.
    int32_t length = 0, error = 0, v[3];
    // Every predefined index is asked for, whether or not the mutated text still holds it.
    for (int32_t i = 0; i < QAMS_PREDEFINED; i++) QamsDescriptorGetValueByIndex(env, d, i, &length, &error);
    QamsDescriptorGetVersion(env, d, &v[0], &v[1], &v[2]);
    QamsDescriptorCheckRequired(env, d);
    QamsDescriptorCheckProfiles(env, d);
    // Keys are passed with an explicit length; 8 is the length of "MIDlet-1".
    const char* midlet = QamsDescriptorGetValueByKey(env, d, "MIDlet-1", 8, &length, &error);
    if (midlet != nullptr) {
        QamsCountListElements(midlet, length);
        // Four elements are requested, at least one more than a well-formed MIDlet-n value has, so
        // out-of-range element requests run too.
        for (int32_t n = 0; n < 4; n++) QamsGetListElement(midlet, length, n, &length, &error);
    }
    // The JAR readers run only when a handle is given; they get the fixed 256-byte buffer with its
    // size as the limit.
    if (jar != nullptr) {
        uint8_t buffer[256];
        QamsJarGetAttributeEntrySize(env, d, jar);
        QamsJarReadAttributeEntry(env, d, jar, buffer, sizeof buffer);
    }
}

TEST(DescriptorFuzz, MutatedJads) {
    // A fixed seed makes every round, and so any failing input, reproducible.
    std::mt19937 random(20261210);
    // the environment's records hold its block's addresses in words
    LowBlock memory(256 * 1024);
    // Each round mutates a fresh copy of the basis and starts a new environment over the same 256
    // KB block, finalizing it at the end of the round.
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> text(BasisJad, BasisJad + strlen(BasisJad));
        mutate(text, random);
        int32_t error = 0;
        QamsEnv* env = QamsEnvInitialize(memory.size(), memory.data(), &error);
        ASSERT_NE(QAMS_NO_ENV, env);
        // Each text is parsed as a manifest (0) and as a JAD (1). The two modes treat bare CRs and
        // continuation lines differently, so one mutation reaches both paths.
        for (int jad = 0; jad < 2; jad++) {
            QamsDescriptor* d = QamsDescriptorParse(env, text.data(), (int32_t)text.size(), jad, &error);
            if (d == QAMS_NO_DESCRIPTOR) {
                // A refused parse must report a negative code; the round number identifies the
                // input.
                EXPECT_LT(error, 0) << "round " << round;
                continue;
            }
            useDescriptor(env, d, nullptr);
            // Merging a descriptor with itself and matching it strictly runs both operations on
            // whatever survived the mutation.
            QamsDescriptor* merged = QamsDescriptorMerge(env, d, d, &error);
            QamsDescriptorVerifyMatch(env, d, merged, 1);
            QamsJadClose(env, merged);
            QamsJadClose(env, d);
        }
        QamsEnvFinalize(env);
    }
}

// The callback takes no context argument, so the JAR it serves is passed through this global, set
// each round before any open.
const LowBlock* FuzzJar;
// Copies from the current JAR: an offset outside it returns -1, otherwise at most size bytes,
// fewer near the end. Example: a 100-byte JAR read at offset 90 with size 32 returns 10.
int32_t readFuzzJar(uint8_t* buffer, int32_t offset, int32_t size) {
    if (offset < 0 || offset > FuzzJar->size()) return -1;
    int32_t n = std::min<int32_t>(size, FuzzJar->size() - offset);
    memcpy(buffer, FuzzJar->data() + offset, (size_t)n);
    return n;
}

TEST(DescriptorFuzz, MutatedJars) {
    std::mt19937 random(1210);
    // The unmutated archive holds a deflated manifest with the basis text, a deflated icon and a
    // stored class. Mutations therefore hit compressed data, stored data and the directory.
    zipw::Archive a;
    a.add("META-INF/MANIFEST.MF", std::string(BasisJad), zipw::DEFLATED);
    a.add("icon.png", std::string(300, 'i'), zipw::DEFLATED);
    a.add("game/Main.class", std::string(90, 'c'));
    const std::vector<uint8_t> original = a.write();
    LowBlock memory(512 * 1024);
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> jar = original;
        mutate(jar, random);
        // the JAR lies exactly in a low block of its own (its address is a word of the
        // handle): any read past it is reported
        LowBlock exact(jar);
        // Points the callback at this round's mutated copy before either mode opens it.
        FuzzJar = &exact;
        // Mode 0 hands over the bytes in place. Mode 1 passes no address and reads only through
        // readFuzzJar, so both access paths see identical bytes.
        for (int mode = 0; mode < 2; mode++) {
            int32_t error = 0;
            QamsEnv* env = QamsEnvInitialize(memory.size(), memory.data(), &error);
            QamsJar* handle =
                QamsJarOpen(env, exact.size(), mode ? nullptr : exact.data(), mode ? readFuzzJar : nullptr, &error);
            // An archive refused at open is skipped; only archives that open are read further.
            if (handle != QAMS_NO_JAR) {
                QamsDescriptor* d = QamsManifestOpen(env, handle, &error);
                if (d != QAMS_NO_DESCRIPTOR) {
                    // The handle is passed here too, so the attribute-entry readers run against
                    // the mutated archive.
                    useDescriptor(env, d, handle);
                    QamsJadClose(env, d);
                }
                uint8_t buffer[128];
                // The entry name's 15 bytes are passed by length; the entry may be corrupted,
                // missing or larger than the buffer.
                QamsJarReadEntry(env, handle, "game/Main.class", 15, buffer, sizeof buffer);
                QamsJarClose(env, handle);
            }
            // Each mode finalizes its own environment, so the callback mode starts over the shared
            // block anew.
            QamsEnvFinalize(env);
        }
    }
}

}  // namespace
