// What the window system's controls paint with: a scratch surface of the control's size
// in low memory (the font layer draws only into such surfaces), filled and written
// into, then copied into the window's device context.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/font.h"
#include "platform/window.h"

struct ControlCanvas {
    MkSurface surface;
    MkClip clip;  // where fills and text land; the whole surface at first
};

// False (nothing held) for an empty size or no memory.
bool ControlCanvasOpen(ControlCanvas* c, int32_t width, int32_t height);
void ControlCanvasClose(ControlCanvas* c);
void ControlCanvasClip(ControlCanvas* c, const RECT& r);
void ControlFill(ControlCanvas* c, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t pixel);
// One unit in the font at (x, y), the cell's top; its advance (0 for the unit 0).
int32_t ControlDrawUnit(ControlCanvas* c, const MkFont* font, uint16_t unit, int32_t x, int32_t y, uint16_t pixel);
int32_t ControlUnitWidth(const MkFont* font, uint16_t unit);
// Copies the canvas to the device context's window origin, cut to its clip.
void ControlCanvasCopy(const ControlCanvas* c, HDC dc);
// WM_PAINT for a control: paint runs between BeginPaint and EndPaint; the message's answer.
LRESULT ControlPaint(HWND hwnd, void (*paint)(HWND hwnd, HDC dc));

// The programs' full-screen boxes (the system message box, the manager's own): a title
// line with the caption in bold over the body, the text wrapped at words below it.
enum : uint16_t {
    CONTROL_PIXEL_BOX_TITLE = 0x0010,
    CONTROL_PIXEL_BOX_TITLE_TEXT = 0xFFFF,
    CONTROL_PIXEL_BOX_BODY = 0xFFFF,
    CONTROL_PIXEL_BOX_TEXT = 0x0000,
};
int32_t ControlBoxTitleHeight(void);
// The title line across width at the canvas's top.
void ControlDrawBoxTitle(ControlCanvas* c, const std::wstring& caption, int32_t width);
// The text wrapped within width at (left, top); lines that do not fit in height whole
// are left out.
void ControlDrawBoxText(ControlCanvas* c, const std::wstring& text, int32_t left, int32_t top, int32_t width,
                        int32_t height);
