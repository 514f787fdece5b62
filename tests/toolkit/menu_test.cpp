// The command menu: the close row of a screen without soft keys against the "Back" label
// of one with them, choosing by select, digits and the pointer, the numbering limit,
// the picture of a shown menu, its event filter, and deleting a shown menu.
#include "list_fixture.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_menu.h"

namespace {

class MenuTest : public ListTest {
protected:
    // A shown, active menu of these commands.
    int32_t make(std::initializer_list<const char16_t*> commands) {
        // make expects a create that succeeds. The close row (on a screen without soft keys) or
        // the Back label (on one with them) appears only at CompShow, as the tests below check.
        int32_t m = KivCommandMenuCreate(4);
        EXPECT_NE(-1, m);
        addRows(m, commands);
        CompSetLocation(m, 0, 0);
        CompShow(m, 0);
        CompSetState(m, GUITK_STATE_FOCUSED);
        // Whatever setup posted is dropped here, so the first takeEvents in a test holds only what
        // that test's own keys caused.
        events().clear();
        return m;
    }
    // Joins every row's text with '|', so rows A and B give "A|B". Each UTF-16 unit is cut to one
    // char, which is enough for the ASCII texts used here.
    std::string rowTexts(int32_t m) {
        std::string out;
        for (int32_t k = 0; k < KivListGetSize(m); k++) {
            std::u16string t = contentOf(KivListGetText(m, k));
            out += (out.empty() ? "" : "|") + std::string(t.begin(), t.end());
        }
        return out;
    }
};

// A new menu fills the 64 x 48 screen. Its top inset is one line plus 2, which leaves room for the
// title and the separator under it. Its left inset of 12 is where the number column starts. The
// default title is "Menu", so the title width is that word's advance. Items inserted into a
// command menu get the numbered kind.
TEST_F(MenuTest, ANewMenuCoversTheScreenBelowItsTitle) {
    int32_t m = KivCommandMenuCreate(9);
    EXPECT_EQ(GUITK_TYPE_COMMANDMENU, CompGetType(m));
    EXPECT_EQ(64, CompGetWidth(m));
    EXPECT_EQ(48, CompGetHeight(m));
    EXPECT_EQ(lineHeight() + 2, CompGetInsetTop(m));
    EXPECT_EQ(12, CompGetInsetLeft(m));
    EXPECT_EQ(0, CompGetInsetBottom(m));
    EXPECT_EQ(GUITK_FOCUS_SMOOTH, CompGetFocusPolicy(m));
    EXPECT_EQ(advanceOf(u"Menu"), KivCommandMenuGetTitleWidth());
    ASSERT_EQ(0, KivListInsertItem(m, 0));
    EXPECT_EQ(GUITK_ITEM_NUMBERED, ListBodyGetKind(KivListGetItem(m, 0)));
    KivCommandMenuDelete(m);
}

TEST_F(MenuTest, WithoutSoftKeysACloseRowLeadsTheCommands) {
    // Zero soft keys, so a shown menu adds a "<< Close >>" row ahead of the commands.
    restart(0);
    // One key press per step, with -1 meaning no key (the state just after showing). After each
    // step the test checks what was posted, the row texts, and whether the close row is present.
    struct Step {
        const char* name;
        int32_t key;
        const char* posted;
        const char* rows;
        int32_t closeRow;
    };
    struct Table {
        const char* name;
        std::vector<Step> steps;
    } tables[] = {
        {"choose A",
         {
             {"shown", -1, "", "<< Close >>|A|B", 1},
             {"down", GUITK_KEY_DOWN, "", "<< Close >>|A|B", 1},
             {"select A", GUITK_KEY_SELECT, "9(0,1)", "A|B", 0},
         }},
        {"close row",
         {
             {"shown", -1, "", "<< Close >>|A|B", 1},
             {"select the close row", GUITK_KEY_SELECT, "10(0,0)", "A|B", 0},
         }},
        {"digits",
         {
             {"shown", -1, "", "<< Close >>|A|B", 1},
             {"digit 3: the second command", 3, "9(1,1)", "A|B", 0},
         }},
        {"digit 1 is the close row",
         {
             {"shown", -1, "", "<< Close >>|A|B", 1},
             {"digit 1", 1, "10(0,0)", "A|B", 0},
         }},
        {"soft keys mean nothing here",
         {
             {"shown", -1, "", "<< Close >>|A|B", 1},
             {"soft key 1", GUITK_KEY_SOFT1, "", "<< Close >>|A|B", 1},
         }},
    };
    // Each table starts from a fresh menu of A and B. The close row is row 0 and takes the focus,
    // so the commands sit one row lower. Digits count the close row as row 1: digit 3 reaches B,
    // yet the posted index is 1, the command's own index without the close row. Choosing anything
    // drops the close row.
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        int32_t m = make({u"A", u"B"});
        for (const Step& s : t.steps) {
            if (s.key != -1) key(m, s.key);
            EXPECT_EQ(s.posted, takeEvents()) << s.name;
            EXPECT_EQ(s.rows, rowTexts(m)) << s.name;
            EXPECT_EQ(s.closeRow, KivCommandMenuHasCloseRow(m)) << s.name;
        }
        // Hiding also drops the close row, even when nothing was chosen.
        CompHide(m);
        EXPECT_EQ("A|B", rowTexts(m)) << "hidden: no close row";
        KivCommandMenuDelete(m);
    }
}

