// The install and delete status reports: the status line POSTed to a suite's notify URL,
// and deletion notices that could not be delivered, kept in "\DelNotify" (each URL
// followed by a TAB) and sent again after the next install report that went out.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "manager/install/netdownloader.h"

enum {
    OTA_STRING_NOTIFYING = 1310,
    OTA_STRING_TOO_SLOW = 1311,
    OTA_STRING_NOTIFY_FAILED = 1312,
    OTA_SOFTKEYS_OK = 16,
    OTA_NOTIFY_URL_LIMIT = 255,  // the longest notify URL the records hold
    OTA_DEL_NOTIFY_TIMEOUT_MS = 5000,
};

extern const char OTA_DEL_NOTIFY_FILE[];         // "\DelNotify"
extern const char OTA_DELETION_NOTICE_TEXT[];   // the body of a deletion notice

// What a report shows on the install screen (the install thread supplies it).
class IOtaStatusScreen {
public:
    virtual ~IOtaStatusScreen() {}
    // the text of a string id with a soft-key set; does not wait
    virtual void showStatus(int32_t stringId, int32_t softKeys) = 0;
    // blocks until the user answers what is shown
    virtual int32_t waitAnswer() = 0;
};

// The status line of a code; another code gives "%d Unknown error" in one static buffer.
const char* OtaStatus_Text(int32_t code);

// Reports code to notifyUrl (nothing when it is empty): 1 when the report went out (a 2xx
// answer came whole), then pending deletion notices are sent again; 0 when there was
// nothing to send or the failure was shown and answered.
int32_t OtaStatus_Send(IOtaStatusScreen* screen, NetDownloader* downloader, uint32_t timeoutMs, int32_t code,
                       const char* notifyUrl);

// The lock of the pending-notice file: whoever appends to it or rewrites it holds it, so
// that a notice appended while others are resent is never lost.
std::mutex& DelNotify_Lock(void);
// The whole pending-notice file ("" when it cannot be read; an empty one is created).
std::string DelNotify_Read(void);
// The entries, cut at every TAB; text after the last TAB is not an entry.
std::vector<std::string> DelNotify_Split(const std::string& text);
// Sends the pending notices in file order, stopping at the first that fails; the file
// keeps that one and those after it, and any appended meanwhile. Answers how many went out.
int32_t DelNotify_Resend(NetDownloader* downloader, uint32_t timeoutMs);
