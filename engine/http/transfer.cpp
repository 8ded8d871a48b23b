// Web transfers over one libcurl multi handle.
//
// [SECTION] error texts      curl result codes to the texts callers see
// [SECTION] driver           the multi handle, its jobs and the PollIO hook
// [SECTION] transfer         the public object

#include "engine/http/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "engine/http/pinned_key.h"
#include "engine/http/url_mask.h"

namespace engine::http {
namespace {

// [SECTION] error texts

struct ErrorText {
    CURLcode code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {CURLE_COULDNT_RESOLVE_HOST, "Cannot resolve destination host"},
    {CURLE_COULDNT_CONNECT, "Cannot connect to destination host"},
    {CURLE_OPERATION_TIMEDOUT, "Request timeout"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "Server key rejected"},
    {CURLE_PEER_FAILED_VERIFICATION, "Server certificate rejected"},
    {CURLE_SSL_CONNECT_ERROR, "Secure connection failed"},
    {CURLE_GOT_NOTHING, "Server closed the connection without an answer"},
    {CURLE_RECV_ERROR, "Connection lost while receiving"},
    {CURLE_SEND_ERROR, "Connection lost while sending"},
    {CURLE_URL_MALFORMAT, "Malformed URL"},
    {CURLE_UNSUPPORTED_PROTOCOL, "Unsupported protocol"},
};

std::string TextOf(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code) {
            text = e.text;
            break;
        }
    }
    if (detail && *detail) {
        text += ": ";
        text += detail;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    return text;
}

const char* MethodName(Transfer::Method m) {
    return m == Transfer::Method::Post ? "POST" : "GET";
}

}  // namespace

// [SECTION] driver

namespace detail {

class Driver {
public:
    static constexpr long kIdleConnections = 64;

    Driver() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // curl sizes the idle-connection cache by the transfers still added,
        // so the end of a burst would close all but a few connections.
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kIdleConnections);
        hook_ = FrameHooks::Add(FramePhase::PollIO, [] { http::Poll(); });
    }

    ~Driver() {
        AbortAll();
        FrameHooks::Remove(hook_);
        curl_multi_cleanup(multi_);
    }

    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void Start(const TransferPtr& transfer);
    void Release(Transfer& transfer);
    void Poll();
    void Wait(int timeoutMs);
    size_t Running() const { return jobs_.size() + failedAtStart_.size(); }

    // Drops every running transfer without calling anyone: used when the
    // process state is reset, after which no handler may run.
    void AbortAll();

private:
    struct Job {
        TransferPtr transfer;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        curl_mime* mime = nullptr;
        std::string body;  // the encoded form; curl reads it in place
        std::string pin;
        size_t maxBody = 0;
        bool tooLarge = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};

        Job() = default;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        ~Job() {
            if (easy)
                curl_easy_cleanup(easy);
            curl_mime_free(mime);
            curl_slist_free_all(headers);
        }
    };

    static size_t OnWrite(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    std::optional<std::string> Configure(Job& job, const Config& config);
    void Finish(std::unique_ptr<Job> job, CURLcode result);
    void Fail(Transfer& transfer, std::string error);

    CURLM* multi_ = nullptr;
    FrameHookId hook_ = 0;
    bool polling_ = false;
    // Held strongly, so a key never names a freed transfer.
    std::unordered_map<Transfer*, std::unique_ptr<Job>> jobs_;
    // Transfers that failed before reaching curl; reported on the next poll so
    // that nothing completes inside Send.
    std::vector<std::pair<TransferPtr, std::string>> failedAtStart_;
    // Reused across polls: the idle frame allocates nothing.
    std::vector<std::pair<TransferPtr, CURLcode>> finished_;
    std::vector<std::pair<TransferPtr, std::string>> failing_;
};

namespace {

// Not an engine::LazyInstance: the driver must never be destroyed at exit
// (the frame hooks it would unregister from may already be gone), and a poll
// holds it shared while handlers run, since a handler may reset the process.
std::shared_ptr<Driver>& Instance() {
    static auto* driver = new std::shared_ptr<Driver>();
    return *driver;
}

Driver& GetDriver() {
    std::shared_ptr<Driver>& d = Instance();
    if (!d) {
        d = std::make_shared<Driver>();
        Statics::Register(TypeKey<Driver>(), [] {
            if (auto& current = Instance()) {
                current->AbortAll();
                current.reset();
            }
        });
    }
    return *d;
}

}  // namespace

