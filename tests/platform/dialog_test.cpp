// Modal dialogs from templates and the controls they hold: the check box, the list box,
// the up-down control (as a spinner over a list and as a number over a text), text
// that wraps; the keys a person uses in a dialog; bad templates; the pictures.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/control_support.h"
#include "platform/edit.h"
#include "platform/listbox.h"
#include "platform/menubar.h"
#include "platform/static.h"
#include "platform/updown.h"

namespace {

using control_test::ControlTest;
using control_test::notices;
using control_test::pressKey;
using control_test::runScript;
using control_test::tap;

// What the test's dialog procedure saw and how it ends.
struct DialogSeen {
    // WM_COMMAND ids from the controls. Id 30 is left out, so text changes in the number field
    // never appear here.
    std::vector<UINT> commands;  // WM_COMMAND ids, in order
    LPARAM initParam = 0;
    HWND dialog = 0;
    // These three stay at -1 and empty until OK or Cancel reaches testProc, so a case that never
    // ends the dialog shows up in them.
    int32_t checkAtEnd = -1;
    int32_t listAtEnd = -1;
    std::wstring numberAtEnd;
};
// A global because testProc is a plain function with no context of its own. It is reset before
// every run, since the Bad-templates test relies on initParam staying 0.
DialogSeen dialogSeen;

// On WM_INITDIALOG it fills the list with three rows and selects row 1. It makes list 20 the buddy
// of up-down 21 and edit 30 the buddy of up-down 31, whose range is 1..120 and position 30. On OK
// or Cancel it reads the controls and ends the dialog with 100 or 200.
INT_PTR testProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            dialogSeen.dialog = dialog;
            dialogSeen.initParam = lParam;
            SendDlgItemMessageW(dialog, 20, LB_ADDSTRING, 0, (LPARAM)L"Blanket");
            SendDlgItemMessageW(dialog, 20, LB_ADDSTRING, 0, (LPARAM)L"Session");
            SendDlgItemMessageW(dialog, 20, LB_ADDSTRING, 0, (LPARAM)L"Oneshot");
            // Row 1 ("Session") is selected at the start, which is why the key cases expect list 1
            // unless a step moves it.
            SendDlgItemMessageW(dialog, 20, LB_SETCURSEL, 1, 0);
            SendDlgItemMessageW(dialog, 21, UDM_SETBUDDY, (WPARAM)GetDlgItem(dialog, 20), 0);
            SendDlgItemMessageW(dialog, 31, UDM_SETBUDDY, (WPARAM)GetDlgItem(dialog, 30), 0);
            SendDlgItemMessageW(dialog, 31, UDM_SETRANGE32, 1, 120);
            // Because 31 has UDS_SETBUDDYINT, its position 30 appears as the edit's text "30", the
            // number most cases expect at the end.
            SendDlgItemMessageW(dialog, 31, UDM_SETPOS32, 0, 30);
            return 1;
        case WM_COMMAND: {
            const UINT id = (UINT)(wParam & 0xFFFF);
            if (id != 30) dialogSeen.commands.push_back(id);  // not the number's text changes
            if (id == IDOK || id == IDCANCEL) {
                // The controls are read before EndDialog, while they still exist; IsWindow on the
                // dialog is false once it has returned.
                dialogSeen.checkAtEnd = (int32_t)IsDlgButtonChecked(dialog, 10);
                dialogSeen.listAtEnd = (int32_t)SendDlgItemMessageW(dialog, 20, LB_GETCURSEL, 0, 0);
                wchar_t text[32];
                GetDlgItemTextW(dialog, 30, text, 32);
                dialogSeen.numberAtEnd = text;
                // OK gives 100 and Cancel gives 200, which is how each case tells which key ended
                // the dialog.
                EndDialog(dialog, id == IDOK ? 100 : 200);
            }
            return 1;
        }
    }
    // Messages not handled here return 0.
    return 0;
}

// Only 10, 20 and 30 have WS_TABSTOP, so these are the stops for Tab and the arrow keys. The
// up-down items give no size of their own and are placed by UDS_ALIGNRIGHT against the buddies
// testProc gives them.
const DialogItemTemplate testItems[] = {
    {L"STATIC", L"Backlight:", 9, SS_LEFT | WS_VISIBLE, 4, 4, 150, 16},
    {L"BUTTON", L"Always on", 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 4, 22, 150, 18},
    {L"LISTBOX", L"", 20, LBS_NOTIFY | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 4, 44, 150, 22},
    {L"msctls_updown32", L"", 21, UDS_ALIGNRIGHT | UDS_HORZ | UDS_ARROWKEYS | WS_VISIBLE, 0, 0, 0, 0},
    {L"EDIT", L"", 30, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 4, 72, 80, 22},
    {L"msctls_updown32", L"", 31, UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | WS_VISIBLE, 0, 0, 16, 0},
    {L"STATIC", L"Java Configurations:\n JSR 139\n JSR 118", 40, SS_LEFT | WS_VISIBLE, 4, 100, 150, 50},
    {L"STATIC", L"Words that do not fit on one line go on", 41, SS_LEFT | WS_VISIBLE, 4, 152, 70, 46},
};
// The last field is the item count and must equal the length of testItems (8).
const DialogTemplate testTemplate = {L"Settings", WS_VISIBLE, 0, 0, 160, 200, testItems, 8};

