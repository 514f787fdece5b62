// The wait cursor as a person sees it on the desktop window (the wait mark over the
// centre of the picture, the screen image untouched), and the desktop's context-menu
// inputs: the right mouse button and the Menu key.
#include "platform/cursor.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/display.h"
#include "platform/display_libraries.h"
#include "platform/menu.h"

namespace {

TEST(Cursor, SetReturnsThePreviousOne) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(nullptr, arrow);
    ASSERT_NE(nullptr, wait);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(nullptr, LoadCursorW(nullptr, 12345));
    SetCursor(arrow);
    CursorTakeChanged();
    struct Case {
        HCURSOR set;
        HCURSOR previous;
        int isWait;
        int changed;
    };
    const Case cases[] = {{wait, arrow, 1, 1}, {wait, wait, 1, 0}, {arrow, wait, 0, 1}, {nullptr, arrow, 0, 1}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        EXPECT_EQ(c.previous, SetCursor(c.set)) << i;
        EXPECT_EQ(c.set, GetCursor()) << i;
        EXPECT_EQ(c.isWait, CursorIsWait()) << i;
        EXPECT_EQ(c.changed, CursorTakeChanged()) << i;
    }
    SetCursor(arrow);
}

std::vector<UINT>& contextMenus() {
    static std::vector<UINT> list;
    return list;
}
LPARAM contextMenuPoint = 0;
LRESULT recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU) {
        contextMenus().push_back(message);
        contextMenuPoint = lParam;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(Cursor, TheDisplayDrawsTheWaitMarkAndTakesTheDesktopsMenuInputs) {
    int32_t count = 0;
    const DisplayKeyBinding* keys = DisplayDefaultKeys(&count);
    {
        [[maybe_unused]] DisplayLibraries loading;
        ASSERT_EQ(1, DisplayOpen(60, 40, 2, "cursor", keys, count));
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = recorder;
    wc.lpszClassName = L"CursorTestWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, L"CursorTestWindow", L"", WS_VISIBLE, 0, 0, 60, 40, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(0u, w);
    SetActiveWindow(w);
    SetFocus(w);
    // Three read-backs of the 60 x 40 window: before the wait cursor, while it is set, and after
    // it is put back.
    std::vector<uint16_t> before(60 * 40), waiting(60 * 40), after(60 * 40);
    const uint16_t* image = DisplayPixels();
    // A copy of the screen image itself, so the test can show the mark appears only in what
    // DisplayReadBack returns and never in DisplayPixels.
    std::vector<uint16_t> imageBefore(image, image + 60 * 40);
    ASSERT_EQ(1, DisplayReadBack(before.data()));
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The pump must run before the read-back, or the wait mark would not yet be drawn.
    DisplayPump();
    ASSERT_EQ(1, DisplayReadBack(waiting.data()));
    // the hourglass: 13 x 17 at the centre, its top bar black, its glass white
    EXPECT_EQ(0x0000, waiting[(size_t)11 * 60 + 30]) << "the top bar";
    // Index is row * 60 + column. A 13 x 17 mark centred in 60 x 40 spans rows (40 - 17) / 2 = 11
    // to 27 and columns (60 - 13) / 2 = 23 to 35, so (11, 30) is on its top row.
    EXPECT_EQ(0xFFFF, before[(size_t)11 * 60 + 30]);
    EXPECT_EQ(0x0000, waiting[(size_t)23 * 60 + 29]) << "the sand that fell";
    EXPECT_EQ(0xFFFF, waiting[(size_t)20 * 60 + 30]) << "the glass above it";
    EXPECT_EQ(before[0], waiting[0]) << "the corners are as they were";
    EXPECT_EQ(imageBefore, std::vector<uint16_t>(image, image + 60 * 40)) << "the screen image is not touched";
    SetCursor(previous);
    DisplayPump();
    ASSERT_EQ(1, DisplayReadBack(after.data()));
    EXPECT_EQ(before, after) << "the mark goes with the wait cursor";

    // the right mouse button at device (10, 5) (window pixels doubled), then the Menu key
    contextMenus().clear();
    DisplayInjectMouse(21, 11, SDL_BUTTON_RIGHT, 1);
    DisplayInjectMouse(21, 11, SDL_BUTTON_RIGHT, 0);
    DisplayInjectKey(SDLK_APPLICATION, 1);
    DisplayInjectKey(SDLK_APPLICATION, 0);
    MSG msg;
    // Each round moves the display's input into the queue and dispatches it to recorder. The loop
    // ends once both requests have arrived, or after 100 rounds.
    for (int i = 0; i < 100 && contextMenus().size() < 2; i++) {
        DisplayPump();
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    EXPECT_EQ(2u, contextMenus().size());
    // The point of the last WM_CONTEXTMENU is the one kept, so -1 shows the key's request arrived
    // after the button's.
    EXPECT_EQ(-1, contextMenuPoint) << "the key's request comes last, without a point";
    DestroyWindow(w);
    UnregisterClassW(L"CursorTestWindow", nullptr);
    {
        [[maybe_unused]] DisplayLibraries unloading;
        DisplayClose();
    }
}

}  // namespace
