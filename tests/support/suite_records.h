// A suite written into the started suite store as the installer leaves an unsigned one:
// its index slot, JAR, resource file (the entries given, in order), security file (domain
// 0 with its default states) and, last because it completes the install, its suite data
// file with the MIDlet entries. For the tests that need installed suites without going
// through the install request.
#pragma once

#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "storage/qmfs.h"
#include "storage/qmms_index.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_suitefiles.h"

namespace suite_records {

struct Records {
    QmmsSuiteInfo info;  // name, vendor, version; the directory, sizes and counts are filled in
    std::vector<QmmsMidletInfo> midlets;
    std::string jad;
    std::vector<uint8_t> jar;
    // the resource file's entries by name (entry 1 is the descriptor, "__JAD__")
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
};

// The suite's id, or -1 when the store refused a part (what was written stays for the
// store's own repair, as after an install cut short).
inline int write(Records r) {
    snprintf(r.info.directory, sizeof r.info.directory, "gfs://java/");
    r.info.jarSize = (uint32_t)r.jar.size();
    r.info.midletCount = (uint32_t)r.midlets.size();
    qmms_lockStore();
    int id = -1;
    bool ok = qmms_addSuite(&r.info, &id) == 0;
    char jarName[64] = "";
    if (ok) {
        snprintf(jarName, sizeof jarName, "gfs://java/%d.jar", id);
        ok = qmfs_replaceFile(jarName, r.jar.data(), (int)r.jar.size()) == 0;
    }
    std::vector<uint32_t> sizes;
    for (const auto& e : r.entries) sizes.push_back((uint32_t)e.second.size());
    if (ok) ok = qmms_createRawFile(id, (int)r.entries.size(), sizes.data()) == 0;
    for (size_t i = 0; ok && i < r.entries.size(); i++) {
        const std::vector<uint8_t>& bytes = r.entries[i].second;
        ok = qmms_writeRawEntry((int)i, r.entries[i].first.c_str(), bytes.empty() ? nullptr : bytes.data(), nullptr,
                                0) == 0;
    }
    if (id >= 0) ok = qmms_commitRawFile(ok ? 1 : 0) == 0 && ok;
    if (ok) ok = qmms_loadPermissionDomain(0, 0) == 0;
    if (ok) {
        uint32_t states[QMMS_MAX_PERMISSIONS] = {0};
        int count = qmms_getPermissionCount();
        ok = count >= 0 && count <= QMMS_MAX_PERMISSIONS && qmms_getDefaultPermissionStates(states) == 0 &&
             qmms_loadSecurity(id) == 0 && qmms_setSecurityHeader(0, (uint32_t)count) == 0 &&
             qmms_setSecurityStates(states) == 0 && qmms_saveSecurity(1) == 0;
        qmms_unloadPermissionDomain();
    }
    if (ok) {
        QmmsSuiteData data;
        memset(&data, 0, sizeof data);
        snprintf(data.jarLocation, sizeof data.jarLocation, "%s", jarName);
        data.jadSize = (uint32_t)r.jad.size();
        data.jarSize = (uint32_t)r.jar.size();
        data.midletCount = r.info.midletCount;
        ok = qmms_openSuite(id) == 0 && qmms_setSuiteData(&data) == 0;
        for (size_t i = 0; ok && i < r.midlets.size(); i++) ok = qmms_setMidletEntry((int)i, &r.midlets[i]) == 0;
        ok = qmms_closeSuite(ok ? 1 : 0) == 0 && ok;
    }
    qmms_unlockStore();
    return ok ? id : -1;
}

}  // namespace suite_records
