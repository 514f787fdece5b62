// The manager's full-screen box: which input ends it with which result, what its owner
// is told, where it lies, its own soft keys, and its text wrapped inside the screen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/common/movanemsgbox.h"
#include "host/common/winmsg.h"
#include "platform/bitmap_font.h"
#include "platform/font.h"
#include "platform/menubar.h"
#include "support/menubar_label.h"

namespace {

// The screen size for every test; the box must fill its width and its height minus the bar.
constexpr int32_t kW = 120, kH = 160;

// Only the two message kinds the tests check are kept, so other traffic to the owner does not
// shift the indexes.
std::vector<MSG> ownerGot;
LRESULT ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SET_MODAL_DIALOG || message == WM_COMMAND)
        ownerGot.push_back({hwnd, message, wParam, lParam, 0, {0, 0}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The steps run one at each tick of a 1 ms timer of the owner, inside the box's loop.
std::vector<std::function<void()>> steps;
size_t nextStep;
// Each tick runs the next step, and after the last step the timer stops. The ticks come inside the
// box's own loop, so each step sees the box up. An empty step gives posted input a tick to be
// handled.
void tick(HWND hwnd, UINT, uint32_t id, DWORD) {
    if (nextStep >= steps.size()) {
        KillTimer(hwnd, id);
        return;
    }
    steps[nextStep++]();
}

HWND openBox;
// Called when a box opens; keeps its handle so the steps can post to it and check that it is gone.
void remember(HWND box, const wchar_t*, const wchar_t*) { openBox = box; }

// Posts both the press and the release of the key.
void key(UINT vk) {
    WindowPostKey(vk, 1, 0);
    WindowPostKey(vk, 0, 0);
}

class MovaneMsgBoxTest : public ::testing::Test {
protected:
    // Each test gets its own runtime directory made by mkdtemp, a font layer, a screen, an owner
    // window covering the screen that is active and focused, and the observer.
    void SetUp() override {
        char pattern[] = "/tmp/movane-msgbox-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        runDir = pattern;
        setenv("MOVANE_RUNTIME_DIR", runDir.c_str(), 1);
        ASSERT_EQ(0, FontLayerStart(bitmap_font::renderer()));
        // The fill differs from 0x0000, the value the wrap test counts as ink, so any ink found
        // must have been painted.
        screen.assign((size_t)kW * kH, 0x1234);
        WindowSetScreen(screen.data(), kW, kH);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = L"MsgBoxOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, L"MsgBoxOwner", L"", WS_VISIBLE, 0, 0, kW, kH, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(0u, owner);
        SetActiveWindow(owner);
        SetFocus(owner);
        ownerGot.clear();
        openBox = 0;
        MovaneMsgBoxSetObserver(remember);
    }
    void TearDown() override {
        MovaneMsgBoxSetObserver(nullptr);
        DestroyWindow(owner);
        MSG msg;
        // Drains what is still queued, so nothing reaches the next test's windows.
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        }
        WindowSetScreen(nullptr, 0, 0);
        FontLayerStop();
        std::string cmd = "rm -rf '" + runDir + "'";
        // The result is ignored; a directory left behind does not fail the test.
        if (system(cmd.c_str()) != 0) {
        }
    }
    // A yes/no box (close result 99) run with the steps.
    int32_t run(std::vector<std::function<void()>> script, const wchar_t* right = L"No",
                const wchar_t* text = L"Delete it?") {
        // IDOK maps to IDYES and IDCANCEL to IDNO. A close gives 99, which differs from both, so
        // the tests can tell how the box ended.
        MovaneMsgBoxRecord box = {};
        box.owner = owner;
        box.text = text;
        box.caption = L"Confirm Delete";
        box.leftLabel = L"Yes";
        box.rightLabel = right;
        box.results[IDOK] = IDYES;
        box.results[IDCANCEL] = IDNO;
        box.closeResult = 99;
        steps = std::move(script);
        nextStep = 0;
        // The run call below blocks in the box's loop until the box ends, so the timer must be set
        // first; the steps can only run from its ticks.
        SetTimer(owner, 0x51, 1, tick);
        int32_t answer = MovaneMsgBoxRun(&box);
        // Stops the timer when the box ends before all its steps have run.
        KillTimer(owner, 0x51);
        return answer;
    }
    void paintAll() {
        // Dispatches everything queued, including the paints, so the screen shows the box as
        // drawn.
        MSG msg;
        while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    std::string runDir;
    std::vector<uint16_t> screen;
    HWND owner = 0;
};

TEST_F(MovaneMsgBoxTest, EachInputEndsItWithItsResult) {
    struct Case {
        const char* name;
        std::function<void()> input;
        int32_t expected;
    };
    // Return and a digit do not end the box; their IDNO comes from the trailing soft key step. A
    // hot key ends the box only with MOD_KEYUP in its low word. The tap at x=10, mid-height in the
    // bar row, hits the left button.
    const Case cases[] = {
        {"first soft key", [] { key(VK_SOFT1); }, IDYES},
        {"second soft key", [] { key(VK_SOFT2); }, IDNO},
        {"back", [] { key(VK_ESCAPE); }, IDNO},
        {"Return is no answer", [] { key(VK_RETURN); }, IDNO},
        {"a digit is no answer", [] { key('5'); }, IDNO},
        {"soft key up as a hot key", [] { PostMessageW(openBox, WM_HOTKEY, 0, (VK_SOFT1 << 16) | MOD_KEYUP); }, IDYES},
        {"soft key down as a hot key is no answer", [] { PostMessageW(openBox, WM_HOTKEY, 0, VK_SOFT1 << 16); }, IDNO},
        {"tap on the left button",
         [] {
             WindowPostPointer(WM_LBUTTONDOWN, 10, kH - MenuBarHeight() / 2);
             WindowPostPointer(WM_LBUTTONUP, 10, kH - MenuBarHeight() / 2);
         },
         IDYES},
        {"told to close", [] { SendMessageW(openBox, WM_CLOSE_MODAL_DIALOG, 0, 0); }, 99},
    };
    for (const Case& c : cases) {
        // what the input does not end is ended by the second soft key afterwards
        int32_t answer = run({[] {}, c.input, [] {}, [] { key(VK_SOFT2); }});
        EXPECT_EQ(c.expected, answer) << c.name;
        // By the time the run call returns, the box window must be destroyed.
        EXPECT_FALSE(IsWindow(openBox)) << c.name;
    }
}

TEST_F(MovaneMsgBoxTest, TheOwnerKnowsTheBoxWhileItIsUpAndItCoversTheScreenAboveItsBar) {
    // a screen of the owner with its own bar: the box's bar takes the soft keys and gives them back
    MenuBarButton ownerButton = {77, L"Menu", -1, nullptr, TBSTATE_ENABLED};
    // The owner's bar has command 77; while the box is up, its soft keys must go to the box's bar
    // instead.
    HWND ownerBar = MenuBarCreate(owner, &ownerButton, 1);
    ASSERT_NE(0u, ownerBar);
    RECT placed = {}, textPlaced = {};
    std::wstring caption, left, right;
    HWND bar = 0;
    // The first step takes everything while the box is up: its rectangle, the text child found by
    // the text id, the caption, and the bar's two labels.
    int32_t answer = run({[&] {
                              GetWindowRect(openBox, &placed);
                              HWND text = 0;
                              for (HWND c = GetWindow(openBox, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT))
                                  if (GetWindowLongW(c, GWL_ID) == MOVANEMSGBOX_TEXT_ID) text = c;
                              if (text) GetWindowRect(text, &textPlaced);
                              wchar_t buffer[64] = {};
                              GetWindowTextW(openBox, buffer, 64);
                              caption = buffer;
                              bar = MenuBarFind(openBox);
                              left = MenuBarLabel(bar, IDOK);
                              right = MenuBarLabel(bar, IDCANCEL);
                          },
                          [] { key(VK_SOFT2); }});
    EXPECT_EQ(IDNO, answer);
    EXPECT_EQ(0, placed.left);
    EXPECT_EQ(0, placed.top);
    EXPECT_EQ(kW, placed.right);
    // The box ends where the bar row starts. The text child is inset 8 px on the left, right and
    // bottom and starts 8 px below the title; with kW=120 it spans x 8 to 112.
    EXPECT_EQ(kH - MenuBarHeight(), placed.bottom);
    int32_t title = MovaneMsgBoxTitleHeight();
    EXPECT_EQ(8, textPlaced.left);
    EXPECT_EQ(title + 8, textPlaced.top);
    EXPECT_EQ(kW - 8, textPlaced.right);
    EXPECT_EQ(kH - MenuBarHeight() - 8, textPlaced.bottom);
    EXPECT_EQ(L"Confirm Delete", caption);
    EXPECT_NE(0u, bar);
    EXPECT_EQ(L"Yes", left);
    EXPECT_EQ(L"No", right);
    EXPECT_FALSE(IsWindow(bar)) << "the box's bar goes with it";
    // the owner heard of the box, then of its end; the soft key did not reach the owner's bar
    ASSERT_EQ(2u, ownerGot.size());
    EXPECT_EQ((UINT)WM_SET_MODAL_DIALOG, ownerGot[0].message);
    EXPECT_EQ((WPARAM)openBox, ownerGot[0].wParam);
    EXPECT_EQ((UINT)WM_SET_MODAL_DIALOG, ownerGot[1].message);
    EXPECT_EQ(0u, ownerGot[1].wParam);
    // and the owner's bar has the soft keys again
    key(VK_SOFT1);
    paintAll();
    ASSERT_EQ(3u, ownerGot.size());
    EXPECT_EQ((UINT)WM_COMMAND, ownerGot[2].message);
    EXPECT_EQ(77u, ownerGot[2].wParam);
    DestroyWindow(ownerBar);
}

TEST_F(MovaneMsgBoxTest, ANoticeWithoutARightLabelEndsOnlyByItsLeftKeyOrBack) {
    // Stays -1 unless the first step reads the right button's state.
    int32_t rightState = -1;
    int32_t answer = run({[&] {
                              TBBUTTONINFOW info = {};
                              info.cbSize = sizeof info;
                              info.dwMask = TBIF_STATE;
                              SendMessageW(MenuBarFind(openBox), TB_GETBUTTONINFOW, IDCANCEL, (LPARAM)&info);
                              rightState = info.fsState;
                          },
                          [] { key(VK_SOFT2); }, [] {}, [] { key(VK_ESCAPE); }},
                         L"");
    // A state of 0 lacks TBSTATE_ENABLED, the state the owner's own button is given.
    EXPECT_EQ(0, rightState) << "greyed";
    EXPECT_EQ(IDNO, answer) << "Back gives the right result";
    // The steps read the state, press the right soft key, wait, then press back; nextStep reaching
    // 4 shows the box was still up after the soft key.
    EXPECT_EQ(4u, nextStep) << "the greyed right soft key did not end it";
}

TEST_F(MovaneMsgBoxTest, QuittingWhileItIsUpEndsItAndTheOuterLoop) {
    // The quit must end the box with its close result and be posted again, so the GetMessageW
    // below returns 0 with wParam 5.
    int32_t answer = run({[] { PostQuitMessage(5); }});
    EXPECT_EQ(99, answer) << "the close result";
    MSG msg;
    EXPECT_EQ(0, GetMessageW(&msg, 0, 0, 0)) << "the quit is handed on";
    EXPECT_EQ(5u, msg.wParam);
}

TEST_F(MovaneMsgBoxTest, TheTextIsWrappedInsideTheBox) {
    const wchar_t* text =
        L"Do you really want to delete all the MIDlets?\nClick Yes to proceed, No to return. "
        L"Averyveryveryveryveryverylongwordthatcannotfit";
    int32_t title = MovaneMsgBoxTitleHeight();
    // The height of one text line, from the default font record, used to count the wrapped lines.
    int32_t line = FontGetDefaultRecord(0, 0, 0, 0)->height;
    std::vector<int32_t> inkRows;
    bool outside = false;
    run({[&] {
             paintAll();
             // Scans the rows above the bar. Pixels of 0x0000 from the title's height down count
             // as ink; any ink in the 8 px margins sets outside.
             for (int32_t y = 0; y < kH - MenuBarHeight(); y++) {
                 for (int32_t x = 0; x < kW; x++) {
                     bool ink = screen[(size_t)y * kW + x] == 0x0000;
                     if (!ink || y < title) continue;
                     if (x < 8 || x >= kW - 8) outside = true;
                     if (inkRows.empty() || inkRows.back() != y) inkRows.push_back(y);
                 }
             }
         },
         [] { key(VK_SOFT1); }},
        L"No", text);
    EXPECT_FALSE(outside) << "no text beyond the margins";

    ASSERT_FALSE(inkRows.empty());
    EXPECT_GE(inkRows.front(), title + 8) << "the text starts below the title";
    EXPECT_LT(inkRows.front(), title + 8 + line);
    // Lines spanned by ink: ink from row 30 to row 79 with a line height of 10 gives 49/10 + 1 =
    // 5.
    int32_t lines = (inkRows.back() - inkRows.front()) / line + 1;
    // Each of the two given lines is wider than the 104 px between the margins, and the long word
    // must be broken as well.
    EXPECT_GE(lines, 5) << "two given lines, each too long for " << kW - 16 << " pixels";
}

}  // namespace
