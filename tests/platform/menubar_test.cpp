// The soft-key menu bar as a person uses it: soft keys and taps on its buttons, its
// drop-down with a sub-menu and greyed items, buttons changed by TB_SETBUTTONINFOW
// (text, enabled, image only), and its pictures.
#include "platform/menubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control_support.h"
#include "platform/listview.h"

namespace {

using control_test::ControlTest;
using control_test::notices;
using control_test::pressKey;
using control_test::runScript;
using control_test::tap;

class MenuBarTest : public ControlTest {
protected:
    // The screen is sized in the constructor, which gtest runs before SetUp, so the 240 by 200
    // size is already set when ControlTest::SetUp runs.
    MenuBarTest() {
        kScreenW = 240;
        kScreenH = 200;
    }
    void SetUp() override {
        ControlTest::SetUp();
        // The fill comes after the base SetUp, so every picture compared later starts from a
        // screen with 0xFFFF in each pixel.
        std::fill(screen.begin(), screen.end(), 0xFFFF);
    }
    // "Download" (101) and "Menu" (102: Application > (Delete 103, Delete All 114,
    // Permissions 106, Info 107), Java Settings 109, Java Info 108, Exit 110).
    HWND makeBar() {
        // The sub-menu is built first because the "Application" item of the drop-down takes its
        // handle.
        HMENU app = CreatePopupMenu();
        AppendMenuW(app, MF_STRING, 103, L"Delete");
        AppendMenuW(app, MF_STRING, 114, L"Delete All");
        AppendMenuW(app, MF_STRING, 106, L"Permissions");
        AppendMenuW(app, MF_STRING, 107, L"Info");
        HMENU menu = CreatePopupMenu();
        // With MF_POPUP the sub-menu handle goes where a command id would go, so choosing
        // "Application" opens the sub-menu instead of sending a command.
        AppendMenuW(menu, MF_POPUP, (uintptr_t)app, L"Application");
        AppendMenuW(menu, MF_STRING, 109, L"Java Settings");
        AppendMenuW(menu, MF_STRING, 108, L"Java Info");
        AppendMenuW(menu, MF_STRING, 110, L"Exit");
        // Only "Menu" carries a drop-down, so the "Download" button sends 101 at once while "Menu"
        // opens its menu; both start enabled and leave the third field at -1.
        const MenuBarButton buttons[2] = {{101, L"Download", -1, nullptr, TBSTATE_ENABLED},
                                          {102, L"Menu", -1, menu, TBSTATE_ENABLED}};
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // that return void.
        HWND bar = MenuBarCreate(parent, buttons, 2);
        EXPECT_NE(0u, bar);
        return bar;
    }
    std::vector<uint32_t> commands() {
        // Paints first, then keeps the ids of the WM_COMMAND notices in order and clears the list,
        // so each call sees only the commands since the last call or clear.
        paintAll();
        std::vector<uint32_t> out;
        for (const auto& n : notices())
            if (n.message == WM_COMMAND) out.push_back(n.id);
        notices().clear();
        return out;
    }
    static void setEnabled(HWND bar, int32_t id, bool on) {
        // With only TBIF_STATE in the mask, only fsState is applied: TBSTATE_ENABLED to enable, 0
        // to grey the button.
        TBBUTTONINFOW info = {
            sizeof(TBBUTTONINFOW), TBIF_STATE, 0, 0, (uint8_t)(on ? TBSTATE_ENABLED : 0), 0, 0, 0, nullptr, 0};
        // A return of 1 is what the bar gives for a button it found and changed.
        EXPECT_EQ(1, SendMessageW(bar, TB_SETBUTTONINFOW, (WPARAM)id, (LPARAM)&info));
    }
};

TEST_F(MenuBarTest, LiesAlongTheBottomOfTheScreen) {
    HWND bar = makeBar();
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(240, r.right);
    EXPECT_EQ(200, r.bottom);
    // The bar's height is MenuBarHeight() and it is flush with the screen's bottom edge at 200.
    EXPECT_EQ(MenuBarHeight(), r.bottom - r.top);
    EXPECT_EQ(bar, MenuBarFind(parent));
    EXPECT_EQ(2, SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    // A second bar for the same owner destroys the first, and MenuBarFind then returns the new
    // one.
    HWND second = makeBar();
    EXPECT_FALSE(IsWindow(bar)) << "one bar per owner";
    EXPECT_EQ(second, MenuBarFind(parent));
    DestroyWindow(second);
    // Once the only bar is destroyed, the owner has none to find.
    EXPECT_EQ(0u, MenuBarFind(parent));
    // Zero buttons or a null owner make MenuBarCreate return 0.
    EXPECT_EQ(0u, MenuBarCreate(parent, nullptr, 0)) << "no buttons";
    EXPECT_EQ(0u, MenuBarCreate(0, nullptr, 1)) << "no owner";
}

TEST_F(MenuBarTest, SoftKeysAndTapsByTable) {
    // the bar is 240 wide: Download on the left half, Menu on the right; its drop-down
    // (items 18 high) opens above the bar with its bottom at the bar's top
    struct Case {
        const char* name;
        std::vector<std::function<void()>> input;
        std::vector<uint32_t> commands;
    };
    // The vertical middle of the bar; for example, with a bar height of 26 it is 200 − 13 = 187.
    const int32_t barY = 200 - MenuBarHeight() / 2;
    // In each case the drop-down opens with nothing highlighted. One Up therefore reaches Exit,
    // the last item. Down, Right, Down goes to Application, then into its sub-menu, then to Delete
    // All. The Java Info tap is at the bar's top − 28: Exit fills the 18 pixels just above the bar
    // and Java Info the 18 above those.
    const Case cases[] = {
        {"the left soft key", {[] { pressKey(VK_SOFT1); }}, {101}},
        {"a tap on the left button", {[=] { tap(40, barY); }}, {101}},
        {"the right soft key opens the drop-down; Up takes Exit",
         {[] { pressKey(VK_SOFT2); }, [] { pressKey(VK_UP); }, [] { pressKey(VK_RETURN); }},
         {110}},
        {"the right soft key again closes it", {[] { pressKey(VK_SOFT2); }, [] { pressKey(VK_SOFT2); }}, {}},
        {"into the sub-menu",
         {[] { pressKey(VK_SOFT2); }, [] { pressKey(VK_DOWN); }, [] { pressKey(VK_RIGHT); }, [] { pressKey(VK_DOWN); },
          [] { pressKey(VK_RETURN); }},
         {114}},
        {"a tap on Menu, a tap on Java Info",
         {[=] { tap(200, barY); }, [=] { tap(200, 200 - MenuBarHeight() - 1 - 18 - 9); }},
         {108}},
        {"a press on one button lifted on the other does nothing",
         {[=] {
             // The press starts on Download (x 40) and the lift ends on Menu (x 200), so neither
             // button gets a whole press.
             WindowPostPointer(WM_LBUTTONDOWN, 40, barY);
             WindowPostPointer(WM_LBUTTONUP, 200, barY);
         }},
         {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new bar, and the notices are cleared after painting, so only commands
        // from this case's input are counted.
        HWND bar = makeBar();
        paintAll();
        notices().clear();
        // A final step is appended that ends the loop below and closes any menu still open. A case
        // that leaves the drop-down up then fails instead of hanging in menu tracking.
        std::vector<std::function<void()>> steps = c.input;
        bool done = false;
        steps.push_back([&] {
            done = true;
            if (EndMenu()) ADD_FAILURE() << "the menu was still open";
        });
        runScript(parent, steps);
        MSG msg;
        while (!done && GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
        EXPECT_EQ(c.commands, commands()) << c.name;
        // A window still tracking a menu after the case would mean a menu was left open.
        EXPECT_EQ(0u, MenuTrackingWindow()) << c.name;
        // The bar is destroyed so the next case's makeBar starts with no bar on the owner.
        DestroyWindow(bar);
    }
}

TEST_F(MenuBarTest, GreyedButtonsAndItemsDoNothing) {
    HWND bar = makeBar();
    // The greyed "Download" button should send nothing when its soft key is pressed.
    setEnabled(bar, 101, false);
    // SHCMBM_GETSUBMENU takes the button id in lParam and returns that button's drop-down.
    HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 102);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(nullptr, (HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 101)) << "a plain button has none";
    // EnableMenuItem returns the item's previous state, and 0 means it was enabled before this
    // call.
    EXPECT_EQ(0u, EnableMenuItem(menu, 114, MF_BYCOMMAND | MF_GRAYED));
    bool done = false;
    // Soft1 is pressed on the greyed button. Then the drop-down is opened, Down, Right and Down
    // reach the greyed Delete All, Return is pressed on it, and two Escapes close the sub-menu and
    // then the drop-down.
    runScript(parent, {[] { pressKey(VK_SOFT1); }, [] { pressKey(VK_SOFT2); }, [] { pressKey(VK_DOWN); },
                       [] { pressKey(VK_RIGHT); }, [] { pressKey(VK_DOWN); }, [] { pressKey(VK_RETURN); },
                       [] { pressKey(VK_ESCAPE); }, [] { pressKey(VK_ESCAPE); },
                       [&] {
                           done = true;
                           if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                       }});
    MSG msg;
    while (!done && GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
    EXPECT_EQ(std::vector<uint32_t>{}, commands()) << "neither the greyed button nor the greyed item";
    // After re-enabling, the same soft key sends 101, so the earlier silence came from the greyed
    // state.
    setEnabled(bar, 101, true);
    pressKey(VK_SOFT1);
    EXPECT_EQ(std::vector<uint32_t>{101}, commands());
    DestroyWindow(bar);
}

TEST_F(MenuBarTest, ButtonInfoByTable) {
    HWND bar = makeBar();
    wchar_t text[32];
    TBBUTTONINFOW set = {sizeof(TBBUTTONINFOW), TBIF_TEXT, 0, 0, 0, 0, 0, 0, const_cast<wchar_t*>(L"Get"), 0};
    // Only the text is set, because the mask holds only TBIF_TEXT.
    EXPECT_EQ(1, SendMessageW(bar, TB_SETBUTTONINFOW, 101, (LPARAM)&set));
    // Both an unknown id and a null info pointer make the bar return 0 and change nothing.
    EXPECT_EQ(0, SendMessageW(bar, TB_SETBUTTONINFOW, 999, (LPARAM)&set)) << "no such button";
    EXPECT_EQ(0, SendMessageW(bar, TB_SETBUTTONINFOW, 101, 0));
    // "Menu" is greyed so its state reads back as 0.
    setEnabled(bar, 102, false);
    struct Case {
        int32_t id;
        LRESULT index;
        std::wstring text;
        uint8_t state;
    };
    // TB_GETBUTTONINFOW returns the button's index, 0 or 1, or -1 for an unknown id. For 999 the
    // text stays empty and fsState keeps its 0 from the initializer.
    const Case cases[] = {{101, 0, L"Get", TBSTATE_ENABLED}, {102, 1, L"Menu", 0}, {999, -1, L"", 0}};
    for (const Case& c : cases) {
        // The buffer is cleared for each case so a button that writes no text reads as empty, not
        // as the previous case's text.
        text[0] = 0;
        // cchText is 32, the size of the text buffer.
        TBBUTTONINFOW get = {sizeof(TBBUTTONINFOW), TBIF_TEXT | TBIF_STATE, 0, 0, 0, 0, 0, 0, text, 32};
        EXPECT_EQ(c.index, SendMessageW(bar, TB_GETBUTTONINFOW, (WPARAM)c.id, (LPARAM)&get)) << c.id;
        EXPECT_EQ(c.text, std::wstring(text)) << c.id;
        EXPECT_EQ(c.state, get.fsState) << c.id;
    }
    DestroyWindow(bar);
}

TEST_F(MenuBarTest, Pictures) {
    HWND bar = makeBar();
    // the left button disabled with no text, as with no download address; the right one
    // with its drop-down open on the sub-menu, Delete All greyed
    setEnabled(bar, 101, false);
    // TBIF_TEXT with an empty string gives the button no label.
    TBBUTTONINFOW none = {sizeof(TBBUTTONINFOW), TBIF_TEXT, 0, 0, 0, 0, 0, 0, const_cast<wchar_t*>(L""), 0};
    SendMessageW(bar, TB_SETBUTTONINFOW, 101, (LPARAM)&none);
    // MF_BYCOMMAND is the zero default, so 114 is still read as a command id here.
    EnableMenuItem((HMENU)SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 102), 114, MF_GRAYED);
    paintAll();
    // comparePicture returns an empty string when the picture matches.
    EXPECT_EQ("", comparePicture(bar, "menubar_disabled"));
    // If the step that takes the picture never runs, "not taken" stays and the expectation fails.
    std::string open = "not taken";
    bool done = false;
    // The picture is taken from inside the script, while the sub-menu is still open, and the two
    // Escapes then close both menus.
    runScript(parent, {[] { pressKey(VK_SOFT2); }, [] { pressKey(VK_DOWN); }, [] { pressKey(VK_RIGHT); },
                       [&] { open = comparePicture(parent, "menubar_dropdown"); }, [] { pressKey(VK_ESCAPE); },
                       [] { pressKey(VK_ESCAPE); },
                       [&] {
                           done = true;
                           if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                       }});
    MSG msg;
    while (!done && GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
    EXPECT_EQ("", open);
    // an image-only button: an empty text and an image from the bar's list
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR16, 1, 1);
    // A background of 0xFFE0 with both diagonals in 0xF800. Index i·16+i is the main diagonal and
    // i·16+15−i the other, so row 0 sets pixels 0 and 15.
    std::vector<uint16_t> px(16 * 16, 0xFFE0);
    for (int i = 0; i < 16; i++) px[i * 16 + i] = px[i * 16 + 15 - i] = 0xF800;
    HBITMAP b = CreateBitmap16(16, 16, px.data(), nullptr);
    ImageList_Add(images, b, nullptr);
    DeleteObject(b);
    SendMessageW(bar, TB_SETIMAGELIST, 0, (LPARAM)images);
    // The button is enabled again so the image picture shows an enabled button.
    setEnabled(bar, 101, true);
    // iImage 0 is the first and only image in the list. The text was already emptied above, so the
    // button is image only.
    TBBUTTONINFOW image = {sizeof(TBBUTTONINFOW), TBIF_IMAGE, 0, 0, 0, 0, 0, 0, nullptr, 0};
    SendMessageW(bar, TB_SETBUTTONINFOW, 101, (LPARAM)&image);
    paintAll();
    EXPECT_EQ("", comparePicture(bar, "menubar_image"));
    DestroyWindow(bar);
    // The bar holds the image list handle, so the bar is destroyed before the list.
    ImageList_Destroy(images);
}

TEST_F(MenuBarTest, TheNewestBarHasTheSoftKeys) {
    HWND screenBar = makeBar();
    // a box over the screen with its own bar: "OK" and "Cancel"
    HWND box = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 100, 0, nullptr, nullptr, nullptr);
    const MenuBarButton buttons[2] = {{1, L"OK", -1, nullptr, TBSTATE_ENABLED},
                                      {2, L"Cancel", -1, nullptr, TBSTATE_ENABLED}};
    HWND boxBar = MenuBarCreate(box, buttons, 2);
    ASSERT_NE(0u, boxBar);
    // the box's commands go to the box, which the notices do not see: the screen's
    // owner hears nothing while the box's bar is there
    pressKey(VK_SOFT1);
    EXPECT_EQ(std::vector<uint32_t>{}, commands());
    DestroyWindow(boxBar);
    // With the box's bar gone, the same key reaches the screen's bar again.
    pressKey(VK_SOFT1);
    EXPECT_EQ(std::vector<uint32_t>{101}, commands()) << "the soft keys are back with the screen's bar";
    DestroyWindow(box);
    DestroyWindow(screenBar);
}

// The whole screen as the manager's list shows it: a report list of suites with icons
// at the icon size over the menu bar, then the tap-and-hold menu over it.
class ManagerScreenTest : public ControlTest {
protected:
    ManagerScreenTest() {
        kScreenW = 240;
        kScreenH = 320;
    }
};

TEST_F(ManagerScreenTest, Pictures) {
    const int32_t barH = MenuBarHeight();
    // The parent is shrunk by the bar's height so the list fills the space above the bar.
    MoveWindow(parent, 0, 0, 240, 320 - barH, 0);
    HWND list = CreateWindowExW(
        0, L"SysListView32", L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 0, 0,
        240, 320 - barH, parent, (void*)(intptr_t)1, nullptr, nullptr);
    HIMAGELIST images = ImageList_Create(24, 24, ILC_COLOR16 | ILC_MASK, 2, 16);
    const uint16_t colours[3] = {0x841F, 0xFC00, 0x07FF};
    for (uint16_t c : colours) {
        std::vector<uint16_t> px(12 * 12, c);
        std::vector<uint8_t> alpha(12 * 12, 255);
        // Alpha is cleared on the top row (i), the left column (i·12), the right column (i·12+11)
        // and the bottom row (132+i, which is 11·12+i). Each icon is a solid square with a
        // see-through edge one pixel wide; for i = 3 the cleared pixels are 3, 36, 47 and 135.
        for (int i = 0; i < 12; i++) alpha[i] = alpha[(size_t)i * 12] = alpha[(size_t)i * 12 + 11] = alpha[132 + i] = 0;
        HBITMAP b = CreateBitmap16(12, 12, px.data(), alpha.data());
        ImageList_Add(images, b, nullptr);
        DeleteObject(b);
    }
    // The same list serves both the small and the normal icon size.
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)images);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)images);
    // One column with an empty title, later set to its content's width by LVSCW_AUTOSIZE.
    LVCOLUMNW col = {LVCF_WIDTH | LVCF_TEXT, 0, 240, const_cast<wchar_t*>(L""), 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    const wchar_t* suites[] = {L"Demo Game", L"Chess", L"Two MIDlets"};
    for (int i = 0; i < 3; i++) {
        // iImage is i, so each suite shows its own coloured square.
        LVITEMW item = {LVIF_TEXT | LVIF_IMAGE, i, 0, 0, 0, const_cast<wchar_t*>(suites[i]), 0, i, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    LVITEMW state = {LVIF_STATE, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0};
    SendMessageW(list, LVM_SETITEMSTATE, 0, (LPARAM)&state);
    SetActiveWindow(parent);
    SetFocus(list);
    // The same menu as in makeBar, built here because this fixture lacks it.
    HMENU app = CreatePopupMenu();
    AppendMenuW(app, MF_STRING, 103, L"Delete");
    AppendMenuW(app, MF_STRING, 114, L"Delete All");
    AppendMenuW(app, MF_STRING, 106, L"Permissions");
    AppendMenuW(app, MF_STRING, 107, L"Info");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, (uintptr_t)app, L"Application");
    AppendMenuW(menu, MF_STRING, 109, L"Java Settings");
    AppendMenuW(menu, MF_STRING, 108, L"Java Info");
    AppendMenuW(menu, MF_STRING, 110, L"Exit");
    const MenuBarButton buttons[2] = {{101, L"Download", -1, nullptr, TBSTATE_ENABLED},
                                      {102, L"Menu", -1, menu, TBSTATE_ENABLED}};
    HWND bar = MenuBarCreate(parent, buttons, 2);
    paintAll();
    // the picture of the whole screen: the parent's rectangle made as tall as it
    MoveWindow(parent, 0, 0, 240, 320, 0);
    EXPECT_EQ("", comparePicture(parent, "manager_list"));
    // the tap-and-hold menu on the second suite, tracked at the tap point
    std::string popup = "not taken";
    HMENU hold = CreatePopupMenu();
    AppendMenuW(hold, MF_STRING, 1, L"Launch");
    AppendMenuW(hold, MF_STRING, 2, L"Delete");
    AppendMenuW(hold, MF_STRING, 3, L"Permissions");
    AppendMenuW(hold, MF_STRING, 4, L"Info");
    // The same LVITEMW is reused to select and focus the second suite, the one the menu is held
    // on.
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, (LPARAM)&state);
    // The script is set up before TrackPopupMenuEx because that call blocks until the menu closes.
    // The picture and the Escape must run while it is open, and the last step reports a menu still
    // open.
    runScript(parent, {[&] { popup = comparePicture(parent, "manager_hold_menu"); }, [] { pressKey(VK_ESCAPE); },
                       [] {
                           if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                       }});
    // The parent sits at 0, 0, so 60, 40 is also the point within the parent; the command chosen
    // is not checked.
    TrackPopupMenuEx(hold, TPM_RETURNCMD, 60, 40, parent, nullptr);
    EXPECT_EQ("", popup);
    DestroyMenu(hold);
    DestroyWindow(bar);
    DestroyWindow(list);
    ImageList_Destroy(images);
}

}  // namespace
