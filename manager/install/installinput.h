// What an install starts from: the "-I" path prepared into a descriptor and a JAR (read
// from the machine, or a URL to download), the descriptor made from a bare JAR's
// manifest, the free-space check and the word of the update question.
#pragma once

#include <stdint.h>

#include <string>

#include "storage/qmms_ota.h"

enum {
    INSTALL_STRING_NEWER = 1303,
    INSTALL_STRING_OLDER = 1304,
    INSTALL_STRING_SAME = 1305,
    INSTALL_STRING_LOAD_FAILED = 1314,
    INSTALL_STRING_EXTRACT_FAILED = 1315,
    INSTALL_STRING_NO_PATH = 1316,
    INSTALL_STRING_NO_JAR_URL = 1317,
    INSTALL_STRING_LOW_MEMORY = 1318,
    INSTALL_STRING_NO_FILES = 1319,
    INSTALL_STRING_DESCRIPTOR_TOO_LARGE = 1320,
    INSTALL_MIN_FREE_BYTES = 524288,
    INSTALL_MAX_DESCRIPTOR = QMMS_MAX_DESCRIPTOR_SIZE,
    INSTALL_MAX_JAR = 64 << 20,
};

// Bytes in low memory (the suite store takes memory sources from there).
struct InstallFile {
    std::string path;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    bool loaded = false;
    bool tooLarge = false;  // the last read found more than its most bytes
    InstallFile() = default;
    ~InstallFile();
    InstallFile(const InstallFile&) = delete;
    InstallFile& operator=(const InstallFile&) = delete;
    bool read(const std::string& hostPath, uint32_t maxBytes);
    void set(const std::string& text);
};

struct InstallInput {
    InstallFile descriptor;
    InstallFile jar;
    // set when the JAR is to be downloaded from jarUrl
    bool download = false;
    std::string jarUrl;
};

// Where a bare JAR's descriptor is written before the install reads it.
#define INSTALL_TEMP_DESCRIPTOR "gfs://java/tempjad.jad"

// The path with ext in place of its extension (appended when it has none).
std::string Install_ReplaceExtension(const std::string& path, const char* ext);
// 0, or the string id of the failure.
int32_t Install_PrepareInput(const std::string& path, InstallInput* input);
// A reference against the URL of the descriptor it came in: absolute as it stands, "/..."
// on the same server, else beside the descriptor.
std::string Install_ResolveUrl(const std::string& base, const std::string& reference);
// A descriptor fetched from url (already in input->descriptor): its JAR is always
// downloaded, from its MIDlet-Jar-URL resolved against url. 0, or the string id.
int32_t Install_PrepareRemote(const std::string& url, InstallInput* input);
// Whether the input is an http or https URL rather than a path.
bool Install_IsUrl(const std::string& input);
// A descriptor from a JAR's manifest: name, size, the JAR's file name as its URL, version,
// vendor, profile, configuration and the MIDlet-n entries. 0 or the string id. (A bare
// JAR's input writes it to INSTALL_TEMP_DESCRIPTOR and reads it back from there.)
int32_t Install_TempDescriptor(const uint8_t* jar, uint32_t size, const std::string& jarPath, std::string* text);
// Whether the folder's volume has room for an install (64-bit sizes, any volume size).
bool Install_FreeSpaceOk(const char* hostFolder, uint64_t* available);
// The word of the update question for the suite store's comparison of the download with
// the installed suite (its 8-bit field: 1 newer, 0 same, -1 older).
int32_t Install_VersionWord(int8_t compare);
