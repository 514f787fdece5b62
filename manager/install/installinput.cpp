// Preparing an install's input. Paths are host paths; a file is read only when it is a
// regular file within the size limits, into low memory.
#include "manager/install/installinput.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <vector>

#include "manager/install/jadparser.h"
#include "platform/fs.h"
#include "platform/gfs.h"
#include "platform/hostfile.h"
#include "platform/lowmem.h"
#include "storage/qmfs.h"
#include "storage/qmms_ota.h"

// Frees the buffer that the last read or set left in low memory.
InstallFile::~InstallFile() { lowFree(data); }

// Drops any earlier buffer and records the path before reading, so path names the file even when
// the read fails. A file that reads but is empty counts as not loaded. Only HOSTFILE_TOO_LARGE
// sets tooLarge, which lets descriptorFailure tell an oversized descriptor from other failures.
bool InstallFile::read(const std::string& hostPath, uint32_t maxBytes) {
    lowFree(data);
    data = nullptr;
    size = 0;
    path = hostPath;
    HostFileResult result = HostFileReadBoundedLow(hostPath.c_str(), maxBytes, &data, &size);
    loaded = result == HOSTFILE_OK && size > 0;
    tooLarge = result == HOSTFILE_TOO_LARGE;
    return loaded;
}

void InstallFile::set(const std::string& text) {
    lowFree(data);
    // Asks for at least one byte, so an empty text still gets a buffer and counts as loaded with
    // size 0; path and tooLarge keep their earlier values.
    data = (uint8_t*)lowAlloc(text.size() ? text.size() : 1);
    size = data ? (uint32_t)text.size() : 0;
    if (data) memcpy(data, text.data(), text.size());
    loaded = data != nullptr;
}

