#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/PictureCodec.h"
#include "platform/system/RuntimeLibrary.h"

namespace vornel {

const char* ToString(HttpResult result) {
    switch (result) {
        case HttpResult::InProgress:
            return "in progress";
        case HttpResult::Success:
            return "success";
        case HttpResult::ConnectionError:
            return "connection error";
        case HttpResult::ProtocolError:
            return "protocol error";
        case HttpResult::DataProcessingError:
            return "data processing error";
    }
    return "unknown";
}

namespace {

enum class Kind { Text, Picture };

bool IsHttps(const std::string& url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    return std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// libcurl is loaded by the worker with the first request, not with the
// program: with what it links (GnuTLS, Kerberos, LDAP, SSH, RTMP...) it is
// thirty libraries and 11 ms of every start before main() runs, and most
// starts fetch nothing. The functions the client calls, by their own
// declarations.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    std::string error;  // why it could not be loaded; empty when it was
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

using runtime_library::Bind;

// Loaded and started once for the process, and kept.
const CurlLibrary& Curl() {
    static const CurlLibrary curl = [] {
        CurlLibrary c;
        void* library = runtime_library::Open(kCurlLibrary, c.error);
        if (library == nullptr) return c;
        std::string missing;
        Bind(library, "curl_global_init", c.global_init, missing);
        Bind(library, "curl_multi_init", c.multi_init, missing);
        Bind(library, "curl_multi_cleanup", c.multi_cleanup, missing);
        Bind(library, "curl_multi_wakeup", c.multi_wakeup, missing);
        Bind(library, "curl_multi_add_handle", c.multi_add_handle, missing);
        Bind(library, "curl_multi_remove_handle", c.multi_remove_handle, missing);
        Bind(library, "curl_multi_perform", c.multi_perform, missing);
        Bind(library, "curl_multi_info_read", c.multi_info_read, missing);
        Bind(library, "curl_multi_poll", c.multi_poll, missing);
        Bind(library, "curl_easy_init", c.easy_init, missing);
        Bind(library, "curl_easy_cleanup", c.easy_cleanup, missing);
        Bind(library, "curl_easy_setopt", c.easy_setopt, missing);
        Bind(library, "curl_easy_getinfo", c.easy_getinfo, missing);
        Bind(library, "curl_easy_strerror", c.easy_strerror, missing);
        if (!missing.empty()) {
            c.error = std::string(kCurlLibrary) + " lacks " + missing;
        } else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            c.error = "cannot start libcurl";
        }
        return c;
    }();
    return curl;
}

// One transfer. The worker owns it while it runs; the main thread reads the
// outcome only after taking it from the finished list under the lock.
struct Job {
    Kind kind = Kind::Text;
    std::string url;
    std::size_t maxBytes = 0;
    std::atomic<bool> cancelled{false};

    CURL* easy = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string body;
    bool tooLarge = false;

    HttpResult result = HttpResult::InProgress;
    long status = 0;
    std::string error;
    std::shared_ptr<const PixelImage> picture;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const std::size_t n = size * count;
    if (job->cancelled.load(std::memory_order_relaxed)) return 0;
    // Enforced as the bytes come: a chunked body has no length to check first.
    if (job->body.size() + n > job->maxBytes) {
        job->tooLarge = true;
        return 0;
    }
    job->body.append(data, n);
    return n;
}

}  // namespace

struct CurlHttpClient::Impl {
    HttpLimits limits;
    std::thread worker;  // started by the first request

    std::mutex mutex;  // guards the five below
    std::condition_variable finishedOne;
    std::condition_variable wake;  // for the worker until libcurl is up
    std::vector<std::shared_ptr<Job>> incoming;
    std::vector<std::shared_ptr<Job>> finished;
    bool stop = false;
    CURLM* multi = nullptr;  // set by the worker once libcurl is up

    // Main thread only: every request not yet handed back, by its job.
    struct Waiting {
        std::shared_ptr<Job> job;
        std::weak_ptr<HttpRequest> request;
    };
    std::vector<Waiting> waiting;

    std::shared_ptr<const HttpRequest> Start(const std::string& url, Kind kind) {
        auto request = std::make_shared<HttpRequest>();
        request->url = url;
        auto job = std::make_shared<Job>();
        job->kind = kind;
        job->url = url;
        job->maxBytes = kind == Kind::Text ? limits.maxTextBytes : limits.maxPictureBytes;
        waiting.push_back({job, request});
        std::lock_guard lock(mutex);
        if (!IsHttps(url)) {
            // Never handed to curl: only https is fetched, and the answer still
            // comes in a later frame like any other.
            job->result = HttpResult::ConnectionError;
            job->error = "only https addresses are fetched";
            finished.push_back(std::move(job));
            return request;
        }
        incoming.push_back(std::move(job));
        Wake();
        return request;
    }

    // The worker, and libcurl with it, start at the first Poll after the
    // first request: a request made in the start's steps does not load
    // thirty libraries before the first frame.
    void StartWorker() {
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
    }

    // Under the lock: the worker looks at what came in and what was cancelled.
    void Wake() {
        if (multi != nullptr) Curl().multi_wakeup(multi);
        wake.notify_all();
    }

