// The status reports against servers of the tests: the line the server receives, only a
// 2xx counting as delivered, https, the screens shown on failure, and the pending
// deletion notices kept in order.
#include "manager/install/otastatus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "server_url.h"
#include "support/http_test_server.h"

namespace {

// A fake screen that records each string id it is asked to show and counts calls to waitAnswer.
// waitAnswer always answers 1 and never blocks. Every status the code under test shows is expected
// to carry only the OK soft key.
struct Screen : IOtaStatusScreen {
    std::vector<int32_t> shown;
    int answers = 0;
    void showStatus(int32_t stringId, int32_t softKeys) override {
        EXPECT_EQ(OTA_SOFTKEYS_OK, softKeys);
        shown.push_back(stringId);
    }
    int32_t waitAnswer() override {
        answers++;
        return 1;
    }
};

// Each test gets a fresh temporary directory as the device root, so the DelNotify file read and
// written below belongs to that test alone. TearDown removes the directory again.
class OtaStatusTest : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather
        // than a pointer to a literal.
        char tmpl[] = "/tmp/movane-otastatus-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(0, FsSetDeviceRoot(root_.c_str()));
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + root_ + "'";
        // A failed removal does not fail the test; the empty branch only consumes the result of
        // system.
        if (system(cmd.c_str()) != 0) {
        }
    }
    // Returns the whole DelNotify file, byte for byte, as the code under test left it. Tests
    // compare it with the tab-terminated URLs they wrote.
    std::string pending() {
        std::ifstream in(root_ + "/DelNotify", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary ofstream is destroyed at the end of the statement, so the file is flushed and
    // closed before the code under test reads it.
    void setPending(const std::string& text) { std::ofstream(root_ + "/DelNotify", std::ios::binary) << text; }
    std::string root_;
};

// The status lines POSTed, in order, from what the server received.
std::vector<std::string> postedLines(const std::string& received) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Each request is found by its "POST " and its header ends at the first blank line. The body
    // length comes from Content-Length: 16 is the length of "Content-Length: ", and atoi stops at
    // the \r, so "Content-Length: 22\r\n" gives 22.
    while ((at = received.find("POST ", at)) != std::string::npos) {
        size_t head = received.find("\r\n\r\n", at);
        size_t length = received.find("Content-Length: ", at);
        // Stop when the header is incomplete, or when the Content-Length found lies beyond this
        // header's end and so belongs to a later request.
        if (head == std::string::npos || length == std::string::npos || length > head) break;
        size_t n = (size_t)atoi(received.c_str() + length + 16);
        lines.push_back(received.substr(head + 4, n));
        // Resume after the body, so that "POST " inside a body is never taken for a request.
        at = head + 4 + n;
    }
    return lines;
}

// OtaStatus_Text prefixes every text with its code. Codes missing from the table, such as 913 or a
// negative code, fall back to "Unknown error".
TEST(OtaStatusText, TableAndUnknownCodes) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {900, "900 Success"},
        {256, "256 Internal Error"},
        {905, "905 Attribute Mismatch"},
        {912, "912 Deletion Notification"},
        {913, "913 Unknown error"},
        {-1, "-1 Unknown error"},
    };
    for (const Case& k : cases) EXPECT_STREQ(k.text, OtaStatus_Text(k.code));
}

TEST_F(OtaStatusTest, ReportReachesTheServer) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    Screen screen;
    NetDownloader d;
    // With an empty URL the call returns 0 and shows nothing.
    EXPECT_EQ(0, OtaStatus_Send(&screen, &d, 5000, 905, ""));
    EXPECT_TRUE(screen.shown.empty());
    // A delivered report returns 1 and shows only the notifying string. It never waits for an
    // answer (answers stays 0).
    EXPECT_EQ(1, OtaStatus_Send(&screen, &d, 5000, 905, url(server.port(), "/echo").c_str()));
    EXPECT_EQ(std::vector<std::string>({"905 Attribute Mismatch"}), postedLines(server.received()));
    EXPECT_EQ(std::vector<int32_t>({OTA_STRING_NOTIFYING}), screen.shown);
    EXPECT_EQ(0, screen.answers);
    // a URL longer than the records hold is not sent at all
    std::string tooLong = url(server.port(), "/echo?") + std::string(OTA_NOTIFY_URL_LIMIT, 'q');
    EXPECT_EQ(0, OtaStatus_Send(&screen, &d, 5000, 900, tooLong.c_str()));
    EXPECT_EQ(1u, postedLines(server.received()).size());
}