TEST_F(MenuTest, TheCloseRowTakesItsColoursAndTheFocus) {
    restart(0);
    int32_t m = make({u"A"});
    // Row 0 is the close row, because make was called after restart(0).
    int32_t row = KivListGetItem(m, 0);
    EXPECT_EQ(0xFF0000FFu, CompGetForeground(row)) << "close-row text mode 1";
    EXPECT_EQ(0u, CompGetBackground(row)) << "background mode 3 leaves the row's own";
    EXPECT_EQ(0, KivListBoxGetFocusedIndex(m));
    // Both style calls are made while the menu is hidden and take effect at the next show. The
    // close row then reads "Quit" (4 units long) and has the new background.
    CompHide(m);
    KivCommandMenuSetStyle(8, 1, 0xFFFFFF00);
    KivCommandMenuSetStyle(6, (intptr_t)units(u"Quit"), 4);
    CompShow(m, 0);
    EXPECT_EQ("Quit|A", rowTexts(m));
    EXPECT_EQ(0xFFFFFF00u, CompGetBackground(KivListGetItem(m, 0)));
    KivCommandMenuDelete(m);
}

TEST_F(MenuTest, WithSoftKeysTheLabelCancels) {
    // From here the soft-key calls are recorded as text. The menu gets no close row, and the
    // "Back" label cancels with the same posting as the close row.
    recordSoftkeys();
    int32_t m = make({u"A", u"B"});
    // find returning 0 means the recorded calls begin with the label reset.
    EXPECT_EQ(0u, takeSoftkeys().find("reset label(Back@1)")) << "shown: the label goes up first";
    EXPECT_EQ("A|B", rowTexts(m)) << "no close row";
    struct Step {
        int32_t key;
        const char* posted;
    } steps[] = {
        {22, ""},                      // not the label's key
        {GUITK_KEY_SOFT1, "10(0,0)"},  // "Back"
        {GUITK_KEY_DOWN, ""},          //
        {GUITK_KEY_SELECT, "9(1,1)"},  // the command's own index
        {1, "9(0,1)"},                 // digit 1: the first command
    };
    for (const Step& s : steps) {
        key(m, s.key);
        EXPECT_EQ(s.posted, takeEvents()) << "key " << s.key;
    }
    // Moving the label to soft key 2 swaps the roles: soft key 1 now returns 0 and posts nothing,
    // and key 22, ignored before, now posts the cancel.
    KivCommandMenuSetStyle(4, 2, 0);
    EXPECT_EQ(0, key(m, GUITK_KEY_SOFT1));
    EXPECT_EQ("", takeEvents()) << "the label moved to soft key 2";
    key(m, 22);
    EXPECT_EQ("10(0,0)", takeEvents());
    // The soft-key record is emptied so that only what the paint causes is compared.
    takeSoftkeys();
    paint(m);
    EXPECT_EQ("focus(1) scroll(0) reset label(Back@2) paint", takeSoftkeys()) << "row 1 of 2 focused";
    KivCommandMenuDelete(m);
}

// Digits 1 to 9 and then 0 cover ten rows, so digit 0 picks index 9. Once there are eleven rows,
// no digit chooses anything.
TEST_F(MenuTest, DigitsReachTenRowsAtMost) {
    std::initializer_list<const char16_t*> ten = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"};
    int32_t m = make(ten);
    key(m, 0);
    EXPECT_EQ("9(9,1)", takeEvents()) << "digit 0 is the tenth row";
    addRows(m, {u"k"});
    key(m, 2);
    EXPECT_EQ("", takeEvents()) << "eleven rows: digits choose nothing";
    KivCommandMenuDelete(m);
}

