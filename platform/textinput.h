// Text from the desktop's keyboard and input methods. SDL's text input (committed
// UTF-8) becomes WM_CHAR messages to the focus window, one per UTF-16 unit, a character
// beyond the BMP as its surrogate pair; SDL's composition (the input method's text not
// yet committed) is kept in the one input context of the process and announced to the
// focus window as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and
// WM_IME_ENDCOMPOSITION, as the device's input-method manager does.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/window.h"

typedef uint32_t HIMC;
enum : uint32_t { GCS_COMPSTR = 0x0008, GCS_CURSORPOS = 0x0080, GCS_RESULTSTR = 0x0800 };

// UTF-8 to UTF-16 units; a malformed or overlong sequence, a surrogate encoded in UTF-8
// and a code point above U+10FFFF each become U+FFFD.
std::vector<uint16_t> TextInputUtf8ToUtf16(const char* text, size_t n);

// The input context of a window of this process (the process has one); 0 for none.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// GCS_COMPSTR (the composition), GCS_RESULTSTR (the text last committed while
// composing): copies at most bytes / 2 UTF-16 units into buffer (no terminator) and
// gives the bytes copied, or the bytes needed for a null buffer or 0 bytes.
// GCS_CURSORPOS: the cursor's unit in the composition. A negative value on a bad
// context or index.
int32_t ImmGetCompositionStringW(HIMC context, uint32_t index, void* buffer, uint32_t bytes);

// SDL_TEXTINPUT: ends a composition (WM_IME_COMPOSITION with GCS_RESULTSTR, then
// WM_IME_ENDCOMPOSITION) and posts the text as WM_CHAR (lParam 1) to the focus window.
// The number of units posted; 0 without a focus window.
int32_t TextInputCommit(const char* utf8);
// SDL_TEXTEDITING: the composition is now text, the cursor at unit cursor (clamped); an
// empty text ends the composition.
void TextInputCompose(const char* utf8, int32_t cursor);
// Forgets the composition (the focus moved), without messages.
void TextInputReset(void);