    void Configure(Job& job) const {
        CURL* e = job.easy;
        const auto curl_easy_setopt = Curl().easy_setopt;
        curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.maxRedirects);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // TLS 1.0 and 1.1 (SHA-1 and MD5 in the handshake, RSA key exchange)
        // are refused however the server is set up; libcurl would take them.
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (limits.caFile) curl_easy_setopt(e, CURLOPT_CAINFO, limits.caFile->c_str());
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorText);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    }

    // On the worker: what the transfer came to, the picture decoded.
    void Conclude(Job& job, CURLcode code) const {
        Curl().easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &job.status);
        if (code == CURLE_OK && job.status >= 400) {
            job.result = HttpResult::ProtocolError;
            job.error = "HTTP status " + std::to_string(job.status);
        } else if (code == CURLE_OK) {
            job.result = HttpResult::Success;
            if (job.kind == Kind::Picture) {
                job.picture = DecodePicture(job.body, job.error, limits.maxPictureSide);
                if (!job.picture) job.result = HttpResult::DataProcessingError;
                job.body.clear();
                job.body.shrink_to_fit();
            }
        } else if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            job.result = HttpResult::DataProcessingError;
            job.error = "the reply is larger than " + std::to_string(job.maxBytes) + " bytes";
        } else {
            job.result = HttpResult::ConnectionError;
            job.error = job.errorText[0] != '\0' ? job.errorText : Curl().easy_strerror(code);
        }
    }

    // Loads libcurl. False, with every request failing, when it cannot be had.
    bool Open() {
        const CurlLibrary& curl = Curl();
        CURLM* made = curl.error.empty() ? curl.multi_init() : nullptr;
        std::unique_lock lock(mutex);
        multi = made;
        if (multi != nullptr) return true;
        const std::string why = curl.error.empty() ? "cannot start the HTTP client" : curl.error;
        for (;;) {
            for (auto& job : incoming) {
                job->result = HttpResult::ConnectionError;
                job->error = why;
                finished.push_back(std::move(job));
            }
            if (!incoming.empty()) finishedOne.notify_all();
            incoming.clear();
            if (stop) return false;
            wake.wait(lock);
        }
    }

    void Run() {
        if (!Open()) return;
        const CurlLibrary& curl = Curl();
        std::vector<std::shared_ptr<Job>> active;
        auto drop = [&](Job& job) {
            curl.multi_remove_handle(multi, job.easy);
            curl.easy_cleanup(job.easy);
            job.easy = nullptr;
        };
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                for (auto& job : incoming) {
                    job->easy = curl.easy_init();
                    if (job->easy == nullptr) {
                        job->result = HttpResult::ConnectionError;
                        job->error = "cannot start a transfer";
                        finished.push_back(std::move(job));
                        continue;
                    }
                    Configure(*job);
                    curl.multi_add_handle(multi, job->easy);
                    active.push_back(std::move(job));
                }
                incoming.clear();
            }
            int running = 0;
            curl.multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Job* done = nullptr;
                curl.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
                const CURLcode code = message->data.result;
                const auto it = std::find_if(active.begin(), active.end(),
                                             [&](const auto& j) { return j.get() == done; });
                if (it == active.end()) continue;
                std::shared_ptr<Job> job = std::move(*it);
                active.erase(it);
                if (!job->cancelled) Conclude(*job, code);
                drop(*job);
                std::lock_guard lock(mutex);
                finished.push_back(std::move(job));
                finishedOne.notify_all();
            }
            // Released before they finished: stopped here, nobody waits for them.
            for (auto it = active.begin(); it != active.end();) {
                if ((*it)->cancelled) {
                    drop(**it);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
            curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& job : active) drop(*job);
        curl.multi_cleanup(multi);
        ReleasePictureCodecThread();
    }
};

CurlHttpClient::CurlHttpClient(HttpLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = std::move(limits);
}

CurlHttpClient::~CurlHttpClient() {
    if (!impl_->worker.joinable()) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
        impl_->Wake();
    }
    impl_->worker.join();
}

std::shared_ptr<const HttpRequest> CurlHttpClient::GetText(const std::string& url) {
    return impl_->Start(url, Kind::Text);
}

std::shared_ptr<const HttpRequest> CurlHttpClient::GetPicture(const std::string& url) {
    return impl_->Start(url, Kind::Picture);
}

void CurlHttpClient::Poll() {
    std::vector<std::shared_ptr<Job>> done;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->incoming.empty()) impl_->StartWorker();
        done.swap(impl_->finished);
    }
    auto& waiting = impl_->waiting;
    for (const auto& job : done) {
        const auto it = std::find_if(waiting.begin(), waiting.end(),
                                     [&](const Impl::Waiting& w) { return w.job == job; });
        if (it == waiting.end()) continue;
        if (auto request = it->request.lock()) {
            request->result = job->result;
            request->status = job->status;
            request->error = std::move(job->error);
            request->text = std::move(job->body);
            request->picture = std::move(job->picture);
            request->completion->Complete();
        }
        waiting.erase(it);
    }
    // Requests let go of before they finished are cancelled.
    bool cancelled = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->request.expired()) {
            it->job->cancelled = true;
            cancelled = true;
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (cancelled) {
        std::lock_guard lock(impl_->mutex);
        impl_->Wake();
    }
}

std::size_t CurlHttpClient::inFlight() const {
    return impl_->waiting.size();
}

bool CurlHttpClient::WaitForFinished(double seconds) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->incoming.empty()) impl_->StartWorker();
    return impl_->finishedOne.wait_for(lock, std::chrono::duration<double>(seconds),
                                       [this] { return !impl_->finished.empty(); });
}

}  // namespace vornel
