// Message names for trace lines, and the plain message boxes with their captions, their
// text and their buttons drawn.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/common/msgbox.h"
#include "host/common/winmsg.h"
#include "platform/bitmap_font.h"
#include "platform/control_draw.h"
#include "platform/font.h"
#include "platform/menubar.h"
#include "platform/textwrap.h"
#include "support/menubar_label.h"

namespace {

// Program and standard messages get names. A number without a name comes as four hex digits: 0x4B3
// as "0x04B3", and 74565, which is 0x12345, as its low four digits "0x2345".
TEST(WindowMessageNames, ProgramAndStandardMessagesAndUnknownNumbers) {
    struct Case {
        UINT number;
        const wchar_t* name;
    };
    const Case cases[] = {
        {0x4A0, L"VM_NOTIFY_STOP_MIDLET"},
        {WM_USER + 0x64, L"AMS_COMMANDLINE"},
        {0x4B2, L"WM_CLOSE_MODAL_DIALOG"},
        {0x4A1, L"VM_NOTIFY_APPDESTORYED"},
        {0x004A, L"WM_COPYDATA"},
        {0x0312, L"WM_HOTKEY"},
        {74565, L"0x2345"},
        {0x4B3, L"0x04B3"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::wstring(GetWindowMessageName(c.number)), c.name) << c.number;
}

TEST(HostMessageBox, CaptionsByKindAndTheAnswerGivenBack) {
    // A directory per process, so test binaries running at once do not share one.
    std::string dir = "/tmp/movane-msgbox-test-" + std::to_string(getpid());
    setenv("MOVANE_RUNTIME_DIR", dir.c_str(), 1);
    struct Case {
        int32_t kind;
        const wchar_t* caption;
        int32_t answer;
    };
    // The caption depends on the kind. MSGBOX_ERROR and the unknown kind 9 get only the common
    // prefix with its trailing blank. The answer is posted as WM_COMMAND and must come back as the
    // result.
    const Case cases[] = {
        {MSGBOX_RESUME, L"Movane Resume or Stop", IDNO},
        {MSGBOX_ROTATION, L"Movane Rotation Detected", IDOK},
        {MSGBOX_ERROR, L"Movane ", IDOK},
        {9, L"Movane ", IDOK},
    };
    // Statics let the observer lambda, which captures nothing, reach the current case and pass
    // back the kind it saw.
    static const Case* current;
    static int32_t kindWhileUp;
    for (const Case& c : cases) {
        current = &c;
        WindowSetMessageBoxObserver([](HWND box, const wchar_t* caption, const wchar_t*) {
            EXPECT_EQ(std::wstring(caption), current->caption);
            // The kind is read while the box is up; after the return, it must be MSGBOX_NONE.
            kindWhileUp = GetMessageBoxKind();
            PostMessageW(box, WM_COMMAND, (WPARAM)current->answer, 0);
        });
        EXPECT_EQ(ShowMessageBox(0, c.kind, L"text"), c.answer) << c.kind;
        EXPECT_EQ(kindWhileUp, c.kind);
        EXPECT_EQ(GetMessageBoxKind(), MSGBOX_NONE) << "cleared when the box ends";
    }
    WindowSetMessageBoxObserver(nullptr);
}

// The screen turning while the resume prompt is up answers it with Yes; with the
// rotation notice up it changes nothing.
TEST(HostMessageBox, RotationAnswersTheResumePromptOnly) {
    std::string dir = "/tmp/movane-msgbox-test-" + std::to_string(getpid());
    setenv("MOVANE_RUNTIME_DIR", dir.c_str(), 1);
    struct Case {
        int32_t kind;
        int32_t expected;
    };
    // For the resume prompt, rotation must give IDYES; for the rotation notice, the posted IDOK
    // stands.
    const Case cases[] = {{MSGBOX_RESUME, IDYES}, {MSGBOX_ROTATION, IDOK}};
    for (const Case& c : cases) {
        WindowSetMessageBoxObserver([](HWND box, const wchar_t*, const wchar_t*) {
            // While the box is up, hooking returns 1 and the hooked box is this one; once the box
            // ends, it must read 0.
            EXPECT_EQ(HookMessageBox(0, 0), 1);
            EXPECT_EQ(GetHookedMessageBox(), box);
            // It is sent, not posted, so it is handled before the WM_COMMAND below. The resume
            // case still expects IDYES, so the later IDNO must not replace the answer.
            SendMessageW(box, WM_SETTINGCHANGE, 0x3002, 0);
            // anything else ends the box with OK or No after the rotation's answer
            PostMessageW(box, WM_COMMAND, GetMessageBoxKind() == MSGBOX_RESUME ? IDNO : IDOK, 0);
        });
        EXPECT_EQ(ShowMessageBox(0, c.kind, L"text"), c.expected) << c.kind;
        EXPECT_EQ(GetHookedMessageBox(), 0u);
    }
    WindowSetMessageBoxObserver(nullptr);
}

// The resume question as the person sees it: the caption on the title line, the question
// wrapped over the body, Yes and No on its soft-key bar; Return, the soft keys, a tap on
// a button and the desktop's close button each answer it.
TEST(HostMessageBox, TheResumeQuestionIsDrawnAndEachInputAnswersIt) {
    std::string dir = "/tmp/movane-msgbox-test-" + std::to_string(getpid());
    setenv("MOVANE_RUNTIME_DIR", dir.c_str(), 1);
    constexpr int32_t kScreenW = 120, kScreenH = 160;
    ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
    // Statics here and below are reached from lambdas that capture nothing.
    static std::vector<uint16_t> screen;
    screen.assign((size_t)kScreenW * kScreenH, 0x1234);
    WindowSetScreen(screen.data(), kScreenW, kScreenH);
    static const std::wstring question = L"The application Tetra Blocks is paused. Do you want to resume?";
    struct Case {
        const char* name;
        void (*input)(HWND box);
        int32_t expected;
    };
    static auto key = [](UINT vk) {
        WindowPostKey(vk, 1, 0);
        WindowPostKey(vk, 0, 0);
    };
    static auto tap = [](int32_t x) {
        // Taps the middle of the bar row; x=10 falls on the left button and kScreenW-10 on the
        // right.
        WindowPostPointer(WM_LBUTTONDOWN, x, kScreenH - MenuBarHeight() / 2);
        WindowPostPointer(WM_LBUTTONUP, x, kScreenH - MenuBarHeight() / 2);
    };
    const Case cases[] = {
        {"Return", [](HWND) { key(VK_RETURN); }, IDYES},
        {"Escape", [](HWND) { key(VK_ESCAPE); }, IDNO},
        {"first soft key", [](HWND) { key(VK_SOFT1); }, IDYES},
        {"second soft key", [](HWND) { key(VK_SOFT2); }, IDNO},
        {"tap on Yes", [](HWND) { tap(10); }, IDYES},
        {"tap on No", [](HWND) { tap(kScreenW - 10); }, IDNO},
        {"the desktop's close button", [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, IDNO},
    };
    // Counts what is drawn: title ink above the title height, text lines and stray text in the
    // margins, and label ink on each half of the bar.
    struct Seen {
        int32_t titleInk, textLines, textOutside, leftLabelInk, rightLabelInk;
        std::wstring left, right;
    };
    static Seen seen;
    static const Case* current;
    // the program's screen under the box, painted again when the box goes
    WNDCLASSW wc = {};
    // The owner fills the whole screen with 0x1234 on WM_PAINT, so the screen returns to that fill
    // only when the owner is painted again.
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r = {0, 0, kScreenW, kScreenH};
        FillRectPixel(dc, &r, 0x1234);
        EndPaint(hwnd, &ps);
        return 0;
    };
    wc.lpszClassName = L"ResumeOwner";
    RegisterClassW(&wc);
    HWND owner =
        CreateWindowExW(0, L"ResumeOwner", L"", WS_VISIBLE, 0, 0, kScreenW, kScreenH, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, 0u);
    for (const Case& c : cases) {
        current = &c;
        seen = {};
        // Each case starts from the plain fill, so ink left from the last box is not counted.
        std::fill(screen.begin(), screen.end(), (uint16_t)0x1234);
        WindowSetMessageBoxObserver([](HWND box, const wchar_t*, const wchar_t*) {
            HWND bar = MenuBarFind(box);
            // Paints the box and its bar now, before the pixels are read.
            UpdateWindow(box);
            UpdateWindow(bar);
            int32_t title = ControlBoxTitleHeight(), barTop = kScreenH - MenuBarHeight();
            std::vector<bool> inkRow(kScreenH, false);
            for (int32_t y = 0; y < kScreenH; y++) {
                for (int32_t x = 0; x < kScreenW; x++) {
                    uint16_t p = screen[(size_t)y * kScreenW + x];
                    if (y < title && p == CONTROL_PIXEL_BOX_TITLE_TEXT) seen.titleInk++;
                    if (y >= title && y < barTop && p == CONTROL_PIXEL_BOX_TEXT) {
                        inkRow[y] = true;
                        if (x < 8 || x >= kScreenW - 8) seen.textOutside++;
                    }
                    // Label ink is split at the screen's middle: the left half counts for Yes, the
                    // right half for No.
                    if (y >= barTop && p == MENUBAR_PIXEL_TEXT)
                        (x < kScreenW / 2 ? seen.leftLabelInk : seen.rightLabelInk)++;
                }
            }
            // the lines the inked rows span, the first starting below the title
            int32_t first = -1, last = -1, line = FontGetDefaultRecord(0, 0, 0, 0)->height;
            for (int32_t y = 0; y < kScreenH; y++) {
                if (!inkRow[y]) continue;
                if (first < 0) first = y;
                last = y;
            }
            // textLines is set only if the first ink row lies in the first line below title+8;
            // otherwise it stays 0 and the equality check below fails.
            if (first >= title + 8 && first < title + 8 + line) seen.textLines = (last - first) / line + 1;
            seen.left = MenuBarLabel(bar, IDYES);
            seen.right = MenuBarLabel(bar, IDNO);
            current->input(box);
        });
        EXPECT_EQ(ShowMessageBox(owner, MSGBOX_RESUME, question.c_str()), c.expected) << c.name;
        EXPECT_GT(seen.titleInk, 0) << c.name << ": the caption is drawn";
        // A width of kScreenW-16, which is 104 px, leaves the 8 px margin on each side; the
        // question must wrap to at least 3 lines there.
        size_t wrapped = TextWrapLines(FontGetDefaultRecord(0, 0, 0, 0), question, kScreenW - 16).size();
        EXPECT_GE(wrapped, 3u) << "the question is wider than the box";
        EXPECT_EQ((size_t)seen.textLines, wrapped) << c.name << ": the question over its wrapped lines";
        EXPECT_EQ(seen.textOutside, 0) << c.name << ": no text beyond the margins";
        EXPECT_EQ(seen.left, L"Yes") << c.name;
        EXPECT_EQ(seen.right, L"No") << c.name;
        EXPECT_GT(seen.leftLabelInk, 0) << c.name << ": Yes is drawn on the left";
        EXPECT_GT(seen.rightLabelInk, 0) << c.name << ": No is drawn on the right";
        // No window of the "Dialog" class may be left once ShowMessageBox returns.
        EXPECT_EQ(FindWindowW(L"Dialog", nullptr), 0u) << c.name << ": the box went";
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // All 19200 pixels must hold the owner's fill again.
        EXPECT_EQ(std::count(screen.begin(), screen.end(), (uint16_t)0x1234), kScreenW * kScreenH)
            << c.name << ": the screen under the box is painted again";
    }
    DestroyWindow(owner);
    WindowSetMessageBoxObserver(nullptr);
    WindowSetScreen(nullptr, 0, 0);
    FontLayerStop();
}

}  // namespace
