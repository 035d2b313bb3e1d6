// promo-server: our cross-promotion server, for playing and for tests.
//
// The game asks GET /cross/?title=vornel&platform=...&lang=.. at start-up and gets
// "IMAGE_URL|LINK" back; it then fetches the picture from /img/<file>. Everything is
// served over HTTPS on 127.0.0.1 with a self-signed certificate kept in the state
// folder, which a client trusts by using cert.pem as its CA file.

#include <httplib.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kTitle = "vornel";
constexpr int kCertDays = 825;

// Any failure that ends the server: main prints it as one line and exits with 1.
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- OpenSSL helpers

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// The oldest queued OpenSSL error as text (and the queue emptied), for error lines.
std::string SslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown OpenSSL error";
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

void Check(bool ok, const std::string& what) {
    if (!ok) throw Fatal(what + ": " + SslError());
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    Check(ext != nullptr, std::string("certificate extension ") + value);
    Check(X509_add_ext(cert, ext.get(), -1) == 1, std::string("certificate extension ") + value);
}

struct KeyPair {
    PkeyPtr key;
    X509Ptr cert;
};

// A self-signed P-256 certificate for 127.0.0.1 / localhost, valid kCertDays from now.
// It is its own CA (a client points its CA file at it), and says serverAuth so that
// stricter TLS stacks take it as a server certificate.
KeyPair MakeKeyPair() {
    KeyPair kp;
    kp.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(kp.key != nullptr, "making the P-256 key");

    kp.cert.reset(X509_new());
    X509* cert = kp.cert.get();
    Check(cert != nullptr, "making the certificate");
    Check(X509_set_version(cert, X509_VERSION_3) == 1, "certificate version");

    // A random positive 159-bit serial: a new pair never repeats an old one's serial.
    BnPtr serial(BN_new());
    Check(serial && BN_rand(serial.get(), 159, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1,
          "certificate serial");
    Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr,
          "certificate serial");

    Check(X509_gmtime_adj(X509_getm_notBefore(cert), 0) != nullptr, "certificate start");
    Check(X509_time_adj_ex(X509_getm_notAfter(cert), kCertDays, 0, nullptr) != nullptr,
          "certificate end");
    Check(X509_set_pubkey(cert, kp.key.get()) == 1, "certificate key");

    X509_NAME* name = X509_get_subject_name(cert);
    const auto text = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Vornel Slots promo-server"), -1,
                                     -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text(kHost), -1, -1, 0) == 1,
          "certificate name");
    Check(X509_set_issuer_name(cert, name) == 1, "certificate issuer");

    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert, NID_subject_key_identifier, "hash");
    AddExtension(cert, NID_authority_key_identifier, "keyid:always");

    Check(X509_sign(cert, kp.key.get(), EVP_sha256()) > 0, "signing the certificate");
    return kp;
}

