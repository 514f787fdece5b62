// BUTTON: the check state lives in a map by window, touched by the window's thread.
#include "platform/button.h"

#include "platform/control_draw.h"
#include "platform/control_state.h"

namespace {

// The map is allocated with new and never freed, so a window destroyed late in exit still finds
// it. It stores only BST_CHECKED or BST_UNCHECKED, because setCheck folds every other value to
// unchecked.
ControlState<uint32_t>& checks = *new ControlState<uint32_t>;

// A window with no entry, before WM_CREATE or after WM_DESTROY, reads as unchecked.
uint32_t checkOf(HWND hwnd) { return checks.get(hwnd, BST_UNCHECKED); }

// The low four style bits pick the kind, so BS_PUSHBUTTON and BS_DEFPUSHBUTTON both fail
// isCheckBox and paint as push buttons.
uint32_t kindOf(HWND hwnd) { return (uint32_t)GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK; }
bool isCheckBox(HWND hwnd) { return kindOf(hwnd) == BS_CHECKBOX || kindOf(hwnd) == BS_AUTOCHECKBOX; }

enum : int32_t { BOX = 11, BOX_GAP = 5 };

// Units are drawn left to right from x, and x advances by each returned width, so a unit of 0
// takes no room.
void drawText(ControlCanvas* c, const wchar_t* text, int32_t n, int32_t x, int32_t y, uint16_t pixel) {
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    for (int32_t i = 0; i < n; i++) x += ControlDrawUnit(c, font, (uint16_t)text[i], x, y, pixel);
}

// The advances are summed the same way drawText steps, so centring and the focus band line up with
// the drawn label.
int32_t textWidth(const wchar_t* text, int32_t n) {
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    int32_t w = 0;
    for (int32_t i = 0; i < n; i++) w += ControlUnitWidth(font, (uint16_t)text[i]);
    return w;
}

void paint(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    ControlCanvas c;
    // Nothing is drawn when the canvas cannot be opened: an empty client area, a side over 4096,
    // or no memory.
    if (!ControlCanvasOpen(&c, r.right, r.bottom)) return;
    const MkFont* font = FontGetDefaultRecord(0, 0, 0, 0);
    // Without a font the height is taken as 14, so vertical centring still has a value.
    const int32_t fh = font ? font->height : 14;
    const bool focused = GetFocus() == hwnd;
    const bool enabled = IsWindowEnabled(hwnd) != 0;
    const uint16_t ink = enabled ? BUTTON_PIXEL_TEXT : BUTTON_PIXEL_GRAYED;
    wchar_t text[256];
    const int32_t n = GetWindowTextW(hwnd, text, 256);
    ControlFill(&c, 0, 0, r.right, r.bottom, BUTTON_PIXEL_BACKGROUND);
    // For a client height of 24 and a font height of 14, ty = (24 - 14) / 2 = 5.
    const int32_t ty = (r.bottom - fh) / 2;
    if (isCheckBox(hwnd)) {
        // The 11-pixel box is centred vertically; for a height of 24, by = 6 and the box covers
        // rows 6 to 16.
        const int32_t by = (r.bottom - BOX) / 2;
        ControlFill(&c, 0, by, BOX, by + BOX, enabled ? BUTTON_PIXEL_TEXT : BUTTON_PIXEL_GRAYED);
        // Clearing the inside of the ink-coloured square leaves a one-pixel outline.
        ControlFill(&c, 1, by + 1, BOX - 1, by + BOX - 1, BUTTON_PIXEL_BACKGROUND);
        if (checkOf(hwnd) == BST_CHECKED) {
            // a tick: down from (2, 5) to (4, 7), then up to (8, 3), two pixels thick
            const int32_t tick[][2] = {{2, 5}, {3, 6}, {4, 7}, {5, 6}, {6, 5}, {7, 4}, {8, 3}};
            // Each point fills one column two rows tall, which makes the tick two pixels thick.
            for (const auto& p : tick) ControlFill(&c, p[0], by + p[1], p[0] + 1, by + p[1] + 2, ink);
        }
        const int32_t tx = BOX + BOX_GAP;
        // The focus band reaches 2 pixels past the label on each side and 1 above and below it;
        // the label is then drawn in the background colour over the band.
        if (focused) ControlFill(&c, tx - 2, ty - 1, tx + textWidth(text, n) + 2, ty + fh + 1, BUTTON_PIXEL_FOCUS);
        drawText(&c, text, n, tx, ty, focused ? (uint16_t)BUTTON_PIXEL_BACKGROUND : ink);
    } else {
        // The frame fill followed by an inner fill leaves a one-pixel border; a focused button
        // comes out as one solid block of the focus colour.
        ControlFill(&c, 0, 0, r.right, r.bottom, focused ? BUTTON_PIXEL_FOCUS : BUTTON_PIXEL_FRAME);
        ControlFill(&c, 1, 1, r.right - 1, r.bottom - 1, focused ? BUTTON_PIXEL_FOCUS : BUTTON_PIXEL_BACKGROUND);
        // The label is centred across the width: a width of 80 and a label 30 wide give x = 25.
        drawText(&c, text, n, (r.right - textWidth(text, n)) / 2, ty,
                 focused ? (uint16_t)BUTTON_PIXEL_BACKGROUND : ink);
    }
    // The copy must come before the close, because closing frees the canvas pixels.
    ControlCanvasCopy(&c, dc);
    ControlCanvasClose(&c);
}

void setCheck(HWND hwnd, uint32_t state) {
    checks.put(hwnd, state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
    // The whole window is repainted without an erase, since paint covers every pixel.
    InvalidateRect(hwnd, nullptr, 0);
}

void press(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    // An auto check box flips before the parent is told, so a BM_GETCHECK sent from the parent's
    // WM_COMMAND handler already sees the new state.
    if (kindOf(hwnd) == BS_AUTOCHECKBOX) setCheck(hwnd, checkOf(hwnd) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    HWND parent = GetParent(hwnd);
    const int32_t id = GetWindowLongW(hwnd, GWL_ID);
    // The low word of wParam carries the id and the high word BN_CLICKED (0), so id 1001 gives
    // wParam 1001; lParam is the button itself.
    if (parent != 0) SendMessageW(parent, WM_COMMAND, (WPARAM)((uint32_t)id & 0xFFFF) | (BN_CLICKED << 16), hwnd);
}

}  // namespace

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The explicit store gives every live button an entry from creation on.
            setCheck(hwnd, BST_UNCHECKED);
            return 0;
        case WM_PAINT:
            return ControlPaint(hwnd, paint);
        case WM_ERASEBKGND:
            // Returning 1 skips the erase, because paint fills the whole client area itself.
            return 1;
        case WM_SETTEXT:
        case WM_ENABLE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Default handling first stores the new text, enabled state or focus, and the repaint
            // that follows then shows it.
            LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, 0);
            return done;
        }
        case WM_GETDLGCODE:
            // Only push buttons claim DLGC_UNDEFPUSHBUTTON; check boxes report DLGC_BUTTON alone.
            return isCheckBox(hwnd) ? DLGC_BUTTON : (DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
        case WM_LBUTTONDOWN:
            // A button press happens on release; the press down only takes the focus.
            SetFocus(hwnd);
            return 0;
        case WM_LBUTTONUP: {
            RECT r;
            GetClientRect(hwnd, &r);
            // The coordinates are read as signed 16-bit values, so a release left of or above the
            // window gives negative numbers and fails the test.
            const int32_t x = (int16_t)(lParam & 0xFFFF), y = (int16_t)((lParam >> 16) & 0xFFFF);
            if (x >= 0 && y >= 0 && x < r.right && y < r.bottom) press(hwnd);  // a lift outside does nothing
            return 0;
        }
        case WM_KEYDOWN:
            // Return reaches this point inside a dialog because IsDialogMessageW passes Return
            // through to controls that report DLGC_BUTTON.
            if (wParam == ' ' || wParam == VK_RETURN) press(hwnd);
            return 0;
        case BM_CLICK:
            press(hwnd);
            return 0;
        case BM_GETCHECK:
            return checkOf(hwnd);
        case BM_SETCHECK:
            setCheck(hwnd, (uint32_t)wParam);
            return 0;
        case WM_DESTROY:
            // With its entry removed, the window reads as unchecked from then on.
            checks.erase(hwnd);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