size_t Driver::OnWrite(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const size_t n = size * count;
    std::string& body = job.transfer->body_;
    if (body.size() + n > job.maxBody) {
        job.tooLarge = true;
        return 0;  // makes curl abort with a write error
    }
    body.append(data, n);
    return n;
}

int Driver::OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    Job& job = *static_cast<Job*>(user);
    if (dlTotal > 0) {
        job.transfer->SetProgress(static_cast<float>(static_cast<double>(dlNow) / dlTotal));
    }
    return 0;
}

std::optional<std::string> Driver::Configure(Job& job, const Config& config) {
    const Transfer& t = *job.transfer;
    const bool https = IsHttpsUrl(t.url_);
    if (https && !config.pinnedKeyHex.empty()) {
        auto pin = CurlPinFromKeyHex(config.pinnedKeyHex);
        // Never fall back to accepting any server: a broken pin fails the transfer.
        if (!pin)
            return "Pinned server key is not a valid RSA public key";
        job.pin = std::move(*pin);
    }
    job.easy = curl_easy_init();
    if (!job.easy)
        return "Cannot create transfer";
    job.maxBody =
        t.maxBodyBytes_ != 0 ? std::min(t.maxBodyBytes_, config.maxBodyBytes) : config.maxBodyBytes;

    CURL* e = job.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url_.c_str());
    // Callers escape their own query values; keep "./" and "../" as written too.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Driver::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Driver::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(config.lowSpeedLimitBytesPerSecond));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(config.lowSpeedTimeSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(config.totalTimeoutMs));
    if (!job.pin.empty()) {
        // The key decides alone: the pinned server's certificate is self-signed
        // and its name is not checked.
        curl_easy_setopt(e, CURLOPT_PINNEDPUBLICKEY, job.pin.c_str());
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        // GnuTLS would still parse the whole system CA bundle for every new
        // connection, which makes a burst of handshakes crawl.
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    if (t.file_) {
        job.mime = curl_mime_init(e);
        curl_mimepart* part = curl_mime_addpart(job.mime);
        curl_mime_name(part, t.file_->field.c_str());
        curl_mime_filename(part, t.file_->fileName.c_str());
        curl_mime_type(part, t.file_->contentType.c_str());
        curl_mime_data(part, t.file_->bytes.data(), t.file_->bytes.size());
        curl_easy_setopt(e, CURLOPT_MIMEPOST, job.mime);
        job.headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
    } else if (t.method_ == Transfer::Method::Post) {
        job.body = t.form_.Encode();
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.body.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        // Removes curl's "Expect: 100-continue", which would stall larger
        // forms on servers that do not answer it.
        job.headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(multi_, e) != CURLM_OK)
        return "Cannot start transfer";
    return std::nullopt;
}

void Driver::Start(const TransferPtr& transfer) {
    Transfer& t = *transfer;
    t.state_ = Transfer::State::Running;
    if (Log::Wants(LogLevel::Debug)) {
        Log::Debug("[Http] {} {}{}", MethodName(t.method_), MaskUrl(t.url_),
                   t.file_ ? fmt::format(" (file of {} bytes)", t.file_->bytes.size())
                   : t.method_ == Transfer::Method::Post
                       ? fmt::format(" (form of {} fields)", t.form_.size())
                       : std::string());
    }
    auto job = std::make_unique<Job>();
    job->transfer = transfer;
    if (auto error = Configure(*job, CurrentConfig())) {
        failedAtStart_.emplace_back(transfer, std::move(*error));
        return;
    }
    jobs_.emplace(&t, std::move(job));
}

void Driver::Release(Transfer& transfer) {
    auto it = jobs_.find(&transfer);
    if (it != jobs_.end()) {
        std::unique_ptr<Job> job = std::move(it->second);
        jobs_.erase(it);
        curl_multi_remove_handle(multi_, job->easy);
    }
    std::erase_if(failedAtStart_, [&](const auto& f) { return f.first.get() == &transfer; });
}

