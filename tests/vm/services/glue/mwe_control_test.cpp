// The host queues and the control dispatcher's state table. The VM commands are a test
// double that records what the dispatcher gives; what it sends to thread_kve is read
// back from queue 4.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vm/services/glue/mwe.h"
#include "vm/services/glue/mwe_internal.h"

namespace {

// Made and freed around each test; no thread of the glue runs.
class QueueTest : public ::testing::Test {
protected:
    // Queues are made and freed for each test, and no glue thread runs, so the test's own thread
    // is the only reader and a queue holds only what the test posted.
    void SetUp() override { mweQueues_make(); }
    void TearDown() override { mweQueues_free(); }
};

// A zeroed event record with the sender, the kind and the first data byte set; every other byte is
// 0.
MweEvent record(uint32_t sender, int32_t kind, uint8_t first = 0) {
    MweEvent e;
    memset(&e, 0, sizeof e);
    e.sender = sender;
    e.kind = kind;
    e.data[0] = first;
    return e;
}

using GlueQueueTest = QueueTest;

TEST_F(GlueQueueTest, SelectorsReachTheirQueues) {
    struct Case {
        int32_t selector, queue;
    };
    // Selector to queue index: 0 and 1 map to themselves, 2 to 3, 3 to 4 and 4 to 2, while 5 and
    // -1 reach no queue.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 2}, {5, -1}, {-1, -1}};
    for (const Case& c : cases) {
        // The kind 40 + selector marks each post, so a message found in a queue is known to come
        // from this case's post.
        MweEvent e = record(1, 40 + c.selector);
        mwe_postEvent(c.selector, &e);
        // Every queue is read, so a post that lands in the wrong queue, or in none when one was
        // expected, fails the check.
        for (int32_t q = 0; q < MWE_QUEUE_COUNT; q++) {
            MweMsg* m = mwe_getMsg(q);
            EXPECT_EQ(q == c.queue, m != nullptr) << "selector " << c.selector << " queue " << q;
            if (m != nullptr) {
                EXPECT_EQ(40 + c.selector, m->u.event.kind) << "selector " << c.selector;
                mwe_freeMsg(m);
            }
        }
    }
}

TEST_F(GlueQueueTest, OrderTypesAndEmptyQueue) {
    EXPECT_EQ(nullptr, mwe_allocMsg(3)) << "a type above 2";
    EXPECT_EQ(nullptr, mwe_getMsg(3)) << "empty";
    // Two simple events and a key command all land in queue 3, and the key message keeps its key
    // code and argument in u.key.
    mwe_postSimpleEvent(2, 7);
    mwe_postKeyCommand(1, 50, 9);
    mwe_postSimpleEvent(2, 8);
    EXPECT_EQ(3, mwe_queueLength(3));
    MweMsg* a = mwe_getMsg(3);
    MweMsg* b = mwe_getMsg(3);
    MweMsg* c = mwe_getMsg(3);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(7, a->u.event.kind);
    EXPECT_EQ((uint32_t)MWE_MSG_KEY, b->type);
    EXPECT_EQ(50, b->u.key.keyCode);
    EXPECT_EQ(9, b->u.key.argument);
    EXPECT_EQ(8, c->u.event.kind);
    EXPECT_EQ(nullptr, mwe_getMsg(3)) << "taken in posting order, then empty";
    mwe_freeMsg(a);
    mwe_freeMsg(b);
    mwe_freeMsg(c);
    // postMsg to an unknown queue returns -1 and frees the message itself, so nothing here frees
    // it.
    EXPECT_EQ(-1, mwe_postMsg(-1, mwe_allocMsg(0))) << "an unknown queue frees the message";
}

TEST_F(GlueQueueTest, TimersFireOnceInDeadlineOrder) {
    ASSERT_TRUE(mwe_setTimer(60, 2));
    ASSERT_TRUE(mwe_setTimer(20, 1));
    ASSERT_TRUE(mwe_setTimer(100, 3));
    mwe_killTimer(3);
    // due after the killed timer and after a second tick of the others, were they
    // periodic: it comes third only when neither came
    ASSERT_TRUE(mwe_setTimer(150, 4));
    // waitMsg blocks until each tick arrives on queue 3; deadlines of 20, 60 and 150 give ids 1, 2
    // and 4 in that order.
    MweMsg* got[3] = {mwe_waitMsg(3), mwe_waitMsg(3), mwe_waitMsg(3)};
    const int expected[3] = {1, 2, 4};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(nullptr, got[i]) << "message " << i;
        EXPECT_EQ((uint32_t)MWE_MSG_TIMER, got[i]->type) << "message " << i;
        EXPECT_EQ(expected[i], got[i]->u.timerId) << "message " << i << ": one-shot; the killed timer never fires";
        mwe_freeMsg(got[i]);
    }
    EXPECT_EQ(nullptr, mwe_getMsg(3));
}