class DialogTest : public ControlTest {
protected:
    // The screen size is set in the constructor because ControlTest::SetUp, which runs later,
    // builds the screen image from it.
    DialogTest() {
        kScreenW = 160;
        kScreenH = 200;
    }
    void SetUp() override {
        ControlTest::SetUp();
        dialogSeen = DialogSeen();
    }
    HWND focusId() { return GetFocus() ? (HWND)GetDlgCtrlID(GetFocus()) : 0; }
};

// Each case turns its keys and tap into script steps, then opens the dialog. The steps run inside
// the dialog's modal loop, one per timer tick.
TEST_F(DialogTest, APersonChangesEveryControlAndSays) {
    // Keys and taps, then OK or Back: what the procedure reads at the end.
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        int32_t tapX;  // a tap on the spinner's right arrow first, unless -1
        INT_PTR result;
        int32_t check, list;
        const wchar_t* number;
    };
    // Trace of "Down, Right steps the spinner": the focus starts on box 10; Down moves it to list
    // 20, Right steps the spinner from row 1 to 2, and Return is OK, giving 100, list 2 and number
    // "30".
    const Case cases[] = {
        {"Return on the box ticks it", {VK_RETURN, VK_ESCAPE}, -1, 200, 1, 1, L"30"},
        {"Return on the list is OK", {VK_DOWN, VK_RETURN}, -1, 100, 0, 1, L"30"},
        {"Back alone", {VK_ESCAPE}, -1, 200, 0, 1, L"30"},
        {"Space ticks the box", {' ', VK_ESCAPE}, -1, 200, 1, 1, L"30"},
        {"Space twice", {' ', ' ', VK_ESCAPE}, -1, 200, 0, 1, L"30"},
        {"Down, Right steps the spinner", {VK_DOWN, VK_RIGHT, VK_RETURN}, -1, 100, 0, 2, L"30"},
        {"the spinner stops at the end", {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RETURN}, -1, 100, 0, 2, L"30"},
        {"Left goes back", {VK_DOWN, VK_LEFT, VK_LEFT, VK_RETURN}, -1, 100, 0, 0, L"30"},
        {"Down twice, Up counts the number", {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, -1, 100, 0, 1, L"31"},
        {"Up from the first goes round", {VK_UP, VK_DOWN, VK_RETURN}, -1, 100, 0, 1, L"29"},
        {"Tab moves on", {VK_TAB, VK_TAB, VK_DOWN, VK_RETURN}, -1, 100, 0, 1, L"29"},
        {"a tap on the spinner", {VK_RETURN}, 1, 100, 0, 2, L"30"},  // the focus went to the list
    };
    for (const Case& c : cases) {
        dialogSeen = DialogSeen();
        std::vector<std::function<void()>> steps;
        if (c.tapX >= 0) {
            // The step runs only after WM_INITDIALOG has stored dialogSeen.dialog. r.right - 3
            // lands on the right arrow of up-down 21, which moves the list from row 1 to 2.
            steps.push_back([] {
                RECT r;
                GetWindowRect(GetDlgItem(dialogSeen.dialog, 21), &r);
                tap(r.right - 3, r.top + 5);
            });
        }
        for (UINT key : c.keys) steps.push_back([key] { pressKey(key); });
        // The script has to be armed before the call below, because DialogBoxIndirectParamW
        // returns only when the dialog ends.
        runScript(parent, steps);
        // 77 arrives as the lParam of WM_INITDIALOG and is checked through initParam.
        INT_PTR result = DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 77);
        EXPECT_EQ(c.result, result) << c.name;
        EXPECT_EQ(77, dialogSeen.initParam) << c.name;
        EXPECT_EQ(c.check, dialogSeen.checkAtEnd) << c.name;
        EXPECT_EQ(c.list, dialogSeen.listAtEnd) << c.name;
        EXPECT_EQ(std::wstring(c.number), dialogSeen.numberAtEnd) << c.name;
        EXPECT_FALSE(IsWindow(dialogSeen.dialog)) << c.name;
        // The owner is enabled again once the modal call returns.
        EXPECT_TRUE(IsWindowEnabled(parent)) << c.name;
    }
}

