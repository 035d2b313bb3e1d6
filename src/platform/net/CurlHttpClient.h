#pragma once

// The HTTP client on libcurl. One worker thread runs every transfer (and
// decodes the pictures); Poll() on the main thread hands over what is done.
// Only https over TLS 1.2 or later, certificates always verified (a private
// CA can be added, never switched off), redirects only to https and at most 3,
// 5 s to connect and 15 s in all, and the bodies capped while they arrive
// (chunked ones too).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/net/HttpClient.h"

namespace vornel {

struct HttpLimits {
    std::size_t maxTextBytes = 4 * 1024;
    std::size_t maxPictureBytes = 4 * 1024 * 1024;
    int maxPictureSide = 4096;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    long maxRedirects = 3;
    // Trusted besides the system's authorities (a test server's certificate).
    std::optional<std::filesystem::path> caFile;
};

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(HttpLimits limits = {});
    ~CurlHttpClient() override;  // cancels what is still running

    std::shared_ptr<const HttpRequest> GetText(const std::string& url) override;
    std::shared_ptr<const HttpRequest> GetPicture(const std::string& url) override;
    void Poll() override;

    // Requests started and not yet handed back.
    std::size_t inFlight() const;
    // Waits up to `seconds` for a request to finish (to pace a headless run
    // at real time while it fetches); true when one has.
    bool WaitForFinished(double seconds);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
