// Download throughput of a 10 MB body from the local test server: through the internet
// session (read in 4 KB pieces, as the HTTP worker reads), and through the curl program
// fetching the same body in the same run.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/inet.h"
#include "support/http_test_server.h"

namespace {

void BM_InetDownload10MB(benchmark::State& state) {
    HttpTestServer server;
    InetSessionOptions options = {10000, nullptr, nullptr, nullptr, 0};
    InetSession* session = InetSessionOpen(&options);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/big";
    char buffer[4096];
    for (auto _ : state) {
        InetRequest* r = InetRequestOpen(session, url.c_str(), INET_GET, nullptr);
        int64_t total = 0;
        if (r != nullptr && InetEndRequest(r) == 0) {
            int n;
            while ((n = InetRead(r, buffer, sizeof buffer)) > 0) total += n;
        }
        InetRequestClose(r);
        if (total != HttpTestServer::kBigSize) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * HttpTestServer::kBigSize);
    InetSessionClose(session);
}
BENCHMARK(BM_InetDownload10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlProgramDownload10MB(benchmark::State& state) {
    HttpTestServer server;
    std::string command =
        "curl -s -o /dev/null --noproxy '*' http://127.0.0.1:" + std::to_string(server.port()) + "/big";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * HttpTestServer::kBigSize);
}
BENCHMARK(BM_CurlProgramDownload10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
