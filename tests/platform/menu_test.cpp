// Menus as a person uses them: built with items, separators, greyed items and
// sub-menus; tracked at a point with keys and taps; the tap-and-hold gesture and the
// context-menu requests of the desktop (the Menu key, the right mouse button).
#include "platform/menu.h"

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
using control_test::scriptStepsRun;
using control_test::tap;

// A 240 by 200 screen, small enough that a menu tracked near its right or bottom edge has to be
// pushed back inside.
class MenuTest : public ControlTest {
protected:
    // The screen size is set in the constructor, which runs before ControlTest::SetUp.
    MenuTest() {
        kScreenW = 240;
        kScreenH = 200;
    }
    void SetUp() override {
        ControlTest::SetUp();
        // Every pixel starts at 0xFFFF, so later pictures and comparisons begin from the same
        // screen.
        std::fill(screen.begin(), screen.end(), 0xFFFF);
    }
    // Launch, (Delete greyed), separator, Settings > (Sound, Network), Info.
    static HMENU sample() {
        HMENU sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, 21, L"Sound");
        AppendMenuW(sub, MF_STRING, 22, L"Network");
        HMENU m = CreatePopupMenu();
        AppendMenuW(m, MF_STRING, 1, L"Launch");
        AppendMenuW(m, MF_STRING | MF_GRAYED, 2, L"Delete");
        AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
        // For MF_POPUP the id argument carries the sub-menu's handle instead of a command.
        AppendMenuW(m, MF_POPUP, (uintptr_t)sub, L"Settings");
        AppendMenuW(m, MF_STRING, 4, L"Info");
        return m;
    }
    // Tracks the sample at (20, 20) with the steps as the person's input; the answer.
    int32_t track(std::vector<std::function<void()>> steps, UINT flags = TPM_RETURNCMD) {
        HMENU m = sample();
        // a menu the input left open fails the case instead of waiting for ever
        steps.push_back([] {
            if (EndMenu()) ADD_FAILURE() << "the menu was still open";
        });
        // The steps are handed over before TrackPopupMenuEx, whose tracking is where the person's
        // input has to arrive.
        runScript(parent, std::move(steps));
        // With TPM_RETURNCMD the answer is the chosen command, or 0 when the menu was cancelled.
        int32_t chosen = TrackPopupMenuEx(m, flags, 20, 20, parent, nullptr);
        DestroyMenu(m);
        return chosen;
    }
    // Gives the rectangle of the window tracking the menu at that moment; it stays all zeros if
    // GetWindowRect fills nothing.
    static RECT openRect() {
        RECT r = {0, 0, 0, 0};
        GetWindowRect(MenuTrackingWindow(), &r);
        return r;
    }
};

