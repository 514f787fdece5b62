// The install thread: each "-I" input in turn is prepared, checked by the store, confirmed
// by the user, its JAR fetched when it is not on the machine, installed, reported to the
// suite's notify URL, and offered to run. A failed input does not stop the queue, and
// choosing to run a suite does not drop the inputs queued behind it: they are installed
// first, then the chosen suite runs.
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "host/common/hosttrace.h"
#include "host/common/jarsign.h"
#include "host/common/push.h"
#include "host/common/settings.h"
#include "manager/ams.h"
#include "manager/dialogs.h"
#include "manager/install/installinput.h"
#include "manager/install/netdownloader.h"
#include "manager/install/otastatus.h"
#include "manager/installscreen.h"
#include "platform/fs.h"
#include "platform/gfs.h"
#include "storage/qmms_hooks.h"
#include "storage/qmms_ota.h"
#include "storage/qmms_permission.h"
#include "vm/services/descriptor_store.h"

namespace {

class OtaInstThread;
std::atomic<OtaInstThread*> current{nullptr};

// A failure the input's preparation has shown already.
constexpr int32_t PREPARE_SHOWN = -1;

// The page size as the chunk of a download.
int32_t pageSize() {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 && n < (1 << 20) ? (int32_t)n : 4096;
}

// NetworkTimeout is in seconds.
uint32_t networkTimeoutMs() {
    uint64_t ms = (uint64_t)ReadSettingDword("NetworkTimeout") * 1000u;
    if (ms == 0) ms = 30000;
    return ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)ms;
}

std::wstring utf8(const char* text, size_t max) { return Utf8ToWide(text, strnlen(text, max)); }

// A URL as the user may see it: without user information (a password).
std::wstring shownUrl(const std::string& url) {
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    std::string shown = url;
    if (at != std::string::npos && at >= start) shown.erase(start, at + 1 - start);
    return Utf8ToWide(shown.data(), shown.size());
}

// The server part of a URL ("host:port"), without user information.
std::wstring serverOf(const std::string& url) {
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string server = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = server.rfind('@');
    if (at != std::string::npos) server.erase(0, at + 1);
    return Utf8ToWide(server.data(), server.size());
}

// What an HTTP status says, in the standard's words for the common ones.
std::wstring httpStatusText(int32_t status) {
    static const struct {
        int32_t status;
        const wchar_t* text;
    } phrases[] = {{400, L"Bad Request"},         {401, L"Unauthorized"},       {403, L"Forbidden"},
                   {404, L"Not Found"},           {405, L"Method Not Allowed"}, {408, L"Request Timeout"},
                   {410, L"Gone"},                {500, L"Internal Server Error"}, {502, L"Bad Gateway"},
                   {503, L"Service Unavailable"}, {504, L"Gateway Timeout"}};
    std::wstring text = std::to_wstring(status);
    for (const auto& p : phrases)
        if (p.status == status) text += std::wstring(L" ") + p.text;
    return text;
}

// Why the signature check of this thread's last install refused; the store's status
// alone does not say.
thread_local std::string signatureReason;

int verifyAndKeepReason(const void* jad, int jadSize, const void* jar, int jarSize, char* dn, int dnSize) {
    int result = VerifyJarSignature(jad, jadSize, jar, jarSize, dn, dnSize);
    signatureReason = result < 0 ? JarSignLastReason() : "";
    return result;
}

