// The permission store of a run over the shipped domains: state changes by the domain's
// modes and pair restrictions, the prompt texts, and a store that fails.
#include "host/vm/permissions.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../storage/store_fixture.h"
#include "storage/device_tree.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_index.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_suitefiles.h"

namespace {

// Turns a getter's length and UTF-16 buffer into a string; a negative length, which the getters
// return when they refuse, becomes "<error>", so a refused call never equals an expected text.
std::u16string text(int32_t length, const uint16_t* buffer) {
    return length < 0 ? u"<error>" : std::u16string((const char16_t*)buffer, (size_t)length);
}

// Each test runs on a storage started with hooks that report plenty of free space, beside a
// DeviceTree that the tests use to write and read the suite's files directly.
class PermissionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Value-initialized, so every hook not set below is null.
        QmmsHooks hooks{};
        hooks.storageFreeSpace = plentyOfSpace;
        qmms_setHooks(&hooks);
        // Storage must start before any domain can load; a failed assertion in SetUp ends the test
        // before its body runs.
        ASSERT_EQ(qmms_init(0), 0);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of set-up: the states are freed before their domain
        // is unloaded, and storage is finished before the hooks are cleared.
        MkMidp20PermissionFreeStates();
        qmms_unloadPermissionDomain();
        qmms_fini();
        qmms_setHooks(nullptr);
    }
    // The domain has to be loaded before its states, because the states are read against that
    // domain's permissions.
    void load(int domain) {
        ASSERT_EQ(qmms_loadPermissionDomain(domain, 0), 0);
        ASSERT_EQ(MkMidp20PermissionLoadStates(), 0);
    }
    static int32_t index(const char* name) { return qmms_findPermission(name, strlen(name)); }
    // Masks off the flag bits, such as QMMS_STATE_USER_SET and QMMS_STATE_ALLOWED, so that only
    // the interaction mode is compared.
    static int32_t mode(const char* name) { return MkMidp20PermissionGetState(index(name)) & QMMS_MODE_MASK; }
    DeviceTree tree_;
};

const char Http[] = "javax.microedition.io.Connector.http";
const char Https[] = "javax.microedition.io.Connector.https";
const char Push[] = "javax.microedition.io.PushRegistry";
const char Record[] = "javax.microedition.media.control.RecordControl";

// Steps on the identified third-party domain, each after the ones before it.
TEST_F(PermissionStoreTest, StatesChangeByTheDomainsModesAndRestrictions) {
    load(1);
    // Short names, so that each row of the table fits on one line.
    enum { B = QMMS_MODE_BLANKET, S = QMMS_MODE_SESSION, O = QMMS_MODE_ONESHOT, N = QMMS_MODE_NO };
    struct Step {
        const char* name;
        const char* permission;
        int32_t value;
        int32_t choice;  // -2: no exclusive choice follows
        int32_t result;
        // modes afterwards
        int32_t http, push, record;
    } steps[] = {
        {"the defaults", nullptr, 0, -2, 0, S, S, S},
        {"network blanket", Http, B, -2, 0, B, S, S},
        {"auto invocation blanket beside network blanket: a choice", Push, B, -2, 1, B, B, S},
        {"the choice for the other group: auto invocation by session", nullptr, 0, 0, 0, B, S, S},
        {"again, and the choice for the new setting: network by session", Push, B, 1, 0, S, B, S},
        {"network blanket again: a choice, kept for the network", Http, B, 1, 0, B, S, S},
        {"recording blanket beside network blanket: refused", Record, B, -2, 2, B, S, S},
        {"recording by session", Record, S, -2, 0, B, S, S},
        {"network oneshot", Http, O, -2, 0, O, S, S},
        {"network no", Http, N, -2, 0, N, S, S},
        {"a mode that is no mode", Http, 0, -2, 2, N, S, S},
        {"the allowed bit is not a user's to set", Http, QMMS_STATE_ALLOWED, -2, 2, N, S, S},
    };
    // Each step starts from the states the steps before it left, so the order of the rows matters.
    for (const Step& s : steps) {
        // a change followed by a choice asked for it (1)
        if (s.permission != nullptr) {
            // A change that leads to an exclusive choice returns 1. For example, Push blanket
            // beside Http blanket returns 1 and leaves both blanket until the choice is made.
            EXPECT_EQ(MkMidp20PermissionSetState(index(s.permission), s.value | QMMS_STATE_USER_SET),
                      s.choice != -2 ? 1 : s.result)
                << s.name;
        }
        // As the rows show, choice 0 puts the group just changed back to session, and choice 1
        // keeps the new setting and moves the other group to session.
        if (s.choice != -2) {
            EXPECT_EQ(MkMidp20PermissionSetExclusiveChoice(s.choice), s.result) << s.name;
        }
        EXPECT_EQ(mode(Http), s.http) << s.name;
        // Https belongs to the same group as Http, so it always has to carry the same mode.
        EXPECT_EQ(mode(Https), s.http) << s.name << ": every member of the group";
        EXPECT_EQ(mode(Push), s.push) << s.name;
        EXPECT_EQ(mode(Record), s.record) << s.name;
    }
    EXPECT_NE(MkMidp20PermissionGetState(index(Http)) & QMMS_STATE_USER_SET, 0) << "a user's setting";
    // An index equal to the number of permissions is out of range, just like -1.
    EXPECT_EQ(MkMidp20PermissionGetState(MkMidp20PermissionGetNumPermissions()), -1);
    EXPECT_EQ(MkMidp20PermissionGetState(-1), -1);
    EXPECT_EQ(MkMidp20PermissionSetState(99, QMMS_MODE_NO), -1);
    EXPECT_EQ(MkMidp20PermissionSetExclusiveChoice(2), -1);
    // Domain 1 offers all four modes for network.
    EXPECT_EQ(MkMidp20PermissionGetInteractionModes(index(Http)), B | S | O | N);
    // The states were loaded by domain index, not for a stored suite, so ending the changes writes
    // nothing and still succeeds.
    EXPECT_EQ(MkMidp20PermissionEndModifyStates(), 0) << "loaded by index: nothing to store";
}

