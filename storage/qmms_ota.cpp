// Descriptor checks and install requests, and the store's text functions.
#include "storage/qmms_ota.h"

#include "platform/lowmem.h"
#include "storage/qmfs.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_index.h"
#include "storage/qmms_journal.h"
#include "storage/qmms_manager.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_push.h"
#include "storage/qmms_suitefiles.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// Store folder prefix: sourceUri puts it before a file source's name, tempJarName and the JAR
// location use it for a non-DRM JAR, and every installed suite's record takes it as its directory.
// DRM_JAVA takes its place only for a DRM source.
static const char GFS_JAVA[] = "gfs://java/";
static const char DRM_JAVA[] = "drm://java/";

// ---------------------------------------------------------------------------------
// Text functions

const char* qmms_strFind(const char* text, const char* needle, int length) {
    // Null text or needle, or a non-positive length, finds nothing; so does a needle longer than
    // the text. A '#' at any position, not only at a line's start, skips the rest of that line; so
    // "a#b\nb" with needle "b" matches at offset 4, and a needle that begins with '#' is never
    // found.
    if (text == nullptr || needle == nullptr || length <= 0) return nullptr;
    size_t n = strlen(needle);
    if (n > (size_t)length) return nullptr;
    // The bound i + n <= length keeps every memcmp inside the given length, so the text need not
    // be NUL-terminated.
    for (int i = 0; i + (int)n <= length; i++) {
        if (text[i] == '#') {
            while (i < length && text[i] != '\n') i++;
            continue;
        }
        if (memcmp(text + i, needle, n) == 0) return text + i;
    }
    return nullptr;
}

// Looks up the value of "key:" in a descriptor or manifest text and copies it NUL-terminated into
// out. Answers 0, or -1 when the key is absent, the arguments are unusable, or the value does not
// fit.
int qmms_getAttribute(const char* text, int length, const char* key, char* out, int outSize, int trim) {
    if (text == nullptr || key == nullptr || out == nullptr || outSize < 1 || length < 1) return -1;
    size_t keyLength = strlen(key);
    if (keyLength == 0) return -1;
    // a key counts only where a line begins and its colon follows it: "X-MIDlet-Jar-URL:"
    // or a value that holds the key's text is not the key
    for (int i = 0; i < length;) {
        // A line ends at '\n', '\r' or a NUL byte; after "\r\n" the next pass sees an empty line
        // at the '\n', which cannot hold the key and is skipped.
        int lineEnd = i;
        while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '\r' && text[lineEnd] != 0) lineEnd++;
        // The line must be longer than the key so that the colon fits; "MIDlet-Name-X: a" does not
        // match key "MIDlet-Name" because the byte after the key is not ':'.
        if ((size_t)(lineEnd - i) > keyLength && memcmp(text + i, key, keyLength) == 0 &&
            text[i + (int)keyLength] == ':') {
            int s = i + (int)keyLength + 1;
            while (s < lineEnd && (text[s] == ' ' || text[s] == '\t')) s++;
            int e = lineEnd;
            if (trim)
                while (e > s && (text[e - 1] == ' ' || text[e - 1] == '\t')) e--;
            // A value that does not fit is refused whole rather than cut; out is then left
            // untouched.
            if (e - s > outSize - 1) return -1;
            memcpy(out, text + s, (size_t)(e - s));
            out[e - s] = 0;
            return 0;
        }
        // A NUL byte marks the end of the text: nothing after it is searched.
        if (lineEnd < length && text[lineEnd] == 0) return -1;
        i = lineEnd + 1;
    }
    return -1;
}

int ParseUrl(const char* text, int length, int32_t* url) {
    if (text == nullptr || url == nullptr || length < 1) return -1;
    memset(url, 0, 9 * sizeof(int32_t));
    int p = 0;
    while (p < length && text[p] == ' ') p++;
    if (p == length) return -1;
    int schemeStart = p;
    while (p < length && text[p] != ':') p++;
    // With no ':' at all, p reaches length and the "://" test fails.
    if (p + 3 > length || memcmp(text + p, "://", 3) != 0) return -1;
    url[0] = schemeStart;
    url[1] = p - schemeStart;
    p += 3;
    int hostStart = p;
    while (p < length && text[p] != ':' && text[p] != '/' && text[p] != '?' && text[p] != '#') p++;
    url[2] = hostStart;
    url[3] = p - hostStart;
    int port = 0;
    // An explicit port runs to the next '/', so any other byte after the colon (such as '?') fails
    // the parse; "host:" with no digits and a port of 0 also fail, as does one above 65535.
    if (p < length && text[p] == ':') {
        p++;
        int digits = 0;
        while (p < length && text[p] != '/') {
            if (text[p] < '0' || text[p] > '9') return -1;
            port = port * 10 + (text[p] - '0');
            if (port > 65535) return -1;
            p++;
            digits++;
        }
        if (digits == 0 || port < 1) return -1;
    } else {
        // Without an explicit port only "http" (80) and "https" (443) get one; any other scheme
        // keeps 0.
        int n = url[1];
        const char* s = text + schemeStart;
        if (n == 4 && memcmp(s, "http", 4) == 0) port = 80;
        if (n == 5 && memcmp(s, "https", 5) == 0) port = 443;
    }
    url[4] = port;
    url[5] = p;
    url[6] = length - p;
    return 0;
}

// Standard Base64 with '=' padding: every 3 input bytes, or a final 1 or 2, give 4 output chars,
// so out needs 4 * ceil(length / 3) bytes; no NUL is written. Answers the number of chars; 4 input
// bytes give 8, ending in "==". Null or empty input gives 0.
int qmms_base64Encode(const void* data, int length, char* out) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (data == nullptr || out == nullptr || length < 1) return 0;
    const uint8_t* in = (const uint8_t*)data;
    int n = 0;
    for (int i = 0; i < length; i += 3) {
        uint32_t v = (uint32_t)in[i] << 16;
        if (i + 1 < length) v |= (uint32_t)in[i + 1] << 8;
        if (i + 2 < length) v |= in[i + 2];
        out[n++] = alphabet[v >> 18 & 63];
        out[n++] = alphabet[v >> 12 & 63];
        out[n++] = i + 1 < length ? alphabet[v >> 6 & 63] : '=';
        out[n++] = i + 2 < length ? alphabet[v & 63] : '=';
    }
    return n;
}

// Groups the descriptor interface's error codes into the statuses the OTA callbacks see: -23 and
// -24 (configuration and profile, going by sayWhyOf) are incompatibility, the missing or malformed
// attributes a bad descriptor, mismatches between descriptor and manifest their own status, and
// -10 and -11 a bad JAR. Any other code, positive ones included, is an internal error.
int qmms_ota_mapStatus(int error) {
    switch (error) {
        case 0:
            return QMMS_OTA_SUCCESS;
        case -24:
        case -23:
            return QMMS_OTA_INCOMPATIBLE;
        case -22:
        case -13:
        case -12:
        case -9:
        case -8:
        case -7:
        case -6:
        case -4:
            return QMMS_OTA_BAD_DESCRIPTOR;
        case -18:
        case -16:
        case -15:
        case -14:
            return QMMS_OTA_ATTRIBUTE_MISMATCH;
        case -11:
        case -10:
            return QMMS_OTA_BAD_JAR;
        default:
            return QMMS_OTA_INTERNAL;
    }
}

// ---------------------------------------------------------------------------------
// Download state and the descriptor interface