TEST_F(OtaStatusTest, FailuresAreTriedTwiceThenShown) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    // One pending notice, tab-terminated. It must survive every failed report below untouched.
    setPending(url(server.port(), "/echo") + "\t");
    struct Case {
        const char* path;
        uint32_t timeoutMs;
        int32_t message;
    } cases[] = {
        {"/missing", 5000, OTA_STRING_NOTIFY_FAILED},  // a 404 is not delivered
        {"/broken", 5000, OTA_STRING_NOTIFY_FAILED},
        {"/stall", 300, OTA_STRING_TOO_SLOW},
    };
    for (const Case& k : cases) {
        Screen screen;
        NetDownloader d;
        // Each failure returns 0, shows the notifying string followed by the failure message, and
        // waits for exactly one answer. The 300 ms timeout on /stall is what selects
        // OTA_STRING_TOO_SLOW.
        EXPECT_EQ(0, OtaStatus_Send(&screen, &d, k.timeoutMs, 904, url(server.port(), k.path).c_str())) << k.path;
        EXPECT_EQ(std::vector<int32_t>({OTA_STRING_NOTIFYING, k.message}), screen.shown) << k.path;
        EXPECT_EQ(1, screen.answers) << k.path;
    }
    // two attempts each, and no pending notice sent after a report that did not go out
    EXPECT_EQ(std::vector<std::string>(6, "904 JAR size mismatch"), postedLines(server.received()));
    EXPECT_EQ(url(server.port(), "/echo") + "\t", pending());
}

TEST_F(OtaStatusTest, PendingNoticesAfterADeliveredReport) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    std::string first = url(server.port(), "/echo?1"), second = url(server.port(), "/missing"),
                third = url(server.port(), "/echo?3");
    // Three pending notices; the second points at a path the server answers with 404.
    setPending(first + "\t" + second + "\t" + third + "\t");
    Screen screen;
    NetDownloader d;
    EXPECT_EQ(1, OtaStatus_Send(&screen, &d, 5000, 900, url(server.port(), "/echo?report").c_str()));
    EXPECT_EQ(second + "\t" + third + "\t", pending());
    std::string received = server.received();
    EXPECT_NE(std::string::npos, received.find("POST /echo?1 "));
    EXPECT_EQ(std::string::npos, received.find("POST /echo?3 "));
    // the report, the first notice, the second (once: resending stops at the first failure)
    EXPECT_EQ(std::vector<std::string>({"900 Success", OTA_DELETION_NOTICE_TEXT, OTA_DELETION_NOTICE_TEXT}),
              postedLines(received));
}

TEST_F(OtaStatusTest, SplitAndAllDelivered) {
    // Entries end at a tab. An empty entry between two tabs is kept, and text after the last tab
    // is dropped, so a text with no tab yields no entries.
    EXPECT_EQ(std::vector<std::string>({"a", "", "b"}), DelNotify_Split("a\t\tb\tleft over"));
    EXPECT_TRUE(DelNotify_Split("no tab").empty());
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    setPending(url(server.port(), "/echo?a") + "\t" + url(server.port(), "/echo?b") + "\t");
    NetDownloader d;
    // DelNotify_Resend returns how many notices it delivered (2 here) and empties the file. A
    // second run finds nothing and returns 0.
    EXPECT_EQ(2, DelNotify_Resend(&d, 5000));
    EXPECT_EQ("", pending());
    EXPECT_EQ(0, DelNotify_Resend(&d, 5000));
}

TEST_F(OtaStatusTest, HttpsReportGoesOverTls) {
    char tmpl[] = "/tmp/movane-otacerts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    TestCertificates certs = MakeTestCertificates(tmpl);
    ASSERT_TRUE(certs.ok) << certs.error;
    {
        HttpTestServer server(certs.serverCert, certs.serverKey);
        ASSERT_TRUE(server.ok());
        Screen screen;
        NetDownloader d;
        // The test CA is added so the downloader accepts the server's certificate.
        d.setExtraCertFile(certs.caPem.c_str());
        // Built by hand because url() always yields an http address on 127.0.0.1.
        std::string target = "https://localhost:" + std::to_string(server.port()) + "/echo";
        EXPECT_EQ(1, OtaStatus_Send(&screen, &d, 5000, 909, target.c_str()));
        EXPECT_EQ(std::vector<std::string>({"909 Application authentication failure"}), postedLines(server.received()));
    }
    // The server's scope closed above, so its destructor has run before the certificate directory
    // is removed.
    std::string cmd = std::string("rm -rf '") + tmpl + "'";
    if (system(cmd.c_str()) != 0) {
    }
}

}  // namespace
