// The status reports. A report counts as delivered only when the server answered 2xx
// with its whole body; an https URL goes over TLS like any other request.
#include "manager/install/otastatus.h"

#include <stdio.h>
#include <string.h>

#include "platform/fs.h"

// Builds and POSTs an install status line, then resends deletion notices kept as TAB-terminated
// URLs in a file. OtaStatus_Send looks up the line's text, posts it (one retry), and shows a
// message and waits for the user when both tries fail. Only after a delivered report does it call
// DelNotify_Resend, which posts the pending entries in order until one fails. The file is then
// rewritten under DelNotify_Lock, keeping the unsent entries and anything appended since it was
// first read.
const char OTA_DEL_NOTIFY_FILE[] = "\\DelNotify";
const char OTA_DELETION_NOTICE_TEXT[] = "912 Deletion Notification";

namespace {

struct StatusRow {
    int32_t code;
    const char* text;
};

const StatusRow StatusTable[] = {
    {256, "256 Internal Error"},
    {900, "900 Success"},
    {901, "901 Insufficient Memory"},
    {902, "902 User Cancelled"},
    {903, "903 Loss of Service"},
    {904, "904 JAR size mismatch"},
    {905, "905 Attribute Mismatch"},
    {906, "906 Invalid Descriptor"},
    {907, "907 Invalid JAR"},
    {908, "908 Incompatible Configuration or Profile"},
    {909, "909 Application authentication failure"},
    {910, "910 Application authorization failure"},
    {911, "911 Push registration failure"},
    {912, "912 Deletion Notification"},
};

// Shared by every unknown code, so each such call overwrites the text an earlier caller may still
// hold; code 42 gives "42 Unknown error".
char UnknownText[32];

// With create the open uses FS_OPEN_ALWAYS, so a missing file is created empty; a failed open
// gives "", and reading stops at the first read that returns 0 or less.
std::string readFile(const char* path, bool create) {
    FsFile* f = FsOpen(path, FS_OPEN_READ | (create ? FS_OPEN_ALWAYS : FS_OPEN_EXISTING));
    if (f == nullptr) return std::string();
    std::string text;
    char buffer[1024];
    for (;;) {
        int got = FsRead(buffer, (int)sizeof buffer, f);
        if (got <= 0) break;
        text.append(buffer, (size_t)got);
    }
    FsClose(f);
    return text;
}

}  // namespace

const char* OtaStatus_Text(int32_t code) {
    for (const StatusRow& row : StatusTable) {
        if (row.code == code) return row.text;
    }
    snprintf(UnknownText, sizeof UnknownText, "%d Unknown error", (int)code);
    return UnknownText;
}

int32_t OtaStatus_Send(IOtaStatusScreen* screen, NetDownloader* downloader, uint32_t timeoutMs, int32_t code,
                       const char* notifyUrl) {
    if (notifyUrl == nullptr || notifyUrl[0] == 0) return 0;
    // a URL the records cannot hold whole is never sent cut short
    if (strnlen(notifyUrl, OTA_NOTIFY_URL_LIMIT + 1) > OTA_NOTIFY_URL_LIMIT) return 0;
    const char* text = OtaStatus_Text(code);
    screen->showStatus(OTA_STRING_NOTIFYING, OTA_SOFTKEYS_OK);
    int32_t error = downloader->Post(notifyUrl, text, timeoutMs);
    // One retry; the second try's error picks the message, a time-out showing the too-slow text.
    if (error != 0) error = downloader->Post(notifyUrl, text, timeoutMs);
    if (error != 0) {
        screen->showStatus(error == NETDL_WAIT_TIMEOUT ? OTA_STRING_TOO_SLOW : OTA_STRING_NOTIFY_FAILED,
                           OTA_SOFTKEYS_OK);
        screen->waitAnswer();
        return 0;
    }
    // Pending notices go out only after a delivered report, each with its own five-second
    // time-out.
    DelNotify_Resend(downloader, OTA_DEL_NOTIFY_TIMEOUT_MS);
    return 1;
}

std::mutex& DelNotify_Lock(void) {
    // Allocated and never destroyed, so code running during static destruction can still lock it.
    static std::mutex& lock = *new std::mutex;
    return lock;
}

std::string DelNotify_Read(void) { return readFile(OTA_DEL_NOTIFY_FILE, true); }

std::vector<std::string> DelNotify_Split(const std::string& text) {
    std::vector<std::string> entries;
    size_t start = 0, tab;
    // "a\tb\tc" gives {"a","b"}; two TABs in a row give an empty entry.
    while ((tab = text.find('\t', start)) != std::string::npos) {
        entries.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return entries;
}

int32_t DelNotify_Resend(NetDownloader* downloader, uint32_t timeoutMs) {
    std::string before = DelNotify_Read();
    std::vector<std::string> entries = DelNotify_Split(before);
    if (entries.empty()) return 0;
    size_t sent = 0;
    while (sent < entries.size() && downloader->Post(entries[sent].c_str(), OTA_DELETION_NOTICE_TEXT, timeoutMs) == 0)
        sent++;
    // the undelivered entries, then whatever the delete command appended while these went out
    std::string kept;
    for (size_t i = sent; i < entries.size(); i++) kept += entries[i] + "\t";
    // The lock covers only the reread and rewrite, not the posts.
    std::lock_guard<std::mutex> g(DelNotify_Lock());
    std::string now = readFile(OTA_DEL_NOTIFY_FILE, false);
    // Before "u1\tu2\t", u1 sent, now "u1\tu2\tu3\t": kept becomes "u2\tu3\t". A file that no
    // longer starts with the first read adds nothing.
    if (now.size() > before.size() && now.compare(0, before.size(), before) == 0) kept += now.substr(before.size());
    if (kept.empty())
        FsRemove(OTA_DEL_NOTIFY_FILE);
    else
        FsReplaceFile(OTA_DEL_NOTIFY_FILE, kept.data(), (int)kept.size());
    return (int32_t)sent;
}
