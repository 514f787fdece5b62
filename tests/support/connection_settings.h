// A registry file of the test's own for the settings both HTTP clients read: the data
// connection's destination network and the system's user agent, as a case sets them
// (null: absent). The file and its lock go with the object.
#pragma once

#include "platform/registry.h"

#include <unistd.h>

#include <string>

struct ConnectionSettings {
    std::string file;
    explicit ConnectionSettings(const char* name)
        : file("/tmp/movane-" + std::string(name) + "-" + std::to_string(getpid()) + ".reg") {
        unlink(file.c_str());
        RegistrySetFile(file.c_str());
    }
    ~ConnectionSettings() {
        RegistrySetFile(nullptr);
        unlink(file.c_str());
        // and the registry's lock file beside it, which piled up in /tmp run after run
        unlink((file + ".lock").c_str());
    }
    void destination(const char* name) {
        if (name == nullptr)
            RegistryDeleteValue(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet");
        else
            RegistrySetString(HKEY_CURRENT_USER, "Software\\Movane", "ConnMgr_DestNet", name);
    }
    void userAgent(const char* agent) {
        const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\5.0\\User Agent";
        if (agent == nullptr)
            RegistryDeleteValue(HKEY_LOCAL_MACHINE, key, "");  // the default value
        else
            RegistrySetString(HKEY_LOCAL_MACHINE, key, "", agent);
    }
};