// A number reached by the keys shows its whole value chosen: what is typed replaces it
// rather than going in front of it.
TEST_F(DialogTest, AFieldReachedByKeysIsChosenWhole) {
    // Trace of "by Up": Up from box 10 wraps round to edit 30, whose "30" is chosen whole, so
    // typing "120" gives 120 rather than "12030".
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        const char* typed;
        const wchar_t* number;
    };
    const Case cases[] = {
        {"by Tab", {VK_TAB, VK_TAB}, "45", L"45"},
        {"by Down", {VK_DOWN, VK_DOWN}, "7", L"7"},
        {"by Up, round from the first control", {VK_UP}, "120", L"120"},
    };
    for (const Case& c : cases) {
        dialogSeen = DialogSeen();
        std::vector<std::function<void()>> steps;
        for (UINT key : c.keys) steps.push_back([key] { pressKey(key); });
        // Each character is posted as WM_CHAR to the focused window. p points into a string
        // literal, which outlives the script.
        for (const char* p = c.typed; *p; p++) steps.push_back([p] { WindowPostToFocus(WM_CHAR, (WPARAM)*p, 1); });
        // Return ends the dialog as OK, so testProc reads the number field.
        steps.push_back([] { pressKey(VK_RETURN); });
        runScript(parent, steps);
        EXPECT_EQ(100, DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 0)) << c.name;
        EXPECT_EQ(std::wstring(c.number), dialogSeen.numberAtEnd) << c.name;
    }
}

TEST_F(DialogTest, ControlsTellTheProcedureAndTheOwnerWaits) {
    // The first step runs inside the modal loop, where the owner must be disabled.
    std::vector<std::function<void()>> steps = {[this] { EXPECT_FALSE(IsWindowEnabled(parent)); },
                                                [] { pressKey(' '); },       // BN_CLICKED of 10
                                                [] { pressKey(VK_DOWN); },   // to the list
                                                [] { pressKey(VK_RIGHT); },  // LBN_SELCHANGE of 20
                                                [] { pressKey(VK_RETURN); }};
    runScript(parent, steps);
    EXPECT_EQ(100, DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 0));
    // The order is the box's click, the list's selection change, then OK from Return.
    EXPECT_EQ((std::vector<UINT>{10, 20, IDOK}), dialogSeen.commands);
    // All five steps ran, the last being the Return that ended the loop.
    EXPECT_EQ(5u, control_test::scriptStepsRun());
}

TEST_F(DialogTest, Pictures) {
    // The dialog as it opens, with the focus moved to the spinner and the box ticked.
    std::string first, second;
    // The comparisons run inside the loop while the dialog exists. Their results are kept in
    // strings and checked only after the dialog returns.
    runScript(parent,
              {[&] { first = comparePicture(dialogSeen.dialog, "dialog_controls"); }, [] { pressKey(' '); },
               [] { pressKey(VK_DOWN); }, [&] { second = comparePicture(dialogSeen.dialog, "dialog_controls_focus"); },
               [] { pressKey(VK_ESCAPE); }});
    EXPECT_EQ(200, DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 0));
    EXPECT_EQ("", first);
    EXPECT_EQ("", second);
}

// Controls below the window's bottom come into view as the focus reaches them, and go
// back as it returns.
TEST_F(DialogTest, ATallDialogScrollsToTheFocus) {
    // The dialog is 200 high, but Label (y 300) and Far (y 326) lie below it. Only First and Far
    // are tab stops, so Down moves from First to Far, and a second Down wraps back to First.
    const DialogItemTemplate tall[] = {
        {L"BUTTON", L"First", 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 4, 10, 100, 18},
        {L"STATIC", L"Label", 11, SS_LEFT | WS_VISIBLE, 4, 300, 100, 16},
        {L"BUTTON", L"Far", 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 4, 326, 100, 18},
    };
    const DialogTemplate t = {L"", WS_VISIBLE, 0, 0, 160, 200, tall, 3};
    RECT far = {}, label = {}, back = {};
    runScript(parent, {[] { pressKey(VK_DOWN); },
                       [&] {
                           GetWindowRect(GetDlgItem(dialogSeen.dialog, 12), &far);
                           GetWindowRect(GetDlgItem(dialogSeen.dialog, 11), &label);
                       },
                       [] { pressKey(VK_DOWN); }, [&] { GetWindowRect(GetDlgItem(dialogSeen.dialog, 10), &back); },
                       [] { pressKey(VK_ESCAPE); }});
    EXPECT_EQ(200, DialogBoxIndirectParamW(nullptr, &t, parent, testProc, 0));
    EXPECT_LE(far.bottom, 200) << "the far box shows";
    EXPECT_GE(far.top, 0);
    EXPECT_GE(label.top, 0) << "and its label above it";
    // 326 - 300 = 26: scrolling moves Label and Far by the same amount.
    EXPECT_EQ(26, far.top - label.top) << "the controls move together";
    EXPECT_GE(back.top, 0) << "the first comes back";
    EXPECT_LE(back.bottom, 200);
}