void Driver::AbortAll() {
    for (auto& [transfer, job] : jobs_) {
        curl_multi_remove_handle(multi_, job->easy);
        Transfer& t = *job->transfer;
        t.completed.Clear();
        t.state_ = Transfer::State::Released;
        t.Complete("Transfer released");
    }
    jobs_.clear();
    for (auto& [transfer, error] : failedAtStart_) {
        transfer->completed.Clear();
        transfer->state_ = Transfer::State::Released;
        transfer->Complete("Transfer released");
    }
    failedAtStart_.clear();
}

void Driver::Fail(Transfer& t, std::string error) {
    error = MaskUrl(error);
    Log::Warning("[Http] {} {} failed: {}", MethodName(t.method_), MaskUrl(t.url_), error);
    t.state_ = Transfer::State::Done;
    t.Complete(std::move(error));
}

void Driver::Finish(std::unique_ptr<Job> job, CURLcode result) {
    Transfer& t = *job->transfer;
    long status = 0;
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
    t.responseCode_ = status;
    curl_multi_remove_handle(multi_, job->easy);

    if (result != CURLE_OK) {
        Fail(t, job->tooLarge ? std::string("Answer too large") : TextOf(result, job->errorBuffer));
    } else if (status < 200 || status > 299) {
        Fail(t, "HTTP error " + std::to_string(status));
    } else {
        Log::Debug("[Http] {} {} done: {} bytes", MethodName(t.method_), MaskUrl(t.url_),
                   t.body_.size());
        t.state_ = Transfer::State::Done;
        t.SetProgress(1);
        t.Complete();
    }
}

void Driver::Poll() {
    if (polling_)
        return;
    polling_ = true;
    // Failures recorded from here on (by handlers) wait for the next poll.
    failing_.swap(failedAtStart_);

    if (!jobs_.empty()) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Job* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
            if (job)
                finished_.emplace_back(job->transfer, msg->data.result);
        }
    }
    // Handlers may release or start transfers, or reset everything: look each
    // one up again before finishing it.
    for (auto& [transfer, result] : finished_) {
        auto it = jobs_.find(transfer.get());
        if (it == jobs_.end())
            continue;
        std::unique_ptr<Job> job = std::move(it->second);
        jobs_.erase(it);
        Finish(std::move(job), result);
    }
    finished_.clear();
    for (auto& [transfer, error] : failing_) {
        if (transfer->state_ == Transfer::State::Running)
            Fail(*transfer, std::move(error));
    }
    failing_.clear();
    polling_ = false;
}

void Driver::Wait(int timeoutMs) {
    if (jobs_.empty() || !failedAtStart_.empty())
        return;
    curl_multi_poll(multi_, nullptr, 0, timeoutMs, nullptr);
}

}  // namespace detail

// [SECTION] transfer

Transfer::Transfer(Key, Method method, std::string url, Form form)
    : method_(method), url_(std::move(url)), form_(std::move(form)) {}

Transfer::~Transfer() = default;

TransferPtr Transfer::Get(std::string url) {
    return std::make_shared<Transfer>(Key{}, Method::Get, std::move(url), Form{});
}

TransferPtr Transfer::Post(std::string url, Form form) {
    return std::make_shared<Transfer>(Key{}, Method::Post, std::move(url), std::move(form));
}

TransferPtr Transfer::PostFile(std::string url, FilePart file) {
    auto t = std::make_shared<Transfer>(Key{}, Method::Post, std::move(url), Form{});
    t->file_ = std::move(file);
    return t;
}

void Transfer::Send() {
    if (state_ != State::Created)
        return;
    detail::GetDriver().Start(shared_from_this());
}

void Transfer::Release() {
    const State before = state_;
    if (before == State::Released)
        return;
    state_ = State::Released;
    if (before == State::Running) {
        if (auto& driver = detail::Instance())
            driver->Release(*this);
        Log::Debug("[Http] {} {} released while running", MethodName(method_), MaskUrl(url_));
    }
    std::string().swap(body_);
    Complete("Transfer released");
}

bool IsHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    }
    return true;
}

void Poll() {
    // A handler may reset the process state; keep the driver alive meanwhile.
    std::shared_ptr<detail::Driver> driver = detail::Instance();
    if (driver)
        driver->Poll();
}

void WaitForActivity(int timeoutMs) {
    if (auto& driver = detail::Instance())
        driver->Wait(timeoutMs);
}

size_t RunningCount() {
    auto& driver = detail::Instance();
    return driver ? driver->Running() : 0;
}

}  // namespace engine::http
