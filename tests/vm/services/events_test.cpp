// The event system's queues, groups and process events, inside a run; the Java event
// threads that wait for them are tested with the MIDlet suites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events.h"
#include "sink_capture.h"
#include "support/vmasm.h"
#include "vm/services/events.h"
#include "vm/services/memory.h"
#include "vm/services/vmstate.h"

using namespace vmasm;

namespace {

// Runs fn inside a started run with the event system up, as kvm_main has it.
void insideEvents(const std::function<void()>& fn) {
    SysTimerInit();
    Vm vm;
    RunResult r = vm.inside([&] {
        // The reset before the initialize gives every call a fresh event state, so queue ids begin
        // again at 1 (QueueIdsAndTableGrowth counts on it) and nothing pending carries over
        // between the cases of SingleQueuePostsAndTakes.
        mvK6Event_resetForRun();
        mvK6Event_initialize();
        // Posts are refused without a word while this flag is 0 (RefusedPostsAndPeek shows it), so
        // fn starts with it set; a test that clears it sets it back itself or leaves it to the
        // closing line.
        mvVm_setInKvm(1);
        fn();
        mvVm_setInKvm(0);
    });
    // The run's exit code is checked only after the run has ended, so an EXPECT that fails inside
    // fn still lets the run close, and the run's trace comes with a non-zero code.
    ASSERT_EQ(0, r.exitCode) << r.trace;
}

// Copies the thread's next event out of the event system's storage, n words from the returned
// pointer; a null pointer, meaning nothing is waiting, gives an empty vector, which the tests use
// as their "nothing more" check.
std::vector<int32_t> take(int32_t thread) {
    int32_t n = 0;
    int32_t* words = mvK6Event_getNextEvent(thread, &n);
    return words ? std::vector<int32_t>(words, words + n) : std::vector<int32_t>();
}

// The words come first and the queue id last in mvK6Event_post; the result is 1 when the event was
// accepted and 0 when it was refused. An empty vector passes a count of 0, which the cases show is
// refused.
int32_t post(int32_t id, std::vector<int32_t> words) { return mvK6Event_post(words.data(), (int32_t)words.size(), id); }

// A table of record words as the event system keeps them: a pointer block of the run.
template <typename T>
P32<T>* table(std::initializer_list<T*> records) {
    // The table lives in the run's pointer memory, one P32 slot per record, and the records are
    // stored in the order given; registerGroupThread reorders a group table in place, as the
    // priority check in GroupsKeepPostingOrderAndPriority shows.
    P32<T>* t = (P32<T>*)mvMemory_allocPointer((int32_t)(records.size() * sizeof(P32<T>)));
    EXPECT_NE(nullptr, t);
    int i = 0;
    for (T* r : records) t[i++] = r;
    return t;
}

TEST(Events, QueueIdsAndTableGrowth) {
    insideEvents([] {
        std::vector<int32_t> ids;
        // Thirty-one queues of ring 4 and maximum 2: the starting table gives ids 1 to 29, so the
        // last two ids need the table to grow twice, one slot each time.
        for (int i = 0; i < 31; i++) ids.push_back(mvK6Event_registerQueue(mvK6Event_createQueue(4, 2, 0)));
        EXPECT_EQ(1, ids[0]) << "the first queue";
        EXPECT_EQ(29, ids[28]) << "the last one of the starting table";
        EXPECT_EQ(30, ids[29]) << "the table grows by one";
        EXPECT_EQ(31, ids[30]);
        // Posting to the newest id shows that the grown slot holds a usable queue and is not only
        // a number.
        EXPECT_EQ(1, post(31, {7}));
    });
}

TEST(Events, SingleQueuePostsAndTakes) {
    struct Case {
        const char* name;
        int32_t ring, max, fixed;
        std::vector<std::vector<int32_t>> posts;
        std::vector<int32_t> accepted;
        std::vector<std::vector<int32_t>> taken;
    };
    // Going by the cases, a queue whose fixed flag is 0 spends one word per event beside its data.
    // A ring of 2 takes one one-word event. In the ring of 6, {1, 2} and {3} use 3 and 2 words, so
    // the second round starts at word 5 and must wrap. With the fixed flag, two bare two-word
    // events fill a ring of 4 and the third is refused.
    const Case cases[] = {
        {"ring of two holds one event of one word", 2, 1, 0, {{5}, {6}}, {1, 0}, {{5}}},
        {"maximum length accepted, one more refused", 8, 3, 0, {{1, 2, 3}, {1, 2, 3, 4}}, {1, 0}, {{1, 2, 3}}},
        {"empty event refused", 8, 3, 0, {{}}, {0}, {}},
        {"order kept across the ring's end", 6, 2, 0, {{1, 2}, {3}}, {1, 1}, {{1, 2}, {3}}},
        {"fixed length: stored bare", 4, 2, 1, {{1, 2}, {3, 4}, {5, 6}}, {1, 1, 0}, {{1, 2}, {3, 4}}},
    };
    for (const Case& c : cases) {
        insideEvents([&] {
            mvK6EventQueue* q = mvK6Event_createQueue(c.ring, c.max, c.fixed);
            int32_t thread = mvK6Event_registerThread(q, EVENT_KIND_1);
            int32_t id = mvK6Event_registerQueue(q);
            for (size_t i = 0; i < c.posts.size(); i++)
                EXPECT_EQ(c.accepted[i], post(id, c.posts[i])) << c.name << " post " << i;
            for (const auto& expected : c.taken) EXPECT_EQ(expected, take(thread)) << c.name;
            EXPECT_TRUE(take(thread).empty()) << c.name << ": nothing more";
            // With every event taken, the total over all queues is 0, so the second round starts
            // from an empty ring whose read and write positions sit wherever the first round left
            // them.
            EXPECT_EQ(0, mvK6Event_pendingTotal()) << c.name;
            // the ring wraps: a second round behaves as the first
            for (size_t i = 0; i < c.posts.size(); i++)
                EXPECT_EQ(c.accepted[i], post(id, c.posts[i])) << c.name << " again";
            // Taking the same events again shows that the positions wrapped past the ring's end
            // without losing or reordering words.
            for (const auto& expected : c.taken) EXPECT_EQ(expected, take(thread)) << c.name << " again";
        });
    }
}

TEST(Events, GroupsKeepPostingOrderAndPriority) {
    insideEvents([] {
        mvK6EventQueue* a = mvK6Event_createQueue(16, 2, 0);
        mvK6EventQueue* b = mvK6Event_createQueue(16, 2, 0);
        mvK6EventQueue* c = mvK6Event_createQueue(16, 2, 0);
        mvK6EventQueue* urgent = mvK6Event_createQueue(16, 2, 0);
        P32<mvK6EventQueue>* groupOne = table({a, b, c});
        P32<mvK6EventQueue>* groupZero = table({urgent});
        P32<mvK6EventGroup>* groups =
            table({mvK6Event_createGroup(groupOne, 3, 1), mvK6Event_createGroup(groupZero, 1, 0)});
        int32_t thread = mvK6Event_registerGroupThread(groups, 2, EVENT_KIND_2);
        // A group thread's value is its kind bits with EVENT_THREAD_GROUP set, and the tests
        // compare the whole value.
        EXPECT_EQ(EVENT_KIND_2 | EVENT_THREAD_GROUP, thread);
        EXPECT_EQ(0, groups[0]->priority) << "groups sorted by priority";
        int32_t ia = mvK6Event_registerQueue(a), ib = mvK6Event_registerQueue(b), ic = mvK6Event_registerQueue(c);
        int32_t iu = mvK6Event_registerQueue(urgent);
        // The posts go to b, a, c and then b again, an order unlike the queues' order in the
        // group, so taking B first and then A, C and b shows that a group follows posting order
        // across its queues.
        post(ib, {'B'});
        post(ia, {'A'});
        post(ic, {'C'});
        post(ib, {'b'});
        EXPECT_EQ(1, mvK6Event_hasEvent(thread));
        EXPECT_EQ(std::vector<int32_t>{'B'}, take(thread));
        // U is posted after A, C and b are already waiting, yet it comes next because its group
        // has priority 0.
        post(iu, {'U'});
        EXPECT_EQ(std::vector<int32_t>{'U'}, take(thread)) << "priority 0 before priority 1";
        EXPECT_EQ(std::vector<int32_t>{'A'}, take(thread));
        EXPECT_EQ(std::vector<int32_t>{'C'}, take(thread));
        EXPECT_EQ(std::vector<int32_t>{'b'}, take(thread));
        EXPECT_EQ(0, mvK6Event_hasEvent(thread));
    });
}

TEST(Events, SequenceRenumberingKeepsOrder) {
    insideEvents([] {
        mvK6EventQueue* a = mvK6Event_createQueue(8, 1, 0);
        mvK6EventQueue* b = mvK6Event_createQueue(8, 1, 0);
        mvK6EventGroup* group = mvK6Event_createGroup(table({a, b}), 2, 0);
        P32<mvK6EventGroup>* groups = table({group});
        int32_t thread = mvK6Event_registerGroupThread(groups, 1, EVENT_KIND_2);
        int32_t ia = mvK6Event_registerQueue(a), ib = mvK6Event_registerQueue(b);
        // Each post-and-take pair moves the group's counter on by one and leaves nothing pending,
        // so after the loop the next post is numbered 65533.
        for (int i = 0; i < 65533; i++) {
            post(ia, {i});
            take(thread);
        }
        post(ib, {1});  // 65533
        post(ia, {2});  // 65534
        post(ib, {3});  // renumbered first: the oldest pending becomes 0
        post(ia, {4});
        EXPECT_EQ(4, group->sequence) << "65535 less the oldest pending 65533, then two more posts";
        // The four events come out in posting order although the first two were renumbered to 0
        // and 1 while the last two were numbered 2 and 3 after it.
        EXPECT_EQ(std::vector<int32_t>{1}, take(thread));
        EXPECT_EQ(std::vector<int32_t>{2}, take(thread));
        EXPECT_EQ(std::vector<int32_t>{3}, take(thread));
        EXPECT_EQ(std::vector<int32_t>{4}, take(thread));
    });
}

TEST(Events, RefusedPostsAndPeek) {
    insideEvents([] {
        mvK6EventQueue* q = mvK6Event_createQueue(8, 3, 0);
        mvK6Event_registerThread(q, EVENT_KIND_1);
        int32_t id = mvK6Event_registerQueue(q);
        {
            SinkCapture sink;
            // id + 1 is one past the only registered queue, and 0 is below the first id; both are
            // refused with the same warning.
            EXPECT_EQ(0, post(id + 1, {1}));
            EXPECT_EQ(0, post(0, {1}));
            EXPECT_EQ("WARNING: eventQueueId is illegal.\nWARNING: eventQueueId is illegal.\n", sink.text);
        }
        // With the run flag cleared, a post is refused and, unlike a bad id, writes nothing to the
        // sink.
        mvVm_setInKvm(0);
        {
            SinkCapture sink;
            EXPECT_EQ(0, post(id, {1})) << "no run";
            EXPECT_EQ("", sink.text);
        }
        mvVm_setInKvm(1);
        // While suspending, notify refuses the event and prints each of its words after the
        // warning.
        VmState.suspending = 1;
        {
            SinkCapture sink;
            int32_t words[2] = {11, 0};
            EXPECT_EQ(0, mvK6Event_notify(words, 2, id));
            EXPECT_EQ("WARNING: Can't notify this event while the JVM is suspended\n 11  0 \n", sink.text);
        }
        VmState.suspending = 0;
        post(id, {4, 5});
        // n starts at -1 so the check below shows that the peek set it; the buffer of three words
        // covers the queue's maximum length.
        int32_t words[3] = {}, n = -1;
        mvK6Event_peekQueue(id, words, &n);
        EXPECT_EQ(2, n);
        EXPECT_EQ(5, words[1]);
        EXPECT_EQ(1, mvK6Event_pendingTotal()) << "a peek takes nothing";
        mvK6Event_peekQueue(99, words, &n);
        EXPECT_EQ(0, n) << "a bad id reads nothing";
        // clearQueue returns 1 here with one event pending and 0 for an unknown id; afterwards the
        // total is 0.
        EXPECT_EQ(1, mvK6Event_clearQueue(id));
        EXPECT_EQ(0, mvK6Event_pendingTotal());
        EXPECT_EQ(0, mvK6Event_clearQueue(99));
    });
}

TEST(Events, ProcessEventsWaitInThePendingQueue) {
    insideEvents([] {
        // Process events posted while the run flag is 0 go to the pending queue, which takes only
        // five of the six posted here.
        mvVm_setInKvm(0);
        SinkCapture sink;
        for (int i = 1; i <= 6; i++) mvK6Event_postProcessEvent(MV_PROCESS_VM_EVENT, i);
        EXPECT_EQ("pendingEventQueue is full\n", sink.text) << "the sixth is lost";
        EXPECT_EQ(1, mvK6Event_hasPendingEvents());
        mvVm_setInKvm(1);
        sink.text.clear();
        // a ring of 4n words: the fifth pair finds the queue full and is dropped
        int32_t thread = mvK6Event_initProcessQueue(2);
        EXPECT_EQ(EVENT_KIND_1 | EVENT_THREAD_SINGLE, thread);
        // The resend into the new queue fails at the fifth pending event and gives this single
        // message. The pending queue is emptied all the same, so the fifth and sixth events are
        // both gone.
        EXPECT_EQ("mvK6Event_processEvent_resendPendingEvent is failed.\n", sink.text);
        EXPECT_EQ(0, mvK6Event_hasPendingEvents()) << "the pending queue is emptied";
        for (int i = 1; i <= 4; i++) EXPECT_EQ((std::vector<int32_t>{MV_PROCESS_VM_EVENT, i}), take(thread)) << i;
        EXPECT_TRUE(take(thread).empty());
    });
}

TEST(Events, PauseRefusedWhileSuspendingWaitsInThePendingQueue) {
    insideEvents([] {
        int32_t thread = mvK6Event_initProcessQueue(2);
        VmState.suspending = 1;
        SinkCapture sink;
        // The pause goes through notify, which refuses it while suspending and prints the warning
        // checked below, yet it stays in the pending queue; the resume goes through post and is
        // queued at once.
        EXPECT_EQ(0, mvK6Event_postProcessEvent(MV_PROCESS_PAUSE, 0)) << "a notify while suspending";
        EXPECT_EQ(1, mvK6Event_postProcessEvent(MV_PROCESS_RESUME, 0)) << "a post goes through";
        VmState.suspending = 0;
        EXPECT_EQ(1, mvK6Event_hasPendingEvents());
        EXPECT_EQ((std::vector<int32_t>{MV_PROCESS_RESUME, 0}), take(thread));
        EXPECT_TRUE(take(thread).empty()) << "the pause waits in the pending queue";
        EXPECT_EQ("WARNING: Can't notify this event while the JVM is suspended\n 11  0 \n", sink.text);
        VmState.suspending = 1;
        // resendPendingWhenReady keeps the pause pending and returns 0 while suspending; once
        // suspending is cleared, it sends the pause and returns 1.
        EXPECT_EQ(0, mvK6Event_resendPendingWhenReady()) << "not while suspending";
        VmState.suspending = 0;
        EXPECT_EQ(1, mvK6Event_resendPendingWhenReady());
        EXPECT_EQ((std::vector<int32_t>{MV_PROCESS_PAUSE, 0}), take(thread)) << "sent once the VM may take it";
        EXPECT_EQ(0, mvK6Event_hasPendingEvents());
    });
}

TEST(Events, ConnectionAndMediaQueues) {
    insideEvents([] {
        SinkCapture sink;
        EXPECT_EQ(0, AmNotifyHttpEvent(5, 1, 2));
        EXPECT_EQ("----- connection event: no init queue.\n", sink.text);
        // With handle 0 the status and count are still recorded, as the two getters show, but no
        // event is queued.
        EXPECT_EQ(1, AmNotifyHttpEvent(0, 7, 300)) << "handle 0 queues nothing";
        EXPECT_EQ(7, mvConnEvent_lastHttpStatus());
        EXPECT_EQ(300, mvConnEvent_lastHttpCount());
        int32_t words[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(0, mvMediaEvent_post(words)) << "no media queue";
        int32_t connection = mvConnEvent_initQueue();
        // The queues are made after the refused calls above, so those calls show the behaviour
        // with no queue; 2 gives the media queue the twelve-word ring named below.
        int32_t media = mvMediaEvent_initQueue(2);
        EXPECT_EQ(1, AmNotifyHttpEvent(5, 1, 2));
        // The connection event carries a leading word, then the handle and the two values in the
        // order they were given.
        EXPECT_EQ((std::vector<int32_t>{6, 5, 1, 2}), take(connection));
        EXPECT_EQ(0, mvMediaEvent_post(words));
        EXPECT_EQ(0, mvMediaEvent_post(words));
        EXPECT_EQ(-1, mvMediaEvent_post(words)) << "a ring of twelve words holds two";
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), take(media));
    });
}

