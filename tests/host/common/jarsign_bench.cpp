// The signature check of a 1 MB JAR with a certificate made by the openssl command: the
// chain, the store look-up and the RSA check over the SHA-1 of the whole JAR.
#include "host/common/jarsign.h"
#include "support/testcerts.h"

#include <benchmark/benchmark.h>

#include <string.h>

namespace {

// Times one signature check of a 1 MiB JAR whose certificates sit only in the test's own root and
// personal folders; making the certificates happens once, before the timed loop, so only the check
// is measured.
void BM_VerifyOneMegabyteJar(benchmark::State& state) {
    TestCerts certs;
    // The CA goes into the root folder and the signer's issued certificate into the personal one;
    // if any step fails, the benchmark is skipped rather than timing a check that cannot pass.
    if (!certs.makeCa("ca", "/CN=Bench Root/C=JP") || !certs.trust("ca", "root") ||
        !certs.makeRequest("signer", "/CN=Movane Operator CA/O=Movane/C=JP") ||
        !certs.issue("signer", "valid", "ca", "20200101000000Z", "20991231000000Z") ||
        !certs.trust("valid", "personal")) {
        state.SkipWithError("the openssl command could not make the certificates");
        return;
    }
    JarSignSetFolders((certs.dir() + "/root").c_str(), (certs.dir() + "/personal").c_str());
    JarSignUseSystemCertificates(false);
    std::vector<uint8_t> jar(1024 * 1024);
    // A varied byte pattern, i*131 plus i>>9 cut to a byte: for i=513, that is 67203+1=67204, and
    // 67204 mod 256 = 132.
    for (size_t i = 0; i < jar.size(); i++) jar[i] = (uint8_t)(i * 131 + (i >> 9));
    std::string jad = "MIDlet-Certificate-1-1: " + certs.certificateBase64("valid") +
                      "\nMIDlet-Jar-RSA-SHA1: " + certs.signBase64("signer", jar) + "\n";
    for (auto _ : state) {
        char dn[128];
        memset(dn, 0, sizeof dn);
        // Only 1 counts as verified; any other answer marks the run as errored and leaves the
        // loop.
        if (VerifyJarSignature(jad.data(), (int)jad.size(), jar.data(), (int)jar.size(), dn, (int)sizeof dn) != 1) {
            state.SkipWithError("not verified");
            break;
        }
    }
    // Throughput follows from 1048576 bytes checked per iteration.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)jar.size());
    JarSignSetFolders(nullptr, nullptr);
    JarSignUseSystemCertificates(true);
}
BENCHMARK(BM_VerifyOneMegabyteJar)->Unit(benchmark::kMillisecond);

// The same with the system's trusted certificates loaded as well, as the programs run.
void BM_VerifyWithSystemCertificates(benchmark::State& state) {
    TestCerts certs;
    if (!certs.makeCa("ca", "/CN=Bench Root/C=JP") || !certs.trust("ca", "root") ||
        !certs.makeRequest("signer", "/CN=Movane Operator CA/O=Movane/C=JP") ||
        !certs.issue("signer", "valid", "ca", "20200101000000Z", "20991231000000Z") ||
        !certs.trust("valid", "personal")) {
        state.SkipWithError("the openssl command could not make the certificates");
        return;
    }
    JarSignSetFolders((certs.dir() + "/root").c_str(), (certs.dir() + "/personal").c_str());
    // System certificates are left as they are here, so the check loads them as well as the two
    // folders.
    std::vector<uint8_t> jar(1024 * 1024, 0x5A);
    std::string jad = "MIDlet-Certificate-1-1: " + certs.certificateBase64("valid") +
                      "\nMIDlet-Jar-RSA-SHA1: " + certs.signBase64("signer", jar) + "\n";
    for (auto _ : state) {
        char dn[128];
        if (VerifyJarSignature(jad.data(), (int)jad.size(), jar.data(), (int)jar.size(), dn, (int)sizeof dn) != 1) {
            state.SkipWithError("not verified");
            break;
        }
    }
    JarSignSetFolders(nullptr, nullptr);
}
BENCHMARK(BM_VerifyWithSystemCertificates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
