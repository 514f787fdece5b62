// A MIDlet on the network: Movane_VM -launch of the NetProbe suite against a plain and a
// TLS server of the test, with the test CA as the device's extra certificate. The
// MIDlet's output is compared with the reviewed text, and the requests the servers saw
// with what the MIDlet sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/http_test_server.h"
#include "support/scripted_server.h"
#include "support/vm_program_run.h"

namespace {

using vmprogram::readFile;
using vmprogram::RunResult;

// Runs the VM with its own folders below dir; killed and reaped when the deadline passes.
RunResult runVm(const std::string& dir, const std::string& jad, int deadlineMs) {
    return vmprogram::runProgram(dir, {MOVANE_VM_PROGRAM, "-launch", jad, NET_SUITE_JAR}, deadlineMs);
}

// A run of the probe in a folder of its own, against a plain and a TLS server of its own.
struct Probe {
    std::string dir;
    TestCertificates certs;
    HttpTestServer plain;
    HttpTestServer tls;
    // a listener that greets as an FTP server would, for redirects that leave the scheme
    ScriptedServer ftp{[](ScriptedConnection& c) {
        c.send("220 ready\r\n");
        c.awaitClose();
    }};
    RunResult result;

    Probe() : dir(makeDir()), certs(MakeTestCertificates(dir + "/certs")), tls(certs.serverCert, certs.serverKey) {}

    static std::string makeDir() {
        char path[] = "/tmp/movane-net-XXXXXX";
        return mkdtemp(path) != nullptr ? path : "";
    }

    // steps: the JAD's Net-Steps ("" runs them all); script: the input lines
    void run(const std::string& steps, const std::string& script) {
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(certs.ok) << certs.error;
        ASSERT_TRUE(plain.ok());
        ASSERT_TRUE(tls.ok());
        for (const char* sub : {"/device", "/device/Storage", "/run", "/frames"}) mkdir((dir + sub).c_str(), 0755);
        { std::ofstream(dir + "/device/Storage/tck2.cer", std::ios::binary) << readFile(certs.caDer); }
        std::string jad = dir + "/probe.jad";
        {
            std::ofstream out(jad);
            out << readFile(NET_SUITE_JAD) << "Net-Base: http://127.0.0.1:" << plain.port() << "\n"
                << "Net-Secure-Base: https://localhost:" << tls.port() << "\n";
            if (!steps.empty()) out << "Net-Steps: " << steps << "\n";
            out << "Net-Ftp: ftp://127.0.0.1:" << ftp.port() << "\n";
        }
        { std::ofstream(dir + "/answers.input") << script; }
        result = runVm(dir, jad, 90000);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(0, result.status) << result.err;
    }

    ~Probe() {
        if (!dir.empty() && !::testing::Test::HasFailure()) system(("rm -rf " + dir).c_str());
    }
};

// Soft key 2 answers each permission prompt, once it is shown, with its selected row,
// "Allow and ask me next time"; the run ends with the MIDlet, whatever is left.
// The script's times count on from the first line's.
std::string allowEveryPrompt(int from = 0, int prompts = 400) {
    std::ostringstream script;
    for (int t = from; t < from + prompts * 100; t += 100) {
        script << t << " wait prompt\n" << t << " key press F2\n" << t + 50 << " key release F2\n";
    }
    return script.str();
}

TEST(NetMidlet, ProbeAgainstLocalServers) {
    Probe p;
    p.run("", allowEveryPrompt());
    EXPECT_EQ(readFile(NET_EXPECTED), p.result.out) << "--- standard error\n" << p.result.err;
    std::string seen = p.plain.received();
    EXPECT_NE(std::string::npos, seen.find("GET /fixed HTTP/1.1\r\n")) << seen;
    EXPECT_NE(std::string::npos, seen.find("X-Probe: one\r\n"));
    EXPECT_EQ(std::string::npos, seen.find("Accept:")) << "no header of the client's own";
    EXPECT_EQ(std::string::npos, seen.find("Expect:"));
    EXPECT_NE(std::string::npos, seen.find("first half second half"));
    EXPECT_NE(std::string::npos, seen.find("GET /echo?q=caf%C3%A9%20%E6%97%A5 HTTP/1.1"));
}

// A MIDlet asked only for http: the redirects to https and to ftp are its own to follow
// (and to be asked for); nothing reaches either place.
TEST(NetMidlet, RedirectsToAnotherSchemeComeToTheMidlet) {
    Probe p;
    p.run("moves", allowEveryPrompt());
    EXPECT_EQ("moves: 302 to the location body=moved|\nmoves: 302 to the location body=moved|\ndone\n", p.result.out)
        << p.result.err;
    EXPECT_EQ("", p.tls.received());
    EXPECT_EQ(0, p.ftp.connections()) << p.ftp.received();
}

// "Not now" (two rows below the top) refuses the use: the MIDlet gets a SecurityException
// and the server sees nothing.
TEST(NetMidlet, RefusedAtThePrompt) {
    Probe p;
    p.run("get",
          "0 wait prompt\n0 key press Down\n50 key release Down\n100 wait painted\n100 key press Down\n"
          "150 key release Down\n200 wait painted\n200 key press Return\n250 key release Return\n"
          "300 wait painted\n300 key press F2\n350 key release F2\n");
    EXPECT_EQ("get: java.lang.SecurityException: javax.microedition.io.Connector.http\ndone\n", p.result.out)
        << p.result.err;
    EXPECT_EQ("", p.plain.received());
}

// A suspension closes the open connection: after the resume its stream fails, and a new
// connection works.
TEST(NetMidlet, SuspendClosesTheOpenConnection) {
    Probe p;
    // soft key 2 answers the prompt of the first connection and the one the MIDlet asks
    // once that connection is open; the pause comes then, the resume a second after the
    // VM was suspended, and the new connection's prompts are answered
    p.run("suspend", allowEveryPrompt(0, 2) + "200 wait painted\n200 pause\n200 wait paused\n1200 resume\n" +
                         allowEveryPrompt(1200, 3));
    EXPECT_EQ("suspend: before 200\nsuspend: after connection closed\nsuspend: a new one 200\ndone\n", p.result.out)
        << p.result.err;
}

}  // namespace