template <typename Write>
std::string ToPem(Write write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(bio && write(bio.get()) == 1, "writing PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Writes path through a fresh temporary file created with `mode`, then renames it
// over path: a reader never sees half a file, and the key is never readable by others.
void WriteFileAtomically(const fs::path& path, const std::string& data, mode_t mode) {
    const fs::path tmp = path.string() + ".tmp";
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw Fatal("cannot create " + tmp.string() + ": " + std::strerror(errno));
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw Fatal("cannot write " + tmp.string() + ": " + std::strerror(err));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Fatal("cannot write " + tmp.string() + ": " + std::strerror(err));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Fatal("cannot rename " + tmp.string() + ": " + std::strerror(err));
    }
}

std::optional<KeyPair> ReadKeyPair(const fs::path& cert_path, const fs::path& key_path) {
    KeyPair kp;
    BioPtr cert_bio(BIO_new_file(cert_path.c_str(), "r"));
    Check(cert_bio != nullptr, "cannot open " + cert_path.string());
    kp.cert.reset(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
    Check(kp.cert != nullptr, "cannot read the certificate " + cert_path.string());
    BioPtr key_bio(BIO_new_file(key_path.c_str(), "r"));
    Check(key_bio != nullptr, "cannot open " + key_path.string());
    kp.key.reset(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    Check(kp.key != nullptr, "cannot read the key " + key_path.string());
    if (X509_check_private_key(kp.cert.get(), kp.key.get()) != 1) {
        ERR_clear_error();
        throw Fatal(cert_path.string() + " and " + key_path.string() +
                    " do not belong together: delete both to make a new pair");
    }
    // Expired, or about to: the caller makes a new pair at the same paths.
    const std::time_t tomorrow = std::time(nullptr) + 24 * 3600;
    std::time_t when = tomorrow;
    if (X509_cmp_time(X509_get0_notAfter(kp.cert.get()), &when) <= 0) return std::nullopt;
    return kp;
}

// Takes cert.pem and key.pem from the state folder, making them on the first run.
// The folder is locked meanwhile, so two servers starting together share one pair.
KeyPair LoadOrMakeKeyPair(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Fatal("cannot create the state folder " + dir.string() + ": " + ec.message());
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) throw Fatal("cannot open " + dir.string() + ": " + std::strerror(errno));
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }  // closing drops the flock
    } unlock{dir_fd};
    while (::flock(dir_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw Fatal("cannot lock " + dir.string() + ": " + std::strerror(errno));
    }

    const fs::path cert_path = dir / "cert.pem";
    const fs::path key_path = dir / "key.pem";
    const bool have_cert = fs::exists(cert_path);
    const bool have_key = fs::exists(key_path);
    if (have_cert != have_key) {
        throw Fatal("found " + (have_cert ? cert_path : key_path).string() + " without " +
                    (have_cert ? key_path : cert_path).filename().string() +
                    ": delete it to make a new pair");
    }
    if (have_cert) {
        if (auto kp = ReadKeyPair(cert_path, key_path)) return std::move(*kp);
        std::fprintf(stderr,
                     "promo-server: %s has expired or expires within a day, making a new one\n",
                     cert_path.c_str());
    }
    KeyPair kp = MakeKeyPair();
    const std::string key_pem = ToPem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, kp.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const std::string cert_pem =
        ToPem([&](BIO* b) { return PEM_write_bio_X509(b, kp.cert.get()); });
    WriteFileAtomically(key_path, key_pem, 0600);
    WriteFileAtomically(cert_path, cert_pem, 0644);
    return kp;
}

// ---------------------------------------------------------------- pictures

struct Picture {
    std::string file;  // name inside the pictures folder, as in /img/<file>
    std::string type;  // image/png or image/jpeg, from the extension
    std::string bytes;
};

// Letters, digits, '.', '_' and '-', not starting with a dot: such a name can only
// ever be a file directly inside the folder.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

std::optional<std::string> PictureType(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    return std::nullopt;
}

// Every .png/.jpg/.jpeg regular file (not a symlink) with a plain name, in name order,
// read once at start. The content is not checked: a test may serve a broken picture.
std::vector<Picture> LoadPictures(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Fatal("no pictures folder " + dir.string());
    std::vector<Picture> pictures;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const auto type = PictureType(name);
        std::error_code sec;
        if (!type || !IsPlainName(name) || !entry.is_regular_file(sec) || entry.is_symlink(sec))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) throw Fatal("cannot read " + entry.path().string());
        pictures.push_back({name, *type, std::move(bytes)});
    }
    if (ec) throw Fatal("cannot list " + dir.string() + ": " + ec.message());
    if (pictures.empty()) throw Fatal("no .png or .jpg pictures in " + dir.string());
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.file < b.file; });
    return pictures;
}

// ---------------------------------------------------------------- settings

// $XDG_STATE_HOME/vornel-slots/promo-server, else ~/.local/state/...; a relative
// XDG_STATE_HOME is ignored, as the XDG rules say. Empty when there is no HOME either.
std::string DefaultStateDir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "vornel-slots" / "promo-server").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return (fs::path(home) / ".local" / "state" / "vornel-slots" / "promo-server").string();
    return {};
}

std::string Stem(const std::string& file) {
    return fs::path(file).stem().string();
}

// ---------------------------------------------------------------- server

struct Counters {
    explicit Counters(std::size_t pictures) : img(pictures) {}
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> cross{0};
    std::atomic<std::uint64_t> rotation{0};
    std::vector<std::atomic<std::uint64_t>> img;  // by index into the pictures
};

