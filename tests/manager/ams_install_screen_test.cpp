// The install screen in this process: a thread of the test asks as the install thread
// does, the test presses the soft keys as the menu bar sends them (WM_COMMAND IDOK and
// IDCANCEL) and reads what the thread got back; the text's scrolling and the VM
// program's notices while an install runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ams_window_fixture.h"
#include "manager/installscreen.h"
#include "platform/progress.h"
#include "platform/sip.h"

using namespace amstest;

namespace {

class AmsInstallScreen : public WindowFixture {
protected:
    AmsInstallScreen() { bitmapFont_ = true; }
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) return;
        AmsInstall_OpenScreen();
        ASSERT_TRUE(AmsInstall_View().exists);
        // known to a race detector before its end, also in a test that never waits on it
        cv_.notify_all();
    }
    void TearDown() override {
        AmsInstall_Shutdown();
        if (asker_.joinable()) asker_.join();
        WindowFixture::TearDown();
    }
    // Asks on a thread as the install thread does; the question is on the screen on return.
    void ask(const std::wstring& text, int32_t keys) {
        if (asker_.joinable()) asker_.join();
        {
            std::lock_guard<std::mutex> g(m_);
            got_ = -1;
        }
        asker_ = std::thread([this, text, keys] {
            int32_t a = AmsInstall_Ask(text, keys);
            std::lock_guard<std::mutex> g(m_);
            got_ = a;
            cv_.notify_all();
        });
        ASSERT_TRUE(pumpUntil([&] {
            InstallScreenView v = AmsInstall_View();
            return v.asking && v.text == text && v.softKeys == keys;
        }));
    }
    // The answer, once the thread got one; 0 when the question still waits without one
    // after the messages were handled; -1 when the thread did not end by the deadline.
    int32_t answer() {
        pump();
        InstallScreenView v = AmsInstall_View();
        if (v.asking && v.answer == 0) return 0;
        return taken();
    }
    // What the asking thread got, waiting for it until the deadline; -1 when none came.
    int32_t taken() {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait_for(g, kWindowDeadline, [this] { return got_ != -1; });
        return got_;
    }
    void press(UINT id) {
        PostMessageW(main_, WM_COMMAND, id, 0);
        pump();
    }
    void key(UINT vk) {
        PostMessageW(main_, WM_KEYUP, vk, 0);
        pump();
    }
    std::thread asker_;
    std::mutex m_;
    std::condition_variable cv_;
    int32_t got_ = -1;
};

