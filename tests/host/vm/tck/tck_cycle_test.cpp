// Movane_VM -tckauto against a test server of our own: the suites it serves are
// installed, run and removed one after another until it has no more; and the cases the
// cycle must refuse, each reported, with no suite left in the store and no hang.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tck_run.h"

namespace {

using namespace tcktest;

std::string describe(const VmRun& r) {
    return "exit " + std::to_string(r.result.status) + (r.result.timedOut ? " (killed at the deadline)" : "") +
           "\n--- standard output\n" + r.result.out + "--- standard error\n" + r.result.err;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Three suites in order, each installed, run and removed; their results reach the
// server; the program ends when the server has no more. The server asks for Basic
// authentication and is busy at first; one JAR comes chunked and one by a URL relative
// to the descriptor's.
TEST(TckCycle, ThreeSuitesInOrder) {
    std::vector<TckTest> tests = threeSuites();
    tests[1].chunked = true;
    tests[2].relativeUrl = true;
    TckServer server(tests);
    ASSERT_TRUE(server.ok());
    server.requireCredentials("tester", "s3cret");
    server.busyFirst(2);
    VmRun run;
    run.setHeap(true);
    // under the race detector the run is many times slower
    run.run(server.nextTestUrl("tester:s3cret@"), getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 120000);
    ASSERT_FALSE(run.result.timedOut) << describe(run);
    EXPECT_EQ(0, run.result.status) << describe(run);
    EXPECT_EQ("case1 passed\ncase1 posted 200\ncase2 passed\ncase2 posted 200\ncase3 passed\ncase3 posted 200\n",
              run.result.out)
        << describe(run);
    std::vector<std::string> want = {"case1 passed", "case2 passed", "case3 passed"};
    EXPECT_EQ(want, server.results());
    EXPECT_NE(std::string::npos, run.result.err.find("the test server has no more tests (3 run)")) << describe(run);
    std::vector<std::string> lines = server.requestLines();
    // two busy answers, three descriptors, the empty answer; each JAR once
    EXPECT_EQ(6, std::count(lines.begin(), lines.end(), "GET /test/getNextApp.jad")) << describe(run);
    for (const char* jar : {"GET /jars/0.jar", "GET /jars/1.jar", "GET /test/jars/2.jar"})
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), jar)) << jar;
    // every request but the results' carries the credentials
    EXPECT_EQ(count(server.requestsText(), "Authorization: Basic dGVzdGVyOnMzY3JldA=="), lines.size() - 3)
        << server.requestsText();
    EXPECT_EQ(std::vector<std::string>(), run.storedJars());
    run.keep = HasFailure();
}

// Harness suites run as test runs: each one's agent fetches the next test from the
// harness's own test server (named in the harness's descriptor), the test runs with the
// harness beside it, reports through the socket bridge and ends the run. A harness run
// that finds no test left ends without one, and the cycle goes on.
TEST(TckCycle, HarnessRunsTestsThroughTheAgent) {
    std::vector<TckTest> tests = {suiteOf("movane_tck_agent_case_2"), suiteOf("movane_tck_agent_case_5")};
    tests[1].chunked = true;
    TckServer harnessServer(tests);
    ASSERT_TRUE(harnessServer.ok());
    TckTest harness = suiteOf("movane_tck_harness");
    harness.extraJad = "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessServer.port()) + "/\n";
    TckServer server({harness, harness, harness});
    ASSERT_TRUE(server.ok());
    VmRun run;
    run.setHeap(true);
    run.run(server.nextTestUrl(), getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 120000);
    ASSERT_FALSE(run.result.timedOut) << describe(run);
    EXPECT_EQ(0, run.result.status) << describe(run);
    EXPECT_EQ("agent2 passed\nagent2 told: ack: agent2 passed\nagent5 passed\nagent5 told: ack: agent5 passed\n",
              run.result.out)
        << describe(run);
    std::vector<std::string> want = {"agent2 passed", "agent5 passed"};
    EXPECT_EQ(want, harnessServer.results());
    EXPECT_EQ(std::vector<std::string>(), server.results());
    EXPECT_NE(std::string::npos, run.result.err.find("the test server has no more tests (3 run)")) << describe(run);
    std::vector<std::string> lines = harnessServer.requestLines();
    EXPECT_EQ(3, std::count(lines.begin(), lines.end(), "GET /test/getNextApp.jad")) << describe(run);
    for (const char* jar : {"GET /jars/0.jar", "GET /jars/1.jar"})
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), jar)) << jar;
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "POST /socket2http")) << describe(run);
    EXPECT_EQ(std::vector<std::string>(), run.storedJars());
    run.keep = HasFailure();
}