// Four posters against one reader: every message arrives once, in each poster's order.
TEST_F(GlueQueueTest, ConcurrentPostersLoseNothing) {
    enum { POSTERS = 4, EACH = 2000 };
    std::vector<std::thread> posters;
    for (int p = 0; p < POSTERS; p++) {
        posters.emplace_back([p] {
            for (int i = 0; i < EACH; i++) {
                // The kind packs poster and index as p * EACH + i, so kind 4001 is poster 2's
                // message 1; messages go in through selector 3 and come out of queue 4.
                MweEvent e = record(0, p * EACH + i);
                mwe_postEvent(3, &e);
            }
        });
    }
    int next[POSTERS] = {};
    for (int taken = 0; taken < POSTERS * EACH; taken++) {
        MweMsg* m = mwe_waitMsg(4);
        ASSERT_NE(nullptr, m);
        int p = m->u.event.kind / EACH;
        // Messages of different posters may interleave freely, but each poster's indices must
        // arrive in order with none missing; next[p] is the index expected next from poster p.
        EXPECT_EQ(next[p], m->u.event.kind % EACH) << "poster " << p;
        next[p] = m->u.event.kind % EACH + 1;
        mwe_freeMsg(m);
    }
    // The posters are joined only after all 8000 messages were read, and a last getMsg finds the
    // queue empty, so no message came twice.
    for (std::thread& t : posters) t.join();
    EXPECT_EQ(nullptr, mwe_getMsg(4));
}

TEST_F(GlueQueueTest, ClosedQueueEndsItsReader) {
    std::atomic<int> got{-1};
    std::thread reader([&] {
        MweMsg* m = mwe_waitMsg(4);
        got = m == nullptr ? 0 : 1;
        mwe_freeMsg(m);
    });
    // The pause gives the reader time to block in waitMsg before queue 4 is closed; closing makes
    // waitMsg return null, which sets got to 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mweQueues_close(4);
    reader.join();
    EXPECT_EQ(0, got.load());
}

// ---------------------------------------------------------------------------------
// The control dispatcher

std::string VmCommandCalls;
std::string Reports;

// Each double appends its command's name and returns 0 through the comma expression, so
// VmCommandCalls lists the VM commands in the order the dispatcher gave them.
int32_t suspendDouble(int32_t) { return VmCommandCalls += "suspend ", 0; }
int32_t resumeDouble(int32_t) { return VmCommandCalls += "resume ", 0; }
int32_t stopDouble(int32_t) { return VmCommandCalls += "stop ", 0; }
int32_t pauseDouble(int32_t) { return VmCommandCalls += "pause ", 0; }
int32_t destroyDouble(int32_t) { return VmCommandCalls += "destroy ", 0; }
// Records the codes that the dispatcher reports through the control state's callback, in order.
void reportDouble(int32_t code) { Reports += std::to_string(code) + " "; }

class ControlTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // The command table is filled in the order suspend, resume, stop, pause, destroy.
        MweVmCommands commands = {suspendDouble, resumeDouble, stopDouble, pauseDouble, destroyDouble};
        mwe_setVmCommands(&commands);
        // The control state is zeroed before the callback is set, so every case starts from state
        // 0 and from nothing the previous case left.
        memset(&MweControlState, 0, sizeof MweControlState);
        MweControlState.callback = reportDouble;
        VmCommandCalls.clear();
        Reports.clear();
    }
    void TearDown() override {
        mwe_setVmCommands(nullptr);
        memset(&MweControlState, 0, sizeof MweControlState);
        QueueTest::TearDown();
    }
    // The kinds that reached thread_kve's queue, taken.
    static std::string toKve() {
        std::string out;
        // Drains queue 4, so the next case sees only its own messages.
        while (MweMsg* m = mwe_getMsg(4)) {
            out += std::to_string(m->u.event.kind) + " ";
            mwe_freeMsg(m);
        }
        return out;
    }
};

using GlueControlTest = ControlTest;

