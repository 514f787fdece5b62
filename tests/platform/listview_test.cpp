// The list view in report view as a picker uses it: columns, rows, the one selected
// and focused row, keys, taps and double taps, hit tests, and its picture.
#include "platform/listview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control_support.h"
#include "platform/menu.h"

namespace {

using control_test::ControlTest;
using control_test::notices;

// Makes the report-view list with CreateWindowExW by class name and reads and changes it only
// through messages, as a caller would; parent and notices() come from ControlTest.
class ListViewTest : public ControlTest {
protected:
    // Two columns and the rows (number, name), as the phone-book picker fills them.
    HWND make(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
        // Control id 3 goes in the menu argument; the double-tap notice later carries it as its
        // id.
        HWND h = CreateWindowExW(0, L"SysListView32", L"", 0x5080080D, 0, 0, 120, 80, parent, (void*)(intptr_t)3,
                                 nullptr, nullptr);
        EXPECT_NE(0u, h);
        const wchar_t* titles[2] = {L"Phone", L"Name"};
        for (int i = 0; i < 2; i++) {
            LVCOLUMNW col = {LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_LEFT, 0, titles[i], 0, i};
            // Each column starts at its title's width plus 15; both are then set to 60 and 55
            // below, which the later hit tests and pictures count on.
            col.cx = (int32_t)SendMessageW(h, LVM_GETSTRINGWIDTHW, 0, (LPARAM)titles[i]) + 15;
            EXPECT_EQ(i, SendMessageW(h, LVM_INSERTCOLUMNW, (WPARAM)i, (LPARAM)&col));
        }
        SendMessageW(h, LVM_SETCOLUMNWIDTH, 0, 60);
        SendMessageW(h, LVM_SETCOLUMNWIDTH, 1, 55);
        for (size_t i = 0; i < rows.size(); i++) {
            LVITEMW item = {LVIF_TEXT, (int32_t)i, 0, 0, 0, const_cast<wchar_t*>(rows[i].first.c_str()), 0, 0, 0};
            // LVM_INSERTITEMW returns the new row's index, which is i while rows go in at the end
            // in order.
            EXPECT_EQ((LRESULT)i, SendMessageW(h, LVM_INSERTITEMW, 0, (LPARAM)&item));
            item.iSubItem = 1;
            item.pszText = const_cast<wchar_t*>(rows[i].second.c_str());
            // Column 0 gets its text on insert; column 1 is set afterwards with LVM_SETITEMTEXTW.
            EXPECT_EQ(1, SendMessageW(h, LVM_SETITEMTEXTW, i, (LPARAM)&item));
        }
        return h;
    }
    // Searching from -1 gives the first row with the state, or -1 when no row has it.
    static int32_t selected(HWND h) { return (int32_t)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }
    static int32_t focusedRow(HWND h) { return (int32_t)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED); }
    static std::wstring cell(HWND h, int32_t row, int32_t column) {
        wchar_t buffer[32];
        LVITEMW item = {LVIF_TEXT, row, column, 0, 0, buffer, 32, 0, 0};
        // The return is the number of characters copied, which bounds the string taken from
        // buffer.
        LRESULT n = SendMessageW(h, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
        return std::wstring(buffer, (size_t)n);
    }
    static void select(HWND h, int32_t row) {
        // Mask and state both name selected and focused, so the row gets both at once.
        LVITEMW item = {LVIF_STATE, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0};
        SendMessageW(h, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    }
};

const std::vector<std::pair<std::wstring, std::wstring>> kBook = {
    {L"+49 30 1", L"Anna"}, {L"0301", L"Ben"}, {L"112", L"Cleo"}, {L"5", L"Dan"}, {L"77", L"Eve"}};

TEST_F(ListViewTest, ColumnsRowsAndTexts) {
    HWND h = make(kBook);
    EXPECT_EQ(5, SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(L"0301", cell(h, 1, 0));
    EXPECT_EQ(L"Ben", cell(h, 1, 1));
    // Row 9 is past the five rows, so 0 characters come back.
    EXPECT_EQ(L"", cell(h, 9, 0)) << "a missing row has no text";
    EXPECT_EQ(60, SendMessageW(h, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(55, SendMessageW(h, LVM_GETCOLUMNWIDTH, 1, 0));
    // There is no column 2, so setting its width fails with 0.
    EXPECT_EQ(0, SendMessageW(h, LVM_SETCOLUMNWIDTH, 2, 10)) << "no third column";
    EXPECT_EQ(-1, selected(h)) << "nothing selected at first";
    wchar_t tiny[3];
    LVITEMW item = {LVIF_TEXT, 0, 0, 0, 0, tiny, 3, 0, 0};
    // A 3-character buffer holds 2 characters and the terminator: "+49 30 1" comes back as "+4",
    // and the count is 2.
    EXPECT_EQ(2, SendMessageW(h, LVM_GETITEMTEXTW, 0, (LPARAM)&item)) << "cut to the buffer, terminated";
    EXPECT_EQ(std::wstring(L"+4"), std::wstring(tiny));
    DestroyWindow(h);
}

TEST_F(ListViewTest, KeysMoveTheSelectionByTable) {
    struct Case {
        const char* name;
        int32_t start;  // -1: nothing selected
        std::vector<UINT> keys;
        int32_t expected;
    };
    const Case cases[] = {
        {"Down", 0, {VK_DOWN}, 1},
        {"Down twice", 0, {VK_DOWN, VK_DOWN}, 2},
        {"Down stops at the last row", 3, {VK_DOWN, VK_DOWN, VK_DOWN}, 4},
        {"Up stops at the first row", 1, {VK_UP, VK_UP}, 0},
        {"End", 1, {VK_END}, 4},
        {"Home", 3, {VK_HOME}, 0},
        {"Down with nothing selected takes the first row", -1, {VK_DOWN}, 0},
        {"other keys leave it", 2, {'5', VK_LEFT}, 2},
    };
    for (const Case& c : cases) {
        HWND h = make(kBook);
        // A start of -1 leaves nothing selected before the keys.
        if (c.start >= 0) select(h, c.start);
        for (UINT k : c.keys) SendMessageW(h, WM_KEYDOWN, k, 1);
        EXPECT_EQ(c.expected, selected(h)) << c.name;
        EXPECT_EQ(c.expected, focusedRow(h)) << c.name << ": the focus goes with the selection";
        // LVM_GETITEMSTATE answers only for the bits in the mask given as lParam.
        EXPECT_EQ(LVIS_SELECTED, SendMessageW(h, LVM_GETITEMSTATE, (WPARAM)c.expected, LVIS_SELECTED)) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(ListViewTest, OneSelectionOnlyAndAnEmptyList) {
    HWND h = make(kBook);
    select(h, 1);
    select(h, 3);
    // selected giving 3, not 1, shows that row 1 lost its selection when row 3 got it.
    EXPECT_EQ(3, selected(h));
    EXPECT_EQ(-1, (int32_t)SendMessageW(h, LVM_GETNEXTITEM, 3, LVNI_SELECTED)) << "a single-selection list";
    EXPECT_EQ(1, SendMessageW(h, LVM_DELETEITEM, 3, 0));
    // Deleting the selected row leaves no selection; it is not passed to a neighbour.
    EXPECT_EQ(-1, selected(h)) << "the selected row went";
    EXPECT_EQ(1, SendMessageW(h, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(0, SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
    SendMessageW(h, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(-1, selected(h)) << "keys on an empty list select nothing";
    LVHITTESTINFO hit = {{10, 30}, 0, 0, 0};
    // With no rows, a point that would be row 0 (y 30) hits nothing.
    EXPECT_EQ(-1, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&hit));
    EXPECT_EQ(LVHT_NOWHERE, hit.flags);
    DestroyWindow(h);
}

TEST_F(ListViewTest, TapsAndDoubleTaps) {
    HWND h = make(kBook);
    // rows are 16 pixels high (the 14-pixel font and 2) below a heading row as high
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t row;
    };
    // y 0 to 15 is the heading, so row r spans y 16 + 16r to 31 + 16r: y 17 is row 0, y 50 is row
    // 2 ((50 - 16) / 16 = 2.1), y 79 is row 3 in the last, partly shown row of the 80-high
    // control, and x 130 is past its 120-pixel width.
    const Case cases[] = {{"the heading", 10, 5, -1},
                          {"first row", 10, 17, 0},
                          {"third row", 100, 50, 2},
                          {"the row cut by the bottom edge", 10, 79, 3},
                          {"right of the control", 130, 20, -1}};
    for (const Case& c : cases) {
        LVHITTESTINFO hit = {{c.x, c.y}, 0, 0, 0};
        EXPECT_EQ(c.row, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&hit)) << c.name;
        EXPECT_EQ(c.row >= 0 ? LVHT_ONITEM : LVHT_NOWHERE, hit.flags) << c.name;
    }
    notices().clear();
    // lParam packs y in the high word and x in the low: x 10, y 33, which is row 1.
    SendMessageW(h, WM_LBUTTONDOWN, 1, (LPARAM)(33 << 16 | 10));
    EXPECT_EQ(1, selected(h)) << "a tap selects";
    EXPECT_EQ(h, GetFocus()) << "and takes the focus";
    // x 10, y 50: row 2.
    SendMessageW(h, WM_LBUTTONDBLCLK, 1, (LPARAM)(50 << 16 | 10));
    EXPECT_EQ(2, selected(h)) << "a double tap selects its row";
    ASSERT_GE(notices().size(), 2u);
    // The double-tap notice is the second-last; notices of the selection change come before it.
    const auto& dbl = notices()[notices().size() - 2];
    EXPECT_EQ((UINT)WM_NOTIFY, dbl.message);
    EXPECT_EQ(NM_DBLCLK, dbl.code) << "and tells the parent";
    // 3 is the control id given in make.
    EXPECT_EQ(3u, dbl.id);
    EXPECT_EQ(LVN_ITEMACTIVATE, notices().back().code) << "then that the item is activated";
    notices().clear();
    SendMessageW(h, WM_KEYDOWN, VK_RETURN, 1);
    // Return on the selected row gives exactly NM_RETURN then LVN_ITEMACTIVATE, with no selection
    // change between them.
    ASSERT_EQ(2u, notices().size());
    EXPECT_EQ(NM_RETURN, notices()[0].code);
    EXPECT_EQ(LVN_ITEMACTIVATE, notices()[1].code);
    DestroyWindow(h);
}

TEST_F(ListViewTest, ScrollsToTheFocusedRow) {
    std::vector<std::pair<std::wstring, std::wstring>> many;
    for (int i = 0; i < 20; i++) many.push_back({std::to_wstring(i), L"n"});
    HWND h = make(many);
    EXPECT_EQ(0, SendMessageW(h, LVM_GETTOPINDEX, 0, 0));
    select(h, 0);
    SendMessageW(h, WM_KEYDOWN, VK_END, 1);
    int32_t top = (int32_t)SendMessageW(h, LVM_GETTOPINDEX, 0, 0);
    // The control is 80 high with a 16-pixel heading, leaving 64 pixels for four 16-pixel rows;
    // End brings row 19 to the bottom, so the top row is 16.
    EXPECT_EQ(19 - 3, top) << "four rows fit under the heading; the last is the bottom one";
    EXPECT_EQ(1, SendMessageW(h, LVM_ENSUREVISIBLE, 2, 0));
    // Row 2 was above the view and afterwards is its top row.
    EXPECT_EQ(2, SendMessageW(h, LVM_GETTOPINDEX, 0, 0));
    DestroyWindow(h);
}

TEST_F(ListViewTest, Picture) {
    HWND h = make(kBook);
    select(h, 1);
    UpdateWindow(h);
    // An empty string from comparePicture means the control's picture matched the one named
    // listview_report.
    EXPECT_EQ("", comparePicture(h, "listview_report"));
    DestroyWindow(h);
}

// The manager's lists: one column without heading, images from image lists, and the
// icon view's grid.
class ListViewImagesTest : public ControlTest {
protected:
    // The screen size is set in the constructor, which runs before ControlTest's SetUp, to make
    // room for the 240 by 160 list.
    ListViewImagesTest() {
        kScreenW = 240;
        kScreenH = 200;
    }
    // The image lists are destroyed after the base teardown; tests that destroy them early set
    // both to null first.
    void TearDown() override {
        ControlTest::TearDown();
        ImageList_Destroy(small);
        ImageList_Destroy(large);
    }
    // A square of colour with a dark frame and a transparent corner.
    static HBITMAP icon(uint16_t colour) {
        // 24 by 24 pixels, scaled by each image list to its own size when added.
        const int32_t n = 24;
        std::vector<uint16_t> px((size_t)n * n, colour);
        std::vector<uint8_t> alpha((size_t)n * n, 255);
        for (int32_t i = 0; i < n; i++)
            px[i] = px[(size_t)(n - 1) * n + i] = px[(size_t)i * n] = px[(size_t)i * n + n - 1] = 0x2104;
        for (int32_t y = 0; y < 6; y++)
            for (int32_t x = 0; x < 6 - y; x++) alpha[(size_t)y * n + x] = 0;
        return CreateBitmap16(n, n, px.data(), alpha.data());
    }
    // The names with images 0, 1, 2, 0, ...; the view style given.
    HWND make(uint32_t view, const std::vector<std::wstring>& names, int32_t iconSize) {
        HWND h = CreateWindowExW(
            0, L"SysListView32", L"",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | view | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 0, 0,
            240, 160, parent, (void*)(intptr_t)7, nullptr, nullptr);
        EXPECT_NE(0u, h);
        small = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 2, 16);
        // The large list takes the icon size given, 32 or 48 in these tests, and the small one is
        // always 16.
        large = ImageList_Create(iconSize, iconSize, ILC_COLOR16 | ILC_MASK, 2, 16);
        const uint16_t colours[3] = {0x07E0, 0xF800, 0x001F};
        for (uint16_t c : colours) {
            HBITMAP b = icon(c);
            ImageList_Add(small, b, nullptr);
            ImageList_Add(large, b, nullptr);
            DeleteObject(b);
        }
        // LVM_SETIMAGELIST returns the list it replaces; there is none yet, so 0.
        EXPECT_EQ(0, SendMessageW(h, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)small));
        EXPECT_EQ(0, SendMessageW(h, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)large));
        // One column as wide as the control, with an empty title.
        LVCOLUMNW col = {LVCF_WIDTH | LVCF_TEXT, 0, 240, const_cast<wchar_t*>(L""), 0, 0};
        SendMessageW(h, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
        for (size_t i = 0; i < names.size(); i++) {
            // Images cycle 0, 1, 2 by index, and each item's parameter is 100 plus its index.
            LVITEMW item = {LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM,
                            (int32_t)i,
                            0,
                            0,
                            0,
                            const_cast<wchar_t*>(names[i].c_str()),
                            0,
                            (int32_t)(i % 3),
                            (LPARAM)(100 + i)};
            EXPECT_EQ((LRESULT)i, SendMessageW(h, LVM_INSERTITEMW, 0, (LPARAM)&item));
        }
        return h;
    }
    static int32_t selected(HWND h) { return (int32_t)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }
    static void select(HWND h, int32_t row) {
        LVITEMW item = {LVIF_STATE, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, nullptr, 0, 0, 0};
        SendMessageW(h, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
    }
    HIMAGELIST small = nullptr, large = nullptr;
};

const std::vector<std::wstring> kSuites = {L"Demo Game", L"Chess", L"Mail client with a long name", L"Notes", L"Maps",
                                           L"Radio",     L"Clock"};

TEST_F(ListViewImagesTest, ItemsKeepImagesAndParams) {
    HWND h = make(LVS_REPORT, kSuites, 32);
    EXPECT_EQ((LRESULT)small, SendMessageW(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    EXPECT_EQ((LRESULT)large, SendMessageW(h, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    // 5 names no image list kind, so nothing is set and 0 comes back.
    EXPECT_EQ(0, SendMessageW(h, LVM_SETIMAGELIST, 5, (LPARAM)small)) << "no such image list";
    wchar_t text[40];
    // iImage starts at -5, so the check below shows the get wrote it.
    LVITEMW item = {LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 2, 0, 0, 0, text, 40, -5, 0};
    EXPECT_EQ(1, SendMessageW(h, LVM_GETITEMW, 0, (LPARAM)&item));
    EXPECT_EQ(std::wstring(L"Mail client with a long name"), text);
    EXPECT_EQ(2, item.iImage);
    EXPECT_EQ(102, item.lParam);
    LVITEMW change = {LVIF_IMAGE, 2, 0, 0, 0, nullptr, 0, 0, 0};
    // LVIF_IMAGE alone changes only the image, here to 0.
    EXPECT_EQ(1, SendMessageW(h, LVM_SETITEMW, 0, (LPARAM)&change));
    EXPECT_EQ(1, SendMessageW(h, LVM_GETITEMW, 0, (LPARAM)&item));
    EXPECT_EQ(0, item.iImage);
    item.iItem = 7;
    // Items run 0 to 6, so 7 is past the end.
    EXPECT_EQ(0, SendMessageW(h, LVM_GETITEMW, 0, (LPARAM)&item)) << "no such item";
    // rows are as high as the small images and 2 when these are taller than the font
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    EXPECT_EQ(1, SendMessageW(h, LVM_GETITEMRECT, 1, (LPARAM)&r));
    // With no heading, row 1 runs from y 18 to 36.
    EXPECT_EQ(18, r.top);
    EXPECT_EQ(36, r.bottom);
    // 160 / 18 is 8.9, and only whole rows are counted.
    EXPECT_EQ(8, SendMessageW(h, LVM_GETCOUNTPERPAGE, 0, 0)) << "160 / 18";
    // LVSCW_AUTOSIZE: the widest text, the image and the margins
    EXPECT_EQ(1, SendMessageW(h, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
    int32_t widest = (int32_t)SendMessageW(h, LVM_GETSTRINGWIDTHW, 0, (LPARAM)L"Mail client with a long name");
    EXPECT_EQ(widest + 4 + 16 + 4, SendMessageW(h, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(1, SendMessageW(h, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_EQ(240, SendMessageW(h, LVM_GETCOLUMNWIDTH, 0, 0)) << "the last column fills the width";
    DestroyWindow(h);
}

TEST_F(ListViewImagesTest, IconViewKeysByTable) {
    // cells are 80 wide (three across 240), the 32-pixel image over a label: 7 items
    // make lines of 3, 3 and 1
    struct Case {
        const char* name;
        int32_t start;
        std::vector<UINT> keys;
        int32_t expected;
    };
    // Lines run 0 to 2, 3 to 5 and 6: Down from 4 finds no item under it and takes 6, the last of
    // the short line, while Up from 5 goes straight up to 2.
    const Case cases[] = {
        {"Right", 0, {VK_RIGHT}, 1},
        {"Right at a line's end goes on to the next", 2, {VK_RIGHT}, 3},
        {"Left at the first stays", 0, {VK_LEFT}, 0},
        {"Down a line", 1, {VK_DOWN}, 4},
        {"Down to the short last line takes its last", 4, {VK_DOWN}, 6},
        {"Down on the last line stays", 6, {VK_DOWN}, 6},
        {"Up a line", 5, {VK_UP}, 2},
        {"Up on the first line stays", 1, {VK_UP}, 1},
        {"End", 0, {VK_END}, 6},
        {"Home", 5, {VK_HOME}, 0},
    };
    for (const Case& c : cases) {
        HWND h = make(LVS_ICON, kSuites, 32);
        // Each case gets a new control and new image lists, which are freed at the end of the case
        // and set to null.
        select(h, c.start);
        for (UINT k : c.keys) SendMessageW(h, WM_KEYDOWN, k, 1);
        EXPECT_EQ(c.expected, selected(h)) << c.name;
        DestroyWindow(h);
        ImageList_Destroy(small);
        ImageList_Destroy(large);
        small = large = nullptr;
    }
}

TEST_F(ListViewImagesTest, IconViewHitsScrollsAndActivates) {
    HWND h = make(LVS_ICON, kSuites, 32);
    // cells 80 x (32 + 8 + 16 = 56)
    struct Hit {
        int32_t x, y, item;
    };
    // Cells are 80 wide and 56 high: (239, 55) is the last pixel of cell 2, (10, 56) the first
    // line of cell 3, and (90, 120) falls in the third line's second cell, which has no item.
    const Hit hits[] = {{10, 10, 0}, {100, 50, 1}, {239, 55, 2}, {10, 56, 3}, {90, 120, -1}, {10, 150, 6}};
    for (const Hit& hit : hits) {
        LVHITTESTINFO info = {{hit.x, hit.y}, 0, 0, 0};
        EXPECT_EQ(hit.item, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&info)) << hit.x << "," << hit.y;
    }
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    EXPECT_EQ(1, SendMessageW(h, LVM_GETITEMRECT, 4, (LPARAM)&r));
    EXPECT_EQ(80, r.left);
    EXPECT_EQ(56, r.top);
    EXPECT_EQ(160, r.right);
    EXPECT_EQ(112, r.bottom);
    EXPECT_EQ(6, SendMessageW(h, LVM_GETCOUNTPERPAGE, 0, 0)) << "two whole lines of three in 160";
    SendMessageW(h, WM_KEYDOWN, VK_END, 1);
    // Item 6's line spans y 112 to 168, past the 160-pixel height, so the view scrolls by one line
    // and that line's first item, 3, is on top.
    EXPECT_EQ(3, SendMessageW(h, LVM_GETTOPINDEX, 0, 0)) << "the last line came into view";
    SendMessageW(h, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(0, SendMessageW(h, LVM_GETTOPINDEX, 0, 0)) << "and Up (Home) scrolls back";
    notices().clear();
    SendMessageW(h, WM_LBUTTONDBLCLK, 1, (LPARAM)(60 << 16 | 170));
    EXPECT_EQ(5, selected(h));
    // Exactly three: one change for the selection moving to 5, then the double tap, then the
    // activation.
    ASSERT_EQ(3u, notices().size());
    EXPECT_EQ(LVN_ITEMCHANGED, notices()[0].code);
    EXPECT_EQ(NM_DBLCLK, notices()[1].code);
    EXPECT_EQ(LVN_ITEMACTIVATE, notices()[2].code);
    DestroyWindow(h);
}

TEST_F(ListViewImagesTest, TheViewFollowsTheStyle) {
    HWND h = make(LVS_REPORT, kSuites, 32);
    LVHITTESTINFO info = {{100, 20}, 0, 0, 0};
    // In report view the rows are 18 high with no heading, so y 20 is row 1.
    EXPECT_EQ(1, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&info)) << "report: the second row";
    // Only the style bits change, yet the next hit test already uses the icon layout.
    SetWindowLongW(h, GWL_STYLE, (GetWindowLongW(h, GWL_STYLE) & ~(int32_t)LVS_TYPEMASK) | LVS_ICON);
    // (100, 20) in icon view is column 1 of the first line.
    EXPECT_EQ(1, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&info)) << "icons: the second cell";
    info.pt = {10, 70};
    // y 70 lies in the second line (y 56 to 111), column 0: item 3.
    EXPECT_EQ(3, SendMessageW(h, LVM_HITTEST, 0, (LPARAM)&info)) << "icons: the second line";
    DestroyWindow(h);
}

TEST_F(ListViewImagesTest, Pictures) {
    struct Case {
        const char* name;
        uint32_t view;
        int32_t iconSize;
        int32_t selected;
    };
    const Case cases[] = {
        {"listview_report_icons", LVS_REPORT, 32, 1},
        {"listview_icons_32", LVS_ICON, 32, 2},
        {"listview_icons_48", LVS_ICON, 48, 4},
    };
    for (const Case& c : cases) {
        HWND h = make(c.view, kSuites, c.iconSize);
        // The report case widens its one column to the control's width before painting.
        if (c.view == LVS_REPORT) SendMessageW(h, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
        select(h, c.selected);
        // Scrolls the selected item into view so that it is in the picture.
        SendMessageW(h, LVM_ENSUREVISIBLE, (WPARAM)c.selected, 0);
        paintAll();
        EXPECT_EQ("", comparePicture(h, c.name)) << c.name;
        DestroyWindow(h);
        ImageList_Destroy(small);
        ImageList_Destroy(large);
        small = large = nullptr;
    }
}

}  // namespace