// A harness run whose test cannot be fetched runs no test and the cycle goes on: a test
// JAR that stalls (the HTTP client's time-out ends the fetch), one larger than the
// agent's buffer, a harness server that is gone. Nothing hangs, nothing is left stored.
TEST(TckCycle, HarnessRunsWithoutATest) {
    struct Case {
        const char* name;
        void (*test)(TckTest& t);
        bool serverGone;
        const char* jarRequest;  // the request of the test's JAR, when it is made
    } cases[] = {
        {"a test JAR that stalls", [](TckTest& t) { t.stallJar = true; }, false, "GET /jars/0.jar"},
        {"a test JAR larger than the agent's buffer", [](TckTest& t) { t.extraJarBytes = 300 * 1024; }, false,
         "GET /jars/0.jar"},
        {"a harness server that is gone", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        TckTest test = suiteOf("movane_tck_agent_case_2");
        if (c.test != nullptr) c.test(test);
        TckServer harnessServer({test});
        ASSERT_TRUE(harnessServer.ok());
        int harnessPort = harnessServer.port();
        if (c.serverGone) harnessServer.goAwayAfter(0);
        TckTest harness = suiteOf("movane_tck_harness");
        harness.extraJad = "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessPort) + "/\n";
        TckServer server({harness});
        ASSERT_TRUE(server.ok());
        VmRun run;
        run.setHeap(true);
        run.run(server.nextTestUrl(), 60000);
        ASSERT_FALSE(run.result.timedOut) << c.name << "\n" << describe(run);
        EXPECT_EQ(0, run.result.status) << c.name << "\n" << describe(run);
        EXPECT_EQ("", run.result.out) << c.name;
        EXPECT_NE(std::string::npos, run.result.err.find("the test server has no more tests (1 run)")) << c.name << "\n"
                                                                                                       << describe(run);
        EXPECT_EQ(std::vector<std::string>(), harnessServer.results()) << c.name;
        std::vector<std::string> lines = harnessServer.requestLines();
        if (c.jarRequest != nullptr) {
            EXPECT_EQ(1, std::count(lines.begin(), lines.end(), c.jarRequest)) << c.name;
        }
        EXPECT_EQ(std::vector<std::string>(), run.storedJars()) << c.name;
        run.keep = HasFailure();
    }
}

// A harness server that answers 503 without end is asked again only after growing
// waits, and a SIGTERM while the agent waits ends the program by its own close: no
// further request, and not the signal watcher's fallback that ends a program which
// did not end in time.
TEST(TckCycle, ASignalEndsTheWaitForABusyHarnessServer) {
    TckServer harnessServer({suiteOf("movane_tck_agent_case_2")});
    ASSERT_TRUE(harnessServer.ok());
    harnessServer.busyFirst(1 << 30);
    TckTest harness = suiteOf("movane_tck_harness");
    harness.extraJad = "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessServer.port()) + "/\n";
    TckServer server({harness});
    ASSERT_TRUE(server.ok());
    const std::string next = "GET /test/getNextApp.jad";
    const size_t before = 3;  // busy answers before the signal
    size_t atSignal = 0;
    std::thread signaller;
    VmRun run;
    run.setHeap(true);
    run.run(server.nextTestUrl(), getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 60000, [&](pid_t pid) {
        signaller = std::thread([&, pid] {
            atSignal = harnessServer.waitForRequests(next, before, 60000);
            kill(pid, SIGTERM);
        });
    });
    if (signaller.joinable()) signaller.join();
    ASSERT_FALSE(run.result.timedOut) << describe(run);
    EXPECT_EQ(before, atSignal) << describe(run);
    EXPECT_EQ(std::string::npos, run.result.err.find("ended at once")) << describe(run);
    EXPECT_EQ(0, run.result.status) << describe(run);
    std::vector<std::string> lines = harnessServer.requestLines();
    EXPECT_EQ(atSignal, (size_t)std::count(lines.begin(), lines.end(), next)) << "asked again after the signal";
    EXPECT_EQ(std::vector<std::string>(), harnessServer.results());
    EXPECT_EQ(std::vector<std::string>(), run.storedJars());
    run.keep = HasFailure();
}

// A test server that answers 503 without end is asked again after waits that double from
// 250 ms to 4 s, so that in the first 3 s after its first request it gets at most four:
// at 0, 250, 750 and 1750 ms at the earliest; the fifth comes at 3750 ms at the
// earliest. A SIGTERM during a wait ends the cycle there, with status 0.
TEST(TckCycle, ABusyServerIsAskedAgainAfterGrowingWaits) {
    TckServer server(threeSuites());
    ASSERT_TRUE(server.ok());
    server.busyFirst(1 << 30);
    const std::string next = "GET /test/getNextApp.jad";
    const size_t seen = 5;
    size_t atSignal = 0;
    const int deadline = getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 60000;
    Terminator terminator;
    VmRun run;
    run.setHeap(true);
    run.run(server.nextTestUrl(), deadline, [&](pid_t pid) {
        terminator.start(pid, [&] { atSignal = server.waitForRequests(next, seen, deadline); });
    });
    int64_t toExit = terminator.join();
    ASSERT_FALSE(run.result.timedOut) << describe(run);
    std::vector<int64_t> times = server.requestTimes(next);
    ASSERT_GE(atSignal, seen) << describe(run);
    size_t early = (size_t)std::count_if(times.begin(), times.end(), [&](int64_t t) { return t <= times[0] + 3000; });
    EXPECT_LE(early, 4u) << "requests in the first 3 s, of " << times.size() << " in all";
    // the request on its way when the signal came is the last
    EXPECT_LE(times.size(), atSignal + 1) << describe(run);
    EXPECT_EQ(std::string::npos, run.result.err.find("ended at once")) << describe(run);
    EXPECT_NE(std::string::npos, run.result.err.find("the test cycle was stopped (0 run)")) << describe(run);
    EXPECT_EQ(0, run.result.status) << describe(run);
    EXPECT_EQ(std::vector<std::string>(), server.results());
    EXPECT_EQ(std::vector<std::string>(), run.storedJars());
    std::cout << "[ figures  ] " << early << " requests in the first 3 s, " << times.size() << " in all; " << toExit
              << " ms from SIGTERM to the end\n";
    run.keep = HasFailure();
}

// A SIGTERM while a suite of the cycle runs: the suite is destroyed and removed, the
// server is asked for no further test (it would serve the same one for ever), and the
// program ends with status 0. Once for a suite that stays until it is destroyed, once
// for a harness whose agent waits for its busy test server.
TEST(TckCycle, ASignalEndsTheCycleWhileASuiteRuns) {
    struct Case {
        const char* name;
        bool harness;
    } cases[] = {
        {"a suite that stays until it is destroyed", false},
        {"a harness whose agent waits for its busy server", true},
    };
    const std::string next = "GET /test/getNextApp.jad";
    const int deadline = getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 60000;
    for (const Case& c : cases) {
        TckServer harnessServer({suiteOf("movane_tck_agent_case_2")});
        ASSERT_TRUE(harnessServer.ok());
        harnessServer.busyFirst(1 << 30);
        TckTest suite = suiteOf("movane_tck_case_1");
        suite.extraJad = "Tck-Stay: yes\n";
        if (c.harness) {
            suite = suiteOf("movane_tck_harness");
            suite.extraJad = "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessServer.port()) + "/\n";
        }
        TckServer server({suite});
        ASSERT_TRUE(server.ok());
        server.repeatLast();
        Terminator terminator;
        VmRun run;
        run.setHeap(true);
        run.run(server.nextTestUrl(), deadline, [&](pid_t pid) {
            terminator.start(pid, [&] {
                // the suite runs: it posted its result, or its agent was told the server is busy
                if (c.harness) {
                    harnessServer.waitForRequests(next, 2, deadline);
                } else {
                    server.waitForRequests("POST /result?case=case1", 1, deadline);
                }
            });
        });
        int64_t toExit = terminator.join();
        ASSERT_FALSE(run.result.timedOut) << c.name << "\n" << describe(run);
        EXPECT_EQ(std::string::npos, run.result.err.find("ended at once")) << c.name << "\n" << describe(run);
        EXPECT_EQ(0, run.result.status) << c.name << "\n" << describe(run);
        // the stay suite ran once and was destroyed (its post's answer may be cut short);
        // the harness ran no test
        EXPECT_EQ(c.harness ? 0u : 1u, count(run.result.out, "case1 passed")) << c.name << "\n" << describe(run);
        EXPECT_EQ(c.harness ? 0u : 1u, count(run.result.out, "case1 destroyed")) << c.name << "\n" << describe(run);
        EXPECT_NE(std::string::npos, run.result.err.find("the test cycle was stopped (1 run)")) << c.name << "\n"
                                                                                                << describe(run);
        std::vector<std::string> lines = server.requestLines();
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), next)) << c.name;
        EXPECT_EQ(std::vector<std::string>(), run.storedJars()) << c.name;
        std::cout << "[ figures  ] " << c.name << ": " << toExit << " ms from SIGTERM to the end\n";
        run.keep = HasFailure();
    }
}