TEST_F(MenuTest, BuiltWithItemsStatesAndSubMenus) {
    HMENU m = sample();
    // Five items, the separator counted; position 3 is the sub-menu and 9 lies past the end, and
    // both answer 0xFFFFFFFF.
    EXPECT_EQ(5, GetMenuItemCount(m));
    EXPECT_EQ(1u, GetMenuItemID(m, 0));
    EXPECT_EQ(0xFFFFFFFFu, GetMenuItemID(m, 3)) << "a sub-menu has no command";
    EXPECT_EQ(0xFFFFFFFFu, GetMenuItemID(m, 9));
    HMENU sub = GetSubMenu(m, 3);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(nullptr, GetSubMenu(m, 0));
    struct Case {
        const char* name;
        UINT id, flags, set;
        UINT previous;  // what EnableMenuItem answers
        UINT after;     // GetMenuState afterwards
    };
    const Case cases[] = {
        {"grey a command", 1, MF_BYCOMMAND, MF_GRAYED, 0, MF_GRAYED},
        {"enable a greyed one", 2, MF_BYCOMMAND, MF_ENABLED, MF_GRAYED, 0},
        {"a command in the sub-menu", 22, MF_BYCOMMAND, MF_GRAYED, 0, MF_GRAYED},
        {"by position", 4, MF_BYPOSITION, MF_GRAYED, 0, MF_GRAYED},
        {"the sub-menu's item by position", 3, MF_BYPOSITION, MF_GRAYED, 0, MF_GRAYED | MF_POPUP},
        {"no such command", 99, MF_BYCOMMAND, MF_GRAYED, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"no such position", 7, MF_BYPOSITION, MF_GRAYED, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // The cases share one menu and run in order; "enable a greyed one" depends on Delete having
    // been built greyed, and EnableMenuItem answers the state the item had before.
    for (const Case& c : cases) {
        EXPECT_EQ(c.previous, EnableMenuItem(m, c.id, c.flags | c.set)) << c.name;
        EXPECT_EQ(c.after, GetMenuState(m, c.id, c.flags)) << c.name;
    }
    wchar_t text[8];
    // The answer is the count of characters copied without the terminator; with four places
    // "Network" is cut to "Net", three characters.
    EXPECT_EQ(5, GetMenuStringW(m, 21, text, 8, MF_BYCOMMAND));
    EXPECT_EQ(std::wstring(L"Sound"), text);
    EXPECT_EQ(3, GetMenuStringW(m, 22, text, 4, MF_BYCOMMAND)) << "cut to the buffer";
    // A command of 0, a menu as its own sub-menu and a null menu are each refused with 0.
    EXPECT_EQ(0, AppendMenuW(m, MF_STRING, 0, L"no command"));
    EXPECT_EQ(0, AppendMenuW(m, MF_POPUP, (uintptr_t)m, L"itself"));
    EXPECT_EQ(0, AppendMenuW(nullptr, MF_STRING, 5, L"x"));
    EXPECT_EQ(1, DestroyMenu(m));
}

// The items in order are Launch (1), Delete (greyed), the separator, Settings (sub-menu) and Info
// (4). For "Right opens the sub-menu", Up, Up lands on Settings, Right opens it at Sound, Down
// moves to Network, and Return answers 22.
TEST_F(MenuTest, KeysPickByTable) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        int32_t chosen;
    };
    const Case cases[] = {
        {"Down and Return take the first", {VK_DOWN, VK_RETURN}, 1},
        {"Up from nothing is the last", {VK_UP, VK_RETURN}, 4},
        {"a greyed item is not taken", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"the separator is passed over", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 4},
        {"Right opens the sub-menu", {VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 22},
        {"Return opens it too", {VK_UP, VK_UP, VK_RETURN, VK_RETURN}, 21},
        {"Left closes it again", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 4},
        {"Escape in the sub-menu closes only it", {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}, 4},
        {"Escape cancels", {VK_DOWN, VK_ESCAPE}, 0},
        {"Down wraps to the first", {VK_UP, VK_DOWN, VK_RETURN}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::function<void()>> steps;
        for (UINT k : c.keys) steps.push_back([k] { pressKey(k); });
        EXPECT_EQ(c.chosen, track(steps)) << c.name;
        // After every case no menu window may remain, sub-menus included.
        EXPECT_EQ(0u, MenuTrackingWindow()) << c.name << ": every level is closed";
    }
}

// Taking 18-high items from y 21: Launch 21–38, Delete 39–56, the separator 57–61, Settings 62–79,
// Info 80–97. So y 30 is Launch, 48 Delete, 59 the separator, 70 Settings and 84 Info.
TEST_F(MenuTest, TapsPickByTable) {
    // the menu lies at (20, 20); items are 18 high from y 21: Launch, Delete, the
    // separator (5), Settings, Info
    struct Case {
        const char* name;
        std::vector<POINT> taps;
        int32_t chosen;
    };
    const Case cases[] = {
        {"tap an item", {{40, 30}}, 1},
        {"tap the last item", {{40, 84}}, 4},
        {"a greyed item stays, a tap outside cancels", {{40, 48}, {200, 180}}, 0},
        {"the separator does nothing", {{40, 59}, {40, 30}}, 1},
        {"the sub-menu opens, its item is taken", {{40, 70}, {0, 0}}, 21},
    };
    for (const Case& c : cases) {
        std::vector<std::function<void()>> steps;
        for (POINT p : c.taps) {
            steps.push_back([p] {
                // (0, 0) marks a tap on the sub-menu's first item; its place is read when the step
                // runs, because the sub-menu's rectangle is known only once it is open.
                if (p.x == 0 && p.y == 0) {
                    RECT r = openRect();  // the open sub-menu's first item
                    tap(r.left + 10, r.top + 5);
                } else {
                    tap(p.x, p.y);
                }
            });
        }
        EXPECT_EQ(c.chosen, track(steps)) << c.name;
    }
}

TEST_F(MenuTest, ACommandGoesToTheOwnerWithoutReturnCmd) {
    notices().clear();
    // Without TPM_RETURNCMD the chosen command is posted to the owner as WM_COMMAND, and the test
    // expects the call to answer 1; a cancel answers 0.
    EXPECT_EQ(1, track({[] { pressKey(VK_DOWN); }, [] { pressKey(VK_RETURN); }}, 0));
    EXPECT_EQ(0, track({[] { pressKey(VK_ESCAPE); }}, 0));
    control_test::ControlTest::paintAll();
    // Only the first menu's command may reach the parent; Escape sends nothing.
    ASSERT_EQ(1u, notices().size()) << "the cancelled menu sent nothing";
    EXPECT_EQ((UINT)WM_COMMAND, notices()[0].message);
    EXPECT_EQ(1u, notices()[0].id);
}

// With the sample 58 wide and 79 high: bottom-aligned at y 150 gives top 150 - 79 = 71,
// right-aligned at x 100 gives left 42, x 230 overruns 240 and becomes left 182, and y 190
// overruns 200 and becomes top 121.
TEST_F(MenuTest, PlacedInsideTheScreen) {
    struct Case {
        const char* name;
        int32_t x, y;
        UINT flags;
        RECT expected;  // the first level
    };
    // the sample is 58 wide ("Settings", the margins and the arrow) and 79 high (four
    // items of 18, a separator of 5, the frame)
    const Case cases[] = {
        {"at the point", 20, 20, 0, {20, 20, 78, 99}},
        {"bottom at the point", 20, 150, TPM_BOTTOMALIGN, {20, 71, 78, 150}},
        {"right at the point", 100, 20, TPM_RIGHTALIGN, {42, 20, 100, 99}},
        {"pushed in from the right edge", 230, 20, 0, {182, 20, 240, 99}},
        {"pushed up from the bottom", 20, 190, 0, {20, 121, 78, 200}},
    };
    for (const Case& c : cases) {
        RECT seen = {0, 0, 0, 0};
        HMENU m = sample();
        // The rectangle is read in the first step, while the menu is still open.
        runScript(parent, {[&] { seen = openRect(); }, [] { pressKey(VK_ESCAPE); },
                           [] {
                               if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                           }});
        TrackPopupMenuEx(m, c.flags | TPM_RETURNCMD, c.x, c.y, parent, nullptr);
        DestroyMenu(m);
        EXPECT_EQ(c.expected.left, seen.left) << c.name;
        EXPECT_EQ(c.expected.top, seen.top) << c.name;
        EXPECT_EQ(c.expected.right, seen.right) << c.name;
        EXPECT_EQ(c.expected.bottom, seen.bottom) << c.name;
    }
}

TEST_F(MenuTest, StaysAboveAWindowThatRepaintsAndLeavesItClean) {
    // The list covers the whole screen, so every pixel under the menu belongs to it.
    HWND list = CreateWindowExW(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0,
                                240, 200, parent, (void*)(intptr_t)5, nullptr, nullptr);
    LVCOLUMNW col = {LVCF_WIDTH, 0, 200, nullptr, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    for (int i = 0; i < 10; i++) {
        std::wstring t = L"Row " + std::to_wstring(i);
        LVITEMW item = {LVIF_TEXT, i, 0, 0, 0, const_cast<wchar_t*>(t.c_str()), 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
    paintAll();
    std::vector<uint16_t> before = screen;
    uint16_t underMenu = 0;
    // The list is invalidated while the menu is up, and one screen pixel is sampled afterwards;
    // the test expects the menu's background there.
    runScript(parent, {[&] { InvalidateRect(list, nullptr, 1); },  // the list paints again under the menu
                       [&] { underMenu = screen[(size_t)40 * kScreenW + 90]; }, [] { pressKey(VK_ESCAPE); },
                       [] {
                           if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                       }});
    HMENU m = sample();
    TrackPopupMenuEx(m, TPM_RETURNCMD, 20, 20, parent, nullptr);
    DestroyMenu(m);
    EXPECT_EQ(MENU_PIXEL_BACKGROUND, underMenu) << "the menu was drawn again over the list";
    // Closing the menu does not repaint by itself; only the list's own paint brings the old
    // picture back.
    EXPECT_NE(before, screen) << "the menu is still on the screen until the list paints";
    paintAll();
    EXPECT_EQ(before, screen) << "the list painted the menu's area again";
    DestroyWindow(list);
}

TEST_F(MenuTest, Picture) {
    std::string seen = "not taken";
    HMENU m = sample();
    // Up, Up and Right open Settings' sub-menu, and Down highlights Network before the picture is
    // taken; comparePicture answers an empty string on a match.
    runScript(parent, {[] { pressKey(VK_UP); }, [] { pressKey(VK_UP); }, [] { pressKey(VK_RIGHT); },
                       [] { pressKey(VK_DOWN); }, [&] { seen = comparePicture(parent, "menu_popup"); },
                       [] { pressKey(VK_ESCAPE); }, [] { pressKey(VK_ESCAPE); },
                       [] {
                           if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                       }});
    TrackPopupMenuEx(m, TPM_RETURNCMD, 20, 20, parent, nullptr);
    DestroyMenu(m);
    EXPECT_EQ("", seen);
}

// The gesture: what follows the press decides.
TEST_F(MenuTest, TapAndHoldByTable) {
    HWND list = CreateWindowExW(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 240, 200, parent,
                                (void*)(intptr_t)5, nullptr, nullptr);
    SetActiveWindow(parent);  // the stylus reaches the active window's children
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, POINT>> after;  // pointer input queued after the press at (50, 50)
        DWORD result;
        UINT leftQueued;  // the message the control still finds, 0 none
    };
    const Case cases[] = {
        {"held", {}, GN_CONTEXTMENU, 0},
        {"held with a tremble", {{WM_MOUSEMOVE, {52, 48}}}, GN_CONTEXTMENU, 0},
        {"lifted", {{WM_LBUTTONUP, {50, 50}}}, 0, WM_LBUTTONUP},
        {"dragged away", {{WM_MOUSEMOVE, {50, 70}}}, 0, WM_MOUSEMOVE},
    };
    for (const Case& c : cases) {
        // The press is posted and the queue dispatched up to it; the press itself is removed
        // without being dispatched, as though a control had just received it.
        WindowPostPointer(WM_LBUTTONDOWN, 50, 50);
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE) && msg.message != WM_LBUTTONDOWN) DispatchMessageW(&msg);
        // Later pointer input is queued before recognition, so the gesture sees it: a 2-pixel
        // tremble still counts as held, while a 20-pixel drag or a lift does not.
        for (const auto& a : c.after) WindowPostPointer(a.first, a.second.x, a.second.y);
        SHRGINFO info = {sizeof(SHRGINFO), list, {50, 50}, SHRG_RETURNCMD};
        EXPECT_EQ(c.result, SHRecognizeGesture(&info)) << c.name;
        bool queued = PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE) != 0;
        if (c.leftQueued) {
            EXPECT_TRUE(queued && msg.message == c.leftQueued) << c.name;
        }
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // After a recognised hold the stylus is lifted, so no press is left held into the next
        // case.
        if (c.result) WindowPostPointer(WM_LBUTTONUP, 50, 50);
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    DestroyWindow(list);
}

// The list starts at y 20 and rows are 16 high, so the third row (index 2) covers 52–67 and the
// click at y 57 falls on it.
TEST_F(MenuTest, ContextMenuRequestsReachTheParent) {
    HWND list = CreateWindowExW(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0,
                                20, 240, 180, parent, (void*)(intptr_t)5, nullptr, nullptr);
    LVCOLUMNW col = {LVCF_WIDTH, 0, 200, nullptr, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    for (int i = 0; i < 4; i++) {
        LVITEMW item = {LVIF_TEXT, i, 0, 0, 0, const_cast<wchar_t*>(L"x"), 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
    SetActiveWindow(parent);
    SetFocus(list);
    paintAll();
    notices().clear();
    // the right mouse button on the third row (rows 16 high from y 20)
    EXPECT_EQ(1, WindowPostContextMenu(30, 20 + 2 * 16 + 5));
    paintAll();
    // The click first selects the row under it, which sends its own notice, and then asks for the
    // menu.
    ASSERT_EQ(2u, notices().size());  // the selection's change, then the request
    EXPECT_EQ((UINT)WM_CONTEXTMENU, notices()[1].message);
    EXPECT_EQ(list, notices()[1].id) << "the window asked";
    // The point is packed with y in the high 16 bits and x in the low ones: (57 << 16) | 30.
    EXPECT_EQ((int32_t)((20 + 2 * 16 + 5) << 16 | 30), notices()[1].code) << "at the screen point";
    EXPECT_EQ(2, SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED)) << "the row under it is chosen";
    // the Menu key on the focused list
    notices().clear();
    pressKey(VK_APPS);
    paintAll();
    ASSERT_EQ(1u, notices().size());
    EXPECT_EQ((UINT)WM_CONTEXTMENU, notices()[0].message);
    // A request made with the Menu key carries -1 in place of a point.
    EXPECT_EQ(-1, notices()[0].code) << "a key's request has no point";
    EXPECT_EQ(2, SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED)) << "the selection stays";
    DestroyWindow(list);
}

// The whole road of a tap-and-hold on a list, as the manager's subclass of the list
// view walks it: the press is held, the row under it is chosen, the menu opens at the
// point, the stylus is lifted, and a tap on an item sends its command to the parent.
WNDPROC listBase = nullptr;
// Kept in a function-local static so that answers gathered inside the subclass outlast each call.
std::vector<int32_t>& holdCommands() {
    static std::vector<int32_t> list;
    return list;
}
// Presses not recognised as a hold, and every other message, go on to the list's own procedure, so
// a quick tap selects as usual.
LRESULT holdingList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_LBUTTONDOWN) return CallWindowProcW(listBase, hwnd, message, wParam, lParam);
    // Both halves of lParam are cast through int16_t, so a point left of or above the list stays
    // negative.
    POINT at = {(int16_t)(lParam & 0xFFFF), (int16_t)((uint32_t)lParam >> 16)};
    SHRGINFO info = {sizeof(SHRGINFO), hwnd, at, SHRG_RETURNCMD};
    if (SHRecognizeGesture(&info) != GN_CONTEXTMENU) return CallWindowProcW(listBase, hwnd, message, wParam, lParam);
    LVHITTESTINFO hit = {at, 0, 0, 0};
    int32_t row = (int32_t)SendMessageW(hwnd, LVM_HITTEST, 0, (LPARAM)&hit);
    // The held row is both selected and focused before the menu opens, as a tap would leave it.
    LVITEMW state = {LVIF_STATE, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0};
    SendMessageW(hwnd, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&state);
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 1, L"Launch");
    AppendMenuW(m, MF_STRING, 2, L"Delete");
    RECT r;
    GetWindowRect(hwnd, &r);
    // the person lifts the stylus, then taps "Delete" (the second item, 18 high from 1)
    int32_t sx = r.left + at.x, sy = r.top + at.y;
    // Taking items 18 high from 1 below the menu's top, Delete spans sy + 19 to sy + 36, and the
    // tap at sy + 28 falls at its middle.
    runScript(hwnd, {[=] { WindowPostPointer(WM_LBUTTONUP, sx, sy); }, [=] { tap(sx + 10, sy + 1 + 18 + 9); },
                     [] {
                         if (EndMenu()) ADD_FAILURE() << "the menu was still open";
                     }});
    int32_t chosen = TrackPopupMenuEx(m, TPM_RETURNCMD, sx, sy, hwnd, nullptr);
    DestroyMenu(m);
    // A menu with no items must answer 0.
    EXPECT_EQ(0, TrackPopupMenuEx(m = CreatePopupMenu(), TPM_RETURNCMD, 0, 0, hwnd, nullptr)) << "an empty menu";
    DestroyMenu(m);
    holdCommands().push_back(chosen);
    // The answer selects the command posted to the parent: 1 stays 1 and 2 becomes 103; 0, a
    // cancel, posts nothing.
    const int32_t commands[] = {0, 1, 103};
    if (chosen >= 1 && chosen <= 2) PostMessageW(GetParent(hwnd), WM_COMMAND, (WPARAM)commands[chosen], 0);
    return 0;
}

