// The HTTP client against a server that mutates its replies: sound replies of every
// framing (length, chunked, until close, interim replies, redirects) with bytes flipped,
// inserted, removed, repeated and numbers made extreme, sent in pieces. Every exchange
// must end (an answer or an error event) without a crash or a sanitizer report, and an
// answer handed over must keep the client's promises: a head of CR LF lines that ends in
// an empty line, and a body as long as its one Content-Length says. The number of cases
// is MOVANE_HTTP_FUZZ_CASES, 300 when unset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>

#include "http_events.h"
#include "support/scripted_server.h"

namespace {

const char* const Seeds[] = {
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n\r\nfixed body\n",
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nchunk\r\n3;x=y\r\none\r\n0\r\nTrailer: t\r\n\r\n",
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the connection closes",
    "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 6\r\n\r\nmoved\n",
    "HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n",
    "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n",
    "HTTP/1.0 404 Not Found\nContent-Type: text/html\n\n<html>not here</html>",
    "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\nSet-Cookie: a=b; Path=/\r\n\r\nhello",
    "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nX-Folded: one\r\n two\r\nContent-Length: 3\r\n\r\nabc",
};

const char* const Extremes[] = {"-1",
                                "0",
                                "18446744073709551616",
                                "ffffffffffffffff",
                                "4294967296",
                                " ",
                                "99999999999999999999999",
                                "+5",
                                "0x10",
                                "\r\n",
                                "\n",
                                "\r",
                                ":",
                                "\0"};

std::string mutate(std::string reply, std::mt19937& random) {
    auto pick = [&](size_t n) { return n == 0 ? (size_t)0 : (size_t)(random() % n); };
    int steps = 1 + (int)pick(4);
    for (int i = 0; i < steps && !reply.empty(); i++) {
        size_t at = pick(reply.size());
        switch (pick(7)) {
            case 0:
                reply[at] = (char)(reply[at] ^ (1 << pick(8)));
                break;
            case 1:
                reply.insert(at, 1, (char)random());
                break;
            case 2:
                reply.erase(at, 1 + pick(16));
                break;
            case 3:
                reply.insert(at, reply.substr(at, 1 + pick(64)));
                break;
            case 4:
                reply.resize(at);
                break;
            case 5: {
                // a number made extreme: the first digit run from here
                size_t digit = reply.find_first_of("0123456789", at);
                if (digit == std::string::npos) break;
                size_t end = reply.find_first_not_of("0123456789abcdefABCDEF", digit);
                const char* e = Extremes[pick(sizeof Extremes / sizeof Extremes[0])];
                reply.replace(digit, (end == std::string::npos ? reply.size() : end) - digit, e, e[0] ? strlen(e) : 1);
                break;
            }
            default:
                // the same header again with another value
                reply.insert(reply.find("\r\n") == std::string::npos ? 0 : reply.find("\r\n") + 2,
                             pick(2) ? "Content-Length: 7\r\n" : "Transfer-Encoding: chunked\r\n");
                break;
        }
    }
    return reply;
}

int caseCount() {
    const char* n = getenv("MOVANE_HTTP_FUZZ_CASES");
    return n != nullptr && atoi(n) > 0 ? atoi(n) : 300;
}

bool isHeadValid(const std::string& head, std::string* why) {
    if (strncasecmp(head.c_str(), "HTTP/", 5) != 0) return *why = "no status line", false;
    if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) return *why = "no empty line", false;
    for (size_t i = 0; i < head.size(); i++) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return *why = "a bare LF", false;
    }
    return true;
}

// The value of the one Content-Length of a head; -1 when there is none, more than one, or
// it is not a plain number.
long long onlyLength(const std::string& head) {
    long long value = -1;
    int seen = 0;
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (strncasecmp(head.c_str() + pos, "Content-Length:", 15) != 0) continue;
        seen++;
        size_t end = head.find("\r\n", pos);
        std::string v = head.substr(pos + 15, end - pos - 15);
        while (!v.empty() && v[0] == ' ') v.erase(0, 1);
        while (!v.empty() && v.back() == ' ') v.pop_back();
        if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos) return -1;
        value = atoll(v.c_str());
    }
    return seen == 1 ? value : -1;
}

TEST(HttpReplyFuzz, MutatedRepliesEndSoundly) {
    setenv("MOVANE_HTTP_TIMEOUT_MS", "3000", 1);
    std::mutex lock;
    std::string reply;
    uint32_t chunkSeed = 0;
    ScriptedServer server([&](ScriptedConnection& c) {
        if (c.readHead().empty()) return;
        std::string bytes;
        uint32_t seed;
        {
            std::lock_guard<std::mutex> hold(lock);
            bytes = reply;
            seed = chunkSeed;
        }
        // in chunks of random sizes, then the connection closes
        std::mt19937 random(seed);
        for (size_t at = 0; at < bytes.size();) {
            size_t n = 1 + random() % 64;
            if (!c.send(bytes.substr(at, n))) return;
            at += n;
        }
    });
    ASSERT_TRUE(server.ok());
    Client client;
    const int32_t methods[] = {MK_HTTP_GET, MK_HTTP_HEAD, MK_HTTP_POST};
    int answered = 0;
    for (int i = 0; i < caseCount(); i++) {
        std::mt19937 random((uint32_t)i * 2654435761u + 1);
        std::string seed = Seeds[random() % (sizeof Seeds / sizeof Seeds[0])];
        std::string mutated = mutate(seed, random);
        int32_t method = methods[random() % 3];
        {
            std::lock_guard<std::mutex> hold(lock);
            reply = mutated;
            chunkSeed = (uint32_t)random();
        }
        SCOPED_TRACE("case " + std::to_string(i) + ": " + ::testing::PrintToString(mutated));
        Exchange x = exchange("http://127.0.0.1:" + std::to_string(server.port()) + "/next", method, {},
                              method == MK_HTTP_POST ? "form=1" : "", 1 + (int)(random() % 300));
        ASSERT_NE(-2, x.error) << "every step ends with its event or an error: " << x.step;
        ASSERT_NE(-1, x.error) << "no step refused: " << x.step;
        if (x.error != 0) continue;
        answered++;
        size_t split = x.stream.find("\r\n\r\n");
        std::string head = split == std::string::npos ? x.stream : x.stream.substr(0, split + 4);
        std::string why;
        EXPECT_TRUE(isHeadValid(head, &why)) << why << ": " << ::testing::PrintToString(head);
        int status = head.size() > 12 ? atoi(head.c_str() + 9) : 0;
        long long length = onlyLength(head);
        if (method != MK_HTTP_HEAD && status == 200 && length >= 0 && split != std::string::npos) {
            EXPECT_EQ(length, (long long)(x.stream.size() - split - 4)) << "the body is as long as its length says";
        }
    }
    // the mutations leave many replies sound: a fuzz run that only ever fails tests nothing
    EXPECT_GT(answered, caseCount() / 10);
    unsetenv("MOVANE_HTTP_TIMEOUT_MS");
}

}  // namespace