TEST_F(DialogTest, BadTemplatesAreRefused) {
    const DialogItemTemplate noClass[] = {{nullptr, L"x", 1, 0, 0, 0, 10, 10}};
    const DialogItemTemplate unknownClass[] = {{L"NoSuchClass", L"x", 1, 0, 0, 0, 10, 10}};
    // Zero width. The next template has zero height, and both get DIALOG_NO_SIZE.
    const DialogTemplate empty = {L"", WS_VISIBLE, 0, 0, 0, 100, nullptr, 0};
    const DialogTemplate flat = {L"", WS_VISIBLE, 0, 0, 100, 0, nullptr, 0};
    // Claims two items but gives no array.
    const DialogTemplate missingItems = {L"", WS_VISIBLE, 0, 0, 100, 100, nullptr, 2};
    const DialogTemplate nullClass = {L"", WS_VISIBLE, 0, 0, 100, 100, noClass, 1};
    const DialogTemplate badClass = {L"", WS_VISIBLE, 0, 0, 100, 100, unknownClass, 1};
    struct Case {
        const char* name;
        const DialogTemplate* tmpl;
        DLGPROC proc;
        DialogRefusal why;
    };
    const Case cases[] = {{"no template", nullptr, testProc, DIALOG_NO_TEMPLATE},
                          {"no procedure", &testTemplate, nullptr, DIALOG_NO_PROCEDURE},
                          {"no width", &empty, testProc, DIALOG_NO_SIZE},
                          {"no height", &flat, testProc, DIALOG_NO_SIZE},
                          {"items missing", &missingItems, testProc, DIALOG_ITEMS_MISSING},
                          {"an item without a class", &nullClass, testProc, DIALOG_ITEM_WITHOUT_CLASS},
                          {"an item of an unknown class", &badClass, testProc, DIALOG_ITEM_NOT_MADE}};
    for (const Case& c : cases) {
        EXPECT_EQ(-1, DialogBoxIndirectParamW(nullptr, c.tmpl, parent, c.proc, 0)) << c.name;
        EXPECT_EQ(c.why, DialogLastRefusal()) << c.name;
        // testProc never received WM_INITDIALOG, so initParam keeps the 0 from SetUp.
        EXPECT_EQ(0, dialogSeen.initParam) << c.name << ": never initialised";
        EXPECT_TRUE(IsWindowEnabled(parent)) << c.name;
    }
    // a dialog that runs leaves no reason behind
    runScript(parent, {[] { pressKey(VK_ESCAPE); }});
    // After a dialog that runs, DialogLastRefusal is DIALOG_RAN rather than the last case's
    // reason.
    EXPECT_EQ(200, DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 0));
    EXPECT_EQ(DIALOG_RAN, DialogLastRefusal());
    // EndDialog on a window that is not a dialog returns 0.
    EXPECT_EQ(0, EndDialog(parent, 1)) << "not a dialog";
}

TEST_F(DialogTest, QuitEndsTheDialogAndReachesTheOuterLoop) {
    // The quit arrives inside the modal loop. The dialog returns 0, and the quit is still waiting
    // for the outer GetMessageW, carrying exit code 7.
    runScript(parent, {[] { PostQuitMessage(7); }});
    EXPECT_EQ(0, DialogBoxIndirectParamW(nullptr, &testTemplate, parent, testProc, 0));
    MSG msg;
    ASSERT_EQ(0, GetMessageW(&msg, 0, 0, 0));
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, ShellInitialisationFillsTheScreenAboveTheBar) {
    RECT full = {}, above = {};
    runScript(parent, {[&] {
                           // SHIDIF_FULLSCREENNOMENUBAR gives the whole 160 x 200 screen.
                           // SHIDIF_SIZEDLGFULLSCREEN then stops the bottom at 200 -
                           // MenuBarHeight(). A zero mask, no window, or a null pointer each
                           // return 0.
                           SHINITDLGINFO info = {SHIDIM_FLAGS, dialogSeen.dialog, SHIDIF_FULLSCREENNOMENUBAR};
                           EXPECT_EQ(1, SHInitDialog(&info));
                           GetWindowRect(dialogSeen.dialog, &full);
                           info.dwFlags = SHIDIF_SIZEDLGFULLSCREEN;
                           EXPECT_EQ(1, SHInitDialog(&info));
                           GetWindowRect(dialogSeen.dialog, &above);
                           SHINITDLGINFO noFlags = {0, dialogSeen.dialog, SHIDIF_SIZEDLGFULLSCREEN};
                           EXPECT_EQ(0, SHInitDialog(&noFlags));
                           SHINITDLGINFO noWindow = {SHIDIM_FLAGS, 0, SHIDIF_SIZEDLGFULLSCREEN};
                           EXPECT_EQ(0, SHInitDialog(&noWindow));
                           EXPECT_EQ(0, SHInitDialog(nullptr));
                       },
                       [] { pressKey(VK_ESCAPE); }});
    // The template's own 10, 10, 50 x 50 shows that the sizes checked below come from SHInitDialog
    // and not from the template.
    const DialogTemplate small = {L"", WS_VISIBLE, 10, 10, 50, 50, testItems, 8};
    EXPECT_EQ(200, DialogBoxIndirectParamW(nullptr, &small, parent, testProc, 0));
    EXPECT_EQ(0, full.left);
    EXPECT_EQ(0, full.top);
    EXPECT_EQ(160, full.right);
    EXPECT_EQ(200, full.bottom);
    EXPECT_EQ(200 - MenuBarHeight(), above.bottom);
}

