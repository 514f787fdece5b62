// Lines are cut at 256 characters; the trace file holds UTF-16LE without a signature.
#include "host/common/hosttrace.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "host/common/settings.h"
#include "platform/text.h"
#include "platform/trace.h"

namespace {
// The VM's threads trace until they are joined, which is after the shell closes the
// file when its window closes under a run: the file is used and closed under this lock.
std::mutex traceFileLock;
// Null while closed. Only OpenTraceLog opens it, and it is read or written only under
// traceFileLock.
FILE* traceFile;
void (*traceHook)(const char* line);

// The hook and the trace sink get the UTF-8 form outside the lock; only the file write is
// serialised.
void writeLine(const wchar_t* line) {
    std::string utf8 = WideToSystemText(line);
    if (traceHook) traceHook(utf8.c_str());
    if (TraceIsEnabled(1, "host", "TraceLog")) {
        for (char c : utf8) TraceSinkPutChar((unsigned char)c);
    }
    std::lock_guard<std::mutex> hold(traceFileLock);
    if (traceFile) {
        std::string units;
        for (const wchar_t* p = line; *p; p++) {
            // Each wchar_t becomes two bytes, low then high, and anything above 0xFFFF becomes
            // U+FFFD. For example, é (0xE9) is written as E9 00. The flush after each line keeps
            // the file current if the process ends.
            uint32_t c = (uint32_t)*p > 0xFFFF ? 0xFFFD : (uint32_t)*p;
            units += (char)(c & 0xFF);
            units += (char)(c >> 8);
        }
        fwrite(units.data(), 1, units.size(), traceFile);
        fflush(traceFile);
    }
}

bool traceOpen() {
    std::lock_guard<std::mutex> hold(traceFileLock);
    return traceFile != nullptr;
}

void narrowLine(const char* format, va_list args, bool newline) {
    char buffer[256];
    vsnprintf(buffer, sizeof buffer, format, args);
    if (newline) {
        size_t n = strlen(buffer);
        // The newline needs room for itself and the NUL: a 254-character line gets '\n', but a
        // 255-character cut line does not.
        if (n + 1 < sizeof buffer) buffer[n] = '\n', buffer[n + 1] = 0;
    }
    // the 8-bit text is read as UTF-8
    std::wstring wide = Utf8ToWide(buffer, sizeof buffer);
    writeLine(wide.c_str());
}
}  // namespace

int OpenTraceLog(const char* fileName) {
    // When the TraceLog setting is not 1, nothing is opened; the call only reports whether a file
    // is already open.
    if (ReadSettingDword("TraceLog") != 1) return traceOpen() ? 1 : 0;
    std::string path = ReadSettingString("Movane_Dir") + "/" + fileName;
    std::lock_guard<std::mutex> hold(traceFileLock);
    // A second open keeps the first file and answers 1. Mode "wb" starts each new file empty.
    if (traceFile) return 1;
    traceFile = fopen(path.c_str(), "wb");
    return traceFile != nullptr;
}

void CloseTraceLog(void) {
    std::lock_guard<std::mutex> hold(traceFileLock);
    if (traceFile) fclose(traceFile);
    traceFile = nullptr;
}

void TraceLogW(const wchar_t* format, ...) {
    wchar_t buffer[256];
    va_list args;
    va_start(args, format);
    vswprintf(buffer, 256, format, args);
    va_end(args);
    // Terminates the buffer whatever vswprintf left in it, so a cut line still ends in a NUL.
    buffer[255] = 0;
    writeLine(buffer);
}

void TraceLogA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    narrowLine(format, args, false);
    va_end(args);
}

void TraceLogLineA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    narrowLine(format, args, true);
    va_end(args);
}

void HostTraceSetHook(void (*hook)(const char* line)) { traceHook = hook; }

std::string WideToSystemText(const std::wstring& text) { return WideToUtf8(text.data(), text.size()); }

std::wstring Utf8ToWide(const char* text, size_t max) {
    std::wstring out;
    size_t n = text ? strnlen(text, max) : 0;
    for (size_t i = 0; i < n;) {
        unsigned char c = (unsigned char)text[i];
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        // The lead byte's length picks its payload mask, 0xFF >> (len + 1), so 2-byte sequences
        // keep 5 bits, 3-byte keep 4 and 4-byte keep 3; each continuation byte adds 6 bits.
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. A sequence cut short by n stops at the
        // bytes present.
        uint32_t cp = len == 1 ? c : c & (0xFFu >> (len + 1));
        size_t k = 1;
        for (; k < len && i + k < n; k++) cp = (cp << 6) | ((unsigned char)text[i + k] & 0x3F);
        out += (wchar_t)cp;
        i += k;
    }
    return out;
}

// A max of (size_t)-1 makes strnlen stop only at the NUL.
std::wstring AsciiToWide(const char* text) { return Utf8ToWide(text, (size_t)-1); }