// A signal while a descriptor or JAR is fetched from a server that took the request and
// never answers: the cycle's own fetch of the second suite, or the fetch of a harness's
// agent while the harness runs. The transfer is given up at once and the cycle ends as a
// stop does, with status 0, the harness (if any) ended and nothing stored. The
// client's own time-out (300 s) is in force, so a stop that waited for the transfer
// would meet the signal's fallback, which ends the program at once with 128 + the signal.
TEST(TckCycle, AStopEndsAStalledFetch) {
    struct Case {
        const char* name;
        bool agent;  // the harness's agent fetches, else the cycle
        bool jar;    // the JAR stalls, else the descriptor
        int signal;
    } cases[] = {
        {"SIGTERM while the descriptor stalls", false, false, SIGTERM},
        {"SIGINT while the descriptor stalls", false, false, SIGINT},
        {"SIGTERM while the JAR stalls", false, true, SIGTERM},
        {"SIGINT while the JAR stalls", false, true, SIGINT},
        {"SIGTERM while the agent's descriptor stalls", true, false, SIGTERM},
        {"SIGINT while the agent's descriptor stalls", true, false, SIGINT},
        {"SIGTERM while the agent's JAR stalls", true, true, SIGTERM},
        {"SIGINT while the agent's JAR stalls", true, true, SIGINT},
    };
    const std::string next = "GET /test/getNextApp.jad";
    const int deadline = getenv("MOVANE_TCK_DRD") != nullptr ? 540000 : 60000;
    for (const Case& c : cases) {
        TckTest test = suiteOf("movane_tck_agent_case_2");
        if (c.agent) (c.jar ? test.stallJar : test.stallJad) = true;
        TckServer harnessServer({test});
        ASSERT_TRUE(harnessServer.ok());
        std::vector<TckTest> tests = threeSuites();
        if (c.agent) {
            tests = {suiteOf("movane_tck_harness")};
            tests[0].extraJad =
                "microMovane-TckServer: http://127.0.0.1:" + std::to_string(harnessServer.port()) + "/\n";
        } else {
            (c.jar ? tests[1].stallJar : tests[1].stallJad) = true;
        }
        TckServer server(tests);
        ASSERT_TRUE(server.ok());
        // the server whose answer stalls, the requests it has seen then, and its JAR's
        TckServer& stalled = c.agent ? harnessServer : server;
        const int asked = c.agent ? 1 : 2;
        const std::string jar = c.agent ? "GET /jars/0.jar" : "GET /jars/1.jar";
        Terminator terminator;
        terminator.signal = c.signal;
        VmRun run;
        run.setHeap(true);
        run.environment = {"MOVANE_HTTP_TIMEOUT_MS=300000"};
        run.run(server.nextTestUrl(), deadline, [&](pid_t pid) {
            terminator.start(pid, [&] {
                // the stalled request reached the server
                if (c.jar) {
                    stalled.waitForRequests(jar, 1, deadline);
                } else {
                    stalled.waitForRequests(next, (size_t)asked, deadline);
                }
            });
        });
        int64_t toExit = terminator.join();
        ASSERT_FALSE(run.result.timedOut) << c.name << "\n" << describe(run);
        EXPECT_EQ(std::string::npos, run.result.err.find("ended at once")) << c.name << "\n" << describe(run);
        EXPECT_EQ(0, run.result.status) << c.name << "\n" << describe(run);
        EXPECT_NE(std::string::npos, run.result.err.find("the test cycle was stopped (1 run)")) << c.name << "\n"
                                                                                                << describe(run);
        EXPECT_EQ(std::string::npos, run.result.err.find("could not be fetched")) << c.name << "\n" << describe(run);
        // the first suite ran; the harness ran no test
        EXPECT_EQ(c.agent ? "" : "case1 passed\ncase1 posted 200\n", run.result.out) << c.name << "\n" << describe(run);
        EXPECT_EQ(c.agent ? std::vector<std::string>() : std::vector<std::string>{"case1 passed"}, server.results())
            << c.name;
        EXPECT_EQ(std::vector<std::string>(), harnessServer.results()) << c.name;
        std::vector<std::string> lines = server.requestLines();
        EXPECT_EQ(c.agent ? 1 : 2, std::count(lines.begin(), lines.end(), next)) << c.name << ": asked again";
        lines = stalled.requestLines();
        EXPECT_EQ(asked, std::count(lines.begin(), lines.end(), next)) << c.name;
        EXPECT_EQ(c.jar ? 1 : 0, std::count(lines.begin(), lines.end(), jar)) << c.name;
        EXPECT_EQ(std::vector<std::string>(), run.storedJars()) << c.name;
        std::cout << "[ figures  ] " << c.name << ": " << toExit << " ms from the signal to the end\n";
        run.keep = HasFailure();
    }
}

