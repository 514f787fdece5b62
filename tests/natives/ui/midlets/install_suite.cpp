// movane-test-install <jad> <jar>: installs a suite into the device folder of
// MOVANE_DEVICE_ROOT and MOVANE_REGISTRY as the installer leaves one for an unsigned
// suite: its index slot, JAR, descriptor, suite data file and security file (domain 0
// with its default states). Prints the suite id, so that a test can run it with
// "Movane_VM -R <id>_0". Status 1 and a message on standard error when it cannot.
#include "platform/fs.h"
#include "platform/gfs.h"
#include "platform/lowmem.h"
#include "storage/qmmm.h"
#include "storage/qmms_index.h"
#include "storage/qmms_manager.h"
#include "support/suite_records.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const size_t ARENA_SIZE = 4u << 20;

bool readFile(const char* path, std::vector<char>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The value of "key: value" in the descriptor, spaces trimmed; empty when absent.
std::string attribute(const std::vector<char>& jad, const std::string& key) {
    std::string text(jad.begin(), jad.end());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':') continue;
        size_t s = line.find_first_not_of(' ', key.size() + 1);
        size_t e = line.find_last_not_of(' ');
        return s == std::string::npos ? std::string() : line.substr(s, e - s + 1);
    }
    return std::string();
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int fail(const char* what) {
    fprintf(stderr, "movane-test-install: %s\n", what);
    return 1;
}

// The device folder of the store, as the VM program makes it on its first start.
void makeStoreFolder(void) {
    char folder[GFS_FOLDER_SIZE + 8];
    if (GfsMapLogicalPath("gfs://java/", folder, (int)sizeof folder) != 0) return;
    for (char* p = folder + 1; *p != 0; p++) {
        if (*p != '\\') continue;
        *p = 0;
        FsMakeDir(folder);
        *p = '\\';
    }
    FsMakeDir(folder);
}

int install(const std::vector<char>& jad, const std::vector<char>& jar) {
    QmmsSuiteInfo info;
    memset(&info, 0, sizeof info);
    snprintf(info.name, sizeof info.name, "%s", attribute(jad, "MIDlet-Name").c_str());
    snprintf(info.vendor, sizeof info.vendor, "%s", attribute(jad, "MIDlet-Vendor").c_str());
    snprintf(info.version, sizeof info.version, "%s", attribute(jad, "MIDlet-Version").c_str());
    std::vector<QmmsMidletInfo> midlets;
    for (int n = 1; n <= QMMS_MAX_MIDLETS; n++) {
        std::string value = attribute(jad, "MIDlet-" + std::to_string(n));
        if (value.empty()) break;
        size_t c1 = value.find(','), c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
        if (c2 == std::string::npos) return fail("a MIDlet attribute without name, icon and class");
        QmmsMidletInfo m;
        memset(&m, 0, sizeof m);
        snprintf(m.name, sizeof m.name, "%s", trimmed(value.substr(0, c1)).c_str());
        snprintf(m.icon, sizeof m.icon, "%s", trimmed(value.substr(c1 + 1, c2 - c1 - 1)).c_str());
        snprintf(m.className, sizeof m.className, "%s", trimmed(value.substr(c2 + 1)).c_str());
        midlets.push_back(m);
    }
    if (info.name[0] == 0 || info.vendor[0] == 0 || midlets.empty())
        return fail("the descriptor names no suite, vendor or MIDlet");
    if (qmms_findSuite(info.name, info.vendor) >= 0) return fail("the suite is installed already");

    suite_records::Records r;
    r.info = info;
    r.midlets = midlets;
    r.jad.assign(jad.begin(), jad.end());
    r.jar.assign(jar.begin(), jar.end());
    // the descriptor is entry 1 of the resource file
    r.entries.push_back({"", {}});
    r.entries.push_back({"__JAD__", std::vector<uint8_t>(jad.begin(), jad.end())});
    int id = suite_records::write(r);
    if (id < 0) return fail("the store refused the suite");
    printf("%d\n", id);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: movane-test-install <jad> <jar>");
    std::vector<char> jad, jar;
    if (!readFile(argv[1], &jad) || !readFile(argv[2], &jar)) return fail("cannot read the descriptor or the JAR");
    GfsInitPhysicalPaths();
    makeStoreFolder();
    void* arena = lowAlloc(ARENA_SIZE);
    if (arena == nullptr) return fail("no memory for the store");
    qmmm_init(arena, ARENA_SIZE);
    qmms_init(0);
    if (qmms_lastStatus() != 0) return fail("the suite store does not start");
    int status = install(jad, jar);
    if (qmms_fini() != 0 && status == 0) return fail("the suite store could not be written");
    return status;
}
