// The test client's chunked-body decoder, fed through a read buffer of a given size as a
// connection would feed it, and the credentials taken from the server's URL.
#include "host/vm/tckota.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The wire bytes after the header, handed out `piece` bytes per read.
struct Feed {
    std::string wire;
    size_t at = 0;
    size_t piece = 0;
    std::vector<int32_t> totals;
};

int32_t readMore(void* context, uint8_t* buffer, int32_t room) {
    Feed* f = (Feed*)context;
    size_t n = f->wire.size() - f->at;
    if (n > f->piece) n = f->piece;
    if (n > (size_t)room) n = (size_t)room;
    memcpy(buffer, f->wire.data() + f->at, n);
    f->at += n;
    return (int32_t)n;
}

int32_t onChunk(void* context, int32_t total) {
    ((Feed*)context)->totals.push_back(total);
    return 1;
}

std::string chunk(const std::string& data) {
    char size[16];
    snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

TEST(TckChunked, DecodesWithinItsBuffers) {
    std::string big(10000, 'b');
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)('a' + i % 26);
    struct Case {
        const char* name;
        std::string wire;
        size_t piece;      // bytes per read
        int32_t capacity;  // the read buffer
        int32_t outSize;   // the response buffer
        int32_t result;
        std::string body;
        std::vector<int32_t> totals;
    } cases[] = {
        {"three chunks",
         chunk("chunk one\n") + chunk("two\n") + chunk("three!\n") + "0\r\n\r\n",
         4096,
         4096,
         100,
         21,
         "chunk one\ntwo\nthree!\n",
         {10, 14, 21}},
        {"one byte per read", chunk("abc") + chunk("de") + "0\r\n\r\n", 1, 16, 100, 5, "abcde", {3, 5}},
        // a chunk larger than the whole read buffer is copied through it piece by piece
        {"a chunk beyond the read buffer", chunk(big) + "0\r\n\r\n", 4096, 4096, 20000, 10000, big, {10000}},
        {"size line with an extension, lower-case hex",
         "a;name=x\r\n0123456789\r\n0\r\n\r\n",
         7,
         64,
         100,
         10,
         "0123456789",
         {10}},
        {"end of data where a size line starts", chunk("xy"), 4096, 4096, 100, 2, "xy", {2}},
        // the copies never pass the response buffer, however large the chunk says it is
        {"chunk larger than the response buffer",
         chunk("0123456789") + "0\r\n\r\n",
         4096,
         4096,
         8,
         -TCK_TOO_LARGE,
         "",
         {}},
        {"second chunk overflows",
         chunk("0123") + chunk("45678") + "0\r\n\r\n",
         4096,
         4096,
         8,
         -TCK_TOO_LARGE,
         "0123",
         {4}},
        {"size beyond any count", "fffffffff\r\nx", 4096, 4096, 100, -TCK_TOO_LARGE, "", {}},
        {"not a size", "zz\r\nabc\r\n0\r\n\r\n", 4096, 4096, 100, -TCK_BAD_CHUNK, "", {}},
        {"empty size line", "\r\nabc\r\n", 4096, 4096, 100, -TCK_BAD_CHUNK, "", {}},
        {"data cut short", "10\r\nabc", 4096, 4096, 100, -TCK_BAD_CHUNK, "abc", {}},
        {"no CR LF after the data", "3\r\nabcX\r\n0\r\n\r\n", 4096, 4096, 100, -TCK_BAD_CHUNK, "abc", {}},
        {"size line longer than the read buffer",
         std::string(40, '0') + "3\r\nabc\r\n0\r\n\r\n",
         4096,
         16,
         100,
         -TCK_BAD_CHUNK,
         "",
         {}},
    };
    for (const Case& c : cases) {
        Feed f;
        f.wire = c.wire;
        f.piece = c.piece;
        std::vector<uint8_t> buffer((size_t)c.capacity + 1, 0);
        std::vector<uint8_t> out((size_t)c.outSize + 16, 0xEE);
        // the first read's bytes are in the buffer already, as after the header
        int32_t first = readMore(&f, buffer.data(), c.capacity);
        int32_t result =
            TckDecodeChunked(buffer.data(), c.capacity, first, readMore, out.data(), c.outSize, onChunk, &f);
        EXPECT_EQ(c.result, result) << c.name;
        int32_t got = result >= 0 ? result : (int32_t)c.body.size();
        EXPECT_EQ(c.body, std::string((const char*)out.data(), (size_t)got)) << c.name;
        EXPECT_EQ(c.totals, f.totals) << c.name;
        for (size_t i = (size_t)c.outSize; i < out.size(); i++) ASSERT_EQ(0xEE, out[i]) << c.name << ": written past";
    }
}

TEST(TckChunked, ReadFailureAndAbort) {
    uint8_t buffer[64];
    uint8_t out[64];
    memcpy(buffer, "3\r\nab", 5);
    auto failing = [](void*, uint8_t*, int32_t) -> int32_t { return -1; };
    EXPECT_EQ(-TCK_FAILED, TckDecodeChunked(buffer, 64, 5, failing, out, 64, nullptr, nullptr));
    memcpy(buffer, "3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n", 21);
    auto refuse = [](void*, int32_t) -> int32_t { return 0; };
    EXPECT_EQ(-TCK_FAILED, TckDecodeChunked(buffer, 64, 21, failing, out, 64, refuse, nullptr)) << "aborted";
}

TEST(TckUrl, CredentialsOfTheServer) {
    struct Case {
        const char* url;
        bool found;
        const char *plain, *user, *password;
    } cases[] = {
        {"http://tester:s3cret@127.0.0.1:8080/test/getNextApp.jad", true, "http://127.0.0.1:8080/test/getNextApp.jad",
         "tester", "s3cret"},
        {"http://tester@host/x", true, "http://host/x", "tester", ""},
        {"http://host/x@y", false, "http://host/x@y", "", ""},
        {"http://host:99/next", false, "http://host:99/next", "", ""},
        {"no scheme@host", false, "no scheme@host", "", ""},
    };
    for (const Case& c : cases) {
        char plain[128], user[64], password[64];
        EXPECT_EQ(c.found,
                  TckSplitCredentials(c.url, plain, sizeof plain, user, sizeof user, password, sizeof password))
            << c.url;
        EXPECT_STREQ(c.plain, plain) << c.url;
        EXPECT_STREQ(c.user, user) << c.url;
        EXPECT_STREQ(c.password, password) << c.url;
    }
}

}  // namespace