// A step: a request kind (5: a VM event with the code; 100 + id: a timer tick).
struct Step {
    int32_t kind, code;
};
// Timer steps are written as TICK + timer id.
enum { TICK = 100 };

TEST_F(GlueControlTest, StateTable) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int32_t state;
        const char* calls;
        const char* reports;
        const char* toKve;
        int32_t lastResult;
    };
    // Host requests are kinds 1 to 4, 7 and 8 with nothing else set; VM events are kind 5 with
    // their code in data[0].
    const Step launch = {1, 0}, started = {5, 1}, appStarted = {5, 20}, paint = {5, 10};
    const Step suspended = {5, 2}, resumed = {5, 3}, stopped = {5, 4}, paused = {5, 21}, destroyed = {5, 23};
    const Step pause = {2, 0}, resume = {3, 0}, stop = {4, 0}, goOn = {7, 0}, ended = {8, 0};
    // Each case gives the final control state, the VM commands called, the codes reported, the
    // kinds forwarded to thread_kve and the result of the last step. In "a start", launch is
    // forwarded as 1, the reports are 1 then 4, and 6 is forwarded, ending in MWE_RUNNING with no
    // VM command called.
    const Case cases[] = {
        {"launch while idle is forwarded", {launch}, MWE_IDLE, "", "", "1 ", 1},
        {"a start", {launch, started, appStarted, paint}, MWE_RUNNING, "", "1 4 ", "1 6 ", 1},
        {"a second launch is refused", {launch, started, launch}, MWE_STARTED, "", "", "1 ", 0},
        {"pause while running", {launch, started, appStarted, pause}, MWE_PAUSING, "pause ", "1 ", "1 ", 1},
        {"a pause during startApp waits", {launch, started, pause}, MWE_STARTED, "", "", "1 ", 0},
        {"a pause during startApp is taken once the MIDlet runs",
         {launch, started, pause, appStarted},
         MWE_PAUSING,
         "pause ",
         "1 ",
         "1 ",
         1},
        {"a pause and its resume during startApp come in order",
         {launch, started, pause, resume, appStarted, paused, suspended, goOn, resumed},
         MWE_RUNNING,
         "pause resume ",
         "1 2 1 ",
         "1 6 6 3 6 ",
         1},
        {"a pause while resuming is taken once the VM resumed",
         {launch, started, appStarted, pause, paused, suspended, resume, pause, goOn, resumed},
         MWE_PAUSING,
         "pause resume pause ",
         "1 2 1 ",
         "1 6 6 3 6 ",
         1},
        {"a resume while pausing is taken once the VM suspended",
         {launch, started, appStarted, pause, resume, paused, suspended},
         MWE_RESUMING,
         "pause ",
         "1 2 ",
         "1 6 6 3 ",
         1},
        {"pause, resume and pause again before the suspension: it stays",
         {launch, started, appStarted, pause, resume, pause, paused, suspended},
         MWE_SUSPENDED,
         "pause ",
         "1 2 ",
         "1 6 6 ",
         1},
        {"a stop during startApp goes before a pause",
         {launch, started, pause, stop, appStarted},
         MWE_DESTROYING,
         "destroy ",
         "1 ",
         "1 ",
         1},
        {"a stop while pausing forgets the resume",
         {launch, started, appStarted, pause, resume, stop, paused, suspended},
         MWE_FORCED_STOP,
         "pause destroy stop ",
         "1 ",
         "1 6 6 4 ",
         1},
        {"a run that ends forgets its pending pause",
         {launch, started, pause, resume, ended, launch, started, appStarted},
         MWE_RUNNING,
         "",
         "3 1 ",
         "1 1 ",
         1},
        {"paused, then suspended",
         {launch, started, appStarted, pause, paused, suspended},
         MWE_SUSPENDED,
         "pause ",
         "1 2 ",
         "1 6 6 ",
         1},
        {"resume while suspended",
         {launch, started, appStarted, pause, paused, suspended, resume},
         MWE_RESUMING,
         "pause ",
         "1 2 ",
         "1 6 6 3 ",
         1},
        {"resume while running is refused", {launch, started, appStarted, resume}, MWE_RUNNING, "", "1 ", "1 ", 0},
        {"the VM goes on after the resume",
         {launch, started, appStarted, pause, paused, suspended, resume, goOn, resumed},
         MWE_RUNNING,
         "pause resume ",
         "1 2 1 ",
         "1 6 6 3 6 ",
         1},
        {"stop while running: the destroy step",
         {launch, started, appStarted, stop},
         MWE_DESTROYING,
         "destroy ",
         "1 ",
         "1 ",
         1},
        {"destroyed, stopped, ended",
         {launch, started, appStarted, stop, destroyed, stopped, ended},
         MWE_IDLE,
         "destroy ",
         "1 3 ",
         "1 ",
         2},
        {"suspended while destroying: the stop at once",
         {launch, started, appStarted, stop, paused, suspended},
         MWE_FORCED_STOP,
         "destroy stop ",
         "1 ",
         "1 6 6 4 ",
         1},
        {"stop while suspended releases the VM thread",
         {launch, started, appStarted, pause, paused, suspended, stop},
         MWE_SUSPENDED,
         "pause ",
         "1 2 ",
         "1 6 6 4 ",
         1},
        {"then the destroy step",
         {launch, started, appStarted, pause, paused, suspended, stop, goOn},
         MWE_DESTROYING,
         "pause destroy ",
         "1 2 ",
         "1 6 6 4 ",
         1},
        {"stop while pausing: the destroy step",
         {launch, started, appStarted, pause, paused, stop},
         MWE_DESTROYING,
         "pause destroy ",
         "1 ",
         "1 6 ",
         1},
        {"stop before the start is refused for now", {launch, stop}, MWE_IDLE, "", "", "1 ", 0},
        {"a stop before the start is taken once the MIDlet runs",
         {launch, stop, started, appStarted},
         MWE_DESTROYING,
         "destroy ",
         "1 ",
         "1 ",
         1},
        {"a stop during startApp is taken once the MIDlet runs",
         {launch, started, stop, appStarted},
         MWE_DESTROYING,
         "destroy ",
         "1 ",
         "1 ",
         1},
        {"a stop while resuming is taken once the VM resumed",
         {launch, started, appStarted, pause, paused, suspended, resume, stop, goOn, resumed},
         MWE_DESTROYING,
         "pause resume destroy ",
         "1 2 1 ",
         "1 6 6 3 6 ",
         1},
        {"a run that ends forgets its pending stop",
         {launch, started, stop, ended, launch, started, appStarted},
         MWE_RUNNING,
         "",
         "3 1 ",
         "1 1 ",
         1},
        {"a stop with no launch under way is not kept",
         {stop, launch, started, appStarted},
         MWE_RUNNING,
         "",
         "1 ",
         "1 ",
         1},
        {"go on in another state is refused", {launch, started, goOn}, MWE_STARTED, "", "", "1 ", 0},
        {"pause watchdog fires",
         {launch, started, appStarted, pause, {TICK + 1, 0}},
         MWE_FORCED_STOP,
         "pause stop ",
         "1 ",
         "1 4 ",
         1},
        {"disarmed pause watchdog is ignored",
         {launch, started, appStarted, pause, paused, {TICK + 1, 0}},
         MWE_PAUSING,
         "pause ",
         "1 ",
         "1 6 ",
         0},
        {"destroy watchdog fires",
         {launch, started, appStarted, stop, {TICK + 2, 0}},
         MWE_FORCED_STOP,
         "destroy stop ",
         "1 ",
         "1 4 ",
         1},
        {"a stop before the start arms the destroy watchdog",
         {launch, stop, {TICK + 2, 0}},
         MWE_FORCED_STOP,
         "stop ",
         "",
         "1 4 ",
         1},
        {"a stop during a startApp that never returns is forced in time",
         {launch, started, stop, {TICK + 2, 0}},
         MWE_FORCED_STOP,
         "stop ",
         "",
         "1 4 ",
         1},
        {"a stop during a resume that never ends is forced in time",
         {launch, started, appStarted, pause, paused, suspended, resume, stop, {TICK + 2, 0}},
         MWE_FORCED_STOP,
         "pause stop ",
         "1 2 ",
         "1 6 6 3 4 ",
         1},
        {"unarmed timer is ignored", {launch, {TICK + 2, 0}}, MWE_IDLE, "", "", "1 ", 0},
        {"unknown VM event", {launch, {5, 7}}, MWE_IDLE, "", "", "1 ", 0},
        {"kind 6 and unknown kinds do nothing", {launch, {6, 0}, {99, 0}}, MWE_IDLE, "", "", "1 ", 0},
        {"the run ends from any state", {launch, started, ended}, MWE_IDLE, "", "3 ", "1 ", 2},
    };
    for (const Case& c : cases) {
        // TearDown then SetUp gives every case fresh queues, cleared doubles and a zeroed control
        // state, so the cases do not depend on their order.
        TearDown();
        SetUp();
        int32_t result = -1;
        for (const Step& s : c.steps) {
            // A tick goes straight to the timer handler with id kind - TICK; by the case names,
            // timer 1 is the pause watchdog and timer 2 the destroy watchdog.
            if (s.kind >= TICK) {
                result = mwe_handleTimer((uint16_t)(s.kind - TICK));
                continue;
            }
            // VM events come with sender 3 and host requests with sender 1, and the step's code is
            // the first data byte.
            MweEvent e = record(s.kind == 5 ? 3 : 1, s.kind, (uint8_t)s.code);
            result = mwe_dispatchControl(&e);
        }
        EXPECT_EQ(c.state, MweControlState.state) << c.name;
        EXPECT_EQ(c.calls, VmCommandCalls) << c.name;
        EXPECT_EQ(c.reports, Reports) << c.name;
        EXPECT_EQ(c.toKve, toKve()) << c.name;
        EXPECT_EQ(c.lastResult, result) << c.name;
    }
}