void LogRequest(const httplib::Request& req, const httplib::Response& res) {
    static std::mutex mutex;
    const std::string target = req.target.empty() ? req.path : req.target;
    const std::string line = req.method + " " + target + " " + std::to_string(res.status) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void NotFound(httplib::Response& res) {
    res.status = 404;
    res.set_content("not found\n", "text/plain");
}

int Run(int argc, char** argv) {
    CLI::App app{"promo-server: the Vornel Slots cross-promotion server (HTTPS on 127.0.0.1)"};
    int port = 8443;
    std::string state_dir = DefaultStateDir();
    std::string pictures_dir = PROMO_SERVER_PICTURES_DIR;
    std::string picture;
    std::string link;
    app.add_option("--port", port, "Port on 127.0.0.1; 0 takes any free port")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--state-dir", state_dir,
                   "Folder of cert.pem and key.pem, made on the first run")
        ->capture_default_str();
    app.add_option("--pictures", pictures_dir, "Folder of the .png/.jpg pictures to promote")
        ->capture_default_str();
    app.add_option("--picture", picture,
                   "Always promote this picture (a file name in --pictures); "
                   "otherwise they take turns in name order");
    app.add_option("--link", link,
                   "Link for DOWNLOAD; default https://vornel.example/more-games/<picture stem>");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        throw Fatal(std::string(e.what()) + " (see --help)");
    }

    if (state_dir.empty()) throw Fatal("no HOME to keep the certificate in: give --state-dir");
    if (link.find_first_of("|\r\n") != std::string::npos)
        throw Fatal("--link cannot hold '|' or a line break: the reply is IMAGE_URL|LINK");

    const std::vector<Picture> pictures = LoadPictures(pictures_dir);
    std::optional<std::size_t> fixed;
    if (!picture.empty()) {
        const auto it = std::find_if(pictures.begin(), pictures.end(),
                                     [&](const Picture& p) { return p.file == picture; });
        if (it == pictures.end()) throw Fatal("no picture " + picture + " in " + pictures_dir);
        fixed = static_cast<std::size_t>(it - pictures.begin());
    }

    const fs::path state = fs::absolute(state_dir).lexically_normal();
    const KeyPair kp = LoadOrMakeKeyPair(state);
    const fs::path cert_path = state / "cert.pem";

    httplib::SSLServer server(kp.cert.get(), kp.key.get());
    if (!server.is_valid()) throw Fatal("cannot set up TLS: " + SslError());

    Counters counters(pictures.size());
    int bound = -1;

    server.set_logger(LogRequest);
    server.set_keep_alive_timeout(1);  // an idle client does not hold up a stop for long
    server.set_payload_max_length(64 * 1024);
    // Counted here, before any route, so a reply never leaves before its count.
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        counters.requests.fetch_add(1);
        if (req.method != "GET") {
            NotFound(res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404 && res.body.empty()) NotFound(res);
    });

    server.Get("/cross/", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("title") != kTitle) return NotFound(res);
        const std::size_t i = fixed ? *fixed : counters.rotation.fetch_add(1) % pictures.size();
        const Picture& p = pictures[i];
        const std::string to =
            link.empty() ? "https://vornel.example/more-games/" + Stem(p.file) : link;
        counters.cross.fetch_add(1);
        res.set_content("https://" + std::string(kHost) + ":" + std::to_string(bound) + "/img/" +
                            p.file + "|" + to,
                        "text/plain");
    });

    // req.path is already percent-decoded, so "%2e%2e%2f" arrives as "../" and fails
    // IsPlainName; only the names read from the folder at start are ever served.
    server.Get(R"(/img/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (!IsPlainName(name)) return NotFound(res);
        const auto it = std::find_if(pictures.begin(), pictures.end(),
                                     [&](const Picture& p) { return p.file == name; });
        if (it == pictures.end()) return NotFound(res);
        counters.img[static_cast<std::size_t>(it - pictures.begin())].fetch_add(1);
        res.set_content(it->bytes, it->type);
    });

    server.Get("/stats", [&](const httplib::Request&, httplib::Response& res) {
        nlohmann::json img = nlohmann::json::object();
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (const auto n = counters.img[i].load()) img[pictures[i].file] = n;
        }
        const nlohmann::json out = {
            {"requests", counters.requests.load()}, {"cross", counters.cross.load()}, {"img", img}};
        res.set_content(out.dump(), "application/json");
    });

    errno = 0;
    if (port == 0) {
        bound = server.bind_to_any_port(kHost);
    } else if (server.bind_to_port(kHost, port)) {
        bound = port;
    }
    if (bound <= 0) {
        const std::string why = errno ? std::strerror(errno) : "bind failed";
        throw Fatal("cannot listen on " + std::string(kHost) + ":" + std::to_string(port) + ": " +
                    why);
    }

    // SIGINT/SIGTERM are blocked in every thread and taken by one waiting thread, which
    // stops the server; SIGUSR1 only tells that thread to quit when listening ends.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        int sig = 0;
        while (sigwait(&signals, &sig) != 0 || (sig == SIGUSR1 && !done.load())) {
        }
        if (sig == SIGUSR1) return;
        // A signal right after start can come before the accept loop runs, when stop()
        // would do nothing yet.
        while (!done.load()) {
            if (server.is_running()) {
                server.stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    std::cout << "promo-server listening on https://" << kHost << ":" << bound
              << " (certificate: " << cert_path.string() << ")" << std::endl;

    const bool ok = server.listen_after_bind();
    done.store(true);
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    if (!ok) throw Fatal("the server stopped on an error");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "promo-server: %s\n", e.what());
        return 1;
    }
}