namespace {

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Case-insensitive, so "GAME.JAD" matches ".jad".
bool endsWith(const std::string& path, const char* ext) {
    size_t n = strlen(ext);
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

std::string trimmed(const char* text) {
    std::string v = text;
    size_t s = v.find_first_not_of(" \t\r\n"), e = v.find_last_not_of(" \t\r\n");
    // When s is npos the text is all whitespace, and e is never used; otherwise e is at or after
    // s.
    return s == std::string::npos ? std::string() : v.substr(s, e - s + 1);
}

// The descriptor's MIDlet-Jar-URL, trimmed; empty when it has none.
std::string jarUrlOf(const InstallFile& descriptor) {
    // the key at the start of a line only: "X-MIDlet-Jar-URL" is another attribute. The
    // value may be as long as the descriptor: download links often are long.
    if (descriptor.data == nullptr) return std::string();
    // One byte more than the descriptor, so a value as long as the whole descriptor still fits
    // with its terminator.
    std::vector<char> value((size_t)descriptor.size + 1);
    if (qmms_getAttribute((const char*)descriptor.data, (int)descriptor.size, "MIDlet-Jar-URL", value.data(),
                          (int)value.size(), 1) != 0)
        return std::string();
    return trimmed(value.data());
}

// The string id of a descriptor that could not be read.
int32_t descriptorFailure(const InstallFile& descriptor) {
    return descriptor.tooLarge ? INSTALL_STRING_DESCRIPTOR_TOO_LARGE : INSTALL_STRING_LOAD_FAILED;
}

// An absolute URL (one with "://") is downloaded unless a same-named .jar sits beside the
// descriptor, which then wins. A relative URL is tried beside the descriptor first, then the twin:
// for "/sd/apps/game.jad" naming "bin/g.jar", first "/sd/apps/bin/g.jar", then
// "/sd/apps/game.jar".
int32_t prepareDescriptor(const std::string& path, InstallInput* input) {
    if (!input->descriptor.read(path, INSTALL_MAX_DESCRIPTOR)) return descriptorFailure(input->descriptor);
    std::string url = jarUrlOf(input->descriptor);
    if (url.empty()) return INSTALL_STRING_NO_JAR_URL;
    std::string twin = Install_ReplaceExtension(path, ".jar");
    if (url.find("://") != std::string::npos) {
        if (isFile(twin)) return input->jar.read(twin, INSTALL_MAX_JAR) ? 0 : INSTALL_STRING_LOAD_FAILED;
        input->download = true;
        input->jarUrl = url;
        input->jar.path = url;
        return 0;
    }
    size_t slash = path.find_last_of('/');
    std::string beside = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + url;
    std::string jar = isFile(beside) ? beside : isFile(twin) ? twin : std::string();
    if (jar.empty()) return INSTALL_STRING_NO_FILES;
    return input->jar.read(jar, INSTALL_MAX_JAR) ? 0 : INSTALL_STRING_LOAD_FAILED;
}

// A .jad beside the JAR is preferred; without one, a descriptor is built from the manifest,
// written into the store and read back like any other descriptor file.
int32_t prepareJar(const std::string& path, InstallInput* input) {
    if (!input->jar.read(path, INSTALL_MAX_JAR)) return INSTALL_STRING_LOAD_FAILED;
    std::string twin = Install_ReplaceExtension(path, ".jad");
    if (isFile(twin))
        return input->descriptor.read(twin, INSTALL_MAX_DESCRIPTOR) ? 0 : descriptorFailure(input->descriptor);
    std::string text;
    int32_t made = Install_TempDescriptor(input->jar.data, input->jar.size, path, &text);
    if (made != 0) return made;
    // the descriptor is a file of the store's folder, written anew by each such install
    if (qmfs_replaceFile(INSTALL_TEMP_DESCRIPTOR, text.data(), (int)text.size()) != 0)
        return INSTALL_STRING_EXTRACT_FAILED;
    // The store's logical name is mapped to a device path and then to a host path, because read
    // takes host paths; either mapping failing gives INSTALL_STRING_NO_PATH.
    char device[1024], host[1024];
    if (GfsMapLogicalPath(INSTALL_TEMP_DESCRIPTOR, device, (int)sizeof device) != 0 ||
        FsMapDevicePath(device, host, (int)sizeof host) != 0)
        return INSTALL_STRING_NO_PATH;
    return input->descriptor.read(host, INSTALL_MAX_DESCRIPTOR) ? 0 : descriptorFailure(input->descriptor);
}

// The size the JAR's directory gives its manifest, read in the fixed pool; below 0
// when it has none or is no JAR.
int32_t manifestSizeOf(const uint8_t* jar, uint32_t size) {
    // Only the manifest's size is asked here, so the fixed pool is enough. Install_TempDescriptor
    // then sizes a second pool from the answer.
    void* block = lowAlloc(JADP_POOL_SIZE);
    JadpHandle h = block ? jadp_createContext(JADP_POOL_SIZE, block, nullptr) : JADP_INVALID_HANDLE;
    // jadp_openJar takes an int32_t length, so larger buffers are not opened.
    JadpJar* j = h != JADP_INVALID_HANDLE && size <= 0x7FFFFFFF
                     ? jadp_openJar(h, (int32_t)size, jar, nullptr, nullptr)
                     : JADP_INVALID_JAR;
    int32_t result = j != JADP_INVALID_JAR ? jadp_getManifestSize(h, j) : JADP_READ_FAILURE;
    if (j != JADP_INVALID_JAR) jadp_closeJar(h, j);
    jadp_destroyContext(h);
    lowFree(block);
    return result;
}

}  // namespace

// A dot counts only after the last slash: "/a.b/game" gives "/a.b/game.jar", and "/x/game.jad"
// gives "/x/game.jar".
std::string Install_ReplaceExtension(const std::string& path, const char* ext) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

bool Install_IsUrl(const std::string& input) {
    return strncasecmp(input.c_str(), "http://", 7) == 0 || strncasecmp(input.c_str(), "https://", 8) == 0;
}

std::string Install_ResolveUrl(const std::string& base, const std::string& reference) {
    if (reference.find("://") != std::string::npos) return reference;
    size_t scheme = base.find("://");
    if (scheme == std::string::npos) return reference;
    size_t pathStart = base.find('/', scheme + 3);
    std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!reference.empty() && reference[0] == '/') return origin + reference;
    // the descriptor's folder: its path without query, up to the last '/'
    std::string path = pathStart == std::string::npos ? std::string("/") : base.substr(pathStart);
    size_t query = path.find_first_of("?#");
    if (query != std::string::npos) path.erase(query);
    // path always starts with '/', and the query cut cannot reach index 0, so find_last_of always
    // finds a slash here.
    return origin + path.substr(0, path.find_last_of('/') + 1) + reference;
}

// Expects input->descriptor to be loaded already; with no data, jarUrlOf returns empty and this
// gives INSTALL_STRING_NO_JAR_URL. A relative JAR URL is resolved against the descriptor's own
// URL.
int32_t Install_PrepareRemote(const std::string& url, InstallInput* input) {
    std::string jar = jarUrlOf(input->descriptor);
    if (jar.empty()) return INSTALL_STRING_NO_JAR_URL;
    input->download = true;
    input->jarUrl = Install_ResolveUrl(url, jar);
    input->jar.path = input->jarUrl;
    return 0;
}

