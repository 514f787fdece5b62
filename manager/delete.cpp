// Deleting suites: the confirmation, the removal from the store, and the deletion
// notice to the suite's server. The notice goes out on a thread of its own, so that a
// server that stalls never holds the window; a notice that fails is kept in
// "\DelNotify" for a later attempt.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "host/common/hosttrace.h"
#include "manager/ams.h"
#include "manager/amsui.h"
#include "manager/install/otastatus.h"
#include "platform/fs.h"
#include "platform/inet.h"
#include "storage/qmms_ams.h"

const char DEL_NOTIFY_FILE[] = "\\DelNotify";

namespace {

enum { NOTICE_TIMEOUT_MS = 5000 };
const char NOTICE_TEXT[] = "912 Deletion Notification";

std::mutex& noticeLock = *new std::mutex;
std::vector<std::thread>& noticeThreads = *new std::vector<std::thread>;
std::atomic<int32_t> noticesPending{0};

bool postNotice(const std::string& url, uint32_t timeoutMs) {
    InetSessionOptions options = {timeoutMs, nullptr, nullptr, nullptr, 0};
    InetSession* session = InetSessionOpen(&options);
    if (session == nullptr) return false;
    int error = 0;
    InetRequest* request = InetRequestOpen(session, url.c_str(), INET_POST, &error);
    bool ok = request != nullptr;
    if (ok) {
        static const char type[] = "text/plain";
        std::string length = std::to_string(strlen(NOTICE_TEXT));
        InetAddHeader(request, "Content-Type", 12, type, (int)strlen(type));
        InetAddHeader(request, "Content-Length", 14, length.c_str(), (int)length.size());
        ok = InetWriteBody(request, NOTICE_TEXT, (int)strlen(NOTICE_TEXT)) == (int)strlen(NOTICE_TEXT) &&
             InetEndRequest(request) == 0;
        int status = ok ? InetStatusCode(request) : 0;
        ok = ok && status >= 200 && status < 300;
        InetRequestClose(request);
    }
    InetSessionClose(session);
    return ok;
}

// The URL and a TAB at the end of the file, for the status reporter's next attempt.
void keepNotice(const std::string& url) {
    // the status reporter rewrites the file under the same lock
    std::lock_guard<std::mutex> g(DelNotify_Lock());
    FsFile* f = FsOpen(DEL_NOTIFY_FILE, FS_OPEN_WRITE | FS_OPEN_ALWAYS);
    if (f == nullptr) {
        TraceLogA("cannot open %s: the deletion notice for %s is lost\n", DEL_NOTIFY_FILE, url.c_str());
        return;
    }
    std::string line = url + "\t";
    if (FsSeek(f, 0, 2) < 0 || FsWrite(line.data(), (int)line.size(), f) != (int)line.size())
        TraceLogA("cannot write %s: the deletion notice for %s is lost\n", DEL_NOTIFY_FILE, url.c_str());
    FsClose(f);
}

}  // namespace

void SendDeletionNotice(const std::string& url, uint32_t timeoutMs) {
    noticesPending++;
    std::thread worker([url, timeoutMs] {
        bool sent = postNotice(url, timeoutMs);
        TraceLogA("deletion notice to %s: %s\n", url.c_str(), sent ? "sent" : "failed, kept");
        if (!sent) keepNotice(url);
        noticesPending--;
    });
    std::lock_guard<std::mutex> g(noticeLock);
    noticeThreads.push_back(std::move(worker));
}

void WaitDeletionNotices(void) {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> g(noticeLock);
        threads.swap(noticeThreads);
    }
    for (std::thread& t : threads) t.join();
}

int32_t DeletionNoticesPending(void) { return noticesPending.load(); }

int32_t AmsList_DeleteSuite(const QmmsSuiteInfo* record, bool ask) {
    if (record->preinstalled == 1) return 0;
    int id = (int)record->suiteId;
    QmmsAttribute confirm;
    memset(&confirm, 0, sizeof confirm);
    bool counts = qmms_getSuiteAttribute(id, QMMS_ATTR_DELETE_CONFIRM, &confirm) == 0 && confirm.name[0] != 0 &&
                  confirm.value[0] != 0;
    if (ask || counts) {
        std::wstring text = counts ? Utf8ToWideText(confirm.value, sizeof confirm.value)
                                   : FormatString(LoadResString(STR_DELETE_PROMPT),
                                                  {Utf8ToWideText(record->name, sizeof record->name)});
        if (MovaneMsgBox(ams.mainWindow, text.c_str(), LoadResString(STR_CONFIRM_DELETE).c_str(),
                         MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return 0;
    }
    // the notice's address is read before the suite goes
    QmmsAttribute notify;
    memset(&notify, 0, sizeof notify);
    bool hasNotify = qmms_getSuiteAttribute(id, QMMS_ATTR_DELETE_NOTIFY, &notify) == 0 && notify.value[0] != 0;
    if (qmms_deleteSuite(id) != 0) {
        TraceLogA("qmms_deleteSuite(%d) failed, status %d\n", id, qmms_lastStatus());
        return 0;
    }
    if (hasNotify) SendDeletionNotice(notify.value, NOTICE_TIMEOUT_MS);
    return 1;
}
