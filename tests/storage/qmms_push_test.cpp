// The push registration file: its bytes, the queries by suite, MIDlet and connection, the
// removals, and a damaged file refused without losing the suites.
#include "storage/qmms_push.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace {

class PushTest : public StoreTest {
protected:
    std::string file() const { return tree_.javaFile("push_conn.dat"); }
    uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
    }
    std::vector<QmmsPushEntry> query(int kind, int a, int b, const char* connection = nullptr) {
        int n = qmms_readPushConnFile(kind, a, b, connection, nullptr);
        if (kind == QMMS_PUSH_ALL) {
            std::vector<QmmsPushEntry> all((size_t)n + 1);
            n = qmms_readPushConnFile(kind, a, b, connection, all.data());
            all.resize((size_t)n);
            return all;
        }
        std::vector<QmmsPushEntry> out(8);
        n = qmms_readPushConnFile(kind, a, b, connection, out.data());
        out.resize(n >= 0 && n <= 8 ? (size_t)n : 0);
        return out;
    }
};

TEST_F(PushTest, FileFormatWrittenAndReadBack) {
    EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(qmms_removePushBySuite(3), 0);
    EXPECT_EQ(qmms_removePushEntry("socket://:", 1), 0);
    ASSERT_EQ(qmms_addPushEntry(3, 1, "socket://:", 5000, "127.0.0.1"), 0);
    std::vector<uint8_t> b = tree_.read(file());
    ASSERT_EQ(b.size(), 356u);
    for (int i = 0; i < 20; i++) EXPECT_EQ(b[(size_t)i], 0) << i;
    EXPECT_EQ(u32(b, 20), 1u);
    EXPECT_EQ(u32(b, 24), 3u);
    EXPECT_EQ(u32(b, 28), 1u);
    EXPECT_STREQ((const char*)&b[32], "socket://:");
    EXPECT_EQ(u32(b, 96), 5000u);
    EXPECT_STREQ((const char*)&b[100], "127.0.0.1");
    ASSERT_EQ(qmms_addPushEntry(4, 0, "datagram://:", 5001, "*"), 0);
    ASSERT_EQ(qmms_addPushEntry(3, 0, "socket://:", 5002, "*"), 0);
    EXPECT_EQ(tree_.read(file()).size(), 24u + 3 * 332);
    // the same connection twice, also for another suite
    EXPECT_EQ(qmms_addPushEntry(3, 1, "socket://:", 5000, "x"), QMMS_PUSH_REGISTERED);
    EXPECT_EQ(qmms_addPushEntry(9, 0, "socket://:", 5000, "x"), QMMS_PUSH_REGISTERED);

    struct Query {
        int kind, a, b;
        const char* connection;
        std::vector<uint32_t> ports;
    };
    Query queries[] = {
        {QMMS_PUSH_ALL, 0, 0, nullptr, {5000, 5001, 5002}},
        {QMMS_PUSH_BY_SUITE, 3, 0, nullptr, {5000, 5002}},
        {QMMS_PUSH_BY_MIDLET, 3, 1, nullptr, {5000}},
        {QMMS_PUSH_BY_MIDLET, 3, 2, nullptr, {}},
        {QMMS_PUSH_BY_CONNECTION, 5001, 0, "datagram://:", {5001}},
        {QMMS_PUSH_BY_CONNECTION, 5001, 0, "socket://:", {}},
    };
    for (const Query& q : queries) {
        std::vector<uint32_t> ports;
        for (const QmmsPushEntry& e : query(q.kind, q.a, q.b, q.connection)) ports.push_back(e.port);
        EXPECT_EQ(ports, q.ports) << q.kind << " " << q.a;
    }
    EXPECT_EQ(qmms_readPushConnFile(995, 0, 0, nullptr, nullptr), QMMS_PUSH_BAD_QUERY);
    EXPECT_EQ(qmms_readPushConnFile(1000, 0, 0, nullptr, nullptr), QMMS_PUSH_BAD_QUERY);
    EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr), 3);
}

TEST_F(PushTest, RemovalsMoveTheLastEntryAndNeverShortenTheFile) {
    // A(s), B, C(s): removing suite s leaves exactly B
    ASSERT_EQ(qmms_addPushEntry(1, 0, "socket://:", 1, ""), 0);
    ASSERT_EQ(qmms_addPushEntry(2, 0, "socket://:", 2, ""), 0);
    ASSERT_EQ(qmms_addPushEntry(1, 0, "socket://:", 3, ""), 0);
    ASSERT_EQ(qmms_removePushBySuite(1), 0);
    std::vector<QmmsPushEntry> all = query(QMMS_PUSH_ALL, 0, 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].port, 2u);
    EXPECT_EQ(tree_.read(file()).size(), 24u + 3 * 332);
    ASSERT_EQ(qmms_addPushEntry(5, 0, "sms://:", 4, ""), 0);
    EXPECT_EQ(qmms_removePushEntry("socket://:", 2), 0);
    all = query(QMMS_PUSH_ALL, 0, 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0].connection, "sms://:");
    EXPECT_EQ(qmms_removePushEntry("socket://:", 2), QMMS_PUSH_NOT_FOUND);
}

TEST_F(PushTest, DamagedFileIsRefusedAndTheSuitesStay) {
    int id = install(makeSuite("Kept", "V"));
    ASSERT_GE(id, 0);
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> countTooHigh(24 + 332, 0);
    countTooHigh[20] = 2;
    Damage damages[] = {{"25 bytes", std::vector<uint8_t>(25, 0)},
                        {"shorter than a header", std::vector<uint8_t>(10, 0)},
                        {"a cut entry", std::vector<uint8_t>(24 + 331, 0)},
                        {"count above the entries", countTooHigh}};
    for (const Damage& d : damages) {
        tree_.write(file(), d.bytes);
        EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_ALL, 0, 0, nullptr, nullptr), QMMS_PUSH_BAD_FILE) << d.name;
        EXPECT_EQ(qmms_readPushConnFile(QMMS_PUSH_BY_SUITE, id, 0, nullptr, nullptr), QMMS_PUSH_BAD_FILE) << d.name;
        EXPECT_EQ(qmms_addPushEntry(1, 0, "socket://:", 1, ""), QMMS_PUSH_BAD_FILE) << d.name;
        EXPECT_EQ(qmms_removePushEntry("socket://:", 1), QMMS_PUSH_BAD_FILE) << d.name;
        EXPECT_EQ(qmms_removePushBySuite(id), QMMS_PUSH_BAD_FILE) << d.name;
        EXPECT_EQ(tree_.read(file()), d.bytes) << d.name;
        EXPECT_EQ(qmms_getSuiteId("Kept", "V"), id) << d.name;
    }
    // deleting a suite goes on whatever the push file holds
    ASSERT_EQ(qmms_removeSuiteFiles(id), 0);
    EXPECT_EQ(qmms_getSuiteId("Kept", "V"), -1);
}

}  // namespace