namespace {

// The one request being checked or installed, as qmms_setDownloadInfo last set it; the checks and
// the install only read it, and only one request runs at a time.
struct DownloadState {
    int category;
    QmmsSource descriptor;
    QmmsSource jar;
    // The descriptor's URL: the base for a relative MIDlet-Jar-URL and the suite data's source
    // URL.
    char url[256];
    // 1 keeps an updated suite's record stores; any other value removes them.
    int keepData;
    // Where a check writes its findings; when null the check writes into its own scratch record.
    QmmsCheckResult* result;
    QmmsOtaCallback check;
    QmmsOtaCallback install;
};

// Global state shared by the checks and the install.
DownloadState download;
// The descriptor and JAR interface, as qmms_setDescriptorOps copied it; makeEnv refuses to start
// while any entry it needs is null.
QmmsDescriptorOps descriptorOps;

// The descriptor interface signals a failed open either with null or with (void*)-1; both count as
// failure.
bool failedPointer(const void* p) { return p == nullptr || p == (const void*)(intptr_t)-1; }

// The allocator pair handed to the descriptor interface; a size of zero or less gives null without
// calling lowAlloc.
void* envAlloc(int32_t size, QamsEnv*) { return size > 0 ? lowAlloc((size_t)size) : nullptr; }
void envFree(void* block, QamsEnv*) { lowFree(block); }

// The open JAR file read through a callback: the reader has no argument.
int jarFile = -1;

// One seek and one read: a short read answers its count, a failed or empty read -1; a zero size
// answers 0 without touching the handle.
int32_t readAt(int handle, uint8_t* buffer, int32_t offset, int32_t size) {
    if (handle < 0 || buffer == nullptr || offset < 0 || size < 0) return -1;
    if (size == 0) return 0;
    if (qmfs_seek(handle, offset, 0) != 0) return -1;
    int n = qmfs_read(handle, buffer, size);
    return n > 0 ? n : -1;
}
// jarOpen's reader callback takes no handle, so the file JAR is read through the global jarFile
// that openJar sets; only one file JAR can be open at a time.
int32_t readJarFile(uint8_t* buffer, int32_t offset, int32_t size) { return readAt(jarFile, buffer, offset, size); }

std::string sourceUri(const QmmsSource* s) {
    char name[sizeof s->fileName + 1];
    memcpy(name, s->fileName, sizeof s->fileName);
    name[sizeof s->fileName] = 0;
    return std::string(s->kind == QMMS_SOURCE_DRM ? DRM_JAVA : GFS_JAVA) + name;
}

bool isFileSource(const QmmsSource* s) { return s->kind == QMMS_SOURCE_FILE || s->kind == QMMS_SOURCE_DRM; }

// What a request holds open; released by closeWork on every path.
struct Work {
    QamsEnv* env = nullptr;
    QamsDescriptor* jad = nullptr;
    QamsDescriptor* manifest = nullptr;
    QamsDescriptor* view = nullptr;  // the merge, or the manifest without a descriptor
    QamsJar* jar = nullptr;
    std::vector<uint8_t> jadText;  // a descriptor file's text
};

// Closes in reverse order of opening: the merged view only when it is not the manifest itself (a
// request without a descriptor uses the manifest as its view, which must not be closed twice),
// then the manifest, descriptor and JAR, and last the environment. Clearing the pointers makes a
// second call do nothing; the JAR file is closed even when no environment was made.
void closeWork(Work* w) {
    const QmmsDescriptorOps& o = descriptorOps;
    if (w->env != nullptr) {
        if (w->view != nullptr && w->view != w->manifest) o.jadClose(w->env, w->view);
        if (w->manifest != nullptr) o.jadClose(w->env, w->manifest);
        if (w->jad != nullptr) o.jadClose(w->env, w->jad);
        if (w->jar != nullptr) o.jarClose(w->env, w->jar);
        o.envFinalize(w->env);
    }
    w->env = nullptr;
    w->jad = w->manifest = w->view = nullptr;
    w->jar = nullptr;
    if (jarFile >= 0) qmfs_close(jarFile);
    jarFile = -1;
}

// Every one of the sixteen interface entries that the checks and the install call must be set.
bool opsComplete() {
    const QmmsDescriptorOps& o = descriptorOps;
    return o.envInitializeWith && o.envFinalize && o.jadOpen && o.manifestOpen && o.jadClose && o.jarOpen &&
           o.jarClose && o.checkProfiles && o.checkRequired && o.verifyMatch && o.merge && o.getValueByKey &&
           o.getVersion && o.getListElement && o.jarGetEntrySize && o.jarReadEntry;
}

// Fails when the interface is incomplete or its environment cannot be made; the error code the
// interface reports is not kept.
bool makeEnv(Work* w) {
    if (!opsComplete()) return false;
    int32_t error = 0;
    QamsEnv* env = descriptorOps.envInitializeWith(envAlloc, envFree, &error);
    if (failedPointer(env)) return false;
    w->env = env;
    return true;
}

// Reads a whole file into bytes; false when it cannot or when it is above most bytes.
bool readWholeFile(const std::string& uri, std::vector<uint8_t>* out, uint32_t most = 0x7FFFFFFF) {
    // The size comes from stat, so a file above most is refused before it is opened. One read must
    // deliver the whole file; a short read answers false with out already resized. An empty file
    // answers true with out empty.
    QmfsStat st;
    if (qmfs_stat(uri.c_str(), &st) != 0 || st.size > most) return false;
    QmfsMode mode = QmfsReadExisting;
    int h = qmfs_open(uri.c_str(), &mode);
    if (h < 0) return false;
    out->resize(st.size);
    bool ok = st.size == 0 || qmfs_read(h, out->data(), (int)st.size) == (int)st.size;
    qmfs_close(h);
    return ok;
}

// A memory descriptor is parsed in place; a file descriptor is first read whole into w->jadText,
// limited to QMMS_MAX_DESCRIPTOR_SIZE. A DRM or any other kind of source, and empty text, fail.
bool openDescriptor(Work* w, const QmmsSource* s) {
    int32_t error = 0;
    const uint8_t* text = nullptr;
    int32_t size = 0;
    if (s->kind == QMMS_SOURCE_MEMORY) {
        text = (const uint8_t*)s->address.get();
        size = (int32_t)s->size;
    } else if (s->kind == QMMS_SOURCE_FILE) {
        // a descriptor is text of a few lines: a file far larger is not read into memory
        if (!readWholeFile(sourceUri(s), &w->jadText, QMMS_MAX_DESCRIPTOR_SIZE)) return false;
        text = w->jadText.data();
        size = (int32_t)w->jadText.size();
    } else {
        return false;
    }
    if (text == nullptr || size <= 0) return false;
    QamsDescriptor* d = descriptorOps.jadOpen(w->env, size, text, nullptr, &error);
    if (failedPointer(d)) return false;
    w->jad = d;
    return true;
}

// A memory JAR is handed over whole; a file or DRM JAR stays on the disk and is read on demand
// through readJarFile, its handle held in jarFile until closeWork. The size limit keeps the size
// within jarOpen's int32 argument.
bool openJar(Work* w, const QmmsSource* s) {
    int32_t error = 0;
    QamsJar* jar;
    if (s->kind == QMMS_SOURCE_MEMORY) {
        if (s->address.get() == nullptr || s->size == 0 || s->size > 0x7FFFFFFF) return false;
        jar = descriptorOps.jarOpen(w->env, (int32_t)s->size, (const uint8_t*)s->address.get(), nullptr, &error);
    } else if (isFileSource(s)) {
        int size = qmms_getSourceSize(s);
        if (size <= 0) return false;
        QmfsMode mode = QmfsReadExisting;
        jarFile = qmfs_open(sourceUri(s).c_str(), &mode);
        if (jarFile < 0) return false;
        jar = descriptorOps.jarOpen(w->env, size, nullptr, readJarFile, &error);
    } else {
        return false;
    }
    if (failedPointer(jar)) return false;
    w->jar = jar;
    return true;
}

// Opens the manifest of the JAR that openJar opened; openJar must have succeeded first.
bool openManifest(Work* w) {
    int32_t error = 0;
    QamsDescriptor* m = descriptorOps.manifestOpen(w->env, w->jar, &error);
    if (failedPointer(m)) return false;
    w->manifest = m;
    return true;
}

// A value of d, trimmed, whatever its length; false when missing.
bool textOf(Work* w, QamsDescriptor* d, const char* key, std::string* out) {
    // The interface answers a pointer and a length, not a terminated string, so the trim works on
    // the length before copying: " 1.0 \t" gives "1.0". An empty value is present and answers true
    // with an empty string.
    int32_t length = 0, error = 0;
    const char* v = descriptorOps.getValueByKey(w->env, d, key, (int32_t)strlen(key), &length, &error);
    if (v == nullptr || length < 0) return false;
    while (length > 0 && (*v == ' ' || *v == '\t')) v++, length--;
    while (length > 0 && (v[length - 1] == ' ' || v[length - 1] == '\t')) length--;
    out->assign(v, (size_t)length);
    return true;
}

// A value of d, trimmed, into out; false when missing or when it does not fit.
bool valueOf(Work* w, QamsDescriptor* d, const char* key, char* out, size_t outSize) {
    // out is emptied first, so a missing or too long value leaves "" behind. The value must be
    // shorter than outSize to leave room for the NUL: with outSize 64, a 64-byte value fails.
    out[0] = 0;
    std::string value;
    if (!textOf(w, d, key, &value) || value.size() >= outSize) return false;
    memcpy(out, value.c_str(), value.size() + 1);
    return true;
}

// A null descriptor has no value, so hasValue(w, w->jad, ...) answers false for a request without
// a descriptor; an attribute with an empty value still counts as present.
bool hasValue(Work* w, QamsDescriptor* d, const char* key) {
    int32_t length = 0, error = 0;
    return d != nullptr &&
           descriptorOps.getValueByKey(w->env, d, key, (int32_t)strlen(key), &length, &error) != nullptr;
}

// Why the last check or install refused, in words for the user; empty when it did not
// say. One request runs at a time.
char lastReason[320];

// The format takes up to two %s, filled with a and b; unused defaults are empty strings.
void sayWhy(const char* format, const char* a = "", const char* b = "") {
    snprintf(lastReason, sizeof lastReason, format, a, b);
}

// The trimmed length of a value; -1 when the key is absent.
int32_t valueLength(Work* w, QamsDescriptor* d, const char* key) {
    std::string value;
    return textOf(w, d, key, &value) ? (int32_t)value.size() : -1;
}

// A value shortened for a message.
std::string shownValue(Work* w, QamsDescriptor* d, const char* key) {
    // Values of 48 bytes or more are given by length only: a 50-byte value shows as "of 50 bytes",
    // a shorter one quoted. An absent key shows as "".
    char value[48];
    int32_t n = valueLength(w, d, key);
    if (n < 0) return "";
    if ((size_t)n >= sizeof value) return "of " + std::to_string(n) + " bytes";
    valueOf(w, d, key, value, sizeof value);
    return std::string("\"") + value + "\"";
}

// The reason behind an error of the descriptor interface, the attribute it found named.
void sayWhyOf(int error, Work* w, QamsDescriptor* d, QamsDescriptor* other = nullptr) {
    // Each error whose message names an attribute carries that key, which fills the message's %s;
    // entries with an empty key have no %s.
    static const struct {
        int error;
        const char* key;
        const char* why;
    } reasons[] = {
        {-4, "", "a line is not \"key: value\", or a required value is malformed"},
        {-6, "MIDlet-Name", "there is no \"%s\""},
        {-7, "MIDlet-Vendor", "there is no \"%s\""},
        {-8, "MIDlet-Version", "there is no \"%s\""},
        {-9, "MIDlet-1", "\"%s\" is in neither the descriptor nor the manifest"},
        {-10, "MicroEdition-Profile", "there is no \"%s\""},
        {-11, "MicroEdition-Configuration", "there is no \"%s\""},
        {-12, "MIDlet-Jar-URL", "the descriptor has no \"%s\""},
        {-13, "MIDlet-Jar-Size", "the descriptor has no \"%s\""},
        {-14, "MIDlet-Name", "\"%s\" differs between the descriptor and the manifest"},
        {-15, "MIDlet-Vendor", "\"%s\" differs between the descriptor and the manifest"},
        {-16, "MIDlet-Version", "\"%s\" differs between the descriptor and the manifest"},
        {-18, "", "an attribute of the descriptor differs from the manifest's"},
        {-22, "", "a notify URL is longer than 256 bytes"},
    };
    lastReason[0] = 0;
    // For the configuration and profile errors the offending value is taken from d when d holds
    // the key, else from other, which the install passes as the manifest when the descriptor lacks
    // it.
    if (error == -23 || error == -24) {
        const char* key = error == -23 ? "MicroEdition-Configuration" : "MicroEdition-Profile";
        QamsDescriptor* from = d != nullptr && hasValue(w, d, key) ? d : other;
        std::string value = from != nullptr ? shownValue(w, from, key) : "";
        snprintf(lastReason, sizeof lastReason, "\"%s\" %s is not supported (%s are)", key, value.c_str(),
                 error == -23 ? "CLDC-1.0 and CLDC-1.1" : "MIDP-1.0 and MIDP-2.0");
        return;
    }
    // An error not in the table leaves lastReason empty, which qmms_ota_lastReason reports as no
    // reason given.
    for (const auto& r : reasons)
        if (r.error == error) sayWhy(r.why, r.key);
}

// Makes a relative JAR URL absolute against the descriptor's URL.
std::string absoluteJarUrl(const std::string& jarUrl, const char* base) {
    if (jarUrl.find("//") != std::string::npos || base[0] == 0) return jarUrl;
    std::string b = base;
    std::string result;
    if (jarUrl[0] == '/') {
        // a path from the server's root replaces the whole path of the descriptor's URL
        size_t scheme = b.find("://");
        size_t pathStart = scheme != std::string::npos ? b.find('/', scheme + 3) : std::string::npos;
        result = (pathStart != std::string::npos ? b.substr(0, pathStart) : b) + jarUrl;
    } else {
        size_t slash = b.rfind('/');
        result = (slash != std::string::npos ? b.substr(0, slash + 1) : std::string()) + jarUrl;
    }
    return result;
}

// Formats one %s value into a line of at most 319 bytes and sends it to the file system's trace at
// level 2 under this module's name.
void trace(const char* function, const char* format, const char* value) {
    char line[320];
    snprintf(line, sizeof line, format, value);
    qmfs_trace(2, "qmms_i_ota", function, line);
}

// The storage hook, when set, decides the free space instead of the connector.
int64_t freeSpace() {
    const QmmsHooks* hooks = qmms_getHooks();
    int64_t space = hooks->storageFreeSpace != nullptr ? hooks->storageFreeSpace() : qmfs_getFreeSpace(GFS_JAVA);
    // the connector saturates at 2 GB - 1; a failed query counts as no room
    return space < 0 ? 0 : space;
}

// Whether a JAR of jarSize bytes, with beside bytes stored along, can be installed: 901
// when the JAR is above the largest JAR or both above the free space.
bool roomFor(int64_t jarSize, int64_t beside) {
    // Both limits must hold: with 104000 bytes free, a 100000-byte JAR with 5000 bytes beside it
    // is refused.
    return jarSize <= QMMS_MAX_JAR_SIZE && jarSize + beside <= freeSpace();
}

// Compares major, then minor, then micro as numbers: 1.2.0 against 1.10.0 gives -1 because 2 < 10.
int compareVersions(int a0, int a1, int a2, int b0, int b1, int b2) {
    if (a0 != b0) return a0 > b0 ? 1 : -1;
    if (a1 != b1) return a1 > b1 ? 1 : -1;
    if (a2 != b2) return a2 > b2 ? 1 : -1;
    return 0;
}

// ---------------------------------------------------------------------------------
// The checks

struct CheckRun {
    // result points to the caller's record when one was given, else to scratch.
    Work work;
    QmmsCheckResult* result;
    QmmsCheckResult scratch;
    bool cancelled = false;
};

// With no callback the check always goes on; a callback answering 0 at any step cancels it. Steps
// run 0 to 5 of QMMS_CHECK_STEPS, and only step 5 gets the filled result.
bool checkStep(CheckRun* r, int step, void* buffer) {
    if (download.check == nullptr) return true;
    if (download.check(QMMS_CHECK_STEPS, step, 0, buffer) == 0) {
        r->cancelled = true;
        return false;
    }
    return true;
}

// A descriptor check runs checkProfiles on the descriptor; a JAR check opens the JAR and runs
// checkRequired on its manifest. Each failure returns at once, leaving what is open to the
// caller's closeWork.
int runCheck(CheckRun* r, bool jarCheck) {
    Work* w = &r->work;
    const char* function = jarCheck ? "qmms_ota_checkJar" : "qmms_ota_checkJADInternal";
    if (!checkStep(r, 0, nullptr)) return QMMS_OTA_CANCELLED;
    if (!makeEnv(w)) return QMMS_OTA_INTERNAL;
    if (!checkStep(r, 1, nullptr)) return QMMS_OTA_CANCELLED;
    QamsDescriptor* d;
    if (jarCheck) {
        // A JAR that cannot be opened, or whose manifest cannot be read, is a bad JAR.
        if (!openJar(w, &download.jar) || !openManifest(w)) return QMMS_OTA_BAD_JAR;
        d = w->manifest;
    } else {
        // A descriptor that cannot be read or parsed, including one from a DRM source, which
        // openDescriptor refuses, is an internal error rather than a bad descriptor.
        if (!openDescriptor(w, &download.descriptor)) return QMMS_OTA_INTERNAL;
        d = w->jad;
    }
    if (!checkStep(r, 2, nullptr)) return QMMS_OTA_CANCELLED;
    int error = jarCheck ? descriptorOps.checkRequired(w->env, d) : descriptorOps.checkProfiles(w->env, d);
    if (error != 0) {
        sayWhyOf(error, w, d);
        return qmms_ota_mapStatus(error);
    }
    if (!checkStep(r, 3, nullptr)) return QMMS_OTA_CANCELLED;
    // the store keeps shorter names and vendors: refused now, not by the install after
    // the user said yes
    for (const char* key : {"MIDlet-Name", "MIDlet-Vendor"}) {
        // Names and vendors are both held to the size of the record's name field: a 64-byte vendor
        // is refused with its length in the reason.
        int32_t length = valueLength(w, d, key);
        if (length >= (int32_t)sizeof(QmmsSuiteInfo::name)) {
            std::string bytes = std::to_string(length);
            sayWhy("\"%s\" is longer than 63 bytes (it has %s)", key, bytes.c_str());
            trace(function, "%s", lastReason);
            return jarCheck ? QMMS_OTA_BAD_JAR : QMMS_OTA_BAD_DESCRIPTOR;
        }
    }
    QmmsCheckResult* res = r->result;
    // The result is cleared before it is filled, so nothing of an earlier request remains in the
    // caller's record.
    memset(res, 0, sizeof *res);
    // These values were required by the interface's check, so a failure here means one does not
    // fit its field.
    if (!valueOf(w, d, "MIDlet-Name", res->name, sizeof res->name) ||
        !valueOf(w, d, "MIDlet-Version", res->version, sizeof res->version) ||
        !valueOf(w, d, "MIDlet-Vendor", res->vendor, sizeof res->vendor))
        return QMMS_OTA_INTERNAL;
    trace(function, "midlet vendor = (%s)", res->vendor);
    int64_t jarSize;
    if (jarCheck) {
        // A JAR check takes the size from the JAR itself, not from any declaration.
        jarSize = qmms_getSourceSize(&download.jar);
        snprintf(res->jarSize, sizeof res->jarSize, "%lld", (long long)jarSize);
    } else {
        // the stored descriptor keeps the URL whole, however long (download links often
        // are); the record's field takes it only whole, as a cut URL names another file
        std::string jarUrl;
        if (!textOf(w, d, "MIDlet-Jar-URL", &jarUrl)) return QMMS_OTA_INTERNAL;
        std::string absolute = absoluteJarUrl(jarUrl, download.url);
        // A URL too long for the field leaves it empty (the record was cleared) rather than cut.
        if (absolute.size() < sizeof res->jarUrl) memcpy(res->jarUrl, absolute.c_str(), absolute.size() + 1);
        trace(function, "jar URL = (%s)", absolute.c_str());
        // the record keeps the size in a field of 256 bytes: a longer value (a size led by
        // zeros) is the descriptor's fault, not the store's
        std::string declaredSize;
        if (!textOf(w, d, "MIDlet-Jar-Size", &declaredSize)) return QMMS_OTA_INTERNAL;
        if (declaredSize.size() >= sizeof res->jarSize) {
            std::string bytes = std::to_string(declaredSize.size());
            sayWhy("\"%s\" is longer than 255 bytes (it has %s)", "MIDlet-Jar-Size", bytes.c_str());
            trace(function, "%s", lastReason);
            return QMMS_OTA_BAD_DESCRIPTOR;
        }
        memcpy(res->jarSize, declaredSize.c_str(), declaredSize.size() + 1);
        char* end = nullptr;
        // The declared size must be all decimal digits after strtoll's optional leading sign and
        // spaces, and not negative: "12a", an empty value and "-5" are all bad descriptors.
        jarSize = strtoll(res->jarSize, &end, 10);
        if (end == res->jarSize || *end != 0 || jarSize < 0) return QMMS_OTA_BAD_DESCRIPTOR;
    }
    // Only the JAR is counted here; the install counts the files it writes beside it.
    if (!roomFor(jarSize, 0)) return QMMS_OTA_NO_MEMORY;
    // In a JAR check a MIDlet-1 that is missing, or too long for its field, refuses the JAR. In a
    // descriptor check a MIDlet-1 too long for the field leaves it empty and the check goes on; a
    // missing one moves to the next branch.
    if (!valueOf(w, d, "MIDlet-1", res->midlet1, sizeof res->midlet1) && (jarCheck || hasValue(w, d, "MIDlet-1"))) {
        if (jarCheck) {
            sayWhy("the manifest has no \"%s\", or one longer than 255 bytes", "MIDlet-1");
            return QMMS_OTA_BAD_JAR;
        }
    } else if (!jarCheck && !hasValue(w, d, "MIDlet-1")) {
        // a JAR on the machine is asked before the user is: a suite with no MIDlet in
        // either is refused now, not after the question
        if (download.jar.kind == QMMS_SOURCE_MEMORY && openJar(w, &download.jar) && openManifest(w) &&
            !hasValue(w, w->manifest, "MIDlet-1")) {
            sayWhyOf(-9, w, d);
            return QMMS_OTA_BAD_DESCRIPTOR;
        }
    }
    // Optional values: missing or too long ones stay empty.
    valueOf(w, d, "MicroEdition-Configuration", res->configuration, sizeof res->configuration);
    valueOf(w, d, "MicroEdition-Profile", res->profile, sizeof res->profile);
    valueOf(w, d, "MIDlet-Install-Notify", res->installNotify, sizeof res->installNotify);
    if (!checkStep(r, 4, nullptr)) return QMMS_OTA_CANCELLED;
    // A suite with the same name and vendor is installed: the result tells it is an update and how
    // the versions compare.
    int id = qmms_findSuite(res->name, res->vendor);
    if (id >= 0) {
        QmmsSuiteInfo info;
        QmmsSuiteData data;
        if (qmms_readSuiteInfo(id, &info) != 0 || qmms_openSuite(id) != 0) return QMMS_OTA_INTERNAL;
        int ok = qmms_getSuiteData(&data);
        // The suite is closed before its read result is tested, so it is closed on both paths.
        qmms_closeSuite(0);
        if (ok != 0) return QMMS_OTA_INTERNAL;
        res->installed = 1;
        snprintf(res->newVersion, sizeof res->newVersion, "%s", res->version);
        snprintf(res->installedVersion, sizeof res->installedVersion, "%s", info.version);
        int32_t major = 0, minor = 0, micro = 0;
        descriptorOps.getVersion(w->env, d, &major, &minor, &micro);
        // 1 when the new version is higher, -1 when lower, 0 when equal, against the installed
        // suite data's version rather than the index's version text.
        res->versionCompare = (int8_t)compareVersions(major, minor, micro, (int)data.versionMajor,
                                                      (int)data.versionMinor, (int)data.versionMicro);
        // Only an unsigned descriptor for a suite installed in a non-zero domain is not allowed;
        // any update of a suite in domain 0 is.
        res->updateAllowed = !hasValue(w, d, "MIDlet-Jar-RSA-SHA1") && info.domain != 0 ? 0 : 1;
    }
    if (!checkStep(r, 5, res)) return QMMS_OTA_CANCELLED;
    return QMMS_OTA_SUCCESS;
}

// The reason is cleared before each check, and what the check opened is closed before the callback
// hears the end. The last call reports either (total, total) with the result or (-1, status).
int check(bool jarCheck) {
    lastReason[0] = 0;
    CheckRun r;
    r.result = download.result != nullptr ? download.result : &r.scratch;
    int status = runCheck(&r, jarCheck);
    closeWork(&r.work);
    if (download.check != nullptr) {
        if (status == QMMS_OTA_SUCCESS)
            download.check(QMMS_CHECK_STEPS, QMMS_CHECK_STEPS, 0, r.result);
        else
            download.check(-1, status, 0, nullptr);
    }
    return status;
}

}  // namespace