// Which key answers which set, and a key the set does not enable answers nothing.
TEST_F(AmsInstallScreen, OnlyTheKeysOfTheSetAnswer) {
    struct Case {
        int32_t keys;
        UINT ignored;  // a key that must not answer (0: none)
        UINT pressed;
        int32_t expected;
    };
    const Case cases[] = {
        {INST_KEYS_OK, IDCANCEL, IDOK, INST_ANSWER_YES},
        {INST_KEYS_CANCEL, IDOK, IDCANCEL, INST_ANSWER_NO},
        {INST_KEYS_YES_NO, 0, IDOK, INST_ANSWER_YES},
        {INST_KEYS_YES_NO, 0, IDCANCEL, INST_ANSWER_NO},
        {INST_KEYS_OK_CANCEL, 0, IDOK, INST_ANSWER_OK},
        {INST_KEYS_OK_CANCEL, 0, IDCANCEL, INST_ANSWER_CANCEL},
        {0, IDOK, IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ask(L"Question " + std::to_wstring(c.keys), c.keys);
        if (c.ignored != 0) {
            press(c.ignored);
            if (c.ignored == IDCANCEL) key(VK_ESCAPE);  // the End key too
            EXPECT_EQ(answer(), 0) << "a disabled key answered";
        }
        press(c.pressed);
        if (c.expected == 0) {
            EXPECT_EQ(answer(), 0);
            // no key answers this one: the manager's end does, as the negative key
            AmsInstall_Shutdown();
            EXPECT_EQ(taken(), INST_ANSWER_NO);
            AmsInstall_OpenScreen();
        } else {
            EXPECT_EQ(answer(), c.expected);
        }
    }
}

// A cancel pressed while a step showed Cancel is not the answer of the next question.
TEST_F(AmsInstallScreen, AnEarlierPressDoesNotAnswerTheNextQuestion) {
    AmsInstall_SetStatus(L"Installing ( 1/10 )", INST_KEYS_CANCEL);
    ASSERT_TRUE(pumpUntil([] { return AmsInstall_View().softKeys == INST_KEYS_CANCEL; }));
    press(IDCANCEL);
    ask(L"Would you like to install?", INST_KEYS_YES_NO);
    EXPECT_EQ(answer(), 0) << "the old cancel answered the question";
    press(IDOK);
    EXPECT_EQ(answer(), INST_ANSWER_YES);
    // and the poll of a running step sees a cancel once, then no more
    AmsInstall_SetStatus(L"Installing ( 2/10 )", INST_KEYS_CANCEL);
    ASSERT_TRUE(pumpUntil([] { return AmsInstall_View().softKeys == INST_KEYS_CANCEL; }));
    EXPECT_EQ(AmsInstall_AskUserInput(), 0);
    press(IDCANCEL);
    EXPECT_EQ(AmsInstall_AskUserInput(), 2);
    EXPECT_EQ(AmsInstall_AskUserInput(), 0);
}

// While the thread goes from a step's text to a question, the screen reads as asking only
// once the question is what it shows: a script that waits for a question and presses a
// key must not find the step's text (with its Cancel) still there. The window is watched
// without pause while each question comes, over many steps, to meet the moment between.
TEST_F(AmsInstallScreen, AQuestionIsNeverSeenWithTheTextBeforeIt) {
    for (int round = 0; round < 200; round++) {
        std::wstring step = L"Installing ( " + std::to_wstring(round) + L"/200 )";
        std::wstring question = L"Question " + std::to_wstring(round);
        AmsInstall_SetStatus(step, INST_KEYS_CANCEL);
        ASSERT_TRUE(pumpUntil([&] { return AmsInstall_View().text == step; }));
        if (asker_.joinable()) asker_.join();
        {
            std::lock_guard<std::mutex> g(m_);
            got_ = -1;
        }
        asker_ = std::thread([this, question] {
            int32_t a = AmsInstall_Ask(question, INST_KEYS_YES_NO);
            std::lock_guard<std::mutex> g(m_);
            got_ = a;
            cv_.notify_all();
        });
        InstallScreenView v;
        auto end = std::chrono::steady_clock::now() + kWindowDeadline;
        do {
            v = AmsInstall_View();
            if (v.asking) break;
            pump();
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < end);
        ASSERT_TRUE(v.asking) << round;
        ASSERT_EQ(v.text, question) << round;
        ASSERT_EQ(v.softKeys, INST_KEYS_YES_NO) << round;
        press(IDOK);
        ASSERT_EQ(taken(), INST_ANSWER_YES) << round;
    }
}

// Down scrolls a long text and Up scrolls it back, never above its top.
TEST_F(AmsInstallScreen, UpScrollsBackWhatDownScrolled) {
    std::wstring text;
    for (int i = 0; i < 60; i++) text += L"Line " + std::to_wstring(i) + L"\r\n";
    ask(text, INST_KEYS_OK);
    EXPECT_EQ(AmsInstall_View().scroll, 0);
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_EQ(AmsInstall_View().scroll, 24);
    key(VK_UP);
    EXPECT_EQ(AmsInstall_View().scroll, 12);
    key(VK_UP);
    key(VK_UP);
    EXPECT_EQ(AmsInstall_View().scroll, 0);
    press(IDOK);
    EXPECT_EQ(answer(), INST_ANSWER_YES);
}

// A MIDlet that starts, pauses or ends in the VM program while an install runs changes
// only the recorded sub-state: the install screen stays and its question still waits.
TEST_F(AmsInstallScreen, VmNoticesDuringAnInstallKeepTheScreen) {
    ask(L"Would you like to install?", INST_KEYS_YES_NO);
    const struct {
        UINT notice;
        LPARAM lParam;
        int32_t subState;
    } notices[] = {
        {VM_NOTIFY_START_MIDLET, 0, 1},
        {VM_NOTIFY_SUSPEND_MIDLET, 0, 2},
        {VM_NOTIFY_RESUME_MIDLET, 0, 1},
        {VM_NOTIFY_STOP_MIDLET, STOP_RESULT_LIST, 0},
    };
    for (const auto& n : notices) {
        SCOPED_TRACE(n.notice);
        SendMessageW(main_, n.notice, 0, n.lParam);
        EXPECT_EQ(ams.AmsState, AMS_STATE_INSTALLING);
        EXPECT_EQ(ams.vmSubState, n.subState);
        EXPECT_TRUE(IsWindowVisible(main_));
        EXPECT_TRUE(AmsInstall_View().asking);
    }
    press(IDOK);
    EXPECT_EQ(answer(), INST_ANSWER_YES);
}

// What the screen shows: each question's text (drawn anew for each) and the progress
// bar filled as far as the install went.
TEST_F(AmsInstallScreen, TheScreenShowsEachQuestionAndTheProgress) {
    auto textArea = [] {
        // the rows under the 24-pixel bar
        return std::vector<uint16_t>(screenPixels.begin() + 240 * 30, screenPixels.begin() + 240 * 90);
    };
    auto inked = [](const std::vector<uint16_t>& area) {
        return std::count_if(area.begin(), area.end(), [](uint16_t p) { return p != 0xFFFF; });
    };
    ask(L"Would you like to install?", INST_KEYS_YES_NO);
    ASSERT_TRUE(pumpUntil([&] { return inked(textArea()) > 0; })) << "the question is not drawn";
    std::vector<uint16_t> first = textArea();
    press(IDOK);
    ASSERT_EQ(answer(), INST_ANSWER_YES);
    ask(L"Installation complete.\r\nWould you like to run the suite now?", INST_KEYS_YES_NO);
    ASSERT_TRUE(pumpUntil([&] { return textArea() != first && inked(textArea()) > 0; }))
        << "the second question is not drawn over the first";
    // the bar: half full, then full
    for (int32_t position : {50, 100}) {
        AmsInstall_SetProgress(position);
        ASSERT_TRUE(pumpUntil([&] {
            int32_t filled = 0;
            for (int32_t x = 0; x < 240; x++) filled += screenPixels[240 * 12 + x] == PROGRESS_PIXEL_BAR;
            return filled >= 236 * position / 100 - 2 && filled <= 236 * position / 100 + 2;
        })) << position;
    }
    // the questions emptied the bar
    EXPECT_EQ(AmsInstall_View().positions, (std::vector<int32_t>{0, 50, 100}));
    press(IDCANCEL);
    EXPECT_EQ(answer(), INST_ANSWER_NO);
}

// A server's question for a name and password: the install thread waits while the window
// asks them in a dialog; OK hands both over, Cancel, the owner's close and the manager's
// end hand over nothing.
TEST_F(AmsInstallScreen, ANameAndPasswordAreAskedInADialog) {
    auto typed = [](const char* text) {
        return [text] {
            for (const char* p = text; *p; p++) WindowPostToFocus(WM_CHAR, (WPARAM)*p, 0);
        };
    };
    auto key = [](UINT k) { return [k] { amstest::key(k); }; };
    InstallScreenView seen;
    auto look = [&seen] { seen = AmsInstall_View(); };
    auto closeDialog = [] { SendMessageW(GetActiveWindow(), WM_CLOSE_MODAL_DIALOG, 0, 0); };
    struct Case {
        const char* what;
        std::vector<std::function<void()>> steps;
        bool given;
        std::string user, password;
        int32_t state = AMS_STATE_INSTALLING;  // of the main window when asked
    };
    const Case cases[] = {
        {"OK", {look, typed("tester"), key(VK_DOWN), typed("se cret"), key(VK_SOFT1)}, true, "tester", "se cret"},
        {"OK with nothing typed", {look, key(VK_SOFT1)}, true, "", ""},
        {"Cancel", {look, typed("tester"), key(VK_SOFT2)}, false, "", ""},
        {"closed by the owner", {look, typed("tester"), closeDialog}, false, "", ""},
        {"the manager ends", {look, [] { AmsInstall_Shutdown(); }, closeDialog}, false, "", ""},
        // the install thread's requests reach the screen whatever the window's state
        {"asked while the state says a MIDlet runs",
         {look, typed("x"), key(VK_SOFT1)},
         true,
         "x",
         "",
         AMS_STATE_RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ams.AmsState = c.state;
        seen = InstallScreenView();
        // the steps from the dialog's opening
        script(main_, c.steps, [] { return AmsInstall_View().credentials != 0; });
        std::atomic<int> given{-1};
        std::string user = "old", password = "old";
        std::thread asker([&] { given = AmsInstall_AskCredentials(L"The server asks.", &user, &password) ? 1 : 0; });
        bool ended = pumpUntil([&] { return given != -1; });
        if (!ended) AmsInstall_Shutdown();
        asker.join();
        ASSERT_TRUE(ended);
        EXPECT_NE(seen.credentials, 0u) << "the dialog was not open";
        EXPECT_EQ(seen.credentialsPrompt, L"The server asks.");
        EXPECT_EQ(AmsInstall_View().credentials, 0u) << "the dialog is still counted as open";
        EXPECT_EQ(given, c.given ? 1 : 0);
        if (c.given) {
            EXPECT_EQ(user, c.user);
            EXPECT_EQ(password, c.password);
        }
        EXPECT_EQ(GetActiveWindow() == main_ || GetActiveWindow() == 0, true) << "the dialog stayed";
        ams.AmsState = AMS_STATE_INSTALLING;
        if (!AmsInstall_View().exists) AmsInstall_OpenScreen();
    }
}

// An install that goes back to the list takes the input panel down with it; one that
// runs the new suite or ends the manager leaves it as it is.
TEST_F(AmsInstallScreen, BackToTheListTheInputPanelGoesDown) {
    const struct {
        WPARAM how;
        bool panelAfter;
    } cases[] = {{2, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (!AmsInstall_View().exists) AmsInstall_OpenScreen();
        ASSERT_TRUE(SipShowIM(SIPF_ON));
        SendMessageW(main_, AMS_INST_COMPLETE, c.how, 1);
        SIPINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(SipGetInfo(&info));
        EXPECT_EQ((info.fdwFlags & SIPF_ON) != 0, c.panelAfter);
        EXPECT_FALSE(AmsInstall_View().exists);
        // what the end posted (the list, the main window's close) stays queued: there is no
        // VM program here to start
        SipShowIM(SIPF_OFF);
    }
}

}  // namespace