// Replaces a descriptor line that starts with key (or adds it).
std::string withLine(const std::string& jad, const std::string& key, const std::string& line) {
    std::string out;
    for (size_t at = 0; at < jad.size();) {
        size_t eol = jad.find('\n', at);
        std::string l = jad.substr(at, eol - at);
        at = eol == std::string::npos ? jad.size() : eol + 1;
        if (l.compare(0, key.size(), key) != 0) out += l + "\n";
    }
    return line.empty() ? out : out + line + "\n";
}

// What the cycle refuses: each told on standard error, the program ending with status
// 3 in good time, nothing left in the store, the suites before it run and reported.
TEST(TckCycle, Refusals) {
    typedef std::vector<TckTest> Tests;
    struct Case {
        const char* name;
        void (*tests)(Tests& t);                              // the suites served
        void (*server)(TckServer& s, std::string& userInfo);  // the server and the URL's user part
        const char* told;
        size_t resultsPosted;
        long nextTestRequests;  // the credentials are asked for twice, then given up
    } cases[] = {
        {"a descriptor the store refuses", [](Tests& t) { t[1].jad = withLine(t[1].jad, "MIDlet-Version:", ""); },
         nullptr, "the test's descriptor was refused (status 906)", 1, 2},
        // the check takes it (the last of a key's lines counts); the client fetches no URL
        // longer than 255 bytes
        {"a JAR URL of 300 bytes",
         [](Tests& t) { t[1].extraJad = "MIDlet-Jar-URL: " + std::string(296, 'u') + ".jar\n"; }, nullptr,
         "the test's descriptor names a JAR URL longer than 255 bytes, which this client does not fetch", 1, 2},
        {"a JAR longer than its descriptor says", [](Tests& t) { t[0].extraJarBytes = 10; }, nullptr,
         "is larger than its descriptor says", 0, 1},
        {"a chunked JAR longer than its descriptor says",
         [](Tests& t) {
             t[0].chunked = true;
             t[0].extraJarBytes = 10;
         },
         nullptr, "is larger than its descriptor says", 0, 1},
        {"a JAR shorter than its descriptor says",
         [](Tests& t) {
             t[0].jad =
                 withLine(t[0].jad, "MIDlet-Jar-Size:", "MIDlet-Jar-Size: " + std::to_string(t[0].jar.size() + 10));
         },
         nullptr, "was not installed (status 904)", 0, 1},
        {"a server that stalls", [](Tests& t) { t[2].stallJar = true; }, nullptr, "could not be fetched", 2, 3},
        {"wrong credentials", nullptr,
         [](TckServer& s, std::string& user) {
             s.requireCredentials("tester", "s3cret");
             user = "tester:wrong@";
         },
         "could not be fetched (401)", 0, 3},
        {"no credentials", nullptr, [](TckServer& s, std::string&) { s.requireCredentials("tester", "s3cret"); },
         "could not be fetched (401)", 0, 3},
        {"a server that goes away mid-cycle", nullptr, [](TckServer& s, std::string&) { s.goAwayAfter(1); },
         "could not be fetched", 1, 2},
        // the agent takes "host:port" shorter than 32 bytes; it never reaches the server
        {"a harness whose test server text is too long",
         [](Tests& t) {
             t[0] = suiteOf("movane_tck_harness");
             t[0].extraJad = "microMovane-TckServer: http://a-test-server-with-a-long-name.example:8080/\n";
         },
         nullptr,
         "the test run could not start: the test server http://a-test-server-with-a-long-name.example:8080/ names "
         "\"a-test-server-with-a-long-name.example:8080\", 43 bytes; fewer than 32 are allowed",
         0, 1},
    };
    for (const Case& c : cases) {
        Tests tests = threeSuites();
        if (c.tests != nullptr) c.tests(tests);
        TckServer server(tests);
        ASSERT_TRUE(server.ok());
        std::string userInfo;
        if (c.server != nullptr) c.server(server, userInfo);
        VmRun run;
        run.setHeap(true);
        run.run(server.nextTestUrl(userInfo), 60000);
        ASSERT_FALSE(run.result.timedOut) << c.name << "\n" << describe(run);
        EXPECT_EQ(3, run.result.status) << c.name << "\n" << describe(run);
        EXPECT_NE(std::string::npos, run.result.err.find(c.told)) << c.name << "\n" << describe(run);
        EXPECT_EQ(c.resultsPosted, server.results().size()) << c.name << "\n" << describe(run);
        std::vector<std::string> lines = server.requestLines();
        EXPECT_EQ(c.nextTestRequests, std::count(lines.begin(), lines.end(), "GET /test/getNextApp.jad")) << c.name;
        EXPECT_EQ(std::vector<std::string>(), run.storedJars()) << c.name;
        run.keep = HasFailure();
    }
}

}  // namespace
