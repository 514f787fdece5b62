// The descriptor interface: JAD and manifest texts, JARs in memory and through a read
// callback, the checks, the match and the merge, and the text operations.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "support/lowmem_fixture.h"
#include "support/zipwriter.h"
#include "vm/services/descriptor.h"

namespace {

// An environment over a block of its own, in the low window: its records hold the
// block's addresses in words.
struct Env {
    // The 512 KB block is created by the member initializer before the constructor hands it to the
    // environment. The destructor finalizes the environment at the end of each test scope.
    LowBlock memory = LowBlock(512 * 1024);
    QamsEnv* env;
    Env() {
        int32_t error = 1;
        env = QamsEnvInitialize(memory.size(), memory.data(), &error);
    }
    ~Env() { QamsEnvFinalize(env); }
};

// "key=value|key=value" for the attributes in order, or "error N".
std::string attributesOf(const std::string& text, bool jad) {
    // Each call builds and finalizes its own environment, so cases share no state.
    Env e;
    int32_t error = 1;
    QamsDescriptor* d = QamsDescriptorParse(e.env, (const uint8_t*)text.data(), (int32_t)text.size(), jad, &error);
    // Failures come back as text carrying the code, so success and failure compare in one column.
    if (d == QAMS_NO_DESCRIPTOR) return "error " + std::to_string(error);
    std::string out;
    // Walks the attribute list in stored order. Keys and values are length-delimited, not
    // terminated, so each is copied with its length.
    for (QamsAttribute* a = d->first; a != nullptr; a = a->next) {
        if (!out.empty()) out += "|";
        out += std::string(a->key, (size_t)a->keyLength) + "=" + std::string(a->value, (size_t)a->valueLength);
    }
    QamsJadClose(e.env, d);
    return out;
}

TEST(DescriptorText, JadAndManifestEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        bool jad;
        const char* expected;
    };
    // Line breaks differ by mode: a bare CR separates lines in a manifest but is an error in a
    // JAD, except as the final byte. A leading-space continuation joins the previous value in a
    // manifest, even inside a split UTF-8 character, but is a colonless line in a JAD. A repeated
    // key keeps its first position with its last value.
    const Case cases[] = {
        {"LF lines", "MIDlet-Name: A\nMIDlet-Vendor: V\n", true, "MIDlet-Name=A|MIDlet-Vendor=V"},
        {"CR LF lines", "MIDlet-Name: A\r\nMIDlet-Vendor: V\r\n", true, "MIDlet-Name=A|MIDlet-Vendor=V"},
        {"bare CR in a manifest", "A: 1\rB: 2", false, "A=1|B=2"},
        {"bare CR in a JAD", "A: 1\rB: 2", true, "error -4"},
        {"CR at the very end of a JAD", "A: 1\r", true, "A=1"},
        {"spaces and tabs around values", "A:  \t x y \t\nB:\n", true, "A=x y|B="},
        {"blank lines and leading breaks", "\n\n\r\nA: 1\n\n\nB: 2\n\n", true, "A=1|B=2"},
        {"UTF-8 signature",
         "\xEF\xBB\xBF"
         "A: 1",
         true, "A=1"},
        {"UTF-8 value", "MIDlet-Name: \xE3\x81\x82\xC3\xA9", true, "MIDlet-Name=\xE3\x81\x82\xC3\xA9"},
        {"cut UTF-8 sequence", "A: \xE3\x81", true, "error -4"},
        {"bad UTF-8 lead byte", "A: \xF0\x90\x80\x80", true, "error -4"},
        {"manifest continuation", "MIDlet-1: Game,\n Icon,Main\n", false, "MIDlet-1=Game,Icon,Main"},
        {"continuation line in a JAD has no colon", "MIDlet-1: Game,\n Icon,Main\n", true, "error -4"},
        {"continuation inside a UTF-8 character", "A: \xE3\x81\r\n \x82", false, "A=\xE3\x81\x82"},
        {"duplicate key keeps its place", "MIDlet-Name: A\nX: 1\nMIDlet-Name: B\n", true, "MIDlet-Name=B|X=1"},
        {"line without colon", "MIDlet-Name A\n", true, "error -4"},
        {"empty key", ": A\n", true, "error -4"},
        {"key with a space", "MIDlet Name: A\n", true, "error -4"},
        {"key with a slash", "a/b: A\n", true, "error -4"},
        {"control character", "A: x\x01y\n", true, "error -4"},
        {"DEL", "A: x\x7Fy\n", true, "error -4"},
        {"tab in a value", "A: x\ty\n", true, "A=x\ty"},
        {"empty text", "", true, ""},
    };
    // Each row is labeled by name so a failing case can be identified.
    for (const Case& c : cases) EXPECT_EQ(c.expected, attributesOf(c.text, c.jad)) << c.name;
}