// Row numbers are drawn only while they can all be reached by a digit. The doja style draws them
// even with eleven rows, but only for the first nine.
TEST_F(MenuTest, RowsAreNumberedUpToTheLimit) {
    // whether anything is drawn in the number column of the focused row
    auto numberShown = [this](int32_t m, int32_t row) {
        KivListBoxSetFocusedIndex(m, row);
        paint(m);
        // Each probe focuses the row and repaints before scanning it.
        int32_t y = CompGetY(KivListGetItem(m, row));
        // inside the focus frame drawn around the row
        for (int x = 13; x < 12 + ListBodyNumberingWidth(font()) - 1; x++)
            for (int dy = 1; dy < lineHeight() - 1; dy++)
                if (at(x, y + dy) == pixel(Black)) return true;
        return false;
    };
    std::initializer_list<const char16_t*> ten = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"};
    int32_t m = make(ten);
    EXPECT_TRUE(numberShown(m, 0)) << "1.";
    EXPECT_TRUE(numberShown(m, 9)) << "0.";
    addRows(m, {u"k"});
    EXPECT_FALSE(numberShown(m, 0)) << "eleven rows: no numbers";
    KivCommandMenuDelete(m);
    // restart with the "style_doja" argument switches the style used by the second half of this
    // test.
    const char* doja[] = {"style_doja"};
    restart(2, 1, doja);
    m = make(ten);
    addRows(m, {u"k"});
    EXPECT_TRUE(numberShown(m, 8)) << "always numbered: the ninth";
    EXPECT_FALSE(numberShown(m, 9)) << "but only nine";
    KivCommandMenuDelete(m);
}

// picture returns "" when the painted menu matches the stored "menu_shown" picture.
TEST_F(MenuTest, AShownMenuPicture) {
    restart(0);
    int32_t m = make({u"Open", u"Save"});
    EXPECT_EQ("", picture(m, "menu_shown"));
    // The title is centred: (64 - its advance) / 2. The separator at y lineHeight spans exactly
    // the title, black from titleX to titleX + advance inclusive, with white just outside.
    int32_t titleX = (64 - advanceOf(u"Menu")) / 2;
    EXPECT_EQ(pixel(Black), at(titleX, lineHeight())) << "the separator under the title";
    EXPECT_EQ(pixel(Black), at(titleX + advanceOf(u"Menu"), lineHeight()));
    EXPECT_EQ(pixel(White), at(titleX - 1, lineHeight()));
    EXPECT_EQ(pixel(White), at(0, 47)) << "no frame";
    // The title is 27 units long. Wider than 64, it starts at x 0 instead of at a negative centred
    // x.
    KivCommandMenuSetStyle(1, (intptr_t)units(u"A very long menu title text"), 27);
    paint(m);
    EXPECT_EQ(pixel(Black), at(0, 3)) << "a title wider than the menu starts at x 0";
    // These two styles give the title its own colour and give the separator alpha 0.
    KivCommandMenuSetStyle(2, 1, 0xFFFF0000);
    KivCommandMenuSetStyle(3, 1, 0);
    paint(m);
    EXPECT_EQ(pixel(0xFFFF0000), at(0, 3)) << "a title of its own colour";
    EXPECT_EQ(pixel(White), at(5, lineHeight())) << "a separator of alpha 0 is not drawn";
    KivCommandMenuDelete(m);
}

TEST_F(MenuTest, UpdatesOfTheMenuArePaintedAtOnce) {
    // restart(0) makes row 0 the close row, so row 1 read below is "Open".
    restart(0);
    int32_t m = make({u"Open"});
    paint(m);  // shows the rows in view
    clearScreen(host);
    events().clear();
    int32_t row = KivListGetItem(m, 1);
    // Once the menu is shown, its filter takes a row's update, paints that row at once and posts
    // nothing onward. Only the row's band changes until the menu itself is updated.
    CompRequestUpdate(row);
    EXPECT_TRUE(events().empty()) << "the update went no further than the filter";
    int drawn = 0;
    // The loop counts non-paper pixels in the row's band, stopping at the screen's last line, 47.
    for (int y = CompGetY(row); y < CompGetY(row) + CompGetHeight(row) && y < 48; y++)
        for (int x = 0; x < 64; x++) drawn += at(x, y) != ToolkitHost::kPaper;
    EXPECT_GT(drawn, 0) << "the row painted at once";
    EXPECT_EQ(ToolkitHost::kPaper, at(63, 47)) << "and only the row";
    CompRequestUpdate(m);
    EXPECT_EQ(pixel(White), at(63, 47)) << "the menu painted";
    KivCommandMenuDelete(m);
}