// In domain 0 there are 27 permissions and network starts as oneshot; a blanket request is refused
// with 2 and leaves the mode as it was, while session is accepted.
TEST_F(PermissionStoreTest, UnsignedSuitesCannotGrantForGood) {
    load(0);
    EXPECT_EQ(MkMidp20PermissionGetNumPermissions(), 27);
    EXPECT_EQ(mode(Http), QMMS_MODE_ONESHOT);
    EXPECT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_BLANKET), 2);
    EXPECT_EQ(mode(Http), QMMS_MODE_ONESHOT);
    EXPECT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_SESSION), 0);
    EXPECT_EQ(mode(Http), QMMS_MODE_SESSION);
    // After this load the reads show domain 3's states, where network is already allowed with
    // blanket.
    load(3);
    EXPECT_EQ(MkMidp20PermissionGetState(index(Http)), QMMS_STATE_ALLOWED | QMMS_MODE_BLANKET);
    EXPECT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_NO), 2) << "an allowed group offers no modes";
}

// A suite run from its files has no store to keep "Allow and don't ask again" in: its
// prompt does not offer it, whatever the domain lets an installed suite choose.
TEST_F(PermissionStoreTest, ASuiteRunFromItsFilesIsNotOfferedWhatItCannotKeep) {
    enum { B = QMMS_MODE_BLANKET, S = QMMS_MODE_SESSION, O = QMMS_MODE_ONESHOT, N = QMMS_MODE_NO };
    struct Case {
        const char* name;
        int launched;
        int32_t modes;
    } cases[] = {
        {"an installed suite", 1, B | S | O | N},
        {"a suite run from its files", QMMS_MEMORY_SUITE, S | O | N},
    };
    load(1);
    for (const Case& c : cases) {
        // A suite launched as QMMS_MEMORY_SUITE has blanket taken out of its offered modes, while
        // an installed suite keeps all four.
        qmms_postLaunchDefault(c.launched, 0, 0);
        EXPECT_EQ(MkMidp20PermissionGetInteractionModes(index(Http)), c.modes) << c.name;
        EXPECT_EQ(MkMidp20PermissionGetInteractionModes(-1), -1) << c.name;
    }
    // Resets the launch with -1 once every case has run.
    qmms_postLaunchDefault(-1, 0, 0);
}

// The message takes its buffer's size: a long suite name comes whole in a buffer sized
// from the argument, and a smaller buffer is never written past.
TEST_F(PermissionStoreTest, MessageFillsTheBufferItIsGiven) {
    load(1);
    const std::u16string name(1000, u'n');
    const std::u16string whole = name + u" is trying to use network.";
    struct Case {
        const char* what;
        int32_t units;
        // The sizes are counted in UTF-16 units and include room for the terminator. For example,
        // whole is 1000 + 26 = 1026 units, so a buffer of 1026 units holds 1025 of them plus the
        // terminator, and a buffer of one unit holds only the terminator.
        int32_t length;  // -1: refused
    } cases[] = {
        {"a buffer sized from the argument", (int32_t)name.size() + 2 + 256, (int32_t)whole.size()},
        {"a buffer just large enough", (int32_t)whole.size() + 1, (int32_t)whole.size()},
        {"a buffer one unit short", (int32_t)whole.size(), (int32_t)whole.size() - 1},
        {"a buffer of 256 units", 256, 255},
        {"a buffer of one unit", 1, 0},
        {"a buffer of no units", 0, -1},
    };
    // The arguments are pieces separated by NUL; the second piece, here the long name, is what
    // replaces %1 in the message.
    std::u16string args = u"x";
    args += u'\0';
    args += name;
    args += u'\0';
    for (const Case& c : cases) {
        // Eight extra units filled with 0xEEEE act as a guard: any of them changed means the call
        // wrote past the size it was given.
        std::vector<uint16_t> buffer((size_t)c.units + 8, 0xEEEE);
        int32_t length = MkMidp20PermissionGetMessage(index(Http), (const uint16_t*)args.data(), (int32_t)args.size(),
                                                      buffer.data(), c.units);
        EXPECT_EQ(length, c.length) << c.what;
        // The guard check starts at the given size; std::max keeps a negative size from wrapping
        // around when it is converted to size_t.
        for (size_t i = (size_t)std::max(c.units, 0); i < buffer.size(); i++)
            ASSERT_EQ(buffer[i], 0xEEEE) << c.what << ": written past the buffer at " << i;
        if (length < 0) continue;
        EXPECT_EQ(text(length, buffer.data()), whole.substr(0, (size_t)length)) << c.what;
        // The terminator is written right after the last unit of the text.
        EXPECT_EQ(buffer[(size_t)length], 0) << c.what;
    }
}