TEST(Events, UiQueuesAndKeySweep) {
    insideEvents([] {
        int32_t thread = mvK6Event_initUiQueues();
        EXPECT_EQ(EVENT_KIND_2 | EVENT_THREAD_GROUP, thread);
        // ids 1..9 in the order of the table: request 1, repaint 9, keys 7
        post(9, {1});
        post(7, {1, 2, 3, 4});
        post(1, {42});
        EXPECT_EQ(std::vector<int32_t>{42}, take(thread)) << "requests (priority 0) first";
        // The sweep drops the pending key event, so after the request only the repaint's {1} is
        // left.
        mvK6Event_sweepKeyEvents();
        EXPECT_EQ(std::vector<int32_t>{1}, take(thread)) << "the key event was swept";
        int32_t dialog = mvK6Event_initDialogQueues();
        // The dialog thread's value is the UI group thread's value with 1 or'ed in.
        EXPECT_EQ(EVENT_KIND_2 | EVENT_THREAD_GROUP | 1, dialog);
    });
}

// Every prompt makes its event thread anew; they all read one set of dialog queues (a set
// per prompt leaked its queues and its waiter's global root), and what one prompt left
// unread does not reach the next.
TEST(Events, EachPromptReadsTheSameDialogQueues) {
    insideEvents([] {
        mvK6Event_initUiQueues();
        int32_t first = mvK6Event_initDialogQueues();
        // getDialogQueueId(2) gives the id that the key event is posted to here; it must be a real
        // id, 1 or more.
        int32_t keys = mvK6Event_getDialogQueueId(2);
        ASSERT_GE(keys, 1);
        post(keys, {1, 2, 3, 4});
        EXPECT_TRUE(mvK6Event_hasEvent(first));
        // Ninety-nine more prompts each set the queues up again, and every call hands back the
        // same thread value and the same key queue id.
        for (int prompt = 2; prompt <= 100; prompt++) {
            EXPECT_EQ(first, mvK6Event_initDialogQueues()) << "prompt " << prompt;
            EXPECT_EQ(keys, mvK6Event_getDialogQueueId(2)) << "prompt " << prompt;
        }
        // Setting the dialog queues up again dropped the event left unread, while a new post still
        // reaches the same reader.
        EXPECT_FALSE(mvK6Event_hasEvent(first)) << "the first prompt's key was dropped";
        post(keys, {5, 6, 7, 8});
        EXPECT_EQ((std::vector<int32_t>{5, 6, 7, 8}), take(first));
    });
}

}  // namespace