TEST(DescriptorText, AttributeIndices) {
    Env e;
    // In the expected list, MIDlet-0 and MIDlet-X both get -1, while MIDlet-3 and MIDlet-Push-1
    // get indices of their own above the predefined slots.
    std::string text =
        "MIDlet-Push-1: a\nMIDlet-3: b\nMIDlet-0: c\nMIDlet-Icon: /i.png\nMIDlet-X: d\nMIDlet-Jar-RSA-SHA1: e\n";
    int32_t error = 1;
    QamsDescriptor* d = QamsDescriptorParse(e.env, (const uint8_t*)text.data(), (int32_t)text.size(), 1, &error);
    ASSERT_NE(QAMS_NO_DESCRIPTOR, d);
    std::vector<int32_t> indices;
    for (QamsAttribute* a = d->first; a != nullptr; a = a->next) indices.push_back(a->index);
    EXPECT_EQ((std::vector<int32_t>{1001, 1000, -1, 8, -1, 16}), indices);
    int32_t length = 0;
    // The signature key holds index 16, so 17 is past the predefined range and reports a range
    // error. Index 2 is in range but absent from this text.
    EXPECT_EQ(nullptr, QamsDescriptorGetValueByIndex(e.env, d, 17, &length, &error));
    EXPECT_EQ(QAMS_INDEX_RANGE, error);
    EXPECT_EQ(nullptr, QamsDescriptorGetValueByIndex(e.env, d, 2, &length, &error));
    EXPECT_EQ(QAMS_ABSENT, error);
    const char* v = QamsDescriptorGetValueByKey(e.env, d, "MIDlet-3", 8, &length, &error);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ("b", std::string(v, (size_t)length));
    // Keys are compared over their whole length, so "MIDlet-" does not match as a prefix of longer
    // keys.
    EXPECT_EQ(nullptr, QamsDescriptorGetValueByKey(e.env, d, "MIDlet-", 7, &length, &error)) << "exact length";
    // A descriptor struct the parser never produced, with zero in its first field: the reader
    // checks the handle's kind before following its list.
    QamsDescriptor fake = {0, nullptr, nullptr};
    EXPECT_EQ(nullptr, QamsDescriptorGetValueByIndex(e.env, &fake, 2, &length, &error));
    EXPECT_EQ(QAMS_BAD_ARGUMENT, error) << "a handle of the wrong kind";
    QamsJadClose(e.env, d);
}

// Cases append one line to Base. Since a repeated key keeps its last value, the appended line
// replaces Base's value for that key.
const char* const Base =
    "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\nMIDlet-Jar-URL: game.jar\n"
    "MIDlet-Jar-Size: 100\nMIDlet-1: Game, , game.Main\n";

// Returns the check's code, or 1000 plus the parse error when the text does not parse. A parse
// error of -4 gives 996, which cannot be confused with a check result.
int32_t checkOf(const std::string& text, bool profiles) {
    Env e;
    int32_t error = 1;
    QamsDescriptor* d = QamsDescriptorParse(e.env, (const uint8_t*)text.data(), (int32_t)text.size(), 1, &error);
    if (d == QAMS_NO_DESCRIPTOR) return 1000 + error;
    // The profiles check reports a missing JAR URL where the required check does not, as the two
    // "no URL" rows show.
    int32_t result = profiles ? QamsDescriptorCheckProfiles(e.env, d) : QamsDescriptorCheckRequired(e.env, d);
    QamsJadClose(e.env, d);
    return result;
}