class OtaInstThread : public NetDownloader::IProgressReporter,
                      public NetDownloader::IUserCancel,
                      public NetDownloader::ICredentials,
                      public IOtaStatusScreen {
public:
    OtaInstThread(const std::wstring& path, const OtaInstallStart& start) : input_(path), start_(start) {}

    void start() {
        current = this;
        thread_ = std::thread([this] {
            TraceLogA("Thread[%s] run\n", "cOtaInstThread");
            run();
            TraceLogA("Thread[%s] finished\n", "cOtaInstThread");
        });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
        current = nullptr;
    }

    // the store's callbacks
    int32_t onCheck(int32_t total, int32_t value) { return step(total, value, STR_INST_JAD_CHECKING); }
    int32_t onInstall(int32_t total, int32_t value, int32_t suiteId) {
        if (suiteId != -1 && total != -1) installedId_ = suiteId;
        return step(total, value, STR_INST_INSTALLING);
    }

    // NetDownloader::IProgressReporter
    void onProgress(int64_t done, int64_t total) override {
        downloadPhase_ = true;
        int32_t position = total > 0 ? (int32_t)(done * 100 / total) : 0;
        if (position > 100) position = 100;
        // the screen changes only with the percentage
        if (position == lastPosition_) return;
        lastPosition_ = position;
        AmsInstall_SetProgress(position);
        AmsInstall_SetStatus(FormatString(LoadResString(STR_INST_DOWNLOAD_PROGRESS), {position}), INST_KEYS_CANCEL);
    }
    void onStatus(uint32_t status) override {
        TraceLogA("%s%s\n", downloadPhase_ ? "Downloading Phase: " : "Establishing connection Phase: ",
                  NetDownloader::statusName(status).c_str());
    }
    // NetDownloader::IUserCancel
    bool isCancelled() override { return AmsInstall_AskUserInput() == INST_ANSWER_CANCEL; }
    // NetDownloader::ICredentials: the server's question goes to the user in a dialog
    bool askCredentials(const std::string& url, const std::string& realm, std::string* user,
                        std::string* password) override {
        TraceLogA("Auth needed\n");
        std::wstring prompt = FormatString(LoadResString(STR_DLG_PASSWORD_PROMPT),
                                           {serverOf(url), Utf8ToWide(realm.data(), realm.size())});
        bool given = AmsInstall_AskCredentials(prompt, user, password);
        TraceLogA("credentials %s\n", given ? "given" : "refused");
        return given;
    }
    // IOtaStatusScreen
    void showStatus(int32_t stringId, int32_t softKeys) override {
        statusKeys_ = softKeys;
        shownText_ = LoadResString((uint32_t)stringId);
        AmsInstall_SetStatus(shownText_, softKeys);
    }
    int32_t waitAnswer() override {
        // the report's message stands: the question is asked with what is shown
        return AmsInstall_Ask(shownText_.empty() ? LoadResString(STR_INST_NOTIFY_FAILED) : shownText_, statusKeys_);
    }

private:
    int32_t step(int32_t total, int32_t value, uint32_t stringId) {
        if (AmsInstall_AskUserInput() == INST_ANSWER_CANCEL) {
            status_ = QMMS_OTA_CANCELLED;
            return 0;
        }
        if (total == -1) {
            if (status_ != QMMS_OTA_CANCELLED) status_ = value;
            return 0;
        }
        int32_t position = value < 0 ? 0 : value >= total ? 100 : (int32_t)((int64_t)value * 100 / total);
        // the text names the step: it changes each time; the bar only with the percentage
        if (position != lastPosition_) AmsInstall_SetProgress(position);
        lastPosition_ = position;
        AmsInstall_SetStatus(FormatString(LoadResString(stringId), {value, total}), INST_KEYS_CANCEL);
        return 1;
    }

    void say(const std::wstring& text) {
        shownText_ = text;
        AmsInstall_Ask(text, INST_KEYS_OK);
    }

    // Status 902 shows nothing; 256 with the volume nearly full says so. storeSaid: the
    // status is the store's, and so is its reason.
    void showFailure(int32_t status, uint32_t stringId, bool storeSaid = true) {
        if (status == QMMS_OTA_CANCELLED) return;
        if (status == QMMS_OTA_INTERNAL && !freeSpaceOk()) {
            say(LoadResString(INSTALL_STRING_LOW_MEMORY));
            return;
        }
        std::wstring format = LoadResString(stringId), statusText = AsciiToWide(OtaStatus_Text(status));
        std::wstring text = aboutInput(FormatString(format, {statusText}));
        // the status and what the check found, where the message itself does not say
        std::wstring why = format.find(L"%s") == std::wstring::npos ? statusText : L"";
        std::wstring reason = storeSaid ? reasonOf(status) : L"";
        if (!reason.empty()) why += (why.empty() ? L"" : L": ") + reason;
        say(why.empty() ? text : text + L": " + why);
    }

    static std::wstring reasonOf(int32_t status) {
        std::string why = OtaInstall_Reason(status);
        return Utf8ToWide(why.data(), why.size());
    }

    // A failure names the input it is about, as the user gave it (a path or a URL).
    std::wstring aboutInput(const std::wstring& text) const { return text + L" (" + current_ + L")"; }

    // A download that failed names the URL it could not fetch.
    void sayDownloadFailed(int32_t error, const std::string& url) {
        std::wstring text = LoadResString(error == NETDL_WAIT_TIMEOUT ? STR_INST_TOO_SLOW : STR_INST_CANNOT_CONNECT) +
                            L" (" + shownUrl(url) + L")";
        // a server that answered is no lost connection: the user hears what it said
        if (error == NETDL_HTTP_STATUS && net_ != nullptr && net_->httpStatus() > 0)
            text += L": the server answered " + httpStatusText(net_->httpStatus());
        say(text);
    }

    bool freeSpaceOk() {
        char device[1024], host[1024];
        if (GfsMapLogicalPath("gfs://java/", device, (int)sizeof device) != 0 ||
            FsMapDevicePath(device, host, (int)sizeof host) != 0)
            return false;
        return Install_FreeSpaceOk(host, nullptr);
    }

    void report(int32_t code, const char* notifyUrl) {
        if (AmsInstall_Aborted()) return;
        // a report is never cancelled; the credentials given for its server go along
        NetDownloader reporter(nullptr, nullptr, this);
        if (net_ != nullptr) reporter.copyAuthorization(*net_);
        shownText_.clear();
        OtaStatus_Send(this, &reporter, timeoutMs_, code, notifyUrl);
    }

    // The running MIDlet's suite as the window knows it.
    bool runningSuiteIs(const char* name, const char* vendor) {
        QmmsSuiteInfo record;
        if (!AmsInstall_RunningSuite(&record)) return false;
        return strncmp(record.name, name, sizeof record.name) == 0 &&
               strncmp(record.vendor, vendor, sizeof record.vendor) == 0;
    }

    // 1 to go on with keepData set; 0 declined.
    bool confirm(int* keepData) {
        const QmmsCheckResult& r = result_;
        std::wstring name = utf8(r.name, sizeof r.name), vendor = utf8(r.vendor, sizeof r.vendor),
                     size = utf8(r.jarSize, sizeof r.jarSize);
        *keepData = 0;
        if (!r.installed) {
            return AmsInstall_Ask(FormatString(LoadResString(STR_INST_CONFIRM), {name, vendor, size}),
                                  INST_KEYS_YES_NO) != INST_ANSWER_NO &&
                   !AmsInstall_Aborted();
        }
        if (runningSuiteIs(r.name, r.vendor)) {
            say(FormatString(LoadResString(STR_INST_STILL_RUNNING), {name}));
            return false;
        }
        std::wstring word = LoadResString((uint32_t)Install_VersionWord(r.versionCompare));
        std::wstring text = FormatString(LoadResString(STR_INST_ALREADY),
                                         {word, utf8(r.newVersion, sizeof r.newVersion),
                                          utf8(r.installedVersion, sizeof r.installedVersion), name, vendor, size});
        // an unsigned version over a signed one: the user hears of it before the data goes along
        bool signerChanges = r.updateAllowed == 0;
        if (signerChanges) text += LoadResString(STR_INST_SIGNER_CHANGES);
        if (AmsInstall_Ask(text, INST_KEYS_YES_NO) == INST_ANSWER_NO || AmsInstall_Aborted()) return false;
        uint32_t keepQuestion = signerChanges ? STR_INST_KEEP_DATA_SIGNER : STR_INST_KEEP_DATA;
        *keepData =
            AmsInstall_Ask(FormatString(LoadResString(keepQuestion), {name}), INST_KEYS_YES_NO) == INST_ANSWER_YES ? 1
                                                                                                                   : 0;
        return !AmsInstall_Aborted();
    }

    static QmmsSource memorySource(const InstallFile& f) {
        QmmsSource s;
        memset(&s, 0, sizeof s);
        s.kind = QMMS_SOURCE_MEMORY;
        s.address = f.data;
        s.size = f.size;
        return s;
    }

    // The notify URL of a descriptor the store refused (its check may not have read it).
    static std::string notifyUrlOf(const InstallFile& descriptor) {
        char value[OTA_NOTIFY_URL_LIMIT + 2];
        if (descriptor.data == nullptr || qmms_getAttribute((const char*)descriptor.data, (int)descriptor.size,
                                                            "MIDlet-Install-Notify", value, (int)sizeof value, 1) != 0)
            return std::string();
        return value;
    }

    // A descriptor named by its URL, fetched; 0, a string id, or PREPARE_SHOWN.
    int32_t fetchDescriptor(const std::string& url, InstallInput* in) {
        AmsInstall_SetStatus(LoadResString(STR_INST_DOWNLOADING), INST_KEYS_CANCEL);
        MemoryOutputStream out(4096, INSTALL_MAX_DESCRIPTOR);
        int32_t error = net_->Download(url.c_str(), &out, pageSize(), timeoutMs_);
        if (error == 0 && out.size() <= 0) error = NETDL_OUT_OF_MEMORY;
        if (error != 0) {
            TraceLogA("download of %s failed: %d (HTTP %d) after %lld bytes\n", url.c_str(), error, net_->httpStatus(),
                      (long long)net_->bodyBytes());
            if (error == NETDL_TOO_LARGE) {
                // no notify URL is known yet: the user alone hears it
                showFailure(QMMS_OTA_NO_MEMORY, STR_INST_FAILED_ERRNO, false);
                return PREPARE_SHOWN;
            }
            if (error != NETDL_CANCELLED) sayDownloadFailed(error, url);
            return PREPARE_SHOWN;
        }
        in->descriptor.set(std::string((const char*)out.data(), (size_t)out.size()));
        in->descriptor.path = url;
        return in->descriptor.loaded ? Install_PrepareRemote(url, in) : INSTALL_STRING_LOAD_FAILED;
    }

    // MIDlet-Jar-Size of the checked descriptor; -1 when it is no plain decimal.
    int64_t declaredJarSize() const {
        const char* text = result_.jarSize;
        size_t n = strnlen(text, sizeof result_.jarSize);
        if (n == 0 || n > 12) return -1;
        int64_t value = 0;
        for (size_t i = 0; i < n; i++) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    }

    // ---- the steps of one input ----

    // The descriptor (and a JAR on the machine) read or fetched; false when the input
    // ends here, its failure shown.
    bool readInput(const std::wstring& path, InstallInput* in) {
        current_ = path;
        signatureReason.clear();
        std::string hostPath = WideToSystemText(path);
        TraceLogA("InputFile = %s\n", hostPath.c_str());
        timeoutMs_ = networkTimeoutMs();
        descriptorUrl_ = Install_IsUrl(hostPath) ? hostPath : std::string();
        notify_.clear();
        int32_t prepared = descriptorUrl_.empty() ? Install_PrepareInput(hostPath, in) : fetchDescriptor(hostPath, in);
        if (prepared == PREPARE_SHOWN) return false;
        if (prepared != 0) {
            say(aboutInput(LoadResString((uint32_t)prepared)));
            return false;
        }
        if (!freeSpaceOk()) {
            say(LoadResString(INSTALL_STRING_LOW_MEMORY));
            return false;
        }
        return true;
    }

    // The store's check of the descriptor; a refusal is reported and shown.
    bool checkDescriptor(const InstallInput& in) {
        memset(&result_, 0, sizeof result_);
        status_ = QMMS_OTA_SUCCESS;
        QmmsSource jad = memorySource(in.descriptor), jar;
        // a JAR on the machine lets the check look into its manifest before the question
        if (in.jar.loaded) {
            jar = memorySource(in.jar);
        } else {
            memset(&jar, 0, sizeof jar);
            jar.kind = QMMS_SOURCE_NONE;
        }
        qmms_setDownloadInfo(0, &jad, descriptorUrl_.c_str(), &jar, 0, &result_, checkCallback, installCallback);
        qmms_ota_checkJADInternal();
        if (status_ != QMMS_OTA_SUCCESS) {
            if (status_ != QMMS_OTA_CANCELLED) report(status_, notifyUrlOf(in.descriptor).c_str());
            showFailure(status_, STR_INST_FAILED);
            return false;
        }
        notify_.assign(result_.installNotify, strnlen(result_.installNotify, sizeof result_.installNotify));
        return true;
    }

    // The JAR from its URL, into in->jar; a failure is reported and shown.
    bool downloadJar(InstallInput* in) {
        std::string url = in->jarUrl;
        for (char& c : url)
            if (c == '\\') c = '/';
        AmsInstall_SetStatus(LoadResString(STR_INST_DOWNLOADING), INST_KEYS_CANCEL);
        downloadPhase_ = false;
        lastPosition_ = -1;
        // the body stops at the size the descriptor declares, and at the largest JAR
        int64_t declared = declaredJarSize();
        bool sizeDeclared = declared > 0 && declared <= QMMS_MAX_JAR_SIZE;
        MemoryOutputStream out(4096, sizeDeclared ? declared : (int64_t)QMMS_MAX_JAR_SIZE);
        int32_t error = net_->Download(url.c_str(), &out, pageSize(), timeoutMs_);
        if (error != 0) {
            TraceLogA("download of %s failed: %d (HTTP %d) after %lld bytes\n", url.c_str(), error, net_->httpStatus(),
                      (long long)net_->bodyBytes());
        }
        if (error == NETDL_TOO_LARGE) {
            int32_t status = sizeDeclared ? QMMS_OTA_SIZE_MISMATCH : QMMS_OTA_NO_MEMORY;
            report(status, notify_.c_str());
            showFailure(status, STR_INST_FAILED_ERRNO, false);
            return false;
        }
        if (error != 0) {
            report(error == NETDL_CANCELLED ? QMMS_OTA_CANCELLED : QMMS_OTA_LOSS_OF_SERVICE, notify_.c_str());
            sayDownloadFailed(error, url);
            return false;
        }
        TraceLogA("nmos.GetSize()=%d\n", out.size());
        in->jar.size = (uint32_t)out.size();
        in->jar.data = out.release();
        in->jar.loaded = true;
        return true;
    }

    // The store installs the suite from the descriptor and the JAR; the outcome is
    // reported, a failure shown.
    bool store(const InstallInput& in, int keepData) {
        status_ = QMMS_OTA_SUCCESS;
        installedId_ = -1;
        signatureReason.clear();
        QmmsSource jad = memorySource(in.descriptor), jar = memorySource(in.jar);
        qmms_setDownloadInfo(0, &jad, descriptorUrl_.c_str(), &jar, keepData, &result_, checkCallback, installCallback);
        int32_t stored = qmms_parseManifest();
        if (status_ == QMMS_OTA_SUCCESS && stored != QMMS_OTA_SUCCESS) status_ = stored;
        report(status_, notify_.c_str());
        if (status_ != QMMS_OTA_SUCCESS) {
            showFailure(status_, STR_INST_FAILED_ERRNO);
            return false;
        }
        return true;
    }

    // The installed suite offered to run (after the queue).
    void offerRun() {
        std::wstring name = utf8(result_.name, sizeof result_.name);
        bool midletRuns = AmsInstall_RunningSuite(nullptr);
        int32_t answer = AmsInstall_Ask(
            FormatString(LoadResString(midletRuns ? STR_INST_INSTALLED_RUN : STR_INST_COMPLETE_RUN), {name}),
            INST_KEYS_YES_NO);
        TraceLogA("m_sInstalled_suiteID=%d\n", installedId_);
        if (answer == INST_ANSWER_YES && !AmsInstall_Aborted()) runId_ = installedId_;
    }

    // One input: true when it was installed.
    bool installOne(const std::wstring& path) {
        InstallInput in;
        if (!readInput(path, &in) || !checkDescriptor(in)) return false;
        int keepData = 0;
        if (!confirm(&keepData)) {
            // the user said no: the server hears it as a cancel
            report(QMMS_OTA_CANCELLED, notify_.c_str());
            return false;
        }
        if (in.download && !downloadJar(&in)) return false;
        PostMessageW(ams.mainWindow, AMS_DL_COMPLETE, 0, 0);
        if (!store(in, keepData)) return false;
        offerRun();
        return true;
    }

    void run() {
        bool lastOk = false;
        std::wstring path = input_;
        for (;;) {
            // one downloader an input: a name and password given for its server serve the
            // descriptor, the JAR and the report
            NetDownloader net(this, this, this);
            net_ = &net;
            // the input is the user's file and stays, whatever the outcome; the only
            // descriptor the manager writes is its own tempjad.jad
            lastOk = installOne(path);
            net_ = nullptr;
            if (!AmsInstall_NextQueued(&path)) break;
        }
        qmms_unloadPermissionDomain();
        if (AmsInstall_Aborted()) return;
        if (runId_ != -1) {
            PostMessageW(ams.mainWindow, AMS_INST_COMPLETE, 1, (LPARAM)runId_);
        } else {
            PostMessageW(ams.mainWindow, AMS_INST_COMPLETE, start_.listShown ? 2 : 4, lastOk ? 1 : 0);
        }
    }

    static int32_t checkCallback(int32_t first, int32_t second, int32_t, void*) {
        OtaInstThread* t = current.load();
        return t != nullptr ? t->onCheck(first, second) : 0;
    }
    static int32_t installCallback(int32_t first, int32_t second, int32_t third, void*) {
        OtaInstThread* t = current.load();
        return t != nullptr ? t->onInstall(first, second, third) : 0;
    }

    std::wstring input_;
    OtaInstallStart start_;
    std::thread thread_;
    QmmsCheckResult result_;
    int32_t status_ = QMMS_OTA_SUCCESS;
    int32_t installedId_ = -1;
    int32_t runId_ = -1;  // the suite the user chose to run
    bool downloadPhase_ = false;
    int32_t lastPosition_ = -1;  // the progress position shown last
    uint32_t timeoutMs_ = 30000;
    int32_t statusKeys_ = INST_KEYS_OK;
    std::wstring shownText_;
    std::wstring current_;          // the input being installed
    NetDownloader* net_ = nullptr;  // the current input's
    // the URL the current input's descriptor came from (empty for a file), its notify URL
    std::string descriptorUrl_;
    std::string notify_;
};