// A full-screen dialog with a title shows it in a band at the top of the screen and
// fills the rest above the bar; the band goes with the dialog. One without a title
// takes the whole height.
TEST_F(DialogTest, AFullScreenDialogShowsItsTitle) {
    struct Case {
        const char* name;
        const wchar_t* title;
        bool band;
    };
    const Case cases[] = {{"titled", L"Settings", true}, {"untitled", L"", false}};
    for (const Case& c : cases) {
        dialogSeen = DialogSeen();
        RECT dialogRect = {}, bandRect = {};
        HWND band = 0;
        wchar_t bandText[32] = L"";
        uint16_t bandCorner = 0;
        // Everything is measured inside the loop while the dialog lives. screen[1] is row 0,
        // column 1 of the painted image, which lies inside the band when there is one.
        runScript(parent, {[&] {
                               SHINITDLGINFO info = {SHIDIM_FLAGS, dialogSeen.dialog, SHIDIF_SIZEDLGFULLSCREEN};
                               EXPECT_EQ(1, SHInitDialog(&info));
                               GetWindowRect(dialogSeen.dialog, &dialogRect);
                               band = DialogTitleWindow(dialogSeen.dialog);
                               if (band != 0) {
                                   GetWindowRect(band, &bandRect);
                                   GetWindowTextW(band, bandText, 32);
                               }
                               paintAll();
                               bandCorner = screen[1];
                           },
                           // ended by the program: this case is about the band, and the
                           // dialog's keys have cases of their own
                           [] { EndDialog(dialogSeen.dialog, 200); }});
        const DialogTemplate tmpl = {c.title, WS_VISIBLE, 10, 10, 50, 50, testItems, 8};
        EXPECT_EQ(200, DialogBoxIndirectParamW(nullptr, &tmpl, parent, testProc, 0)) << c.name;
        // With a title, the dialog starts below a band DialogTitleHeight() high. Without one, it
        // starts at 0. Either way it ends at the menu bar.
        const int32_t top = c.band ? DialogTitleHeight() : 0;
        EXPECT_EQ(top, dialogRect.top) << c.name;
        EXPECT_EQ(200 - MenuBarHeight(), dialogRect.bottom) << c.name;
        EXPECT_EQ(c.band, band != 0) << c.name;
        if (!c.band) continue;
        EXPECT_EQ(0, bandRect.top) << c.name;
        EXPECT_EQ(top, bandRect.bottom) << c.name;
        EXPECT_EQ(160, bandRect.right) << c.name;
        EXPECT_EQ(std::wstring(c.title), bandText) << c.name;
        EXPECT_EQ(DIALOG_PIXEL_TITLE, bandCorner) << c.name;
        // The band's handle, taken while the dialog ran, no longer names a window.
        EXPECT_FALSE(IsWindow(band)) << c.name << ": the band goes with the dialog";
    }
}

// Taps reach the parent's controls while it is the active window.
class TapTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The parent is made active so that taps reach its child controls. TearDown clears it
        // again.
        SetActiveWindow(parent);
    }
    void TearDown() override {
        SetActiveWindow(0);
        ControlTest::TearDown();
    }
};

class CheckBoxTest : public TapTest {};