TEST_F(MenuTest, DeletingAShownMenuHidesItFirst) {
    // The filter is installed on show and removed on delete, with 0 and with 2 soft keys alike.
    // After the delete, a second menu shows without any fatal error.
    for (int32_t softkeys : {0, 2}) {
        SCOPED_TRACE(std::to_string(softkeys) + " soft keys");
        restart(softkeys);
        int32_t m = make({u"A"});
        EXPECT_EQ((GuiTkEventHook)KivCommandMenuEventFilter, CompGetDefaultHandler());
        KivCommandMenuDelete(m);
        EXPECT_EQ((GuiTkEventHook)recordEvent, CompGetDefaultHandler()) << "the filter went with it";
        int32_t again = make({u"B"});
        EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals()) << "another menu can be shown";
        KivCommandMenuDelete(again);
    }
}

// Only one menu may be shown at a time. Showing b while a is shown reports GUITK_ERROR_STATE.
// Deleting the refused b leaves a's filter as the default handler.
TEST_F(MenuTest, ShowingASecondMenuIsFatal) {
    int32_t a = make({u"A"}), b = KivCommandMenuCreate(0);
    CompShow(b, 0);
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_STATE}, host.takeFatals());
    KivCommandMenuDelete(b);
    EXPECT_EQ((GuiTkEventHook)KivCommandMenuEventFilter, CompGetDefaultHandler()) << "the first is still shown";
    KivCommandMenuDelete(a);
    EXPECT_EQ((GuiTkEventHook)recordEvent, CompGetDefaultHandler());
}

TEST_F(MenuTest, ACloseRowThatCannotBeMadeIsFatal) {
    restart(0);
    int32_t m = KivCommandMenuCreate(0);
    // 0 refuses the next allocation, which is the close row made at show time. Setting it back to
    // -1 before the checks keeps later allocations working.
    host.handlesBeforeFailure = 0;
    CompShow(m, 0);
    host.handlesBeforeFailure = -1;
    EXPECT_EQ(std::vector<int32_t>{GUITK_ERROR_NO_MEMORY}, host.takeFatals());
    // The failed show leaves no rows at all, and deleting the menu still restores the recording
    // handler.
    EXPECT_EQ(0, KivListGetSize(m));
    KivCommandMenuDelete(m);
    EXPECT_EQ((GuiTkEventHook)recordEvent, CompGetDefaultHandler());
}

TEST_F(MenuTest, ThePointerChoosesTheFocusedRow) {
    int32_t m = make({u"A", u"B"});
    // The top inset (lineHeight + 2) plus one row of lineHeight + 2 puts the press on row 1, B.
    // There is no close row here, because the fixture's default screen is used.
    int32_t y = lineHeight() + 2 + lineHeight() + 2;
    pointer(m, GUITK_POINTER_PRESS, 20, y);
    EXPECT_EQ(1, KivListBoxGetFocusedIndex(m));
    // A release away from the focused row chooses nothing. A release on it posts that row's index.
    pointer(m, GUITK_POINTER_RELEASE, 20, 5);
    EXPECT_EQ("", takeEvents()) << "a release on the title";
    pointer(m, GUITK_POINTER_RELEASE, 20, y);
    EXPECT_EQ("9(1,1)", takeEvents());
    KivCommandMenuDelete(m);
}

TEST_F(MenuTest, CreationLeavesNothingWhenAnAllocationFails) {
    // Creation is retried letting 0, 1, 2… allocations succeed before one is refused. Each refused
    // create must return -1 and leave the live-handle count as it was. The loop ends at the first
    // count that lets creation finish, with at most ten tries.
    for (int allowed = 0;; allowed++) {
        SCOPED_TRACE("allocation " + std::to_string(allowed) + " refused");
        int before = host.liveHandles();
        host.handlesBeforeFailure = allowed;
        int32_t m = KivCommandMenuCreate(1);
        host.handlesBeforeFailure = -1;
        if (m != -1) {
            KivCommandMenuDelete(m);
            EXPECT_EQ(before, host.liveHandles());
            break;
        }
        EXPECT_EQ(before, host.liveHandles());
        EXPECT_EQ(-1, CompGetNext(-1));
        ASSERT_LT(allowed, 10);
    }
    // Refused allocations during creation report no fatal error.
    EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals());
}

}  // namespace
