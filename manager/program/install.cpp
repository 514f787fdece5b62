// movane-install <jad> <jar>: installs a suite into the store of this machine (the
// device folder and settings of MOVANE_DEVICE_ROOT and MOVANE_REGISTRY, else the user's)
// through the store's descriptor check and install request, as the manager's installer
// does. Status 0, or 1 with the install status and the store's reason on standard error.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "manager/ams.h"
#include "manager/install/installinput.h"
#include "manager/install/otastatus.h"
#include "manager/installscreen.h"
#include "storage/qmms_ota.h"

namespace {

int32_t goOn(int32_t, int32_t, int32_t, void*) { return 1; }

// The store reads the sources where the file was read to: low memory.
QmmsSource memorySource(const InstallFile& f) {
    QmmsSource s;
    memset(&s, 0, sizeof s);
    s.kind = QMMS_SOURCE_MEMORY;
    s.address = f.data;
    s.size = f.size;
    return s;
}

int refuse(const char* jad, int32_t status, const std::string& reason) {
    // the status's own words where the store kept no reason
    const char* why = reason.empty() ? strchr(OtaStatus_Text(status), ' ') + 1 : reason.c_str();
    fprintf(stderr, "movane-install: %s was not installed: status %d: %s\n", jad, (int)status, why);
    return 1;
}

// The most bytes the store takes of a file, and its words for them.
struct Limit {
    const char* what;
    uint32_t most;
    const char* mostText;
};
const Limit DescriptorLimit = {"descriptor", QMMS_MAX_DESCRIPTOR_SIZE, "1 MB"};
const Limit JarLimit = {"JAR", QMMS_MAX_JAR_SIZE, "2 MB"};

// A file above its limit is refused by its size, before it is read (a JAR of a gigabyte
// would otherwise be read whole). The status is the store's for a JAR above its largest,
// and the manager's for a fetched descriptor above its largest. size -1: not known.
bool withinLimit(const char* jad, const Limit& limit, int64_t size) {
    if (size >= 0 && size <= (int64_t)limit.most) return true;
    std::string reason = std::string("the ") + limit.what + " is larger than " + limit.mostText + ", the most a " +
                         limit.what + " may have";
    if (size >= 0) reason += " (it has " + std::to_string((long long)size) + " bytes)";
    refuse(jad, QMMS_OTA_NO_MEMORY, reason);
    return false;
}

// The file's size when it is a regular file; -1 with the failure told.
int64_t sizeOf(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) {
        fprintf(stderr, "movane-install: cannot read %s: %s\n", path, strerror(errno));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        fprintf(stderr, "movane-install: cannot read %s: it is not a regular file\n", path);
        return -1;
    }
    return (int64_t)info.st_size;
}

// The file read once, into the low memory the store reads its sources from; false with
// the failure told.
bool readWithin(const char* jad, const char* path, const Limit& limit, int64_t size, InstallFile* f) {
    if (f->read(path, limit.most)) return true;
    // grown past its limit since its size was taken
    if (f->tooLarge) return withinLimit(jad, limit, -1);
    fprintf(stderr, "movane-install: cannot read %s%s\n", path, size == 0 ? ": it is empty" : "");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: movane-install <jad> <jar>\n");
        return 1;
    }
    const char* jadPath = argv[1];
    const char* jarPath = argv[2];
    // both sizes are checked before a byte of either file is read
    int64_t jadSize = sizeOf(jadPath);
    int64_t jarSize = jadSize >= 0 ? sizeOf(jarPath) : -1;
    if (jadSize < 0 || jarSize < 0) return 1;
    if (!withinLimit(jadPath, DescriptorLimit, jadSize) || !withinLimit(jadPath, JarLimit, jarSize)) return 1;
    InstallFile jad, jar;
    if (!readWithin(jadPath, jadPath, DescriptorLimit, jadSize, &jad) ||
        !readWithin(jadPath, jarPath, JarLimit, jarSize, &jar))
        return 1;
    if (!QmmsList_Init()) {
        fprintf(stderr, "movane-install: the suite store does not start\n");
        return 1;
    }
    // the store's hooks as the manager's installer sets them: a signed suite's signature
    // is checked, push connections are registered
    OtaInstall_PrepareStore();
    QmmsSource jadSource = memorySource(jad), jarSource = memorySource(jar);
    static QmmsCheckResult result;
    qmms_setDownloadInfo(0, &jadSource, "", &jarSource, 0, &result, goOn, goOn);
    // the manager's steps: the descriptor's check, then the install
    int32_t status = qmms_ota_checkJADInternal();
    if (status == QMMS_OTA_SUCCESS) status = qmms_parseManifest();
    std::string reason = OtaInstall_Reason(status);
    QmmsList_Uninit();
    if (status != QMMS_OTA_SUCCESS) return refuse(jadPath, status, reason);
    return 0;
}