TEST_F(CheckBoxTest, PressesAndStates) {
    // Each: the style, what is done, the state after and the clicks the parent heard.
    struct Case {
        const char* name;
        uint32_t style;
        std::function<void(HWND)> act;
        uint32_t state;
        size_t clicks;
    };
    // Each tap is at (20, 15), inside the box created at x 10..130, y 10..28. "A lift outside"
    // ends at (150, 90), beyond it, so nothing changes and no click is told.
    const Case cases[] = {
        {"auto: a tap ticks", BS_AUTOCHECKBOX, [](HWND) { tap(20, 15); }, BST_CHECKED, 1},
        {"auto: two taps", BS_AUTOCHECKBOX,
         [](HWND) {
             tap(20, 15);
             tap(20, 15);
         },
         BST_UNCHECKED, 2},
        {"auto: Space", BS_AUTOCHECKBOX,
         [](HWND h) {
             SetFocus(h);
             pressKey(' ');
         },
         BST_CHECKED, 1},
        {"auto: a lift outside", BS_AUTOCHECKBOX,
         [](HWND) {
             WindowPostPointer(WM_LBUTTONDOWN, 20, 15);
             WindowPostPointer(WM_LBUTTONUP, 150, 90);
         },
         BST_UNCHECKED, 0},
        {"plain: a tap only tells", BS_CHECKBOX, [](HWND) { tap(20, 15); }, BST_UNCHECKED, 1},
        {"set by message", BS_CHECKBOX, [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0); }, BST_CHECKED, 0},
        {"disabled", BS_AUTOCHECKBOX,
         [](HWND h) {
             EnableWindow(h, 0);
             tap(20, 15);
         },
         BST_UNCHECKED, 0},
    };
    for (const Case& c : cases) {
        notices().clear();
        // The id 44 is passed where the menu handle goes; the click count below matches on it.
        HWND h = CreateWindowExW(0, L"BUTTON", L"Always on", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 18, parent,
                                 (void*)(uintptr_t)44, nullptr, nullptr);
        ASSERT_NE(0u, h) << c.name;
        c.act(h);
        paintAll();
        EXPECT_EQ(c.state, (uint32_t)SendMessageW(h, BM_GETCHECK, 0, 0)) << c.name;
        size_t clicks = 0;
        // Only BN_CLICKED from id 44 counts. A plain BS_CHECKBOX tells of the tap but keeps its
        // state, and BM_SETCHECK tells nothing.
        for (const auto& n : notices()) clicks += n.message == WM_COMMAND && n.id == 44 && n.code == BN_CLICKED;
        EXPECT_EQ(c.clicks, clicks) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(CheckBoxTest, Pictures) {
    struct Case {
        const char* name;
        uint32_t check;
        bool focus;
    };
    const Case cases[] = {{"checkbox_off", BST_UNCHECKED, false},
                          {"checkbox_on", BST_CHECKED, false},
                          {"checkbox_on_focus", BST_CHECKED, true}};
    for (const Case& c : cases) {
        HWND h = CreateWindowExW(0, L"BUTTON", L"Always on", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 120, 18,
                                 parent, nullptr, nullptr, nullptr);
        SendMessageW(h, BM_SETCHECK, c.check, 0);
        if (c.focus) SetFocus(h);
        paintAll();
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        // The focus is cleared before the box is destroyed, so the next case starts without it.
        SetFocus(0);
        DestroyWindow(h);
    }
}

class ListBoxTest : public TapTest {};

TEST_F(ListBoxTest, Messages) {
    HWND h = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 10, 10, 100, 60,
                             parent, (void*)(uintptr_t)5, nullptr, nullptr);
    ASSERT_NE(0u, h);
    wchar_t text[32];
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
    };
    // Trace: after the adds and the insert, the rows are Blanket, Session, Oneshot. Inserting at 9
    // is past the end. Selecting 2 and then inserting at 0 moves Oneshot, and the selection, to 3.
    // GETTEXTLEN gives 7 for "Oneshot", and DELETESTRING returns the 3 rows left.
    const Step steps[] = {
        {LB_GETCURSEL, 0, 0, LB_ERR},
        {LB_ADDSTRING, 0, (LPARAM)L"Blanket", 0},
        {LB_ADDSTRING, 0, (LPARAM)L"Oneshot", 1},
        {LB_INSERTSTRING, 1, (LPARAM)L"Session", 1},
        {LB_INSERTSTRING, 9, (LPARAM)L"Far", LB_ERR},
        {LB_GETCOUNT, 0, 0, 3},
        {LB_SETCURSEL, 2, 0, 2},
        {LB_INSERTSTRING, 0, (LPARAM)L"Not permitted", 0},  // the selection moves with its row
        {LB_GETCURSEL, 0, 0, 3},
        {LB_GETTEXTLEN, 3, 0, 7},
        {LB_GETTEXT, 3, (LPARAM)text, 7},
        {LB_GETTEXT, 4, (LPARAM)text, LB_ERR},
        {LB_SETITEMDATA, 2, 0x1000, 0},
        {LB_GETITEMDATA, 2, 0, 0x1000},
        {LB_GETITEMDATA, 7, 0, LB_ERR},
        {LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)L"Session", 2},
        {LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)L"Sess", LB_ERR},
        {LB_DELETESTRING, 3, 0, 3},  // the selected row goes: nothing selected
        {LB_GETCURSEL, 0, 0, LB_ERR},
        {LB_SETCURSEL, 5, 0, LB_ERR},
        {LB_DELETESTRING, 5, 0, LB_ERR},
        {LB_RESETCONTENT, 0, 0, 0},
        {LB_GETCOUNT, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        const Step& s = steps[i];
        EXPECT_EQ(s.answer, SendMessageW(h, s.message, s.wParam, s.lParam)) << "step " << i;
        // Only a successful LB_GETTEXT fills text, and the only one asks for row 3, "Oneshot".
        if (s.message == LB_GETTEXT && s.answer > 0) {
            EXPECT_EQ(std::wstring(L"Oneshot"), text) << "step " << i;
        }
    }
    EXPECT_TRUE(notices().empty()) << "messages are no user changes";
    DestroyWindow(h);
}