TEST_F(GlueControlTest, PauseArmsItsWatchdogWithTheTimeOut) {
    struct Case {
        const char* name;
        uint32_t timeout;
        int earliestMs;
        bool beforeTheDefault;
    };
    // No later bound by the host's clock (a busy machine may tick late): a given time-out
    // is told from the default by order, its tick coming before that of a timer of half
    // the default's length armed just after it.
    const Case cases[] = {{"time-out 0: 2000 ms", 0, 1900, false}, {"time-out 150 ms", 150, 120, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        MweEvent start = record(3, 5, 20);
        // The state is set to MWE_STARTED by hand, so the single VM event of code 20 brings the
        // run to where the state table takes a pause at once.
        MweControlState.state = MWE_STARTED;
        mwe_dispatchControl(&start);
        MweEvent pause = record(1, 2);
        // The pause's time-out is the first four bytes of data; 0 leaves the default, which the
        // first case's name puts at 2000 ms.
        memcpy(pause.data, &c.timeout, 4);
        auto at = std::chrono::steady_clock::now();
        ASSERT_EQ(1, mwe_dispatchControl(&pause)) << c.name;
        // Only for a given time-out: a destroy timer of half the default is armed after the pause,
        // so the pause tick coming first shows that the time-out was shorter than that.
        if (c.beforeTheDefault) mwe_setTimer(MWE_PAUSE_WATCHDOG_MS / 2, MWE_TIMER_DESTROY);
        MweMsg* tick = mwe_waitMsg(3);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at).count();
        // The destroy timer is killed so it does not tick into the next case.
        if (c.beforeTheDefault) mwe_killTimer(MWE_TIMER_DESTROY);
        ASSERT_NE(nullptr, tick) << c.name;
        EXPECT_EQ(MWE_TIMER_PAUSE, tick->u.timerId) << c.name;
        // Only an earliest time is checked, a little under the asked-for time-out.
        EXPECT_GE(ms, c.earliestMs) << c.name;
        mwe_freeMsg(tick);
    }
}

