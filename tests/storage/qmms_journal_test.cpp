// The switch journal of the store's updates: its text read back, spoiled texts refused,
// and a journal found at the store's start carried out, retried while a step fails, or
// set aside when it cannot be read.
#include "storage/qmms_journal.h"
#include "platform/fs.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(QmmsJournalText, ReadsBackWhatItWrites) {
    QmmsJournal j;
    j.moves = {{"gfs://java/3_5.tmp", "gfs://java/3.raw"}, {"drm://java/3_4.tmp", "drm://java/3.jar"}};
    j.removals = {"gfs://java/3.rs1", "gfs://java/3.jar"};
    std::string text = qmms_journalText(j);
    QmmsJournal back;
    ASSERT_TRUE(qmms_parseJournal(text.data(), text.size(), &back)) << text;
    EXPECT_EQ(back.moves, j.moves);
    EXPECT_EQ(back.removals, j.removals);
    QmmsJournal empty;
    text = qmms_journalText(empty);
    EXPECT_TRUE(qmms_parseJournal(text.data(), text.size(), &back));
    EXPECT_TRUE(back.moves.empty() && back.removals.empty());
}

TEST(QmmsJournalText, SpoiledTextsAreRefused) {
    const std::string head = "movane-switch 1\n";
    const std::string move = "move gfs://java/1_5.tmp gfs://java/1.raw\n";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no end", head + move},
        {"end without its line break", head + move + "end"},
        {"another head", "movane-switch 2\n" + move + "end\n"},
        {"no head", move + "end\n"},
        {"a move with one name", head + "move gfs://java/1_5.tmp\nend\n"},
        {"a move with three names", head + "move a b c\nend\n"},
        {"a removal without a name", head + "remove\nend\n"},
        {"two blanks", head + "move  a b\nend\n"},
        {"an unknown word", head + "copy a b\nend\n"},
        {"a control character in a name", head + "remove gfs://java/1\x01.rs1\nend\n"},
        {"a carriage return", head + "remove gfs://java/1.rs1\r\nend\n"},
        {"a name too long", head + "remove gfs://java/" + std::string(300, 'x') + "\nend\n"},
        {"lines after the end", head + "end\n" + move},
        {"too long", head + std::string(20000, '#') + "\nend\n"},
        {"a NUL inside", head + std::string("remove a\0b\n", 11) + "end\n"},
    };
    for (const auto& c : cases) {
        QmmsJournal j;
        EXPECT_FALSE(qmms_parseJournal(c.second.data(), c.second.size(), &j)) << c.first;
    }
    QmmsJournal bad;
    bad.removals = {"gfs://java/a b"};
    EXPECT_EQ(qmms_writeJournal(bad), -1);
}

class QmmsJournalTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // an installed suite, whose files the start keeps
        id_ = install(makeSuite("Game", "Acme"));
        ASSERT_GE(id_, 0);
    }
    // The host path of the suite's file with this ending ("_5.tmp", ".raw"), or of a name.
    std::string file(const std::string& ending) { return tree_.javaFile(std::to_string(id_) + ending); }
    std::string uri(const std::string& ending) { return "gfs://java/" + std::to_string(id_) + ending; }
    std::string journal() { return tree_.javaFile("install.jnl"); }
    void restart() {
        qmms_fini();
        ASSERT_EQ(qmms_init(0), 0);
    }
    int id_ = -1;
};

// A journal left by a crash: its finished files replace their targets, its removals go,
// then the journal; a finished file already moved is not looked for again.
TEST_F(QmmsJournalTest, TheStartCarriesOutAJournalLeft) {
    tree_.write(file(".raw"), bytes("old resources"));
    tree_.write(file("_5.tmp"), bytes("new resources"));
    tree_.write(file(".jar"), bytes("new JAR, moved before the crash"));
    tree_.write(file(".rs1"), bytes("records"));
    tree_.write(journal(),
                bytes("movane-switch 1\nmove " + uri("_5.tmp") + " " + uri(".raw") + "\nmove " + uri("_4.tmp") + " " +
                      uri(".jar") + "\nremove " + uri(".rs1") + "\nremove " + uri(".rs2") + "\nend\n"));
    restart();
    EXPECT_EQ(tree_.read(file(".raw")), bytes("new resources"));
    EXPECT_EQ(tree_.read(file(".jar")), bytes("new JAR, moved before the crash"));
    EXPECT_FALSE(tree_.exists(file("_5.tmp")));
    EXPECT_FALSE(tree_.exists(file(".rs1")));
    EXPECT_FALSE(tree_.exists(journal()));
}

int FailRenames(int step, const char*, int count, int) { return step == FS_STEP_RENAME ? -1 : count; }

// A step that fails keeps the journal and the files it names for the next try.
TEST_F(QmmsJournalTest, AFailedStepKeepsTheJournalForTheNextTry) {
    tree_.write(file(".mss"), bytes("old states"));
    tree_.write(file("_6.tmp"), bytes("new states"));
    tree_.write(journal(), bytes("movane-switch 1\nmove " + uri("_6.tmp") + " " + uri(".mss") + "\nend\n"));
    qmms_fini();
    FsSetStepHook(FailRenames);
    int started = qmms_init(0);
    FsSetStepHook(nullptr);
    ASSERT_EQ(started, 0);
    EXPECT_EQ(tree_.read(file(".mss")), bytes("old states"));
    EXPECT_TRUE(tree_.exists(file("_6.tmp"))) << "the start took the journal's file for a leftover";
    EXPECT_TRUE(tree_.exists(journal()));
    restart();
    EXPECT_EQ(tree_.read(file(".mss")), bytes("new states"));
    EXPECT_FALSE(tree_.exists(journal()));
}

// A journal that is not one the store writes is obeyed in nothing: set aside whole, and
// the files beside the old ones cleared as any update's leftovers.
TEST_F(QmmsJournalTest, AJournalThatCannotBeReadIsSetAside) {
    const std::string spoiled = "movane-switch 1\nmove " + uri("_5.tmp") + " " + uri(".raw") + "\n";  // no end
    tree_.write(file(".raw"), bytes("old resources"));
    tree_.write(file("_5.tmp"), bytes("new resources"));
    tree_.write(journal(), bytes(spoiled));
    restart();
    EXPECT_EQ(tree_.read(file(".raw")), bytes("old resources"));
    EXPECT_FALSE(tree_.exists(journal()));
    EXPECT_EQ(tree_.read(tree_.javaFile("install.jnl.bad")), bytes(spoiled));
    EXPECT_FALSE(tree_.exists(file("_5.tmp")));
}

}  // namespace
