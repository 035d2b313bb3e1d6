#pragma once

// An HTTPS server on 127.0.0.1 and a free port, for one test: its handlers
// are the test's, and it counts the requests per path and notes the TLS
// versions they came over.

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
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
            if (req.ssl != nullptr) versions_.insert(SSL_version(req.ssl));
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~HttpsTestServer() { Stop(); }

    httplib::SSLServer& server() { return server_; }
    int port() const { return port_; }
    std::string Address(const std::string& path = "") const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Offers only `version` (TLS1_VERSION, TLS1_1_VERSION...) with RSA key
    // exchange, as an old server does. OpenSSL 3 refuses TLS 1.0 and 1.1 at
    // its default security level on this side too: level 0 lets it offer them.
    // Before Start(); the certificate must be an RSA one.
    bool OfferOnly(int version) {
        SSL_CTX* ctx = server_.ssl_context();
        return SSL_CTX_set_min_proto_version(ctx, version) == 1 &&
               SSL_CTX_set_max_proto_version(ctx, version) == 1 &&
               SSL_CTX_set_cipher_list(ctx, "AES128-SHA:@SECLEVEL=0") == 1;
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
    // The TLS versions of the requests answered so far.
    std::set<int> TlsVersions() {
        std::lock_guard lock(mutex_);
        return versions_;
    }

  private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int> counts_;
    std::set<int> versions_;
};

}  // namespace vornel::testing