// ---------------------------------------------------------------------------------
// The test client's steps and the install steps, through a double of the client

std::string ClientCalls;
int32_t ClientState;
// data[0] of a step result is the state the client goes to; data[1] its answer. A tick
// carries nothing: the case sets them here.
uint8_t TickState, TickAnswer;
int32_t clientOnEvent(const MweEvent* e) {
    ClientCalls += "event(" + std::to_string(e->kind) + ") ";
    // Kind 55 is how a timer tick reaches the client; it carries no data, so the state and the
    // answer come from TickState and TickAnswer.
    bool tick = e->kind == 55;
    ClientState = tick ? TickState : e->data[0];
    return tick ? TickAnswer : e->data[1];
}
int32_t clientState() { return ClientState; }
// Each handler double records its call and returns its own value (2, 3 or 7), so the result tells
// which handler ran.
int32_t clientTransaction(const MweEvent*) { return ClientCalls += "transaction ", 2; }
int32_t clientFetch(const MweEvent*) { return ClientCalls += "fetch ", 3; }
int32_t clientInstall(const MweEvent* e) { return ClientCalls += "install(" + std::to_string(e->kind) + ") ", 7; }

TEST_F(GlueControlTest, TestClientAndInstallSteps) {
    struct Case {
        const char* name;
        bool withClient;
        int32_t clientState;  // before the step
        int32_t queue;        // 3 the control thread, 4 thread_kve, 0 a tick of timer kind
        int32_t kind;
        uint8_t nextState, answer;
        const char* calls;
        int32_t result;
    };
    // A worked case: "a transaction result that ends the tests" starts the client in state 4, the
    // step moves it to 8, and the dispatcher returns 2 rather than the client's answer; from state
    // 2 to state 5 it returns 0; in state 3 the client is not called at all.
    const Case cases[] = {
        {"a step result goes to the client in any state", true, 0, 3, 54, 5, 9, "event(54) ", 9},
        {"a transaction result in state 2", true, 2, 3, 53, 5, 1, "event(53) ", 0},
        {"a transaction result that ends the tests", true, 4, 3, 53, 8, 1, "event(53) ", 2},
        {"a transaction result in state 9 ends it too", true, 2, 3, 53, 9, 1, "event(53) ", 2},
        {"a transaction result in state 3 is refused", true, 3, 3, 53, 8, 1, "", 0},
        {"the run's end keeps the control thread for the next test", true, 5, 3, 8, 0, 0, "", 1},
        {"the run's end that ended the tests ends it", true, 8, 3, 8, 0, 0, "", 2},
        {"without a client the run's end ends it", false, 0, 3, 8, 0, 0, "", 2},
        {"a stop between two runs goes to the client", true, 1, 3, 4, 1, 0, "event(4) ", 0},
        {"a stop that ends the tests ends it", true, 1, 3, 4, 8, 2, "event(4) ", 2},
        {"without a client a stop with no run does nothing", false, 0, 3, 4, 0, 0, "", 0},
        {"the client's timer ticks to the client", true, 1, 0, MWE_TIMER_TEST_CLIENT, 2, 0, "event(55) ", 0},
        {"a tick that ends the tests ends it", true, 1, 0, MWE_TIMER_TEST_CLIENT, 8, 2, "event(55) ", 2},
        {"without a client a tick does nothing", false, 0, 0, MWE_TIMER_TEST_CLIENT, 0, 0, "", 0},
        {"without a client a step result does nothing", false, 0, 3, 54, 5, 9, "", 0},
        {"the HTTP transaction on thread_kve", true, 2, 4, 53, 0, 0, "transaction ", 2},
        {"the fetch step on thread_kve", true, 2, 4, 54, 0, 0, "fetch ", 3},
        {"an install step with the arena", true, 0, 4, 9, 0, 0, "install(9) ", 7},
        {"an install step alone", true, 0, 4, 10, 0, 0, "install(10) ", 7},
        {"no install handler", false, 0, 4, 10, 0, 0, "", 0},
        {"an unknown kind on thread_kve", true, 0, 4, 11, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        MweShell shell = {};
        // Each case's shell starts empty except for the memory getter, and the client and install
        // handlers are set only when the case has a client.
        shell.availablePhysicalMemory = [] { return 512u << 20; };
        if (c.withClient) {
            shell.testClientOnEvent = clientOnEvent;
            shell.testClientState = clientState;
            shell.testClientTransaction = clientTransaction;
            shell.testClientFetch = clientFetch;
            shell.installRequest = clientInstall;
        }
        mwe_setShell(&shell);
        ClientCalls.clear();
        ClientState = c.clientState;
        // Sender 3 is used for the control thread's queue and 2 otherwise; data[0] holds the state
        // the client moves to and data[1] its answer, both copied for the tick path.
        MweEvent e = record(c.queue == 3 ? 3 : 2, c.kind, c.nextState);
        e.data[1] = TickAnswer = c.answer;
        TickState = c.nextState;
        // Queue 3 goes to the control dispatcher and queue 4 to thread_kve's dispatcher, while 0
        // makes the kind a timer id for the timer handler.
        int32_t result = c.queue == 3   ? mwe_dispatchControl(&e)
                         : c.queue == 4 ? mwe_dispatchKve(&e)
                                        : mwe_handleTimer((uint16_t)c.kind);
        EXPECT_EQ(c.calls, ClientCalls) << c.name;
        EXPECT_EQ(c.result, result) << c.name;
        // The shell is unset before the next case installs its own.
        mwe_setShell(nullptr);
    }
}

}  // namespace
