// The list view in report view as a picker uses it: columns, rows, the one selected
// and focused row, keys, taps and double taps, hit tests, and its picture.
#include "platform/listview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control_support.h"

namespace {

using control_test::ControlTest;
using control_test::notices;

class ListViewTest : public ControlTest {
protected:
    // Two columns and the rows (number, name), as the phone-book picker fills them.
    HWND make(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
        HWND h = CreateWindowExW(0, L"SysListView32", L"", 0x5080080D, 0, 0, 120, 80, parent, (void*)(intptr_t)3,
                                 nullptr, nullptr);
        EXPECT_NE(0u, h);
        const wchar_t* titles[2] = {L"Phone", L"Name"};
        for (int i = 0; i < 2; i++) {
            LVCOLUMNW col = {LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_LEFT, 0, titles[i], 0, i};
            col.cx = (int32_t)SendMessageW(h, LVM_GETSTRINGWIDTHW, 0, (LPARAM)titles[i]) + 15;
            EXPECT_EQ(i, SendMessageW(h, LVM_INSERTCOLUMNW, (WPARAM)i, (LPARAM)&col));
        }
        SendMessageW(h, LVM_SETCOLUMNWIDTH, 0, 60);
        SendMessageW(h, LVM_SETCOLUMNWIDTH, 1, 55);
        for (size_t i = 0; i < rows.size(); i++) {
            LVITEMW item = {LVIF_TEXT, (int32_t)i, 0, 0, 0, const_cast<wchar_t*>(rows[i].first.c_str()), 0, 0, 0};
            EXPECT_EQ((LRESULT)i, SendMessageW(h, LVM_INSERTITEMW, 0, (LPARAM)&item));
            item.iSubItem = 1;
            item.pszText = const_cast<wchar_t*>(rows[i].second.c_str());
            EXPECT_EQ(1, SendMessageW(h, LVM_SETITEMTEXTW, i, (LPARAM)&item));
        }
        return h;
    }
    static int32_t selected(HWND h) { return (int32_t)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }
    static int32_t focusedRow(HWND h) { return (int32_t)SendMessageW(h, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED); }
    static std::wstring cell(HWND h, int32_t row, int32_t column) {
        wchar_t buffer[32];
        LVITEMW item = {LVIF_TEXT, row, column, 0, 0, buffer, 32, 0, 0};
        LRESULT n = SendMessageW(h, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
        return std::wstring(buffer, (size_t)n);
    }
    static void select(HWND h, int32_t row) {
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
    EXPECT_EQ(L"", cell(h, 9, 0)) << "a missing row has no text";
    EXPECT_EQ(60, SendMessageW(h, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(55, SendMessageW(h, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_EQ(0, SendMessageW(h, LVM_SETCOLUMNWIDTH, 2, 10)) << "no third column";
    EXPECT_EQ(-1, selected(h)) << "nothing selected at first";
    wchar_t tiny[3];
    LVITEMW item = {LVIF_TEXT, 0, 0, 0, 0, tiny, 3, 0, 0};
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
        if (c.start >= 0) select(h, c.start);
        for (UINT k : c.keys) SendMessageW(h, WM_KEYDOWN, k, 1);
        EXPECT_EQ(c.expected, selected(h)) << c.name;
        EXPECT_EQ(c.expected, focusedRow(h)) << c.name << ": the focus goes with the selection";
        EXPECT_EQ(LVIS_SELECTED, SendMessageW(h, LVM_GETITEMSTATE, (WPARAM)c.expected, LVIS_SELECTED)) << c.name;
        DestroyWindow(h);
    }
}

TEST_F(ListViewTest, OneSelectionOnlyAndAnEmptyList) {
    HWND h = make(kBook);
    select(h, 1);
    select(h, 3);
    EXPECT_EQ(3, selected(h));
    EXPECT_EQ(-1, (int32_t)SendMessageW(h, LVM_GETNEXTITEM, 3, LVNI_SELECTED)) << "a single-selection list";
    EXPECT_EQ(1, SendMessageW(h, LVM_DELETEITEM, 3, 0));
    EXPECT_EQ(-1, selected(h)) << "the selected row went";
    EXPECT_EQ(1, SendMessageW(h, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(0, SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
    SendMessageW(h, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(-1, selected(h)) << "keys on an empty list select nothing";
    LVHITTESTINFO hit = {{10, 30}, 0, 0, 0};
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
    SendMessageW(h, WM_LBUTTONDOWN, 1, (LPARAM)(33 << 16 | 10));
    EXPECT_EQ(1, selected(h)) << "a tap selects";
    EXPECT_EQ(h, GetFocus()) << "and takes the focus";
    SendMessageW(h, WM_LBUTTONDBLCLK, 1, (LPARAM)(50 << 16 | 10));
    EXPECT_EQ(2, selected(h)) << "a double tap selects its row";
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ((UINT)WM_NOTIFY, notices().back().message);
    EXPECT_EQ(NM_DBLCLK, notices().back().code) << "and tells the parent";
    EXPECT_EQ(3u, notices().back().id);
    SendMessageW(h, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(NM_RETURN, notices().back().code);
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
    EXPECT_EQ(19 - 3, top) << "four rows fit under the heading; the last is the bottom one";
    EXPECT_EQ(1, SendMessageW(h, LVM_ENSUREVISIBLE, 2, 0));
    EXPECT_EQ(2, SendMessageW(h, LVM_GETTOPINDEX, 0, 0));
    DestroyWindow(h);
}

TEST_F(ListViewTest, Picture) {
    HWND h = make(kBook);
    select(h, 1);
    UpdateWindow(h);
    EXPECT_EQ("", comparePicture(h, "listview_report"));
    DestroyWindow(h);
}

}  // namespace