TEST_F(MenuTest, TapAndHoldOnAListOpensItsMenu) {
    HWND list = CreateWindowExW(0, L"SysListView32", L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 0, 0, 240, 200,
                                parent, (void*)(intptr_t)5, nullptr, nullptr);
    LVCOLUMNW col = {LVCF_WIDTH, 0, 200, nullptr, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    for (int i = 0; i < 4; i++) {
        LVITEMW item = {LVIF_TEXT, i, 0, 0, 0, const_cast<wchar_t*>(L"Suite"), 0, 0, 0};
        SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    }
    // The list view's own procedure is kept in listBase, which holdingList passes every message it
    // does not handle to.
    listBase = SetWindowProc(list, holdingList);
    SetActiveWindow(parent);
    holdCommands().clear();
    // a quick tap only selects
    tap(30, 16 + 5);
    paintAll();
    EXPECT_EQ(1, SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
    EXPECT_TRUE(holdCommands().empty());
    // a press held on the third row
    notices().clear();
    // y 37 lies in row 2; this press is not followed by a lift, so it is recognised as a hold, and
    // the scripted tap on Delete leads to {2} and command 103.
    WindowPostPointer(WM_LBUTTONDOWN, 30, 2 * 16 + 5);
    paintAll();
    ASSERT_EQ(std::vector<int32_t>{2}, holdCommands());
    EXPECT_EQ(2, SendMessageW(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED)) << "the held row";
    paintAll();
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ((UINT)WM_COMMAND, notices().back().message);
    EXPECT_EQ(103u, notices().back().id);
    DestroyWindow(list);
}

}  // namespace