TEST(DescriptorCheck, RequiredAndProfiles) {
    struct Case {
        const char* name;
        std::string text;
        bool profiles;
        int32_t expected;
    };
    // Profiles may be separated by spaces or tabs, and every listed profile must be supported:
    // MIDP-3.0 alongside MIDP-2.0 fails.
    const Case cases[] = {
        {"complete", Base, true, 0},
        {"version 1.100", std::string(Base) + "MIDlet-Version: 1.100\n", false, QAMS_SYNTAX},
        {"version 1", std::string(Base) + "MIDlet-Version: 1\n", false, QAMS_SYNTAX},
        {"version 1.2.3", std::string(Base) + "MIDlet-Version: 1.2.3\n", false, 0},
        {"no name", "MIDlet-Vendor: V\nMIDlet-Version: 1.0\n", false, QAMS_NO_NAME},
        {"no vendor", "MIDlet-Name: N\nMIDlet-Version: 1.0\n", false, QAMS_NO_VENDOR},
        {"no version", "MIDlet-Name: N\nMIDlet-Vendor: V\n", false, QAMS_NO_VERSION},
        {"no URL in a JAD", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Version: 1.0\n", true, QAMS_NO_JAR_URL},
        {"no URL in plain mode", "MIDlet-Name: N\nMIDlet-Vendor: V\nMIDlet-Version: 1.0\n", false, 0},
        {"empty name", std::string(Base) + "MIDlet-Name:\n", false, QAMS_SYNTAX},
        {"MIDlet-n without class", std::string(Base) + "MIDlet-2: A,icon,\n", false, QAMS_SYNTAX},
        {"MIDlet-n without name", std::string(Base) + "MIDlet-2: ,icon,Main\n", false, QAMS_SYNTAX},
        {"long notify URL", std::string(Base) + "MIDlet-Install-Notify: " + std::string(257, 'u') + "\n", false,
         QAMS_URL_TOO_LONG},
        {"CLDC-1.0", std::string(Base) + "MicroEdition-Configuration: CLDC-1.0\n", true, 0},
        {"CLDC-2.0", std::string(Base) + "MicroEdition-Configuration: CLDC-2.0\n", true,
         QAMS_CONFIGURATION_UNSUPPORTED},
        {"two profiles", std::string(Base) + "MicroEdition-Profile: MIDP-2.0\tMIDP-1.0\n", true, 0},
        {"MIDP-3.0", std::string(Base) + "MicroEdition-Profile: MIDP-2.0 MIDP-3.0\n", true, QAMS_PROFILE_UNSUPPORTED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, checkOf(c.text, c.profiles)) << c.name;
}

TEST(DescriptorCheck, MatchAndMerge) {
    // The manifest side has keys only it holds and a Shared key that some JADs contradict.
    const std::string manifest =
        "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\nMIDlet-1: Game,,game.Main\n"
        "MicroEdition-Configuration: CLDC-1.1\nMicroEdition-Profile: MIDP-2.0\nOnlyInManifest: m\nShared: manifest\n";
    struct Case {
        const char* name;
        std::string jad;  // empty: no JAD
        int32_t strict;
        int32_t expected;
    };
    const Case cases[] = {
        {"equal", "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\n", 0, 0},
        {"no JAD", "", 0, 0},
        {"no JAD in strict mode", "", 1, QAMS_BAD_ARGUMENT},
        {"name differs", "MIDlet-Name: Other\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\n", 0, QAMS_NAME_MISMATCH},
        {"vendor differs", "MIDlet-Name: Game\nMIDlet-Vendor: X\nMIDlet-Version: 1.2\n", 0, QAMS_VENDOR_MISMATCH},
        {"version differs", "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.3\n", 0,
         QAMS_VERSION_MISMATCH},
        {"vendor missing in the JAD", "MIDlet-Name: Game\nMIDlet-Version: 1.2\n", 0, QAMS_VENDOR_MISMATCH},
        {"strict: a shared key differs", "Shared: jad\n", 1, QAMS_VALUE_MISMATCH},
        {"JAD profile wins",
         "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\nMicroEdition-Profile: MIDP-9\n", 0,
         QAMS_PROFILE_UNSUPPORTED},
        {"empty configuration",
         "MIDlet-Name: Game\nMIDlet-Vendor: Movane\nMIDlet-Version: 1.2\nMicroEdition-Configuration:\n", 0,
         QAMS_SYNTAX},
    };
    // Every case parses the manifest again in a new environment.
    for (const Case& c : cases) {
        Env e;
        int32_t error = 1;
        QamsDescriptor* m =
            QamsDescriptorParse(e.env, (const uint8_t*)manifest.data(), (int32_t)manifest.size(), 0, &error);
        // An empty jad string stands for no JAD at all. QAMS_NO_DESCRIPTOR is passed, which the
        // match accepts except in strict mode.
        QamsDescriptor* j =
            c.jad.empty() ? QAMS_NO_DESCRIPTOR
                          : QamsDescriptorParse(e.env, (const uint8_t*)c.jad.data(), (int32_t)c.jad.size(), 1, &error);
        // The JAD comes first and the manifest second; the profile row shows the match also checks
        // profiles, preferring the JAD's value.
        EXPECT_EQ(c.expected, QamsDescriptorVerifyMatch(e.env, j, m, c.strict)) << c.name;
    }
    Env e;
    int32_t error = 1;
    // The JAD contradicts Shared and adds a key of its own, so both the merge's precedence and its
    // ordering show in the result.
    std::string jad = "Shared: jad\nOnlyInJad: j\n";
    QamsDescriptor* m =
        QamsDescriptorParse(e.env, (const uint8_t*)manifest.data(), (int32_t)manifest.size(), 0, &error);
    QamsDescriptor* j = QamsDescriptorParse(e.env, (const uint8_t*)jad.data(), (int32_t)jad.size(), 1, &error);
    QamsDescriptor* merged = QamsDescriptorMerge(e.env, j, m, &error);
    ASSERT_NE(QAMS_NO_DESCRIPTOR, merged);
    std::string order;
    for (QamsAttribute* a = merged->first; a != nullptr; a = a->next)
        order += std::string(a->key, (size_t)a->keyLength) + "=" + std::string(a->value, (size_t)a->valueLength) + ";";
    EXPECT_EQ(
        "MIDlet-Name=Game;MIDlet-Vendor=Movane;MIDlet-Version=1.2;MIDlet-1=Game,,game.Main;"
        "MicroEdition-Configuration=CLDC-1.1;MicroEdition-Profile=MIDP-2.0;OnlyInManifest=m;Shared=jad;OnlyInJad=j;",
        order)
        << "the manifest's order, the JAD's values, then the JAD's own";
    // Each close returns 0 on its own; the merged descriptor is closed before the two it came
    // from.
    EXPECT_EQ(0, QamsJadClose(e.env, merged));
    EXPECT_EQ(0, QamsJadClose(e.env, j));
    EXPECT_EQ(0, QamsJadClose(e.env, m));
}

// Allocator hooks for QamsEnvInitializeWith take each block from the low window separately, so the
// environment is not bounded by one fixed block. The multi-megabyte texts below need that. The
// environment argument is unused.
void* lowEnvAlloc(int32_t size, QamsEnv*) { return lowAlloc((size_t)size); }
void lowEnvFree(void* block, QamsEnv*) { lowFree(block); }

// Many lines cost names compared in proportion to their number, not its square: parsing,
// the strict match of a descriptor with itself and the merge of two.
TEST(DescriptorText, WorkGrowsWithTheLines) {
    struct Case {
        const char* name;
        std::function<std::string(int)> line;
        bool jad;  // the second text read as a descriptor (else a manifest too)
    };
    // A repeated name stresses duplicate handling, a 40-byte shared start makes each comparison
    // run long, and continued lines are valid only in a manifest, so that case parses the second
    // text as a manifest too.
    const Case cases[] = {
        {"distinct names", [](int i) { return "X-" + std::to_string(i) + ": v\n"; }, true},
        {"one name again and again", [](int i) { return "X-Same: " + std::to_string(i) + "\n"; }, true},
        {"names with a long shared start", [](int i) { return std::string(40, 'K') + std::to_string(i) + ": v\n"; },
         true},
        {"continued lines", [](int i) { return "X-" + std::to_string(i) + ": a\n b\n"; }, false},
    };
    // The sizes are eight times apart. Linear work stays under the per-line bound at both, while
    // work growing with the square would rise eightfold per line and break it at 16000.
    const int lineCounts[] = {2000, 16000};
    for (const Case& c : cases) {
        for (int lines : lineCounts) {
            // MIDlet-Name comes first so the merged lookup has a known value to find among
            // thousands of generated keys.
            std::string text = "MIDlet-Name: Game\n";
            for (int i = 0; i < lines; i++) text += c.line(i);
            int32_t error = 1;
            QamsEnv* env = QamsEnvInitializeWith(lowEnvAlloc, lowEnvFree, &error);
            ASSERT_NE(QAMS_NO_ENV, env);
            // QamsKeyComparisons is a running global counter, so the difference counts the
            // comparisons made by the parses, match, merge and lookup below.
            uint32_t before = QamsKeyComparisons();
            QamsDescriptor* a = QamsDescriptorParse(env, (const uint8_t*)text.data(), (int32_t)text.size(), 0, &error);
            QamsDescriptor* b =
                QamsDescriptorParse(env, (const uint8_t*)text.data(), (int32_t)text.size(), c.jad, &error);
            ASSERT_NE(QAMS_NO_DESCRIPTOR, a) << c.name << " " << lines;
            ASSERT_NE(QAMS_NO_DESCRIPTOR, b) << c.name << " " << lines;
            // every shared value agrees; the text has no MIDlet
            EXPECT_EQ(QAMS_NO_MIDLET, QamsDescriptorVerifyMatch(env, b, a, 1)) << c.name;
            QamsDescriptor* merged = QamsDescriptorMerge(env, b, a, &error);
            ASSERT_NE(QAMS_NO_DESCRIPTOR, merged) << c.name << " " << lines;
            int32_t length = 0;
            const char* name = QamsDescriptorGetValueByKey(env, merged, "MIDlet-Name", 11, &length, &error);
            ASSERT_NE(nullptr, name) << c.name;
            EXPECT_EQ("Game", std::string(name, (size_t)length)) << c.name;
            uint32_t compared = QamsKeyComparisons() - before;
            // two parses, the match's index and look-ups, the merge's three indexes and its
            // look-ups: about a dozen passes of about one comparison a line
            EXPECT_LE(compared, (uint32_t)lines * 16) << c.name << ": " << lines << " lines";
            QamsJadClose(env, merged);
            QamsJadClose(env, b);
            QamsJadClose(env, a);
            QamsEnvFinalize(env);
        }
    }
}

// The same limits for every reader: a descriptor of 1 MB, a manifest of 4 MB, parsed; a
// byte more is refused as too large before anything is copied or split.
TEST(DescriptorText, SizeLimits) {
    struct Case {
        const char* name;
        int32_t size;
        bool jad;
        int32_t error;
    };
    const Case cases[] = {
        {"descriptor at the limit", QAMS_DESCRIPTOR_LIMIT, true, 0},
        {"descriptor a byte above", QAMS_DESCRIPTOR_LIMIT + 1, true, QAMS_TOO_LARGE},
        {"manifest at the limit", QAMS_MANIFEST_LIMIT, false, 0},
        {"manifest a byte above", QAMS_MANIFEST_LIMIT + 1, false, QAMS_TOO_LARGE},
    };
    for (const Case& c : cases) {
        std::string text = "MIDlet-Name: Game\nX-Pad: ";
        // The prefix "MIDlet-Name: Game\nX-Pad: " is 25 bytes, so one value is padded to make the
        // text exactly c.size bytes. A size of 1000 adds 975 'p's, with no final newline.
        text += std::string((size_t)c.size - text.size(), 'p');
        // Error starts at 1, so a successful parse must visibly set it to 0 for the check below.
        int32_t error = 1;
        QamsEnv* env = QamsEnvInitializeWith(lowEnvAlloc, lowEnvFree, &error);
        ASSERT_NE(QAMS_NO_ENV, env);
        QamsDescriptor* d = QamsDescriptorParse(env, (const uint8_t*)text.data(), (int32_t)text.size(), c.jad, &error);
        EXPECT_EQ(c.error, error) << c.name;
        EXPECT_EQ(c.error == 0, d != QAMS_NO_DESCRIPTOR) << c.name;
        if (d != QAMS_NO_DESCRIPTOR) QamsJadClose(env, d);
        if (c.jad) {
            // the same through the read callback (above the limit, before a byte is read)
            error = 1;
            // The captureless lambda converts to the callback pointer and fills each request with
            // 'x'. Within the limit that gives a colonless text, hence QAMS_SYNTAX; above it the
            // size alone is refused before any read.
            d = QamsJadOpen(
                env, c.size, nullptr,
                [](uint8_t* b, int32_t, int32_t n) {
                    memset(b, 'x', (size_t)n);
                    return n;
                },
                &error);
            EXPECT_EQ(c.error == 0 ? QAMS_SYNTAX : c.error, error) << c.name << " through the callback";
        }
        QamsEnvFinalize(env);
    }
}

TEST(DescriptorText, NumbersListsAndVersions) {
    struct IntCase {
        const char* text;
        int32_t value, error;
    };
    // A syntax error returns 0x7FFFFFFF, while a range error clamps to the nearer bound.
    // "-2147483649" gives INT32_MIN with QAMS_NUMBER_RANGE, and an empty text is a bad argument.
    const IntCase ints[] = {
        {"42", 42, 0},
        {"+7", 7, 0},
        {"-2147483648", (int32_t)0x80000000, 0},
        {"2147483647", 0x7FFFFFFF, 0},
        {"2147483648", 0x7FFFFFFF, QAMS_NUMBER_RANGE},
        {"-2147483649", (int32_t)0x80000000, QAMS_NUMBER_RANGE},
        {"-", 0x7FFFFFFF, QAMS_SYNTAX},
        {"1x", 0x7FFFFFFF, QAMS_SYNTAX},
        {"", 0x7FFFFFFF, QAMS_BAD_ARGUMENT},
    };
    for (const IntCase& c : ints) {
        int32_t error = 1;
        EXPECT_EQ(c.value, QamsParseInt(c.text, (int32_t)strlen(c.text), &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
    // The element count is separators plus one: an empty list has one empty element, and "a,,b"
    // has three, the middle one empty.
    EXPECT_EQ(1, QamsCountListElements("", 0));
    EXPECT_EQ(3, QamsCountListElements("a,,b", 4));
    int32_t length = 0, error = 1;
    const char* list = "Game , icon.png,  game.Main ";
    // Elements are trimmed of surrounding spaces. Index 2 yields game.Main without them, and index
    // 3 is past the third element.
    const char* element = QamsGetListElement(list, (int32_t)strlen(list), 2, &length, &error);
    EXPECT_EQ("game.Main", std::string(element, (size_t)length));
    EXPECT_EQ(nullptr, QamsGetListElement(list, (int32_t)strlen(list), 3, &length, &error));
    EXPECT_EQ(QAMS_NOT_FOUND, error);
    // The search covers [0, 3) of "abc". "cd" would start at 2 but runs past the end, so a partial
    // match does not count.
    EXPECT_EQ(QAMS_NOT_FOUND, QamsFindSeparator("abc", 0, 3, "cd", 2)) << "the pattern must lie wholly before end";

    Env e;
    const std::string texts[] = {"MIDlet-Version: 1.2\n", "MIDlet-Version: 3.04.5\n", "MIDlet-Version: 12\n"};
    // Each row holds the return code, then the three parts. A two-part version gives 0 as its
    // third part, "04" reads as 4, and a single number is QAMS_NOT_FOUND.
    const int32_t expected[][4] = {{0, 1, 2, 0}, {0, 3, 4, 5}, {QAMS_NOT_FOUND, 0, 0, 0}};
    for (int i = 0; i < 3; i++) {
        QamsDescriptor* d =
            QamsDescriptorParse(e.env, (const uint8_t*)texts[i].data(), (int32_t)texts[i].size(), 1, &error);
        int32_t v[3] = {0, 0, 0};
        EXPECT_EQ(expected[i][0], QamsDescriptorGetVersion(e.env, d, &v[0], &v[1], &v[2])) << texts[i];
        // The parts are compared only when the call succeeded.
        if (expected[i][0] == 0) {
            EXPECT_EQ((std::vector<int32_t>(expected[i] + 1, expected[i] + 4)), std::vector<int32_t>(v, v + 3))
                << texts[i];
        }
        QamsJadClose(e.env, d);
    }
}

// A descriptor of short lines up to size bytes, its MIDlet-1 the last line.
std::string shortLines(size_t size) {
    // Adds "X-n: v" lines until one more would overshoot, then fills the gap with newlines, which
    // the parser skips as blank lines. The result is exactly size bytes with MIDlet-1 last. If 10
    // bytes remain and the next line needs 12, ten newlines are added.
    std::string last = "MIDlet-1: Game,,game.Main\n", text;
    for (int n = 0; text.size() + last.size() < size; n++) {
        std::string line = "X-" + std::to_string(n) + ": v\n";
        if (text.size() + last.size() + line.size() > size) line = std::string(size - text.size() - last.size(), '\n');
        text += line;
    }
    return text + last;
}

TEST(DescriptorText, AttributeForTheSuiteStore) {
    // Values are trimmed at both ends but keep inner spaces, as the "first" row shows.
    const std::string jad = "MIDlet-1:  Game , icon.png, game.Main \r\nMIDlet-2: Two,,two.Main\r\n";
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        int32_t outSize;
        int32_t result;
        const char* value;
    };
    // With outSize 4, "Two,,two.Main" is cut to three bytes plus a terminator and the call still
    // returns 0. A text that fails to parse, or one above the limit, gives -1.
    const Case cases[] = {
        {"first", jad, "MIDlet-1", 64, 0, "Game , icon.png, game.Main"},
        {"second", jad, "MIDlet-2", 64, 0, "Two,,two.Main"},
        {"missing", jad, "MIDlet-3", 64, -1, ""},
        {"cut to the buffer", jad, "MIDlet-2", 4, 0, "Two"},
        {"text that does not parse", "no colon\n", "MIDlet-1", 64, -1, ""},
        // every line an attribute: the parse takes what they need, up to the limit
        {"the last line of 113,093 bytes of short lines", shortLines(113093), "MIDlet-1", 64, 0, "Game,,game.Main"},
        {"the last line at the descriptor limit", shortLines(QAMS_DESCRIPTOR_LIMIT), "MIDlet-1", 64, 0,
         "Game,,game.Main"},
        {"a byte above the limit", shortLines(QAMS_DESCRIPTOR_LIMIT + 1), "MIDlet-1", 64, -1, ""},
    };
    for (const Case& c : cases) {
        // The array is 64 bytes, but outSize may be smaller to test cutting.
        char out[64] = "";
        EXPECT_EQ(c.result, QamsGetAttribute(c.text.data(), (int32_t)c.text.size(), c.key, out, c.outSize, 1))
            << c.name;
        // Only successful calls are compared, since a failed one need not write out.
        if (c.result == 0) {
            EXPECT_STREQ(c.value, out) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------
// JARs

const std::vector<uint8_t>* CallbackJar;
// Like readFuzzJar, but never returns more than 37 bytes, so the reader must loop; an offset at or
// past the end returns -1. Example: offset 0 with size 64 returns 37.
int32_t readJar(uint8_t* buffer, int32_t offset, int32_t size) {
    if (offset < 0 || offset >= (int32_t)CallbackJar->size()) return -1;
    int32_t n = std::min<int32_t>(size, (int32_t)CallbackJar->size() - offset);
    n = std::min<int32_t>(n, 37);  // short reads: the reader must repeat
    memcpy(buffer, CallbackJar->data() + offset, (size_t)n);
    return n;
}

// Returns MIDlet-1's value, "absent" when the manifest lacks it, or "error N" when the manifest
// does not open, so one string covers every outcome.
std::string manifestText(QamsEnv* env, QamsJar* jar) {
    int32_t error = 1;
    QamsDescriptor* d = QamsManifestOpen(env, jar, &error);
    if (d == QAMS_NO_DESCRIPTOR) return "error " + std::to_string(error);
    int32_t length = 0;
    const char* v = QamsDescriptorGetValueByKey(env, d, "MIDlet-1", 8, &length, &error);
    std::string out = v ? std::string(v, (size_t)length) : "absent";
    QamsJadClose(env, d);
    return out;
}

TEST(DescriptorJar, ManifestAndEntriesInMemoryAndThroughTheCallback) {
    struct Case {
        const char* name;
        std::function<void(zipw::Archive&)> build;
        const char* manifest;
    };
    // MIDlet-1 continues onto a second line, so each successful case also shows the continuation
    // being joined into "Game,,game.Main".
    const std::string text = "Manifest-Version: 1.0\r\nMIDlet-1: Game,,\r\n game.Main\r\n";
    // The manifest is found whatever the case of its name and behind prepended bytes. Each
    // corrupted manifest entry gives the same error as a missing one, while the archive itself
    // still opens.
    const Case cases[] = {
        {"deflated", [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text, zipw::DEFLATED); }, "Game,,game.Main"},
        {"stored", [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text); }, "Game,,game.Main"},
        {"mixed-case name", [&](zipw::Archive& a) { a.add("meta-inf/Manifest.MF", text, zipw::DEFLATED); },
         "Game,,game.Main"},
        {"data prepended",
         [&](zipw::Archive& a) {
             a.prefix = std::vector<uint8_t>(100, 0x55);
             a.add("META-INF/MANIFEST.MF", text, zipw::DEFLATED);
         },
         "Game,,game.Main"},
        {"no manifest", [&](zipw::Archive& a) { a.add("game/Main.class", text); }, "error -2"},
        {"bad CRC", [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text, zipw::DEFLATED).crc = 1234; },
         "error -2"},
        {"encrypted", [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text).flags = 1; }, "error -2"},
        {"sizes disagree in a stored entry",
         [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text).compressedSize = 3; }, "error -2"},
        {"local header beyond the JAR",
         [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text).localOffset = 0x7FFFFFF0; }, "error -2"},
        {"compressed size beyond the JAR",
         [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text, zipw::DEFLATED).compressedSize = 0x7FFFFFF0; },
         "error -2"},
        {"method 9", [&](zipw::Archive& a) { a.add("META-INF/MANIFEST.MF", text).method = 9; }, "error -2"},
    };
    for (const Case& c : cases) {
        zipw::Archive a;
        // A stored 60-byte entry comes first, so the manifest is never the first entry and the
        // reads below know the exact size to expect.
        a.add("padding/first.txt", std::string(60, 'p'));
        c.build(a);
        std::vector<uint8_t> jar = a.write();
        // read in place, the JAR's address is a word of its handle
        LowBlock inPlace(jar);
        for (int mode = 0; mode < 2; mode++) {
            Env e;
            int32_t error = 1;
            // The callback source is set before the open; mode 0 reads in place, mode 1 only
            // through readJar.
            CallbackJar = &jar;
            QamsJar* handle = QamsJarOpen(e.env, (int32_t)jar.size(), mode ? nullptr : inPlace.data(),
                                          mode ? readJar : nullptr, &error);
            ASSERT_NE(QAMS_NO_JAR, handle) << c.name << " mode " << mode << " error " << error;
            EXPECT_EQ(c.manifest, manifestText(e.env, handle)) << c.name << " mode " << mode;
            uint8_t buffer[64];
            EXPECT_EQ(60, QamsJarReadEntry(e.env, handle, "padding/first.txt", 17, buffer, 64)) << c.name;
            // A buffer one byte smaller than the 60-byte entry is refused rather than filled with
            // a cut entry.
            EXPECT_EQ(QAMS_BAD_ARGUMENT, QamsJarReadEntry(e.env, handle, "padding/first.txt", 17, buffer, 59))
                << "too small";
            // An unknown entry name makes the size query fail.
            EXPECT_EQ(QAMS_READ_FAILURE, QamsJarGetEntrySize(e.env, handle, "nothing", 7));
            EXPECT_EQ(0, QamsJarClose(e.env, handle));
        }
    }
}