TEST_F(ListBoxTest, KeysAndTapsSelectAndTell) {
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<UINT> keys;
        int32_t tapRow;  // -1 none
        int32_t selected;
        size_t changes;
    };
    // Trace of "Down past the end": from none, the Downs select 0, 1, 2 and then 2 again. That is
    // three changes, since staying on the same row tells nothing.
    const Case cases[] = {
        {"Down from none", LBS_NOTIFY, {VK_DOWN}, -1, 0, 1},
        {"Down past the end", LBS_NOTIFY, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, -1, 2, 3},
        {"End, Up", LBS_NOTIFY, {VK_END, VK_UP}, -1, 1, 2},
        {"Home at the start says nothing", LBS_NOTIFY, {VK_DOWN, VK_HOME}, -1, 0, 1},
        {"a tap", LBS_NOTIFY, {}, 2, 2, 1},
        {"no notify style", 0, {VK_DOWN, VK_DOWN}, -1, 1, 0},
    };
    for (const Case& c : cases) {
        notices().clear();
        HWND h = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 100, 80, parent,
                                 (void*)(uintptr_t)5, nullptr, nullptr);
        for (const wchar_t* t : {L"Blanket", L"Session", L"Oneshot"}) SendMessageW(h, LB_ADDSTRING, 0, (LPARAM)t);
        SetFocus(h);
        for (UINT k : c.keys) pressKey(k);
        // The tap's y is the list's top (10), plus two row heights for row 2, plus 5 to land
        // inside that row.
        if (c.tapRow >= 0) tap(20, 10 + c.tapRow * (int32_t)SendMessageW(h, LB_GETITEMHEIGHT, 0, 0) + 5);
        paintAll();
        EXPECT_EQ(c.selected, SendMessageW(h, LB_GETCURSEL, 0, 0)) << c.name;
        size_t changes = 0;
        for (const auto& n : notices()) changes += n.message == WM_COMMAND && n.id == 5 && n.code == LBN_SELCHANGE;
        EXPECT_EQ(c.changes, changes) << c.name;
        SetFocus(0);
        DestroyWindow(h);
    }
}

TEST_F(ListBoxTest, Picture) {
    HWND h = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 58, parent, nullptr,
                             nullptr, nullptr);
    for (const wchar_t* t : {L"Blanket", L"Session", L"Oneshot", L"Not permitted"})
        SendMessageW(h, LB_ADDSTRING, 0, (LPARAM)t);
    // Four rows do not fit in 58 pixels, so selecting the last one scrolls until the top row is 1.
    SendMessageW(h, LB_SETCURSEL, 3, 0);  // scrolled to show it
    SetFocus(h);
    paintAll();
    EXPECT_EQ(1, SendMessageW(h, LB_GETTOPINDEX, 0, 0));
    EXPECT_EQ("", comparePicture(h, "listbox_scrolled"));
    SetFocus(0);
    DestroyWindow(h);
}

class UpDownTest : public TapTest {};

LRESULT refuseSteps(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning nonzero to UDN_DELTAPOS refuses the step; NumberInAText installs this on the
    // parent.
    if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == UDN_DELTAPOS) return 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(UpDownTest, SpinnerOverAList) {
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<int32_t> steps;  // +1: right arrow, -1: left arrow (taps)
        int32_t selected;
    };
    const Case cases[] = {
        {"right", 0, {1}, 1},
        {"right stops at the end", 0, {1, 1, 1}, 2},
        {"left stops at the start", 0, {-1}, 0},
        {"wrap at the end", UDS_WRAP, {1, 1, 1}, 0},
        {"wrap at the start", UDS_WRAP, {-1}, 2},
    };
    for (const Case& c : cases) {
        HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 10, 10, 120, 22,
                                    parent, (void*)(uintptr_t)5, nullptr, nullptr);
        for (const wchar_t* t : {L"Blanket", L"Session", L"Oneshot"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)t);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        // With UDS_AUTOBUDDY the control takes the list created just before it as its buddy, as
        // the assertion below checks.
        HWND ud =
            CreateWindowExW(0, L"msctls_updown32", L"",
                            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_HORZ | UDS_AUTOBUDDY | UDS_ARROWKEYS | c.style,
                            0, 0, 0, 0, parent, (void*)(uintptr_t)6, nullptr, nullptr);
        ASSERT_EQ((LRESULT)list, SendMessageW(ud, UDM_GETBUDDY, 0, 0)) << c.name;
        RECT lr, ur;
        GetWindowRect(list, &lr);
        GetWindowRect(ud, &ur);
        // The arrows take their width from the list. At 22 high they are 44 wide, leaving the list
        // 120 - 44 = 76.
        EXPECT_EQ(120, ur.right - lr.left) << c.name << ": together as wide as the list was";
        EXPECT_EQ(lr.right, ur.left) << c.name;
        EXPECT_EQ(44, ur.right - ur.left) << c.name << ": twice as wide as high";
        // Right taps land 4 pixels inside the right end of the arrows, left taps 4 inside the left
        // end. Trace of "wrap at the end": 0 → 1 → 2 → 0.
        for (int32_t s : c.steps) tap(s > 0 ? ur.right - 4 : ur.left + 4, ur.top + 10);
        paintAll();
        EXPECT_EQ(c.selected, SendMessageW(list, LB_GETCURSEL, 0, 0)) << c.name;
        EXPECT_EQ(c.selected, SendMessageW(ud, UDM_GETPOS32, 0, 0)) << c.name;
        EXPECT_EQ(list, GetFocus()) << c.name << ": a tap leaves the focus with the list";
        SetFocus(0);
        DestroyWindow(ud);
        DestroyWindow(list);
    }
}