// A null table clears every entry, so checks and installs fail until another is set.
void qmms_setDescriptorOps(const QmmsDescriptorOps* ops) {
    if (ops != nullptr)
        descriptorOps = *ops;
    else
        memset(&descriptorOps, 0, sizeof descriptorOps);
}

const QmmsDescriptorOps* qmms_getDescriptorOps(void) { return &descriptorOps; }

// A null descriptor, URL or JAR keeps the one the last call set; the category, keep flag, result
// record and both callbacks are always replaced.
void qmms_setDownloadInfo(int category, const QmmsSource* descriptor, const char* descriptorUrl, const QmmsSource* jar,
                          int keepData, QmmsCheckResult* result, QmmsOtaCallback checkCallback,
                          QmmsOtaCallback installCallback) {
    download.category = category;
    if (descriptor != nullptr) download.descriptor = *descriptor;
    if (descriptorUrl != nullptr) snprintf(download.url, sizeof download.url, "%s", descriptorUrl);
    if (jar != nullptr) download.jar = *jar;
    download.keepData = keepData;
    download.result = result;
    download.check = checkCallback;
    download.install = installCallback;
}

// A memory size above the int range, a failed stat, a file above 2 GB - 1 and a source that is
// neither memory nor file all give -1.
int qmms_getSourceSize(const QmmsSource* source) {
    if (source == nullptr) return -1;
    if (source->kind == QMMS_SOURCE_MEMORY) return source->size <= 0x7FFFFFFF ? (int)source->size : -1;
    if (!isFileSource(source)) return -1;
    QmfsStat st;
    if (qmfs_stat(sourceUri(source).c_str(), &st) != 0 || st.size > 0x7FFFFFFF) return -1;
    return (int)st.size;
}