TEST(DescriptorJar, RefusedArchives) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    zipw::Archive good;
    good.add("META-INF/MANIFEST.MF", std::string(80, 'x'));
    zipw::Layout layout;
    // The layout records where the end record and each local and central header lie, so single
    // fields can be patched at known positions.
    std::vector<uint8_t> jar = good.write(&layout);
    std::vector<uint8_t> badOffset = jar;
    // In the end record, +16 is the directory's start offset and +12 its size; each is set beyond
    // what the archive can hold.
    zipw::patch32(badOffset, layout.endRecord + 16, 0x7FFFFFFF);
    std::vector<uint8_t> badSize = jar;
    zipw::patch32(badSize, layout.endRecord + 12, 0xFFFFFFF0);
    std::vector<uint8_t> noLocal = jar;
    // Corrupts a byte of the first local header's signature, so the archive no longer starts with
    // a local header.
    noLocal[layout.localHeaders[0] + 2] = 9;
    std::vector<uint8_t> cutEnd(jar.begin(), jar.end() - 1);
    const Case cases[] = {
        {"not a ZIP", std::vector<uint8_t>(200, 'a'), QAMS_SYNTAX},
        {"too small to search", std::vector<uint8_t>(30, 0), QAMS_SYNTAX},
        {"directory offset beyond the start", badOffset, QAMS_SYNTAX},
        {"directory size beyond the end record", badSize, QAMS_SYNTAX},
        {"no local header at the start", noLocal, QAMS_SYNTAX},
        {"end record cut short", cutEnd, QAMS_SYNTAX},
        {"an archive of no entry", zipw::Archive().write(), QAMS_SYNTAX},
    };
    for (const Case& c : cases) {
        Env e;
        LowBlock bytes(c.bytes);
        int32_t error = 1;
        EXPECT_EQ(QAMS_NO_JAR, QamsJarOpen(e.env, bytes.size(), bytes.data(), nullptr, &error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
    Env e;
    LowBlock bytes(jar);
    int32_t error = 1;
    // A negative size, no bytes and no callback, and no environment are each refused as arguments,
    // before any archive is read.
    EXPECT_EQ(QAMS_NO_JAR, QamsJarOpen(e.env, -1, bytes.data(), nullptr, &error));
    EXPECT_EQ(QAMS_NEGATIVE_SIZE, error);
    EXPECT_EQ(QAMS_NO_JAR, QamsJarOpen(e.env, 10, nullptr, nullptr, &error));
    EXPECT_EQ(QAMS_BAD_ARGUMENT, error);
    EXPECT_EQ(QAMS_NO_JAR, QamsJarOpen(QAMS_NO_ENV, 10, bytes.data(), nullptr, &error));
    EXPECT_EQ(QAMS_BAD_ARGUMENT, error);
}

// Directories that lie about their headers: the manifest is found by walking the headers
// themselves, and a header that runs out of the archive ends the walk.
TEST(DescriptorJar, LyingDirectories) {
    typedef std::function<void(std::vector<uint8_t>&, const zipw::Layout&)> Change;
    struct Case {
        const char* name;
        Change change;
        const char* manifest;
    };
    const Case cases[] = {
        {"entry count far above the directory's size",
         [](std::vector<uint8_t>& v, const zipw::Layout& l) { zipw::patch16(v, l.endRecord + 10, 0xFFFF); },
         "Game,,game.Main"},
        {"manifest name past the directory",
         [](std::vector<uint8_t>& v, const zipw::Layout& l) { zipw::patch16(v, l.centralHeaders[1] + 28, 0xFFF0); },
         "error -2"},
        {"first header's comment running past the archive",
         [](std::vector<uint8_t>& v, const zipw::Layout& l) { zipw::patch16(v, l.centralHeaders[0] + 32, 0xFFFF); },
         "error -2"},
        {"broken first central header",
         [](std::vector<uint8_t>& v, const zipw::Layout& l) { v[l.centralHeaders[0]] = 'X'; }, "error -2"},
        {"manifest's local header offset into the directory",
         [](std::vector<uint8_t>& v, const zipw::Layout& l) {
             // The local header offset (+42 in the central header) is set 10 bytes before the
             // directory starts, so a local header read there overlaps the directory.
             zipw::patch32(v, l.centralHeaders[1] + 42, (uint32_t)l.directoryStart - 10);
         },
         "error -2"},
    };
    for (const Case& c : cases) {
        zipw::Archive a;
        a.add("padding/first.txt", std::string(60, 'p'));
        // The manifest is the second entry, so centralHeaders[1] in the cases is its header; +28
        // is its name length, +32 a comment length.
        a.add("META-INF/MANIFEST.MF", "MIDlet-1: Game,,game.Main\n", zipw::DEFLATED);
        zipw::Layout layout;
        std::vector<uint8_t> jar = a.write(&layout);
        c.change(jar, layout);
        LowBlock inPlace(jar);
        Env e;
        int32_t error = 1;
        QamsJar* handle = QamsJarOpen(e.env, inPlace.size(), inPlace.data(), nullptr, &error);
        // Every lying directory still opens; the fault shows only when the manifest is looked up.
        ASSERT_NE(QAMS_NO_JAR, handle) << c.name << " error " << error;
        EXPECT_EQ(c.manifest, manifestText(e.env, handle)) << c.name;
        EXPECT_EQ(0, QamsJarClose(e.env, handle));
    }
}

}  // namespace