// Chooses by extension alone, case-insensitively; any other name is refused.
int32_t Install_PrepareInput(const std::string& path, InstallInput* input) {
    if (endsWith(path, ".jad")) return prepareDescriptor(path, input);
    if (endsWith(path, ".jar")) return prepareJar(path, input);
    return INSTALL_STRING_EXTRACT_FAILED;
}

// Writes MIDlet-Jar-Size and MIDlet-Jar-URL from the file itself. The URL is only the file name,
// so it resolves beside the written descriptor. The other keys are copied only when the manifest
// has them, and a missing key is skipped without failing. text is cleared only once validation
// passes, so on failure it is left as the caller gave it.
int32_t Install_TempDescriptor(const uint8_t* jar, uint32_t size, const std::string& jarPath, std::string* text) {
    // a pool as large as the manifest needs, within the manifest limit
    int32_t manifest = manifestSizeOf(jar, size);
    // With no manifest, pool is not positive, nothing is allocated and every later step is
    // skipped, giving INSTALL_STRING_EXTRACT_FAILED.
    int32_t pool = manifest >= 0 ? jadp_poolSizeFor(manifest) : JADP_BAD_ARGUMENT;
    void* block = pool > 0 ? lowAlloc((size_t)pool) : nullptr;
    JadpHandle h = block ? jadp_createContext(pool, block, nullptr) : JADP_INVALID_HANDLE;
    JadpJar* j = h != JADP_INVALID_HANDLE && size <= 0x7FFFFFFF
                     ? jadp_openJar(h, (int32_t)size, jar, nullptr, nullptr)
                     : JADP_INVALID_JAR;
    JadpDescriptor* m = j != JADP_INVALID_JAR ? jadp_parseManifest(h, j, nullptr) : JADP_INVALID_DESCRIPTOR;
    int32_t result = INSTALL_STRING_EXTRACT_FAILED;
    if (m != JADP_INVALID_DESCRIPTOR && jadp_validateAttributes(h, m, 0) == 0) {
        auto line = [&](const std::string& key) {
            int32_t n = 0;
            const char* v = jadp_getValueByName(h, m, key.c_str(), (int32_t)key.size(), &n, nullptr);
            if (v == nullptr) return false;
            *text += key + ": " + std::string(v, (size_t)n) + "\n";
            return true;
        };
        text->clear();
        line("MIDlet-Name");
        size_t slash = jarPath.find_last_of('/');
        *text += "MIDlet-Jar-Size: " + std::to_string(size) + "\n";
        *text += "MIDlet-Jar-URL: " + (slash == std::string::npos ? jarPath : jarPath.substr(slash + 1)) + "\n";
        for (const char* key : {"MIDlet-Version", "MIDlet-Vendor", "MicroEdition-Profile", "MicroEdition-Configuration"})
            line(key);
        // Stops at the first gap: with MIDlet-1 and MIDlet-2 present and MIDlet-3 missing,
        // MIDlet-4 is never looked at.
        for (int n = 1; n <= 99 && line("MIDlet-" + std::to_string(n)); n++) {
        }
        result = 0;
    }
    // Releases in the reverse order of creation: descriptor, then JAR, then context, then the
    // pool's memory.
    if (m != JADP_INVALID_DESCRIPTOR) jadp_freeDescriptor(h, m);
    if (j != JADP_INVALID_JAR) jadp_closeJar(h, j);
    jadp_destroyContext(h);
    lowFree(block);
    return result;
}

// Counts the blocks free to unprivileged users times the fragment size, e.g. 1000 × 4096 =
// 4,096,000 bytes. When statvfs fails, *available is left untouched.
bool Install_FreeSpaceOk(const char* hostFolder, uint64_t* available) {
    struct statvfs st;
    if (statvfs(hostFolder, &st) != 0) return false;
    uint64_t bytes = (uint64_t)st.f_bavail * (uint64_t)st.f_frsize;
    if (available) *available = bytes;
    return bytes >= INSTALL_MIN_FREE_BYTES;
}

// compare's sign decides the word: above 0 means the installed suite is the older one.
int32_t Install_VersionWord(int8_t compare) {
    if (compare < 0) return INSTALL_STRING_NEWER;  // the installed suite is the newer one
    return compare == 0 ? INSTALL_STRING_SAME : INSTALL_STRING_OLDER;
}
