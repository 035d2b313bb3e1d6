#pragma once

// An HTTPS server on 127.0.0.1 and a free port, for one test: its handlers
// are the test's, and it counts the requests per path.

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/TestCertificate.h"

namespace vornel::testing {

class HttpsTestServer {
  public:
    explicit HttpsTestServer(const CertificateFiles& files)
        : server_(files.cert.c_str(), files.key.c_str()) {
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            ++counts_[req.path];
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~HttpsTestServer() { Stop(); }

    httplib::SSLServer& server() { return server_; }
    int port() const { return port_; }
    std::string Address(const std::string& path = "") const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    // After the handlers are set.
    void Start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void Stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        return counts_[path];
    }

  private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> counts_;
};

}  // namespace vornel::testing
