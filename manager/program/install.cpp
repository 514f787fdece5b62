// movane-install <jad> <jar>: installs a suite into the store of this machine (the
// device folder and settings of MOVANE_DEVICE_ROOT and MOVANE_REGISTRY, else the user's)
// through the store's install request, as the manager's installer will. Status 0, or 1
// with the install status on standard error.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "manager/ams.h"
#include "manager/installscreen.h"
#include "platform/lowmem.h"
#include "storage/qmms_ota.h"

namespace {

bool readFile(const char* path, std::vector<char>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The store reads the sources from low memory.
QmmsSource lowSource(const std::vector<char>& bytes) {
    QmmsSource s;
    memset(&s, 0, sizeof s);
    uint8_t* low = (uint8_t*)lowAlloc(bytes.size() > 0 ? (uint32_t)bytes.size() : 1);
    if (low != nullptr && !bytes.empty()) memcpy(low, bytes.data(), bytes.size());
    s.kind = QMMS_SOURCE_MEMORY;
    s.address = low;
    s.size = low != nullptr ? (uint32_t)bytes.size() : 0;
    return s;
}

int32_t goOn(int32_t, int32_t, int32_t, void*) { return 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: movane-install <jad> <jar>\n");
        return 1;
    }
    std::vector<char> jad, jar;
    if (!readFile(argv[1], &jad) || !readFile(argv[2], &jar)) {
        fprintf(stderr, "movane-install: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!QmmsList_Init()) {
        fprintf(stderr, "movane-install: the suite store does not start\n");
        return 1;
    }
    // the store's hooks as the manager's installer sets them: a signed suite's signature
    // is checked, push connections are registered
    OtaInstall_PrepareStore();
    QmmsSource jadSource = lowSource(jad), jarSource = lowSource(jar);
    static QmmsCheckResult result;
    qmms_setDownloadInfo(0, &jadSource, "", &jarSource, 0, &result, goOn, goOn);
    int status = qmms_parseManifest();
    QmmsList_Uninit();
    if (status != 900) {
        fprintf(stderr, "movane-install: %s was not installed: status %d\n", argv[1], status);
        return 1;
    }
    return 0;
}