TEST_F(UpDownTest, NumberInAText) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 22, parent, nullptr,
                                nullptr, nullptr);
    HWND ud = CreateWindowExW(0, L"msctls_updown32", L"",
                              WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 0, 16, 0,
                              parent, (void*)(uintptr_t)6, nullptr, nullptr);
    EXPECT_EQ(0, SendMessageW(ud, UDM_SETBUDDY, (WPARAM)edit, 0));
    SendMessageW(ud, UDM_SETRANGE32, 0, 5);
    // SETPOS32 returns the old position 0, and 9 is clamped to the range 0..5.
    EXPECT_EQ(0, SendMessageW(ud, UDM_SETPOS32, 0, 9)) << "the old position";
    wchar_t text[16];
    SendMessageW(edit, WM_GETTEXT, 16, (LPARAM)text);
    EXPECT_EQ(std::wstring(L"5"), text) << "kept inside the range";
    SetFocus(edit);
    // Each: the key, or a text typed; the position after and whether the text is bad.
    struct Step {
        UINT key;
        const wchar_t* typed;
        int32_t pos;
        BOOL bad;
        const wchar_t* shown;
    };
    // Trace: "1" typed becomes the position, so Up then gives 2. "x" and "17" (above 5) both leave
    // 2 and set the flag.
    const Step steps[] = {
        {VK_UP, nullptr, 5, 0, L"5"},                                                           // at the end already
        {VK_DOWN, nullptr, 4, 0, L"4"}, {VK_DOWN, nullptr, 3, 0, L"3"}, {0, L"1", 1, 0, L"1"},  // typed text counts
        {VK_UP, nullptr, 2, 0, L"2"},   {0, L"x", 2, 1, L"x"},  // no number: the last position, flagged
        {0, L"17", 2, 1, L"17"},                                // outside the range
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        const Step& s = steps[i];
        if (s.typed) SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)s.typed);
        if (s.key) pressKey(s.key);
        paintAll();
        // Starts at 5, neither 0 nor 1, so the check shows UDM_GETPOS32 really wrote the flag.
        BOOL bad = 5;
        EXPECT_EQ(s.pos, SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&bad)) << "step " << i;
        EXPECT_EQ(s.bad, bad) << "step " << i;
        // UDM_GETPOS puts the same error flag in its high word.
        EXPECT_EQ(s.bad ? 1 : 0, (int32_t)((uint32_t)SendMessageW(ud, UDM_GETPOS, 0, 0) >> 16)) << "step " << i;
        SendMessageW(edit, WM_GETTEXT, 16, (LPARAM)text);
        EXPECT_EQ(std::wstring(s.shown), text) << "step " << i;
    }
    // The parent may refuse a step.
    SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)L"2");
    // From here the parent refuses every step, so Up leaves the position at 2. Notices are no
    // longer recorded once this procedure replaces the parent's.
    SetWindowProc(parent, refuseSteps);
    pressKey(VK_UP);
    paintAll();
    EXPECT_EQ(2, SendMessageW(ud, UDM_GETPOS32, 0, 0));
    // Once the control is gone the text's keys are its own again.
    DestroyWindow(ud);
    // With the up-down gone, Up goes to the edit alone and its text stays "2".
    pressKey(VK_UP);
    paintAll();
    SendMessageW(edit, WM_GETTEXT, 16, (LPARAM)text);
    EXPECT_EQ(std::wstring(L"2"), text);
    SetFocus(0);
    DestroyWindow(edit);
}

TEST_F(UpDownTest, Pictures) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t selected;
    };
    const Case cases[] = {
        {"updown_spinner_first", UDS_HORZ, 0}, {"updown_spinner_middle", UDS_HORZ, 1}, {"updown_vertical_last", 0, 2}};
    for (const Case& c : cases) {
        HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 22, parent,
                                    nullptr, nullptr, nullptr);
        for (const wchar_t* t : {L"Blanket", L"Session", L"Oneshot"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)t);
        SendMessageW(list, LB_SETCURSEL, (WPARAM)c.selected, 0);
        HWND ud = CreateWindowExW(0, L"msctls_updown32", L"",
                                  WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | c.style, 0, 0, 0, 0, parent,
                                  nullptr, nullptr, nullptr);
        paintAll();
        // the list and its arrows together
        HWND both = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 10, 10, 120, 22, parent, nullptr, nullptr, nullptr);
        EXPECT_EQ("", comparePicture(both, c.name)) << c.name;
        DestroyWindow(both);
        DestroyWindow(ud);
        DestroyWindow(list);
    }
}

}  // namespace
