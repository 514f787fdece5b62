// The EDIT control's hot paths with a full text box of 5000 units: one typed character
// (layout and scrolling included) and one paint of a 240 x 80 control.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/edit.h"

namespace {

struct Bench {
    std::vector<uint16_t> screen = std::vector<uint16_t>(240 * 320);
    HWND edit = 0;
    explicit Bench(uint32_t style) {
        FontLayerStart(bitmap_font::renderer());
        WindowSetScreen(screen.data(), 240, 320);
        edit = CreateWindowExW(0, L"EDIT", L"", WS_VISIBLE | WS_BORDER | style, 0, 0, 240, 80, 0, nullptr, nullptr,
                               nullptr);
        std::wstring text;
        // Every fortieth unit is a blank, giving a multi-line control places to break lines. The
        // text is 4999 units long, so while the typed 'x' stands it holds 5000.
        for (int i = 0; i < 4999; i++) text += i % 40 == 39 ? L' ' : (wchar_t)(L'a' + i % 26);
        SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)text.c_str());
        // The caret goes to the middle of the text, away from both ends, before the control takes
        // the focus.
        SendMessageW(edit, EM_SETSEL, 2500, 2500);
        SetFocus(edit);
    }
    // Teardown runs in reverse order of setup: the focus is dropped before the control is
    // destroyed, and the screen is unset before the font layer stops.
    ~Bench() {
        SetFocus(0);
        DestroyWindow(edit);
        WindowSetScreen(nullptr, 0, 0);
        FontLayerStop();
    }
};

void BM_EditTypeOneCharacter(benchmark::State& state) {
    // Argument 0 measures a one-line control that scrolls sideways; argument 1 measures a
    // multi-line control that wraps.
    Bench b(state.range(0) ? ES_MULTILINE : ES_AUTOHSCROLL);
    for (auto _ : state) {
        SendMessageW(b.edit, WM_CHAR, 'x', 1);
        // The backspace removes the 'x', so every iteration starts from the same 4999 units and
        // caret. That is why two items are counted per iteration.
        SendMessageW(b.edit, WM_CHAR, VK_BACK, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_EditTypeOneCharacter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EditPaint(benchmark::State& state) {
    Bench b(ES_MULTILINE);
    for (auto _ : state) {
        // The update rectangle is invalidated without erasing, and UpdateWindow paints it at once,
        // so each iteration is exactly one paint.
        InvalidateRect(b.edit, nullptr, 0);
        UpdateWindow(b.edit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
