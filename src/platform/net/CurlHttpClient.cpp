#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/net/PictureCodec.h"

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
    return std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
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
    CURLM* multi = nullptr;
    std::thread worker;

    std::mutex mutex;  // guards the three below
    std::condition_variable finishedOne;
    std::vector<std::shared_ptr<Job>> incoming;
    std::vector<std::shared_ptr<Job>> finished;
    bool stop = false;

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
        curl_multi_wakeup(multi);
        return request;
    }

    void Configure(Job& job) const {
        CURL* e = job.easy;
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
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &job.status);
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
            job.error = job.errorText[0] != '\0' ? job.errorText : curl_easy_strerror(code);
        }
    }

    void Run() {
        std::vector<std::shared_ptr<Job>> active;
        auto drop = [&](Job& job) {
            curl_multi_remove_handle(multi, job.easy);
            curl_easy_cleanup(job.easy);
            job.easy = nullptr;
        };
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                for (auto& job : incoming) {
                    job->easy = curl_easy_init();
                    if (job->easy == nullptr) {
                        job->result = HttpResult::ConnectionError;
                        job->error = "cannot start a transfer";
                        finished.push_back(std::move(job));
                        continue;
                    }
                    Configure(*job);
                    curl_multi_add_handle(multi, job->easy);
                    active.push_back(std::move(job));
                }
                incoming.clear();
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Job* done = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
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
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& job : active) drop(*job);
        ReleasePictureCodecThread();
    }
};

CurlHttpClient::CurlHttpClient(HttpLimits limits) : impl_(std::make_unique<Impl>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->limits = std::move(limits);
    impl_->multi = curl_multi_init();
    if (impl_->multi == nullptr) throw std::runtime_error("cannot start the HTTP client");
    impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
        curl_multi_wakeup(impl_->multi);
    }
    impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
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
    if (cancelled) curl_multi_wakeup(impl_->multi);
}

std::size_t CurlHttpClient::inFlight() const {
    return impl_->waiting.size();
}

bool CurlHttpClient::WaitForFinished(double seconds) {
    std::unique_lock lock(impl_->mutex);
    return impl_->finishedOne.wait_for(lock, std::chrono::duration<double>(seconds),
                                       [this] { return !impl_->finished.empty(); });
}

}  // namespace vornel
