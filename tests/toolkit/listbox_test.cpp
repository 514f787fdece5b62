// The list box under the radio-button, check-box and implicit lists: keys against the
// resulting focus, selection, scroll position and posted events for each style; the
// pointer; the frames, scroll arrows and ticks as reviewed pictures; the style and
// label attributes; creation that runs out of memory.
#include <functional>

#include "list_fixture.h"
#include "toolkit/guitk_choice.h"
#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_start.h"

namespace {

// One entry per list kind: its creator and destroyer, the component type it must report, whether
// it allows several selected rows, and the text expected on its soft-key label.
struct Style {
    const char* name;
    int32_t (*create)(int32_t);
    void (*destroy)(int32_t);
    int32_t type;
    int32_t multiple;
    const char* label;
};
const Style Styles[] = {
    {"radio", KivRadioButtonCreate, KivRadioButtonDelete, GUITK_TYPE_RADIOBUTTON, 0, "Cancel"},
    {"check box", KivCheckBoxCreate, KivCheckBoxDelete, GUITK_TYPE_CHECKBOX, 1, "End"},
    {"implicit", KivImplicitListCreate, KivImplicitListDelete, GUITK_TYPE_IMPLICITLIST, 0, "Cancel"},
};

class ListBoxTest : public ListTest {
protected:
    // Five rows A..E in a box that shows two of them.
    int32_t make(const Style& s) {
        // The creator's argument decides the insets, as the constants test shows. The height of
        // two rows plus 10 (insets 3 and 7) shows exactly two of the five rows.
        int32_t c = s.create(7);
        EXPECT_NE(-1, c);
        CompSetLocation(c, 2, 2);
        addRows(c, {u"A", u"B", u"C", u"D", u"E"});
        CompSetSize(c, 40, 2 * rowHeight(c) + 10);
        CompShow(c, 0);
        // Events posted while the rows were inserted are cleared, so each test sees only what its
        // own steps post.
        events().clear();
        return c;
    }
    // All five rows hold one letter, so row 0's preferred height is used as every row's height.
    int32_t rowHeight(int32_t c) { return CompGetPreferredHeight(KivListGetItem(c, 0)); }
    // The index of the row at the client's top.
    int32_t top(int32_t c) {
        // The shift is how far the client's top (component y plus top inset) lies below row 0's
        // top, since the rows move up as the box scrolls. Dividing by the row height gives the
        // index of the first visible row. For example, a shift of two row heights means row 2 is
        // at the top.
        int32_t shift = CompGetY(c) + CompGetInsetTop(c) - CompGetY(KivListGetItem(c, 0));
        return shift / rowHeight(c);
    }
};

TEST_F(ListBoxTest, NewListsCarryTheirKindsConstants) {
    for (const Style& s : Styles) {
        SCOPED_TRACE(s.name);
        // An empty list has no focus (-1). Its minimum size is just its insets: 3 above and 7
        // below make the minimum height of 10.
        int32_t c = s.create(3);
        EXPECT_EQ(s.type, CompGetType(c));
        EXPECT_EQ(s.multiple, KivListIsMultiple(c));
        EXPECT_EQ(-1, KivListBoxGetFocusedIndex(c));
        EXPECT_EQ(3, CompGetInsetTop(c));
        EXPECT_EQ(7, CompGetInsetBottom(c));
        EXPECT_EQ(6, CompGetMinimumWidth(c)) << "no rows: the insets";
        EXPECT_EQ(10, CompGetMinimumHeight(c));
        const GuiTkSoftkeyLabel* label = KivChoiceGetSoftkeyLabel(s.type);
        EXPECT_EQ(1u, label->position);
        // The ASCII label is widened char by char so that it can be compared with the kind's
        // UTF-16 soft-key text.
        EXPECT_EQ(std::u16string((const char16_t*)label->slots[0].text.get(), (size_t)label->slots[0].length),
                  std::u16string(s.label, s.label + strlen(s.label)));
        s.destroy(c);
    }
}

TEST_F(ListBoxTest, TheFirstRowTakesTheFocusAndTheOnlyRowGivesItBack) {
    int32_t c = KivRadioButtonCreate(0);
    // Setting next() to the default handler makes the logging slot pass every focus message on.
    // The focus therefore still changes while each message is recorded as (new, old).
    next() = KivRadioButtonDefaultHandler;
    KivRadioButtonSetHandler(GUITK_LISTBOX_MSG_FOCUS, logging);
    ASSERT_EQ(0, KivListInsertItem(c, 0));
    EXPECT_EQ("39(0,-1)", takeLog()) << "through the whole handler chain";
    EXPECT_EQ(0, KivListBoxGetFocusedIndex(c));
    ASSERT_EQ(0, KivListInsertItem(c, 0));
    // Inserting at 0 pushes the focused row to index 1, and the focus follows it.
    EXPECT_EQ("39(1,0)", takeLog()) << "a row inserted before the focused one moves the focus along";
    KivListRemoveItem(c, 0);
    EXPECT_EQ("39(0,1)", takeLog());
    KivListRemoveItem(c, 0);
    EXPECT_EQ("39(-1,0)", takeLog()) << "the focused only row removed: no focus";
    EXPECT_EQ(-1, KivListBoxGetFocusedIndex(c));
    KivRadioButtonDelete(c);
}

// One key press and, after it, the expected return value, focused row, selection string, top row,
// posted events and component state. Posted events are written as code minus 0x10000 with update
// events left out.
struct KeyStep {
    int32_t key, type, result, focused;
    const char* selection;
    int32_t top;
    const char* posted;
    int32_t state;
};

TEST_F(ListBoxTest, KeysMoveFocusSelectionAndScrollByStyle) {
    const int32_t P = GUITK_KEY_EVENT_PRESSED, UP = GUITK_KEY_UP, DOWN = GUITK_KEY_DOWN, SEL = GUITK_KEY_SELECT;
    struct Table {
        const Style& style;
        std::vector<KeyStep> steps;
    } tables[] = {
        {Styles[0],
         {
             {DOWN, P, 0, 0, "-----", 0, "", 2},              // not active: the keys pass
             {SEL, P, 0, 0, "-----", 0, "6(0,0)", 3},         // select activates
             {DOWN, P, 0, 1, "-----", 0, "", 3},              // focus moves, selection stays
             {DOWN, 2, 0, 2, "-----", 1, "", 3},              // a repeat moves too; scrolled
             {DOWN, 1, 0, 2, "-----", 1, "", 3},              // a release does not
             {DOWN, P, 0, 3, "-----", 2, "", 3},              //
             {DOWN, P, 0, 4, "-----", 3, "", 3},              //
             {DOWN, P, 0, 4, "-----", 3, "", 3},              // the last row: nothing
             {UP, P, 0, 3, "-----", 3, "", 3},                // still in view
             {UP, P, 0, 2, "-----", 2, "", 3},                //
             {SEL, P, 0, 2, "--2--", 2, "9(2,1) 7(0,0)", 2},  // chosen; the focus goes back
             {SEL, P, 0, 2, "--2--", 2, "6(0,0)", 3},         //
             {SEL, P, 0, 2, "--2--", 2, "7(0,0)", 2},         // a selected radio row stays, nothing posted
             {SEL, P, 0, 2, "--2--", 2, "6(0,0)", 3},         //
             {UP, P, 0, 1, "--2--", 1, "", 3},                //
             {SEL, P, 0, 1, "-1---", 1, "9(1,1) 7(0,0)", 2},  // the other row goes
         }},
        {Styles[1],
         {
             {SEL, P, 0, 0, "-----", 0, "6(0,0)", 3},
             {SEL, P, 0, 0, "0----", 0, "9(0,1)", 3},  // several rows and soft keys: stays active
             {DOWN, P, 0, 1, "0----", 0, "", 3},
             {SEL, P, 0, 1, "01---", 0, "9(1,1)", 3},
             {SEL, P, 0, 1, "0----", 0, "9(1,0)", 3},  // a second select clears it
             {UP, P, 0, 0, "0----", 0, "", 3},
             {UP, P, 0, 0, "0----", 0, "", 3},        // row 0: nothing
             {22, P, 0, 0, "0----", 0, "", 3},        // not the label's soft key
             {21, P, 0, 0, "0----", 0, "7(0,0)", 2},  // "End" on soft key 1 leaves
         }},
        {Styles[2],
         {
             {SEL, P, 0, 0, "0----", 0, "6(0,0)", 3},  // the focused row is the selected one
             {DOWN, P, 0, 1, "-1---", 0, "", 3},       // selection follows the focus
             {DOWN, P, 0, 2, "--2--", 1, "", 3},
             {SEL, P, 0, 2, "--2--", 1, "9(2,1) 7(0,0)", 2},  // posted though already selected
         }},
    };
    // Each kind gets a fresh five-row box that is focused but not yet active. Events from that
    // state change are cleared, so step 0 shows that keys pass until select activates the box.
    for (const Table& t : tables) {
        SCOPED_TRACE(t.style.name);
        int32_t c = make(t.style);
        CompSetState(c, GUITK_STATE_FOCUSED);
        events().clear();
        for (size_t k = 0; k < t.steps.size(); k++) {
            const KeyStep& s = t.steps[k];
            SCOPED_TRACE("step " + std::to_string(k) + ": key " + std::to_string(s.key));
            // Every step returns 0 in these tables, for moves and ignored keys alike.
            EXPECT_EQ(s.result, key(c, s.key, s.type));
            EXPECT_EQ(s.focused, KivListBoxGetFocusedIndex(c));
            EXPECT_EQ(std::string(s.selection), selection(c));
            EXPECT_EQ(s.top, top(c));
            EXPECT_EQ(s.posted, takeEvents());
            EXPECT_EQ(s.state, CompGetState(c));
        }
        // The box is destroyed with its own kind's destroyer before the next table builds another.
        t.style.destroy(c);
    }
}

TEST_F(ListBoxTest, ASmoothListKeepsTheFocusOnAMove) {
    int32_t c = make(Styles[0]);
    // With the smooth policy, a key returns 1 only when it actually moved the focus. Another key,
    // or down at the last row, returns 0.
    CompStoreFocusPolicy(c, GUITK_FOCUS_SMOOTH);
    CompSetState(c, GUITK_STATE_ACTIVE);
    EXPECT_EQ(1, key(c, GUITK_KEY_DOWN)) << "moved";
    EXPECT_EQ(0, key(c, GUITK_KEY_UP + 100)) << "another key";
    KivListBoxSetFocusedIndex(c, 4);
    EXPECT_EQ(0, key(c, GUITK_KEY_DOWN)) << "no move";
    KivRadioButtonDelete(c);
}

TEST_F(ListBoxTest, ImplicitSelectionAndFocusNameTheSameRow) {
    int32_t c = make(Styles[2]);
    // In an implicit list, selecting a row through the list moves the focus to it as well.
    KivListSetSelected(c, 3, 1);
    EXPECT_EQ(3, KivListBoxGetFocusedIndex(c)) << "selecting through the list moves the focus";
    EXPECT_EQ("---3-", selection(c));
    KivListRemoveItem(c, 0);
    KivListRemoveItem(c, 0);
    // Removing rows 0 to 2 brings the selected, focused row to index 0, and both follow it there.
    KivListRemoveItem(c, 0);
    EXPECT_EQ(0, KivListBoxGetFocusedIndex(c));
    EXPECT_EQ("0-", selection(c));
    // When the focused row 0 goes, the next row becomes row 0 and is selected, so focus and
    // selection still name one row.
    KivListRemoveItem(c, 0);
    EXPECT_EQ("0", selection(c)) << "the new row 0 is selected when the focused row 0 went";
    KivImplicitListDelete(c);
}

TEST_F(ListBoxTest, PointerPressFocusesAndReleaseOnTheFocusedRowChooses) {
    for (const Style& s : Styles) {
        SCOPED_TRACE(s.name);
        int32_t c = make(s);
        // row1 is a y inside the second row: past the 3-pixel top inset and row 0's height, plus
        // 2.
        int32_t rh = rowHeight(c), row1 = 3 + rh + 2;
        CompSetState(c, GUITK_STATE_FOCUSED);
        events().clear();
        pointer(c, GUITK_POINTER_PRESS, 5, row1);
        EXPECT_EQ(GUITK_STATE_ACTIVE, CompGetState(c)) << "the first press activates";
        EXPECT_EQ(0, KivListBoxGetFocusedIndex(c)) << "and does nothing else";
        // Once active, a press moves the focus to the row under it without choosing it.
        pointer(c, GUITK_POINTER_PRESS, 5, row1);
        EXPECT_EQ(1, KivListBoxGetFocusedIndex(c));
        events().clear();
        // Releasing on a row other than the focused one posts nothing. Only a release on the
        // focused row chooses.
        pointer(c, GUITK_POINTER_RELEASE, 5, 3 + 1);
        EXPECT_EQ("", takeEvents()) << "a release on another row";
        pointer(c, GUITK_POINTER_RELEASE, 5, row1);
        EXPECT_EQ("9(1,1)", takeEvents());
        pointer(c, GUITK_POINTER_RELEASE, 5, row1);
        EXPECT_EQ(s.multiple                          ? "9(1,0)"
                  : s.type == GUITK_TYPE_IMPLICITLIST ? "9(1,1)"
                                                      : "",
                  takeEvents())
            << "again: the check box clears, the radio keeps, the implicit list chooses again";
        // Hit tests give -1 outside the client. x 1 lies in the left inset, and 3 + 2 * rh is just
        // past the two visible rows.
        EXPECT_EQ(-1, KivListBoxHitTest(c, 1, row1)) << "in the inset";
        EXPECT_EQ(-1, KivListBoxHitTest(c, 5, 3 + 2 * rh)) << "below the client";
        s.destroy(c);
    }
}

TEST_F(ListBoxTest, FramesArrowsAndTicksArePainted) {
    struct Case {
        const char* name;
        const Style& style;
        int32_t state;
        int32_t focused;
        int32_t selected;
        const char* picture;
    } cases[] = {
        {"radio, active, scrolled to the middle", Styles[0], GUITK_STATE_ACTIVE, 2, 2, "listbox_radio"},
        {"check box, focused, at the top", Styles[1], GUITK_STATE_FOCUSED, 0, 1, "listbox_check"},
        {"implicit, enabled, at the end", Styles[2], GUITK_STATE_ENABLED, 4, 4, "listbox_implicit"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int32_t c = make(k.style);
        // Selection and state are set before the focus, so each picture shows the scroll position
        // that focusing the row brings.
        KivListSetSelected(c, k.selected, 1);
        CompSetState(c, k.state);
        KivListBoxSetFocusedIndex(c, k.focused);
        EXPECT_EQ("", picture(c, k.picture));
        // worked out from the paint rules: the outer frame, the fill, an arrow below the
        // client when rows lie below it, another further right when rows lie above
        int32_t bottom = 2 + CompGetHeight(c) - 1, arrows = 2 + 3 + CompGetHeight(c) - 10 + 1;
        EXPECT_EQ(pixel(Black), at(2, 2));
        EXPECT_EQ(pixel(Black), at(41, bottom));
        EXPECT_EQ(pixel(k.state == GUITK_STATE_ENABLED ? Black : DarkGrey), at(3, 3)) << "the inner frame";
        // With five rows and two visible, the focus on rows 0 to 3 leaves rows below the view, and
        // the focus on rows 2 to 4 leaves rows above it.
        bool below = k.focused<4, above = k.focused> 1;
        EXPECT_EQ(below ? pixel(Black) : pixel(White), at(2 + 3 + 1, arrows)) << "down arrow";
        EXPECT_EQ(above ? pixel(Black) : pixel(White), at(2 + 3 + 7 + 2, arrows)) << "up arrow's tip";
        k.style.destroy(c);
    }
}

TEST_F(ListBoxTest, NarrowBoxesDrawOnlyWhatFits) {
    struct Case {
        int32_t width;
        bool inner, fill;
    } cases[] = {{3, false, false}, {4, true, false}, {5, true, true}};
    // Width 3 leaves room for the outer frame only, 4 adds the inner frame at x 3, and 5 also
    // fills x 4 in white.
    for (const Case& k : cases) {
        SCOPED_TRACE("width " + std::to_string(k.width));
        int32_t c = make(Styles[0]);
        CompSetSize(c, k.width, 30);
        paint(c);
        EXPECT_EQ(pixel(Black), at(2, 2)) << "the outer frame always";
        EXPECT_EQ(k.inner ? pixel(Black) : ToolkitHost::kPaper, at(3, 10)) << "the inner frame";
        if (k.fill) {
            EXPECT_EQ(pixel(White), at(4, 10));
        }
        KivRadioButtonDelete(c);
    }
}

TEST_F(ListBoxTest, ActiveListsShowTheirSoftKeyLabel) {
    recordSoftkeys();
    int32_t c = make(Styles[1]);
    CompSetState(c, GUITK_STATE_ACTIVE);
    paint(c);
    // With row 0 focused, the focus state sent is 2. After the label is reset, "End" goes on soft
    // key 1 before the paint.
    EXPECT_EQ("focus(2) reset label(End@1) paint", takeSoftkeys()) << "row 0 focused: more below only";
    KivListBoxSetFocusedIndex(c, 2);
    // Style attribute 4 moves this kind's label to soft key 2 for every check box, which the next
    // paint shows.
    KivCheckBoxSetStyle(4, 2, 0);
    paint(c);
    EXPECT_EQ("focus(3) reset label(End@2) paint", takeSoftkeys()) << "the label moved to soft key 2";
    CompSetState(c, GUITK_STATE_FOCUSED);
    paint(c);
    EXPECT_EQ("", takeSoftkeys()) << "only while active";
    KivCheckBoxDelete(c);
}

TEST_F(ListBoxTest, StyleAttributesWriteTheChosenRows) {
    // The old style is copied by value so that it can be compared after the sets. after points at
    // the live style, so later sets show through it.
    const GuiTkListStyle before = *KivChoiceGetStyle(GUITK_TYPE_RADIOBUTTON);
    // As the checks show, this set writes only row 0's outer frame kind and colour. Rows 1 and 2
    // keep their earlier values.
    KivRadioButtonSetStyle(0x201, 2, 0x123);
    const GuiTkListStyle* after = KivChoiceGetStyle(GUITK_TYPE_RADIOBUTTON);
    EXPECT_EQ(2u, after->rows[0].outer.kind);
    EXPECT_EQ(0x123u, after->rows[0].outer.argb);
    EXPECT_EQ(before.rows[1].outer.argb, after->rows[1].outer.argb);
    EXPECT_EQ(before.rows[2].outer.kind, after->rows[2].outer.kind);
    KivRadioButtonSetStyle(0xE02, 1, 0xFFFF0000);
    for (int row = 0; row < 3; row++) EXPECT_EQ(0xFFFF0000u, after->rows[row].inner.argb) << row;
    KivRadioButtonSetStyle(0x803, 2, 0);
    EXPECT_EQ(2u, after->rows[2].arrows.kind);
    // The sets change only the radio-button style, and the check box keeps its own.
    EXPECT_EQ(1u, KivChoiceGetStyle(GUITK_TYPE_CHECKBOX)->rows[0].outer.kind) << "another kind keeps its own";
    int32_t c = make(Styles[0]);
    // The arrows are drawn in the component's foreground colour. The active row's inner frame
    // takes the red set above.
    CompStoreForeground(c, 0xFF0000FF);
    CompSetState(c, GUITK_STATE_ACTIVE);
    paint(c);
    EXPECT_EQ(pixel(0xFFFF0000), at(3, 3)) << "the active row's inner frame";
    EXPECT_EQ(pixel(0xFF0000FF), at(2 + 3 + 1, 2 + 3 + CompGetHeight(c) - 10 + 1)) << "arrows in the foreground";
    KivRadioButtonSetStyle(4, 2, 0);
    EXPECT_EQ(2u, KivChoiceGetSoftkeyLabel(GUITK_TYPE_RADIOBUTTON)->position);
    KivRadioButtonDelete(c);
}

TEST_F(ListBoxTest, StyleDojaDrawsTheEnabledInnerFrameInTheBackground) {
    const char* options[] = {"style_doja"};
    // The restart uses two soft keys and the style_doja option. Under it, the enabled inner frame
    // at (3, 3) takes the component's background colour.
    restart(2, 1, options);
    int32_t c = make(Styles[0]);
    CompStoreBackground(c, 0xFFFFFF00);
    paint(c);
    EXPECT_EQ(pixel(0xFFFFFF00), at(3, 3));
    KivRadioButtonDelete(c);
}

TEST_F(ListBoxTest, LineQueriesUseARowOrATemporaryOne) {
    int32_t c = KivCheckBoxCreate(0);
    next() = KivCheckBoxDefaultHandler;
    KivCheckBoxSetHandler(GUITK_LIST_MSG_INSERTED, logging);
    KivCheckBoxSetHandler(GUITK_LIST_MSG_REMOVED, logging);
    // On an empty list, the height for 3 lines is found by inserting a temporary row and removing
    // it again. That is seen as one inserted and one removed message, after which the list is
    // empty and unfocused again.
    EXPECT_EQ(3 * lineHeight() + 10, KivListBoxQueryRowHeight(c, 3));
    EXPECT_EQ("29(0,0) 37(0,0)", takeLog()) << "a row lent for the question";
    EXPECT_EQ(0, KivListGetSize(c));
    EXPECT_EQ(-1, KivListBoxGetFocusedIndex(c));
    GuiTkListBox r{};
    GuiTkListBox* p = (GuiTkListBox*)GuiTkLockHandle(c);
    // The box record is copied out while locked, so its height can be changed for the question
    // without touching the real component.
    r = *p;
    GuiTkUnlockHandle(c);
    // Four lines plus the insets of 10 plus 3 spare pixels still give 4 rows per page, because the
    // spare does not make a fifth row.
    r.list.base.height = 4 * lineHeight() + 10 + 3;
    EXPECT_EQ(4, KivListBoxRowsPerPage(&r));
    KivCheckBoxDelete(c);
}

TEST_F(ListBoxTest, EveryCreatorLeavesNothingWhenAnAllocationFails) {
    for (const Style& s : Styles)
        for (int allowed = 0;; allowed++) {
            SCOPED_TRACE(std::string(s.name) + ", allocation " + std::to_string(allowed) + " refused");
            int before = host.liveHandles();
            // The host allows this many handle allocations and refuses the next one. Raising the
            // count walks the failure through every allocation the creator makes until creation
            // succeeds.
            host.handlesBeforeFailure = allowed;
            int32_t c = s.create(1);
            host.handlesBeforeFailure = -1;
            if (c != -1) {
                s.destroy(c);
                EXPECT_EQ(before, host.liveHandles());
                break;
            }
            EXPECT_EQ(before, host.liveHandles()) << "a failed creation leaves nothing";
            // A registry walk starting from -1 must find no component, so a failed creator
            // registers nothing.
            EXPECT_EQ(-1, CompGetNext(-1)) << "and no component in the registry";
            // The cap stops the loop if creation never succeeds.
            ASSERT_LT(allowed, 10);
        }
    EXPECT_EQ(std::vector<int32_t>{}, host.takeFatals());
}

TEST_F(ListBoxTest, ModulesThatCannotAllocateFailTheStart) {
    ASSERT_EQ(0, GuiTkFinalize());
    // Each start refuses a later pointer block. A refused start returns -1 and must leave no
    // handle, lock, block or context behind. The cap of 30 stops a start that never succeeds.
    for (int allowed = 3;; allowed++) {
        SCOPED_TRACE("block " + std::to_string(allowed) + " refused");
        host.pointersBeforeFailure = allowed;
        int32_t result = GuiTkInitialize(0, nullptr, &host.table);
        host.pointersBeforeFailure = -1;
        if (result == 0) break;
        EXPECT_EQ(-1, result);
        EXPECT_EQ("0 handles, 0 locked, 0 blocks, 0 contexts", host.leftBehind());
        ASSERT_LT(allowed, 30);
    }
    // The successful start replaces the default handler, so the event recorder is installed again
    // for the fixture's checks.
    CompSetDefaultHandler(recordEvent);
}

}  // namespace
