// The exchange between the install thread and the window: questions answered once and
// only by their own number, presses under a status kept for the poll, a stop that ends
// every wait, and a window thread that answers question after question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "manager/installexchange.h"

namespace {

using Exchange = InstallExchange<std::string, int32_t>;

// Each case drives the exchange on one thread and names what the asking side gets.
TEST(InstallExchange, AnswersCountOnceAndOnlyForTheirQuestion) {
    struct Case {
        const char* what;
        std::function<void(Exchange&, uint64_t question)> window;  // after the question was put
        bool answered;                                             // the wait gets an answer
        int32_t expected;
    };
    const Case cases[] = {
        {"answered", [](Exchange& e, uint64_t q) { EXPECT_TRUE(e.answer(q, 6)); }, true, 6},
        {"a second answer is dropped",
         [](Exchange& e, uint64_t q) {
             EXPECT_TRUE(e.answer(q, 6));
             EXPECT_FALSE(e.answer(q, 7));
         },
         true, 6},
        {"an answer to the question before is dropped",
         [](Exchange& e, uint64_t q) {
             EXPECT_FALSE(e.answer(q - 1, 7));
             EXPECT_TRUE(e.answer(q, 6));
         },
         true, 6},
        {"stopped before the wait", [](Exchange& e, uint64_t) { e.stop(); }, false, 0},
        {"an answer after the stop is dropped",
         [](Exchange& e, uint64_t q) {
             e.stop();
             EXPECT_FALSE(e.answer(q, 6));
         },
         false, 0},
        {"an answer that came before the stop stands",
         [](Exchange& e, uint64_t q) {
             EXPECT_TRUE(e.answer(q, 7));
             e.stop();
         },
         true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exchange e;
        e.put("before", true);
        uint64_t q = e.put("Would you like to install?", true);
        std::string shown;
        ASSERT_TRUE(e.show(q, &shown));
        EXPECT_EQ(shown, "Would you like to install?");
        c.window(e, q);
        int32_t got = 0;
        EXPECT_EQ(e.wait(q, &got), c.answered);
        EXPECT_EQ(got, c.expected);
        // taken: the question is no longer open
        EXPECT_FALSE(e.seen().asking);
        EXPECT_FALSE(e.seen().answered);
    }
}

// A press under a status (the work shows Cancel) is polled once; it never answers the
// question put after it, and a press under a question is not polled as a cancel.
TEST(InstallExchange, APressUnderAStatusIsPolledOnce) {
    Exchange e;
    uint64_t first = e.put("Installing ( 1/10 )", false);
    uint64_t step = e.put("Installing ( 2/10 )", false);
    int32_t got = 0;
    EXPECT_FALSE(e.poll(&got));
    // the window has not shown the second status yet: a press on the first still counts
    EXPECT_TRUE(e.answer(first, 2));
    EXPECT_FALSE(e.answer(step, 2)) << "a second press kept";
    EXPECT_TRUE(e.poll(&got));
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(e.poll(&got)) << "a cancel polled twice";
    EXPECT_TRUE(e.answer(step, 2));
    uint64_t q = e.put("Would you like to install?", true);
    EXPECT_FALSE(e.poll(&got)) << "a question polled";
    EXPECT_FALSE(e.seen().answered) << "the press under the status answered the question";
    EXPECT_TRUE(e.answer(q, 6));
    EXPECT_FALSE(e.poll(&got)) << "the question's answer polled as a cancel";
    EXPECT_TRUE(e.wait(q, &got));
    EXPECT_EQ(got, 6);
    // a second press on the answered question, before the next status shows, is no cancel
    EXPECT_FALSE(e.answer(q, 7));
    e.put("Installing ( 3/10 )", false);
    EXPECT_FALSE(e.answer(q, 7));
    EXPECT_FALSE(e.poll(&got));
}

// A stop ends a wait under way; a reset opens the exchange again, and what the window
// still holds of the install before answers nothing.
TEST(InstallExchange, AStopEndsAWaitAndAResetOpensAgain) {
    Exchange e;
    uint64_t q = e.put("Would you like to install?", true);
    bool waited = true;
    std::thread asker([&] {
        int32_t got = 0;
        waited = e.wait(q, &got);
    });
    e.stop();
    asker.join();
    EXPECT_FALSE(waited);
    EXPECT_TRUE(e.stopped());
    EXPECT_FALSE(e.show(q, nullptr)) << "a stopped question shown";
    e.reset();
    EXPECT_FALSE(e.stopped());
    EXPECT_FALSE(e.answer(q, 6)) << "the old question was answered after the reset";
    uint64_t next = e.put("Again?", true);
    EXPECT_GT(next, q);
    EXPECT_EQ(e.seen().shown, q) << "the new question counts as shown";
    EXPECT_TRUE(e.answer(next, 7));
    int32_t got = 0;
    EXPECT_TRUE(e.wait(next, &got));
    EXPECT_EQ(got, 7);
}

// The window thread answers each question as it comes, and twice: every question gets its
// own answer exactly once.
TEST(InstallExchange, AnswersAreNeverLostOrDoubledBetweenThreads) {
    Exchange e;
    const int rounds = 300;
    std::thread window([&] {
        uint64_t last = 0;
        int answered = 0;
        while (answered < rounds && !e.stopped()) {
            Exchange::Seen s = e.seen();
            if (!s.asking || s.answered || s.number == last) {
                std::this_thread::yield();
                continue;
            }
            std::string text;
            if (!e.show(s.number, &text)) continue;
            int32_t value = std::stoi(text);
            EXPECT_TRUE(e.answer(s.number, value));
            EXPECT_FALSE(e.answer(s.number, value + 1));
            last = s.number;
            answered++;
        }
    });
    for (int i = 1; i <= rounds; i++) {
        uint64_t q = e.put(std::to_string(i), true);
        int32_t got = 0;
        bool answered = e.wait(q, &got);
        EXPECT_TRUE(answered) << i;
        EXPECT_EQ(got, i);
        if (!answered || got != i) break;
    }
    e.stop();
    window.join();
}

}  // namespace