OtaInstThread* thread;

}  // namespace

void OtaInstall_PrepareStore(void) {
    static bool prepared;
    if (prepared) return;
    prepared = true;
    qmms_setDescriptorOps(QamsStoreOps());
    QmmsHooks hooks = *qmms_getHooks();
    hooks.verifyJarSignature = verifyAndKeepReason;
    hooks.pushIsAvailable = kjava_push_isAvailable;
    hooks.pushStartConn = kjava_push_startConn;
    qmms_setHooks(&hooks);
}

std::string OtaInstall_Reason(int32_t status) {
    // the store's reason, else the signer check's (a signer in no domain), else the
    // signature check's
    const char* why = qmms_ota_lastReason();
    if (why[0] == 0 && status == QMMS_OTA_AUTHENTICATION) why = qmms_signerLastReason();
    if (why[0] == 0 && (status == QMMS_OTA_AUTHENTICATION || status == QMMS_OTA_INTERNAL))
        why = signatureReason.c_str();
    return why;
}

void OtaInstall_Start(const std::wstring& path, const OtaInstallStart& start) {
    OtaInstall_PrepareStore();
    thread = new OtaInstThread(path, start);
    thread->start();
}

void OtaInstall_Join(void) {
    if (thread == nullptr) return;
    thread->join();
    delete thread;
    thread = nullptr;
}