int qmms_ota_checkJADInternal(void) { return check(false); }
const char* qmms_ota_lastReason(void) { return lastReason; }
int qmms_ota_checkJar(void) { return check(true); }

// Answers 1 when the request's kind is one of the three OTA requests, whatever its own result, and
// 0 for null or any other kind; an install request runs qmms_parseManifest.
int qmms_ota_processRequest(const void* record) {
    if (record == nullptr) return 0;
    const QmmsRequest* r = (const QmmsRequest*)record;
    switch (r->payload[0]) {
        case QMMS_OTA_CHECK_JAD:
            qmms_ota_checkJADInternal();
            return 1;
        case QMMS_OTA_INSTALL:
            qmms_parseManifest();
            return 1;
        case QMMS_OTA_CHECK_JAR:
            qmms_ota_checkJar();
            return 1;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------
// The install

namespace {

// What the store held before the install, put back whole on failure.
struct Snapshot {
    // The index and push files' bytes before an install; false flags mean the file was not read,
    // or did not exist.
    bool indexRead = false;
    std::vector<uint8_t> index;
    bool pushExisted = false;
    std::vector<uint8_t> push;
};

// Taken under the store lock, after any left journal was finished, so it holds the store as this
// install finds it.
void takeSnapshot(Snapshot* s) {
    s->indexRead = readWholeFile(QMMS_INDEX_FILE, &s->index);
    s->pushExisted = readWholeFile(QMMS_PUSH_FILE, &s->push);
}

// Closes the open index before comparing, rewrites only a file whose bytes differ, removes a push
// file the install created, then opens the index again; qmms_indexChanged follows a rewritten
// index.
void restoreSnapshot(const Snapshot& s) {
    qmms_closeIndex(0);
    std::vector<uint8_t> now;
    if (s.indexRead && (!readWholeFile(QMMS_INDEX_FILE, &now) || now != s.index)) {
        qmfs_replaceFile(QMMS_INDEX_FILE, s.index.data(), (int)s.index.size());
        qmms_indexChanged();
    }
    bool pushNow = readWholeFile(QMMS_PUSH_FILE, &now);
    if (s.pushExisted && (!pushNow || now != s.push))
        qmfs_replaceFile(QMMS_PUSH_FILE, s.push.data(), (int)s.push.size());
    else if (!s.pushExisted && pushNow)
        qmfs_remove(QMMS_PUSH_FILE);
    qmms_openIndex();
}

// total starts at the fixed steps and is raised by installBody once the JAR's size is known.
struct InstallRun {
    Work work;
    int total = QMMS_INSTALL_FIXED_STEPS;
    bool cancelled = false;
};

// A callback step; false when the callback cancels.
bool installStep(InstallRun* r, int step) {
    // With no callback the install always goes on; a callback answering 0 cancels.
    if (download.install == nullptr) return true;
    return download.install(r->total, step, -1, nullptr) != 0;
}

// An entry of at most most bytes; false when it is larger or cannot be read.
bool readEntry(Work* w, const char* name, int32_t most, std::vector<uint8_t>* out, bool* present) {
    // An entry that is not in the JAR is not an error: it answers true with present false and out
    // empty. Too large an entry or a short read answers false.
    int32_t size = descriptorOps.jarGetEntrySize(w->env, w->jar, name, (int32_t)strlen(name));
    *present = size >= 0;
    out->clear();
    if (size < 0) return true;
    // the size comes from the archive's directory: nothing is unpacked beyond it
    if (size > most) return false;
    out->resize((size_t)size);
    if (size == 0) return true;
    return descriptorOps.jarReadEntry(w->env, w->jar, name, (int32_t)strlen(name), out->data(), size) == size;
}

// An icon; false when it cannot be read or is larger than any icon a list shows (a JAR of
// a few kilobytes can unpack to megabytes of one).
bool readIcon(Work* w, const char* name, std::vector<uint8_t>* out) {
    // A missing icon gives true with no bytes, so a named icon that is absent from the JAR is
    // stored as an empty entry.
    bool present = false;
    return readEntry(w, name, QMMS_MAX_ICON_SIZE, out, &present);
}

// Loads a whole source into bytes (a memory source is copied too).
bool loadSource(const QmmsSource* s, std::vector<uint8_t>* out) {
    // Both sources are read whole into memory; a DRM source is read from its own folder.
    if (s->kind == QMMS_SOURCE_MEMORY) {
        if (s->address.get() == nullptr) return false;
        const uint8_t* p = (const uint8_t*)s->address.get();
        out->assign(p, p + s->size);
        return true;
    }
    return isFileSource(s) && readWholeFile(sourceUri(s), out);
}

// Permission states of a new security file: the group's default state, and for a
// permission the suite neither requires nor asks for in a trusted domain, the first mode
// the group allows.
bool buildStates(int domain, const char* required, const char* optional, std::vector<uint32_t>* states, int* status) {
    // The required list is checked against the domain first: an authorization refusal there gives
    // the authorization status, any other failure an internal one.
    if (qmms_checkDeclaredPermissions(required, domain, nullptr, 0) != 0) {
        *status = qmms_lastStatus() == QMMS_STATUS_AUTHORIZATION ? QMMS_OTA_AUTHORIZATION : QMMS_OTA_INTERNAL;
        return false;
    }
    if (qmms_loadPermissionDomain(domain, 0) != 0) {
        *status = QMMS_OTA_INTERNAL;
        return false;
    }
    // A count outside 1 to 4096, or above QMMS_MAX_PERMISSIONS, is refused; the domain is unloaded
    // on that path too.
    int count = qmms_getPermissionCount();
    if (count < 1 || count > 4096 || count > QMMS_MAX_PERMISSIONS) {
        qmms_unloadPermissionDomain();
        *status = QMMS_OTA_INTERNAL;
        return false;
    }
    std::vector<bool> asked((size_t)count, false);
    const char* lists[2] = {required, optional};
    for (const char* list : lists) {
        // A null list (a suite without MIDlet-Permissions) marks nothing. Names are split at
        // commas and trimmed; names the domain does not know are passed over.
        for (const char* p = list; p != nullptr && *p != 0;) {
            const char* end = strchr(p, ',');
            // next is taken from the comma before end is moved for a last name, so the loop stops
            // after the last entry.
            const char* next = end != nullptr ? end + 1 : p + strlen(p);
            if (end == nullptr) end = p + strlen(p);
            while (p < end && (*p == ' ' || *p == '\t')) p++;
            const char* e = end;
            while (e > p && (e[-1] == ' ' || e[-1] == '\t')) e--;
            int i = e > p ? qmms_findPermission(p, (size_t)(e - p)) : -1;
            if (i >= 0) asked[(size_t)i] = true;
            p = next;
        }
    }
    states->assign((size_t)count, 0);
    for (int i = 0; i < count; i++) {
        int32_t entry[7] = {0};
        qmms_getPermissionEntry(i, entry, 4 | 8);
        uint32_t state = (uint32_t)entry[2];
        uint32_t allowed = (uint32_t)entry[3];
        // For example, an unasked permission whose group allows only ONESHOT and SESSION gets
        // ONESHOT in place of its default mode. Domain 0 keeps every default state.
        if (domain != 0 && !asked[(size_t)i]) {
            static const uint32_t order[] = {QMMS_MODE_NO, QMMS_MODE_ONESHOT, QMMS_MODE_SESSION, QMMS_MODE_BLANKET};
            for (uint32_t m : order) {
                if (allowed & m) {
                    state = (state & ~(uint32_t)QMMS_MODE_MASK) | m;
                    break;
                }
            }
        }
        (*states)[(size_t)i] = state;
    }
    qmms_unloadPermissionDomain();
    return true;
}

std::string tempJarName(int id, bool drm) {
    char name[64];
    snprintf(name, sizeof name, "%s%d_%d.tmp", drm ? DRM_JAVA : GFS_JAVA, id, (int)QMMS_JAR_TEMP_NUMBER);
    return name;
}

// Copies the JAR source into the temporary file in 4096-byte blocks, one step per block.
int copyJar(InstallRun* r, const QmmsSource* s, const std::string& temp, int jarSize) {
    // The temporary file is written new, from its first byte.
    QmfsMode mode = QmfsWriteNew;
    int out = qmfs_open(temp.c_str(), &mode);
    if (out < 0) return QMMS_OTA_INTERNAL;
    int in = -1;
    if (isFileSource(s)) {
        QmfsMode readMode = QmfsReadExisting;
        in = qmfs_open(sourceUri(s).c_str(), &readMode);
        if (in < 0) {
            qmfs_close(out);
            return QMMS_OTA_INTERNAL;
        }
    }
    const uint8_t* memory = s->kind == QMMS_SOURCE_MEMORY ? (const uint8_t*)s->address.get() : nullptr;
    uint8_t block[QMMS_INSTALL_BLOCK];
    int status = QMMS_OTA_SUCCESS;
    // Steps 0 to 8 are the fixed ones, so the copy's steps start at 9 and count only full blocks:
    // a 10000-byte JAR in 4096-byte blocks gives steps 9 and 10, and the total of 10000/4096 plus
    // the fixed steps still covers them.
    int step = 9;
    for (int done = 0; done < jarSize && status == QMMS_OTA_SUCCESS;) {
        int piece = jarSize - done < QMMS_INSTALL_BLOCK ? jarSize - done : QMMS_INSTALL_BLOCK;
        // A memory source is written straight from its address; a file source goes through block.
        const uint8_t* data = memory != nullptr ? memory + done : block;
        if (memory == nullptr && qmfs_read(in, block, piece) != piece) status = QMMS_OTA_INTERNAL;
        if (status == QMMS_OTA_SUCCESS && qmfs_write(out, data, piece) != piece) status = QMMS_OTA_INTERNAL;
        done += piece;
        // A cancel during the copy ends it with an internal status, not a cancelled one.
        if (status == QMMS_OTA_SUCCESS && piece == QMMS_INSTALL_BLOCK && !installStep(r, step++))
            status = QMMS_OTA_INTERNAL;
    }
    if (in >= 0) qmfs_close(in);
    // A failed flush fails the copy even after every write succeeded.
    if (qmfs_flush(out) != 0 && status == QMMS_OTA_SUCCESS) status = QMMS_OTA_INTERNAL;
    qmfs_close(out);
    return status;
}

// The state the failure path in qmms_parseManifest reads to undo exactly what was done.
struct Install {
    InstallRun run;
    Snapshot snapshot;
    bool snapshotTaken = false;
    // The store lock is held and must be released.
    bool locked = false;
    int id = -1;
    bool update = false;
    // A resource file is being written and not yet committed; a failure aborts it.
    bool rawStarted = false;
    // A new suite's commit has begun: its final files may exist and are removed on failure.
    bool committing = false;
    bool journaled = false;  // an update's switch is decided: nothing is put back
    std::string jarLocation;
    std::string tempJar;
    std::vector<std::string> temps;  // an update's files beside the old ones
    int status = QMMS_OTA_INTERNAL;
};

// The temporary name of a suite's file for a given temp number.
std::string suiteTempName(int id, int number) { return qmms_makeTempName(id, number); }

// An update's commit: the new resource, security, suite data and index files and the push
// file's copy are finished beside the old ones, then a journal names them and the old files
// that go (record stores the user does not keep, a JAR that moved), and its switch puts
// them in place. A crash before the journal leaves the old suite whole (the start clears
// the files beside), one after it the new suite (the start finishes the switch).
int commitUpdate(Install* in, const QmmsSuiteInfo& info, const QmmsSuiteInfo& oldInfo, const char* oldJar,
                 const QmmsSuiteData& data, const std::vector<QmmsMidletInfo>& midlets,
                 const std::vector<uint32_t>& states, int domain, bool pushCopied) {
    int id = in->id;
    bool keep = download.keepData == 1;
    QmmsJournal journal;
    // The resource file is finished by qmms_commitRawFile(2); the journal then moves it from its
    // temporary name over the old one.
    if (qmms_commitRawFile(2) != 0) return QMMS_OTA_INTERNAL;
    in->rawStarted = false;
    std::string raw = suiteTempName(id, QMMS_RAW_TEMP_NUMBER);
    in->temps.push_back(raw);
    journal.moves.emplace_back(raw, qmms_getSuiteFileNameIn(oldInfo.directory, id, QMMS_FILE_RESOURCES));
    // also an update that keeps its domain but not its data: the domain's own states
    if (!(keep && oldInfo.domain == (uint32_t)domain)) {
        std::string security = suiteTempName(id, QMMS_SECURITY_TEMP_NUMBER);
        in->temps.push_back(security);
        if (qmms_loadSecurity(id) != 0 || qmms_setSecurityHeader((uint32_t)domain, (uint32_t)states.size()) != 0 ||
            qmms_setSecurityStates(states.data()) != 0 || qmms_saveSecurityTo(security.c_str()) != 0)
            return QMMS_OTA_INTERNAL;
        journal.moves.emplace_back(security, qmms_getSuiteFileNameIn(oldInfo.directory, id, QMMS_FILE_SECURITY));
    }
    // The new JAR moves to the new location, which differs from the old one when a DRM source
    // replaces a store JAR or the other way round.
    journal.moves.emplace_back(in->tempJar, data.jarLocation);
    // The push copy moves only when the push step left one on the disk.
    if (pushCopied) journal.moves.emplace_back(suiteTempName(id, QMMS_PUSH_TEMP_NUMBER), QMMS_PUSH_FILE);
    // the index as it was (the store lock is held since) with the suite's slot changed
    std::vector<uint8_t> index = in->snapshot.index;
    size_t at = QMMS_INDEX_HEADER + (size_t)id * QMMS_INDEX_SLOT;
    // The snapshot's index must have been read and must hold the slot at QMMS_INDEX_HEADER + id *
    // QMMS_INDEX_SLOT.
    if (!in->snapshot.indexRead || at + QMMS_INDEX_SLOT > index.size()) return QMMS_OTA_INTERNAL;
    qmms_encodeSuiteSlot(&index[at], &info);
    std::string indexTemp = suiteTempName(id, QMMS_INDEX_TEMP_NUMBER);
    in->temps.push_back(indexTemp);
    if (qmfs_replaceFile(indexTemp.c_str(), index.data(), (int)index.size()) != 0) return QMMS_OTA_INTERNAL;
    journal.moves.emplace_back(indexTemp, QMMS_INDEX_FILE);
    std::string dataTemp = suiteTempName(id, QMMS_DATA_TEMP_NUMBER);
    in->temps.push_back(dataTemp);
    // The suite data are saved to a temporary file rather than by closeSuite(1), so the live file
    // keeps the old suite until the switch.
    if (qmms_openSuite(id) != 0 || qmms_setSuiteData(&data) != 0) return QMMS_OTA_INTERNAL;
    for (size_t n = 0; n < midlets.size(); n++)
        if (qmms_setMidletEntry((int)n, &midlets[n]) != 0) return QMMS_OTA_INTERNAL;
    if (qmms_saveSuiteTo(dataTemp.c_str()) != 0) return QMMS_OTA_INTERNAL;
    journal.moves.emplace_back(dataTemp, qmms_getSuiteFileNameIn(oldInfo.directory, id, QMMS_FILE_SUITE_DATA));
    // Without keepData the old record stores are among the removals.
    if (!keep) {
        for (int kind : {QMMS_FILE_RECORDS_1, QMMS_FILE_RECORDS_2, QMMS_FILE_RECORDS_3})
            journal.removals.push_back(qmms_getSuiteFileNameIn(oldInfo.directory, id, kind));
    }
    if (oldJar[0] != 0 && strcmp(oldJar, data.jarLocation) != 0) journal.removals.push_back(oldJar);
    // Every failure up to here leaves the old suite whole and its temporaries for the failure path
    // to remove.
    if (qmms_writeJournal(journal) != 0) return QMMS_OTA_INTERNAL;
    in->journaled = true;
    // Once the journal is on the disk, the files it names must survive a failure, so they are no
    // longer listed for removal.
    in->temps.clear();
    in->tempJar.clear();
    // Anything but 1 means the switch was not carried out now; journaled stays set, so the failure
    // path keeps every file for the next start.
    if (qmms_finishJournal() != 1) {
        qmms_reportRepair("qmms_i_ota", "qmms_parseManifest",
                          "the update's files could not all be put in place: the next start finishes it");
        return QMMS_OTA_INTERNAL;
    }
    return QMMS_OTA_SUCCESS;
}

int installBody(Install* in) {
    InstallRun* r = &in->run;
    Work* w = &r->work;
    const QmmsSource* jadSource = &download.descriptor;
    const QmmsSource* jarSource = &download.jar;
    bool withJad = jadSource->kind != QMMS_SOURCE_NONE;
    // 1. sizes
    int jadSize = withJad ? qmms_getSourceSize(jadSource) : 0;
    int jarSize = qmms_getSourceSize(jarSource);
    if (jarSize <= 0 || (withJad && jadSize <= 0)) return QMMS_OTA_INTERNAL;
    // One step per 4096-byte block of the JAR on top of the fixed steps.
    r->total = jarSize / QMMS_INSTALL_BLOCK + QMMS_INSTALL_FIXED_STEPS;
    // the checks said so before the JAR came; the room may have gone since. The JAR, the
    // descriptor, and the files about them of a suite with one MIDlet and no icon; the
    // manifest and the icons are counted once read.
    int64_t fixedFiles = QMMS_SUITE_HEADER + QMMS_MIDLET_ENTRY + QMMS_SECURITY_SIZE + 1 + 3 * QMMS_RAW_ENTRY;
    if (!roomFor(jarSize, jadSize + fixedFiles)) return QMMS_OTA_NO_MEMORY;
    // 2. the descriptor, the JAR and its manifest, checked
    if (!installStep(r, 0)) return QMMS_OTA_CANCELLED;
    if (!makeEnv(w)) return QMMS_OTA_INTERNAL;
    if (!installStep(r, 1)) return QMMS_OTA_CANCELLED;
    if (withJad && !openDescriptor(w, jadSource)) return QMMS_OTA_INTERNAL;
    if (!openJar(w, jarSource)) return QMMS_OTA_BAD_JAR;
    if (!installStep(r, 2)) return QMMS_OTA_CANCELLED;
    if (!openManifest(w)) return QMMS_OTA_BAD_JAR;
    // The required attributes are checked in the descriptor when there is one, else in the
    // manifest.
    int error = descriptorOps.checkRequired(w->env, withJad ? w->jad : w->manifest);
    if (error != 0) {
        sayWhyOf(error, w, withJad ? w->jad : w->manifest);
        return qmms_ota_mapStatus(error);
    }
    if (!installStep(r, 3)) return QMMS_OTA_CANCELLED;
    // without a descriptor the manifest's configuration and profile are still checked
    error = descriptorOps.verifyMatch(w->env, withJad ? w->jad : nullptr, w->manifest, 0);
    if (error != 0) {
        sayWhyOf(error, w, withJad ? w->jad : nullptr, w->manifest);
        return qmms_ota_mapStatus(error);
    }
    if (!installStep(r, 4)) return QMMS_OTA_CANCELLED;
    if (withJad) {
        int32_t mergeError = 0;
        // The merge becomes the view all later values are read from; its failure is a bad JAR.
        QamsDescriptor* view = descriptorOps.merge(w->env, w->jad, w->manifest, &mergeError);
        if (failedPointer(view)) return QMMS_OTA_BAD_JAR;
        w->view = view;
    } else {
        w->view = w->manifest;
    }
    // 3. the index record
    int badText = withJad ? QMMS_OTA_BAD_DESCRIPTOR : QMMS_OTA_BAD_JAR;
    QmmsSuiteInfo info;
    memset(&info, 0, sizeof info);
    if (!valueOf(w, w->view, "MIDlet-Name", info.name, sizeof info.name) ||
        !valueOf(w, w->view, "MIDlet-Version", info.version, sizeof info.version) ||
        !valueOf(w, w->view, "MIDlet-Vendor", info.vendor, sizeof info.vendor))
        return badText;
    // Every installed suite's directory is the store folder, even one whose JAR is in the DRM
    // folder.
    snprintf(info.directory, sizeof info.directory, "%s", GFS_JAVA);
    info.category = (uint32_t)download.category;
    info.jarSize = (uint32_t)jarSize;
    int midletCount = 0;
    // MIDlets are counted from MIDlet-1 up to the first gap: MIDlet-1, MIDlet-2 and MIDlet-4 give
    // 2.
    for (int n = 1; n <= QMMS_MAX_MIDLETS; n++) {
        char key[16];
        snprintf(key, sizeof key, "MIDlet-%d", n);
        if (!hasValue(w, w->view, key)) break;
        midletCount = n;
    }
    if (midletCount == 0) return QMMS_OTA_BAD_JAR;
    info.midletCount = (uint32_t)midletCount;
    // 4. the protection domain
    int domain = 0;
    // Only a descriptor's signature attribute makes the suite signed; both sources are then loaded
    // whole for the signer check, which sets the domain. An unsigned suite keeps domain 0.
    if (hasValue(w, w->jad, "MIDlet-Jar-RSA-SHA1")) {
        std::vector<uint8_t> jadBytes, jarBytes;
        if (!loadSource(jadSource, &jadBytes) || !loadSource(jarSource, &jarBytes)) return QMMS_OTA_INTERNAL;
        int signerStatus = QMMS_OTA_INTERNAL;
        if (qmms_getSignerDomain(jadBytes.data(), (int)jadBytes.size(), jarBytes.data(), (int)jarBytes.size(), &domain,
                                 &signerStatus) != 0)
            return signerStatus;
    } else if (!withJad && hasValue(w, w->manifest, "MIDlet-Jar-RSA-SHA1")) {
        return QMMS_OTA_INTERNAL;
    }
    info.domain = (uint32_t)domain;
    // 5. a new slot or the old one; the store as it was is kept for a failure
    qmms_lockStore();
    in->locked = true;
    // a switch that another process's crash left is finished before this install's files
    // take the same names
    if (qmms_finishJournal() < 0) return QMMS_OTA_INTERNAL;
    // The snapshot is taken before any slot is added, so restoring it also removes a new suite's
    // slot.
    takeSnapshot(&in->snapshot);
    in->snapshotTaken = true;
    // A suite with the same name and vendor is updated in its own slot.
    int existing = qmms_findSuite(info.name, info.vendor);
    QmmsSuiteInfo oldInfo;
    char oldJar[65] = {0};
    if (existing >= 0) {
        in->update = true;
        in->id = existing;
        if (qmms_readSuiteInfo(existing, &oldInfo) != 0 || qmms_openSuite(existing) != 0) return QMMS_OTA_INTERNAL;
        QmmsSuiteData old;
        int got = qmms_getSuiteData(&old);
        qmms_closeSuite(0);
        if (got != 0) return QMMS_OTA_INTERNAL;
        // 64 bytes are copied into a 65-byte array whose last byte stays 0, so oldJar is always
        // terminated.
        memcpy(oldJar, old.jarLocation, 64);
        info.preinstalled = oldInfo.preinstalled;
        // A preinstalled suite is not updated.
        if (oldInfo.preinstalled) return QMMS_OTA_INTERNAL;  // its files stay in ROM
    } else {
        int id = -1;
        if (qmms_addSuite(&info, &id) != 0) return QMMS_OTA_INTERNAL;
        in->id = id;
    }
    int id = in->id;
    // 6. the suite data
    if (!installStep(r, 5)) return QMMS_OTA_CANCELLED;
    bool drm = jarSource->kind == QMMS_SOURCE_DRM;
    QmmsSuiteData data;
    memset(&data, 0, sizeof data);
    snprintf(data.jarLocation, sizeof data.jarLocation, "%s%d.jar", drm ? DRM_JAVA : GFS_JAVA, id);
    snprintf(data.sourceUrl, sizeof data.sourceUrl, "%s", download.url);
    memcpy(data.tag, "Unkn", 4);
    data.jadSize = (uint32_t)jadSize;
    data.jarSize = (uint32_t)jarSize;
    data.midletCount = (uint32_t)midletCount;
    int32_t major = 0, minor = 0, micro = 0;
    descriptorOps.getVersion(w->env, w->view, &major, &minor, &micro);
    data.versionMajor = (uint32_t)major;
    data.versionMinor = (uint32_t)minor;
    data.versionMicro = (uint32_t)micro;
    // The descriptor's MIDlet-Jar-Size must equal the JAR's real size; a missing value, one of 32
    // bytes or more, or one that is not a number is a size mismatch too.
    if (withJad) {
        char sizeText[32];
        char* end = nullptr;
        if (!valueOf(w, w->jad, "MIDlet-Jar-Size", sizeText, sizeof sizeText)) return QMMS_OTA_SIZE_MISMATCH;
        long long declared = strtoll(sizeText, &end, 10);
        if (end == sizeText || *end != 0 || declared != jarSize) return QMMS_OTA_SIZE_MISMATCH;
    }
    // Each MIDlet-n value is split into name, icon and class by the interface's list reader; every
    // part must fit its field and the class must not be empty, or the install fails.
    std::vector<QmmsMidletInfo> midlets((size_t)midletCount);
    for (int n = 1; n <= midletCount; n++) {
        char key[16];
        snprintf(key, sizeof key, "MIDlet-%d", n);
        int32_t length = 0, e = 0;
        const char* v = descriptorOps.getValueByKey(w->env, w->view, key, (int32_t)strlen(key), &length, &e);
        QmmsMidletInfo* m = &midlets[(size_t)n - 1];
        memset(m, 0, sizeof *m);
        char* fields[3] = {m->name, m->icon, m->className};
        size_t sizes[3] = {sizeof m->name, sizeof m->icon, sizeof m->className};
        for (int k = 0; k < 3; k++) {
            int32_t partLength = 0, partError = 0;
            const char* part =
                v != nullptr ? descriptorOps.getListElement(v, length, k, &partLength, &partError) : nullptr;
            if (part == nullptr || partLength < 0 || (size_t)partLength >= sizes[k]) return QMMS_OTA_INTERNAL;
            memcpy(fields[k], part, (size_t)partLength);
            fields[k][partLength] = 0;
        }
        if (m->className[0] == 0) return QMMS_OTA_INTERNAL;
    }
    // 7. the resource file: manifest, descriptor, "MIDlet-Icon", then each MIDlet icon once
    if (!installStep(r, 6)) return QMMS_OTA_CANCELLED;
    std::vector<uint8_t> manifest, jadBytes;
    bool present = false;
    // The manifest must be present in the JAR and no larger than QMMS_MAX_MANIFEST_SIZE.
    if (!readEntry(w, "META-INF/MANIFEST.MF", QMMS_MAX_MANIFEST_SIZE, &manifest, &present) || !present)
        return QMMS_OTA_BAD_JAR;
    if (withJad && !loadSource(jadSource, &jadBytes)) return QMMS_OTA_INTERNAL;
    // Resource entries in a fixed order: 0 the manifest, 1 the descriptor (empty without one), 2
    // the suite icon (an empty name without one), then each MIDlet icon; the store's index repair
    // reads 1, else 0, in this order.
    std::vector<std::string> names = {"META-INF/MANIFEST.MF", "__JAD__"};
    std::vector<std::vector<uint8_t>> entries = {manifest, jadBytes};
    char suiteIcon[256];
    std::vector<uint8_t> bytes;
    if (valueOf(w, w->view, "MIDlet-Icon", suiteIcon, sizeof suiteIcon) && suiteIcon[0] != 0) {
        // A leading '/' is dropped to find the entry in the JAR, while the name is stored as the
        // attribute gives it.
        const char* entryName = suiteIcon[0] == '/' ? suiteIcon + 1 : suiteIcon;
        if (!readIcon(w, entryName, &bytes)) return QMMS_OTA_BAD_JAR;
        names.push_back(suiteIcon);
    } else {
        bytes.clear();
        names.push_back("");
    }
    entries.push_back(bytes);
    for (const QmmsMidletInfo& m : midlets) {
        if (m.icon[0] == 0) continue;
        std::string name = m.icon[0] == '/' ? m.icon + 1 : m.icon;
        bool seen = false;
        // A MIDlet icon is compared only with entries from 3 on, so one equal to the suite icon is
        // stored again.
        for (size_t k = 3; k < names.size(); k++) seen = seen || names[k] == name;
        if (seen) continue;
        // Icons beyond the resource file's entry limit are left out.
        if (names.size() >= QMMS_MAX_RAW_ENTRIES) break;
        if (!readIcon(w, name.c_str(), &bytes)) return QMMS_OTA_BAD_JAR;
        names.push_back(name);
        entries.push_back(bytes);
    }
    std::vector<uint32_t> sizes;
    // Every byte the install writes: the JAR, suite data with each MIDlet's entry, security file,
    // the resource file's count byte and directory, and each entry's bytes.
    int64_t written = jarSize + (int64_t)QMMS_SUITE_HEADER + (int64_t)midletCount * QMMS_MIDLET_ENTRY +
                      QMMS_SECURITY_SIZE + 1 + (int64_t)entries.size() * QMMS_RAW_ENTRY;
    for (const auto& e : entries) {
        sizes.push_back((uint32_t)e.size());
        written += (int64_t)e.size();
    }
    // every byte this install writes, now that the manifest and the icons are known
    if (!roomFor(jarSize, written - jarSize)) return QMMS_OTA_NO_MEMORY;
    // Entry names must be under 200 bytes; the suite icon's name is tested before the file is
    // created, the others as they are written.
    if (names[2].size() >= 200) return QMMS_OTA_INTERNAL;
    // Set before the file is created so that a failed or half-made resource file is aborted too.
    in->rawStarted = true;
    if (qmms_createRawFile(id, (int)names.size(), sizes.data()) != 0) return QMMS_OTA_INTERNAL;
    for (size_t k = 0; k < names.size(); k++) {
        if (names[k].size() >= 200 ||
            qmms_writeRawEntry((int)k, names[k].c_str(), entries[k].empty() ? nullptr : entries[k].data(), nullptr,
                               0) != 0)
            return QMMS_OTA_INTERNAL;
    }
    // 8. permissions
    if (!installStep(r, 7)) return QMMS_OTA_CANCELLED;
    char required[4096], optional[4096];
    // A required list of 4096 bytes or more is refused as an authorization failure; an optional
    // list that long is treated as none.
    bool hasRequired = valueOf(w, w->view, "MIDlet-Permissions", required, sizeof required);
    if (!hasRequired && hasValue(w, w->view, "MIDlet-Permissions")) return QMMS_OTA_AUTHORIZATION;
    if (!valueOf(w, w->view, "MIDlet-Permissions-Opt", optional, sizeof optional)) optional[0] = 0;
    std::vector<uint32_t> states;
    int permissionStatus = QMMS_OTA_INTERNAL;
    if (!buildStates(domain, hasRequired ? required : nullptr, optional, &states, &permissionStatus))
        return permissionStatus;
    // 9. the JAR into its temporary file
    if (!installStep(r, 8)) return QMMS_OTA_CANCELLED;
    // From here the temporary JAR exists and the failure path removes it.
    in->tempJar = tempJarName(id, drm);
    int copied = copyJar(r, jarSource, in->tempJar, jarSize);
    if (copied != QMMS_OTA_SUCCESS) return copied;
    // 10. push registrations; an update's go to a copy of the push file
    bool pushCopied = false;
    // An update's registrations go into a copy of the push file made from the snapshot (or no copy
    // when there was no push file): the push functions are pointed at the copy, the suite's old
    // entries removed and the new ones added, and then pointed back. The live push file stays as
    // it was until the switch.
    if (in->update) {
        std::string copy = suiteTempName(id, QMMS_PUSH_TEMP_NUMBER);
        in->temps.push_back(copy);
        // A copy left by an earlier install is removed first, so the copy starts from the
        // snapshot.
        qmfs_remove(copy.c_str());
        if (in->snapshot.pushExisted) {
            if (qmfs_replaceFile(copy.c_str(), in->snapshot.push.data(), (int)in->snapshot.push.size()) != 0)
                return QMMS_OTA_INTERNAL;
        }
        qmms_setPushFile(in->temps.back().c_str());
        int removed = qmms_removePushBySuite(id);
        int pushStatus = QMMS_OTA_SUCCESS;
        if (removed == 0) qmms_parsePushAttributes(w->env, w->view, id, midletCount, midlets.data(), &pushStatus);
        qmms_setPushFile(nullptr);
        if (removed != 0) return QMMS_OTA_INTERNAL;
        if (pushStatus != QMMS_OTA_SUCCESS) return QMMS_OTA_PUSH;
        QmfsStat st;
        pushCopied = qmfs_stat(copy.c_str(), &st) == 0;
    } else {
        // A new suite registers straight in the live push file; a failure is undone by restoring
        // the snapshot.
        int pushStatus = QMMS_OTA_SUCCESS;
        qmms_parsePushAttributes(w->env, w->view, id, midletCount, midlets.data(), &pushStatus);
        if (pushStatus != QMMS_OTA_SUCCESS) return QMMS_OTA_PUSH;
    }
    // 11. the JAR in its place
    if (!installStep(r, r->total - 1)) return QMMS_OTA_CANCELLED;
    // 12. commit
    if (in->update) return commitUpdate(in, info, oldInfo, oldJar, data, midlets, states, domain, pushCopied);
    // a new suite: the resource and security files, the JAR, and last the suite data that
    // makes it installed (a start frees a slot without one, and its files)
    in->committing = true;
    in->jarLocation = data.jarLocation;
    // Order matters: resource file, security file and JAR first, the suite data last, so a crash
    // before the last write leaves a slot without suite data, which the start frees along with the
    // files.
    if (qmms_commitRawFile(1) != 0) return QMMS_OTA_INTERNAL;
    in->rawStarted = false;
    if (qmms_loadSecurity(id) != 0 || qmms_setSecurityHeader((uint32_t)domain, (uint32_t)states.size()) != 0 ||
        qmms_setSecurityStates(states.data()) != 0 || qmms_saveSecurity(1) != 0)
        return QMMS_OTA_INTERNAL;
    // The temporary JAR takes its final name; tempJar is cleared so the failure path does not
    // remove a file that no longer exists.
    if (qmfs_replace(in->tempJar.c_str(), data.jarLocation) != 0) return QMMS_OTA_INTERNAL;
    in->tempJar.clear();
    if (qmms_openSuite(id) != 0 || qmms_setSuiteData(&data) != 0) return QMMS_OTA_INTERNAL;
    for (int n = 0; n < midletCount; n++)
        if (qmms_setMidletEntry(n, &midlets[(size_t)n]) != 0) return QMMS_OTA_INTERNAL;
    // closeSuite(1) writes the suite data, which marks the suite installed.
    if (qmms_closeSuite(1) != 0) return QMMS_OTA_INTERNAL;
    return QMMS_OTA_SUCCESS;
}

}  // namespace

// Runs the install, then undoes or keeps its work by the state it reached, releases the store lock
// and tells the callback. Answers the install's status.
int qmms_parseManifest(void) {
    lastReason[0] = 0;
    Install in;
    int status = installBody(&in);
    closeWork(&in.run.work);
    // After the journal nothing is undone: only the suite's caches are forgotten, so the next read
    // sees the files as they are.
    if (status != QMMS_OTA_SUCCESS && in.journaled) {
        // the switch is decided: its files stay for the next start to put in place
        qmms_forgetSuiteCaches(in.id);
    } else if (status != QMMS_OTA_SUCCESS) {
        // Before the journal: the unfinished resource file is aborted and every temporary file
        // removed.
        if (in.rawStarted) qmms_commitRawFile(0);
        if (!in.tempJar.empty()) qmfs_remove(in.tempJar.c_str());
        for (const std::string& temp : in.temps) qmfs_remove(temp.c_str());
        if (in.id >= 0) qmms_forgetSuiteCaches(in.id);
        // A new suite whose commit had begun may have final files already; they and its JAR go
        // before the index is restored.
        if (in.committing && !in.update) {
            // the files a new suite's commit wrote before it failed
            static const int kinds[] = {QMMS_FILE_SUITE_DATA, QMMS_FILE_RESOURCES, QMMS_FILE_SECURITY};
            for (int kind : kinds) {
                std::string name = qmms_getSuiteFileNameIn(GFS_JAVA, in.id, kind);
                qmfs_remove(name.c_str());
            }
            qmfs_remove(in.jarLocation.c_str());
        }
        // The index and push files go back to the snapshot, which also frees a new suite's slot.
        if (in.snapshotTaken) restoreSnapshot(in.snapshot);
    } else {
        qmms_forgetSuiteCaches(in.id);
    }
    // The lock is released only after everything is undone, so no other process sees the half-done
    // store.
    if (in.locked) qmms_unlockStore();
    // On success the callback gets (total, total) and the suite's id; on failure (-1, status) and
    // -1.
    if (download.install != nullptr) {
        if (status == QMMS_OTA_SUCCESS)
            download.install(in.run.total, in.run.total, in.id, nullptr);
        else
            download.install(-1, status, -1, nullptr);
    }
    return status;
}