TEST_F(PermissionStoreTest, PromptTexts) {
    load(1);
    uint16_t a[256], b[256];
    const uint16_t args[] = {'x', 0, 'S', 'u', 'i', 't', 'e', 0, 'u', 'r', 'l'};
    EXPECT_EQ(text(MkMidp20PermissionGetMessage(index(Http), args, 11, a, 256), a), u"Suite is trying to use network.");
    // A length of 1 covers only "x", so there is no name piece and the %1 placeholder is left in
    // the text.
    EXPECT_EQ(text(MkMidp20PermissionGetMessage(index(Http), args, 1, a, 256), a), u"%1 is trying to use network.")
        << "a placeholder without its piece stays";
    EXPECT_EQ(text(MkMidp20PermissionGetTitle(index(Push), a), a), u"Use Auto Invocation?");
    EXPECT_EQ(text(MkMidp20PermissionGetPermissionName(index(Record), a), a),
              u"javax.microedition.media.control.RecordControl");
    EXPECT_EQ(MkMidp20PermissionGetTitle(99, a), -1);
    // With no pending conflict the alert title has length 0.
    EXPECT_EQ(MkMidp20PermissionGetAlertTitle(a), 0) << "no conflict yet: no text";
    ASSERT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_BLANKET), 0);
    ASSERT_EQ(MkMidp20PermissionSetState(index(Push), QMMS_MODE_BLANKET), 1);
    EXPECT_EQ(text(MkMidp20PermissionGetAlertTitle(a), a), u"Warning!");
    EXPECT_EQ(text(MkMidp20PermissionGetAlertMessage(a), a), u"One of the following needs to be set to Session.");
    int32_t la = 0, lb = 0;
    // Returns 1 and fills each buffer with one group's name and its length.
    EXPECT_EQ(MkMidp20PermissionGetExclusiveChoices(a, &la, b, &lb), 1);
    EXPECT_EQ(text(la, a), u"Use Network");
    EXPECT_EQ(text(lb, b), u"Auto Invocation");
    // Recording blanket beside network blanket is refused with 2, and the alert message changes to
    // the recording warning.
    ASSERT_EQ(MkMidp20PermissionSetState(index(Record), QMMS_MODE_BLANKET), 2);
    EXPECT_EQ(text(MkMidp20PermissionGetAlertMessage(a), a),
              u"Recorded data may be sent over the network without notice.");
}

// A store that fails leaves the states the file holds, in the file and in the run.
TEST_F(PermissionStoreTest, AFailedStoreKeepsTheStoredStates) {
    QmmsSuiteInfo info;
    memset(&info, 0, sizeof info);
    snprintf(info.name, sizeof info.name, "Suite");
    snprintf(info.vendor, sizeof info.vendor, "Movane");
    snprintf(info.version, sizeof info.version, "1.0.0");
    snprintf(info.directory, sizeof info.directory, "gfs://java/");
    int id = -1;
    ASSERT_EQ(qmms_addSuite(&info, &id), 0);
    std::vector<uint8_t> mss(12, 0);
    mss[10] = 1;
    // Writes a 12-byte .mss file for the new suite, so its states are loaded from a file rather
    // than by domain index.
    tree_.write(tree_.javaFile(std::to_string(id) + ".mss"), mss);
    ASSERT_EQ(qmms_loadPermissionDomain(id, 1), 0);
    ASSERT_EQ(MkMidp20PermissionLoadStates(), 0);
    ASSERT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_BLANKET), 0);
    ASSERT_EQ(MkMidp20PermissionEndModifyStates(), 0);
    int32_t stored = MkMidp20PermissionGetState(index(Http));
    std::string name = tree_.javaFile(std::to_string(id) + ".mss");
    std::vector<uint8_t> before = tree_.read(name);
    // After the store the file holds its 12 bytes plus 4 × 27.
    ASSERT_EQ(before.size(), (size_t)(12 + 4 * 27));

    ASSERT_EQ(MkMidp20PermissionSetState(index(Http), QMMS_MODE_NO), 0);
    ASSERT_EQ(unlink(name.c_str()), 0);
    // A directory in the file's place makes the next store fail, so EndModifyStates returns -1 and
    // the run falls back to the state that was stored before.
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);  // the file cannot be replaced
    EXPECT_EQ(MkMidp20PermissionEndModifyStates(), -1);
    EXPECT_EQ(MkMidp20PermissionGetState(index(Http)), stored) << "the run goes on with the stored state";
    // Removes the directory that was left in the file's place.
    rmdir(name.c_str());
}

}  // namespace
