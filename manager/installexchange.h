// The install thread's questions to the window thread, one at a time. The install thread
// puts a question (or a status that asks nothing), posts its number and waits; the window
// shows it and answers by that number. An answer counts once, and only for the question
// put last: a late press never answers a newer question. Under a status that asks
// nothing a press is kept until the install thread polls it (the user cancels the work
// under way). A stop ends every wait, now and later, until the next reset.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <mutex>

template <class Question, class Answer>
class InstallExchange {
public:
    // What the exchange holds, read at once.
    struct Seen {
        uint64_t number = 0;  // of the question put last
        uint64_t shown = 0;   // of the one the window shows
        bool asking = false;  // the one put last waits for an answer
        bool answered = false;
        Answer answer{};
        Question question{};
        bool stopped = false;
    };

    // ---- the install thread's side ----
    // Puts a question (asking) or a status; its number. A question starts unanswered.
    uint64_t put(const Question& question, bool asking) {
        std::lock_guard<std::mutex> g(lock_);
        question_ = question;
        if (asking) answered_ = false;
        asking_ = asking;
        if (asking) lastQuestion_ = number_ + 1;
        return ++number_;
    }
    // Waits for the answer of the question number; false when stopped first.
    bool wait(uint64_t number, Answer* answer) {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [&] { return (number == number_ && answered_) || stopped_; });
        if (number != number_) return false;
        // the question is closed either way: a later press on it answers nothing
        asking_ = false;
        if (!answered_) return false;
        *answer = answer_;
        answered_ = false;
        return true;
    }
    // A press kept under a status, taken once; false when none.
    bool poll(Answer* answer) {
        std::lock_guard<std::mutex> g(lock_);
        if (asking_ || !answered_) return false;
        *answer = answer_;
        answered_ = false;
        return true;
    }

    // ---- the window's side ----
    // The window shows the question number; its text in question when it is still the one
    // put last and unanswered.
    bool show(uint64_t number, Question* question) {
        std::lock_guard<std::mutex> g(lock_);
        if (number > shown_) shown_ = number;
        if (number != number_ || stopped_ || (asking_ && answered_)) return false;
        if (question != nullptr) *question = question_;
        return true;
    }
    // The answer of question number; false (dropped) when that question is no longer the
    // last, is answered already, came before the reset, or the exchange stopped. Under a
    // status that asks nothing a press on a status (any since the last question) is kept.
    bool answer(uint64_t number, const Answer& answer) {
        // signalled under the lock, as the race detectors want it
        std::lock_guard<std::mutex> g(lock_);
        if (stopped_ || answered_ || number <= base_) return false;
        if (asking_ ? number != number_ : number <= lastQuestion_) return false;
        answer_ = answer;
        answered_ = true;
        changed_.notify_all();
        return true;
    }
    Seen seen() {
        std::lock_guard<std::mutex> g(lock_);
        Seen s;
        s.number = number_;
        s.shown = shown_;
        s.asking = asking_;
        s.answered = answered_;
        s.answer = answer_;
        s.question = question_;
        s.stopped = stopped_;
        return s;
    }

    // ---- either side ----
    void stop() {
        std::lock_guard<std::mutex> g(lock_);
        stopped_ = true;
        changed_.notify_all();
    }
    bool stopped() {
        std::lock_guard<std::mutex> g(lock_);
        return stopped_;
    }
    // A new install: nothing asked, answered or stopped; the numbers go on, so a message
    // of the install before answers nothing.
    void reset() {
        std::lock_guard<std::mutex> g(lock_);
        question_ = Question{};
        answer_ = Answer{};
        asking_ = answered_ = stopped_ = false;
        shown_ = base_ = number_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    Question question_{};
    Answer answer_{};
    uint64_t number_ = 0;
    uint64_t shown_ = 0;
    uint64_t lastQuestion_ = 0;  // the number of the last question put
    uint64_t base_ = 0;          // the last number before the reset
    bool asking_ = false;
    bool answered_ = false;
    bool stopped_ = false;
};
