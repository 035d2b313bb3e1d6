#include "platform/settings/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/crypto/Crypto.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefs = "prefs";
constexpr std::string_view kKeyPassphraseKey = "key_passphrase";
constexpr std::string_view kCipherPassphraseKey = "cipher_passphrase";
constexpr std::string_view kSaltKey = "salt";
constexpr std::string_view kAppDirName = "vornel-slots";

constexpr std::string_view kPassphraseAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kPassphraseLength = 33;
constexpr std::size_t kSaltBytes = 8;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsValidPassphrase(std::string_view text) {
    if (text.size() != kPassphraseLength) return false;
    for (const char c : text) {
        if (!IsLowerAlnum(c)) return false;
    }
    return true;
}

bool IsValidSaltHex(std::string_view text) {
    if (text.size() != 2 * kSaltBytes) return false;
    for (const char c : text) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

// Overwrites a string that held key material before its memory is released.
void Wipe(std::string& text) {
    if (text.empty()) return;
    crypto::Cleanse(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    text.clear();
}

// A std::system_error, whose text is "<path>: <what>: <the system's reason>",
// so a caller can tell a full disk from other failures by its code.
[[noreturn]] void ThrowSystem(const fs::path& path, std::string_view what, int error) {
    throw std::system_error(error, std::generic_category(), path.string() + ": " + std::string(what));
}

// Closes a descriptor on every path out of a scope.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failure to close (a late write error) is seen.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

std::string ReadAll(int fd, const fs::path& path) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            Wipe(text);
            ThrowSystem(path, "cannot be read", error);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    crypto::Cleanse(std::span(reinterpret_cast<std::uint8_t*>(buffer), sizeof buffer));
    return text;
}

void WriteAll(int fd, std::string_view text, const fs::path& path) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowSystem(path, "cannot be written", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void SyncDirectory(const fs::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) ThrowSystem(dir, "cannot be opened", errno);
    if (::fsync(fd.get()) != 0) ThrowSystem(dir, "cannot be synced", errno);
}

// A line a Settings file can hold: no line breaks, and nothing that would read
// back as something else.
bool IsWritableName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos && Trim(name) == name;
}

void CheckWritable(std::string_view section, std::string_view key, std::string_view value) {
    const bool sectionOk = IsWritableName(section) && section.find(']') == std::string_view::npos;
    const bool keyOk = IsWritableName(key) && !key.empty() &&
                       key.find('=') == std::string_view::npos && key.front() != '[' &&
                       key.front() != ';' && key.front() != '#';
    const bool valueOk = value.find_first_of("\r\n") == std::string_view::npos;
    if (!sectionOk || !keyOk || !valueOk) {
        // The value may be a secret, so only the names are told.
        throw std::invalid_argument("setting [" + std::string(section) + "] " + std::string(key) +
                                    " cannot be written as an INI line");
    }
}

// A value as ToText writes it: quoted when trimming or quote stripping would
// otherwise change it on the way back in.
std::string QuoteIfNeeded(std::string_view value) {
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (Trim(value) != value || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string RandomPassphrase() {
    // Bytes at or above the largest multiple of the alphabet size are thrown
    // away, so that every character is equally likely.
    constexpr std::size_t kAlphabet = kPassphraseAlphabet.size();
    constexpr std::size_t kLimit = 256 / kAlphabet * kAlphabet;
    std::string out;
    out.reserve(kPassphraseLength);
    while (out.size() < kPassphraseLength) {
        crypto::Bytes bytes = crypto::RandomBytes(kPassphraseLength);
        for (const std::uint8_t b : bytes) {
            if (b < kLimit && out.size() < kPassphraseLength) {
                out += kPassphraseAlphabet[b % kAlphabet];
            }
        }
        crypto::Cleanse(bytes);
    }
    return out;
}

std::string RandomSaltHex() {
    constexpr char kHex[] = "0123456789abcdef";
    crypto::Bytes bytes = crypto::RandomBytes(kSaltBytes);
    std::string out;
    out.reserve(2 * kSaltBytes);
    for (const std::uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0f];
    }
    crypto::Cleanse(bytes);
    return out;
}

// Present keys of [prefs], all three or none. Names the first missing key
// otherwise; `origin` says where the keys came from.
std::optional<StoreSecrets> SecretsFrom(const Settings& settings, std::string_view origin) {
    auto key = settings.Get(kPrefs, kKeyPassphraseKey);
    auto cipher = settings.Get(kPrefs, kCipherPassphraseKey);
    auto salt = settings.Get(kPrefs, kSaltKey);
    if (!key && !cipher && !salt) return std::nullopt;

    StoreSecrets secrets;
    std::string problem;
    for (const auto& [value, name] :
         {std::pair{&key, kKeyPassphraseKey}, std::pair{&cipher, kCipherPassphraseKey},
          std::pair{&salt, kSaltKey}}) {
        if (!*value && problem.empty()) problem = "[prefs] " + std::string(name) + " is missing";
    }
    if (problem.empty()) {
        secrets = {std::move(*key), std::move(*cipher), std::move(*salt)};
        if (!IsValidPassphrase(secrets.keyPassphrase)) {
            problem = "[prefs] key_passphrase is not 33 lowercase letters and digits";
        } else if (!IsValidPassphrase(secrets.cipherPassphrase)) {
            problem = "[prefs] cipher_passphrase is not 33 lowercase letters and digits";
        } else if (!IsValidSaltHex(secrets.saltHex)) {
            problem = "[prefs] salt is not 16 hexadecimal digits";
        }
    }
    for (auto* value : {&key, &cipher, &salt}) {
        if (*value) Wipe(**value);
    }
    if (!problem.empty()) {
        Wipe(secrets.keyPassphrase);
        Wipe(secrets.cipherPassphrase);
        Wipe(secrets.saltHex);
        throw std::runtime_error(std::string(origin) + ": " + problem);
    }
    return secrets;
}

// Reads an existing secrets file; None when there is none.
std::optional<StoreSecrets> ReadSecretsFile(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        ThrowSystem(file, "cannot be opened", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) ThrowSystem(file, "cannot be examined", errno);
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(file.string() + ": is not a regular file");
    }
    // Only this user may read the store keys.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.get(), 0600) != 0) {
        ThrowSystem(file, "cannot be made private", errno);
    }

    std::string text = ReadAll(fd.get(), file);
    std::optional<StoreSecrets> secrets;
    try {
        const Settings parsed = Settings::Parse(text, file.string());
        secrets = SecretsFrom(parsed, file.string());
    } catch (...) {
        Wipe(text);
        throw;
    }
    Wipe(text);
    if (!secrets) {
        throw std::runtime_error(file.string() + ": holds no [prefs] store keys");
    }
    return secrets;
}

StoreSecrets GenerateSecrets() {
    return {RandomPassphrase(), RandomPassphrase(), RandomSaltHex()};
}

std::string SecretsFileText(const StoreSecrets& secrets) {
    Settings settings;
    settings.Set(kPrefs, kKeyPassphraseKey, secrets.keyPassphrase);
    settings.Set(kPrefs, kCipherPassphraseKey, secrets.cipherPassphrase);
    settings.Set(kPrefs, kSaltKey, secrets.saltHex);
    return "; This file holds this installation's store keys.\n"
           "; Losing or changing it makes the stored progress unreadable.\n" +
           settings.ToText();
}

// Writes the file under a temporary name and moves it into place without
// replacing anything: when two starts race, the later one reads the file the
// earlier one wrote instead of overwriting keys that may already be in use.
// False when a secrets file appeared meanwhile.
bool WriteSecretsFile(const fs::path& file, const StoreSecrets& secrets) {
    const fs::path dir = file.parent_path();
    std::string text = SecretsFileText(secrets);

    fs::path temp;
    int fdValue = -1;
    for (int attempt = 0; attempt < 100 && fdValue < 0; ++attempt) {
        temp = dir / ("." + std::string(kSecretsFileName) + "." + std::to_string(::getpid()) + "." +
                      RandomSaltHex() + ".tmp");
        fdValue = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fdValue < 0 && errno != EEXIST) {
            const int error = errno;
            Wipe(text);
            ThrowSystem(temp, "cannot be created", error);
        }
    }
    if (fdValue < 0) {
        Wipe(text);
        throw std::runtime_error(dir.string() + ": no free temporary name for the secrets file");
    }

    Fd fd(fdValue);
    try {
        WriteAll(fd.get(), text, temp);
        Wipe(text);
        if (::fsync(fd.get()) != 0) ThrowSystem(temp, "cannot be synced", errno);
        if (fd.Close() != 0) ThrowSystem(temp, "cannot be closed", errno);

        bool placed =
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
        if (!placed && (errno == EINVAL || errno == ENOSYS)) {
            // The file system cannot rename without replacing; a hard link
            // gives the same all-or-nothing, never-replacing step.
            placed = ::link(temp.c_str(), file.c_str()) == 0;
        }
        if (!placed && errno != EEXIST) ThrowSystem(file, "cannot be put in place", errno);
        ::unlink(temp.c_str());
        SyncDirectory(dir);
        return placed;
    } catch (...) {
        Wipe(text);
        ::unlink(temp.c_str());
        throw;
    }
}

std::optional<fs::path> AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    // Relative XDG paths are invalid and must be ignored.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path HomeBased(std::string_view xdgVariable, const fs::path& fallbackUnderHome) {
    if (auto base = AbsoluteEnv(std::string(xdgVariable).c_str())) return *base / kAppDirName;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        throw std::runtime_error("neither " + std::string(xdgVariable) +
                                 " (as an absolute path) nor HOME is set");
    }
    return fs::path(home) / fallbackUnderHome / kAppDirName;
}

}  // namespace

// --- Settings ------------------------------------------------------------------

Settings Settings::Load(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowSystem(file, "cannot be opened", errno);
    std::string text = ReadAll(fd.get(), file);
    try {
        Settings settings = Parse(text, file.string());
        Wipe(text);
        return settings;
    } catch (...) {
        Wipe(text);
        throw;
    }
}

Settings Settings::Parse(std::string_view text, std::string_view origin) {
    Settings settings;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";

    std::string section;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = Trim(line);  // also drops the '\r' of CRLF
        // A byte order mark opens the file, or a line where files were joined
        // together; it is never part of a key (ToText would write such a key
        // first, where it would read back as the file's mark).
        while (line.starts_with(kBom)) line = Trim(line.substr(kBom.size()));

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // Never quote the line itself: secrets.ini goes through here.
        const auto fail = [&](std::string_view message) {
            throw std::runtime_error(std::string(origin) + ":" + std::to_string(lineNumber) + ": " +
                                     std::string(message));
        };
        if (line.front() == '[') {
            if (line.back() != ']') fail("section header without closing ']'");
            section = std::string(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail("expected 'key = value', '[section]' or a comment");
        }
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty()) fail("key missing before '='");
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        settings.sections_[section][std::string(key)] = std::string(value);
    }
    return settings;
}

std::optional<std::string> Settings::Get(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return std::nullopt;
    const auto k = s->second.find(std::string(key));
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

std::string Settings::GetOr(std::string_view section, std::string_view key,
                            std::string_view fallback) const {
    if (auto value = Get(section, key)) return std::move(*value);
    return std::string(fallback);
}

bool Settings::GetBool(std::string_view section, std::string_view key, bool fallback) const {
    const auto value = Get(section, key);
    if (!value) return fallback;
    const std::string word = ToLower(Trim(*value));
    if (word == "true" || word == "1" || word == "yes" || word == "on") return true;
    if (word == "false" || word == "0" || word == "no" || word == "off") return false;
    return fallback;
}

void Settings::Set(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable(section, key, value);
    sections_[std::string(section)][std::string(key)] = std::string(value);
}

void Settings::Merge(const Settings& other) {
    for (const auto& [section, keys] : other.sections_) {
        auto& ours = sections_[section];
        for (const auto& [key, value] : keys) ours[key] = value;
    }
}

std::string Settings::ToText() const {
    std::string out;
    for (const auto& [section, keys] : sections_) {
        if (keys.empty()) continue;
        // Keys outside any section sort first ("" is the smallest name) and
        // are written before the first header, where they read back.
        if (!section.empty()) {
            if (!out.empty()) out += '\n';
            out += "[" + section + "]\n";
        }
        for (const auto& [key, value] : keys) out += key + " = " + QuoteIfNeeded(value) + "\n";
    }
    return out;
}

// --- Store secrets -------------------------------------------------------------

bool AreValid(const StoreSecrets& secrets) {
    return IsValidPassphrase(secrets.keyPassphrase) &&
           IsValidPassphrase(secrets.cipherPassphrase) && IsValidSaltHex(secrets.saltHex);
}

bool IsNoRoom(const std::error_code& code) {
    return code.category() == std::generic_category() &&
           (code.value() == ENOSPC || code.value() == EDQUOT);
}

StoreSecrets LoadOrCreateSecrets(const Settings& settings, const fs::path& dataDir,
                                 bool* unkept) {
    if (unkept != nullptr) *unkept = false;
    if (auto given = SecretsFrom(settings, "settings")) return std::move(*given);

    const fs::path file = dataDir / kSecretsFileName;
    if (auto existing = ReadSecretsFile(file)) return std::move(*existing);

    StoreSecrets fresh = GenerateSecrets();
    try {
        if (WriteSecretsFile(file, fresh)) return fresh;
    } catch (const std::system_error& e) {
        if (unkept == nullptr || !IsNoRoom(e.code())) throw;
        *unkept = true;
        return fresh;
    }
    // Another start of the game created the file first: its keys win.
    Wipe(fresh.keyPassphrase);
    Wipe(fresh.cipherPassphrase);
    Wipe(fresh.saltHex);
    if (auto existing = ReadSecretsFile(file)) return std::move(*existing);
    throw std::runtime_error(file.string() + ": vanished while it was being created");
}

void KeepNewSecrets(const fs::path& dataDir, const StoreSecrets& secrets) {
    const fs::path file = dataDir / kSecretsFileName;
    if (WriteSecretsFile(file, secrets)) return;
    // A file came meanwhile: these keys are kept only if it holds them.
    if (const auto existing = ReadSecretsFile(file);
        existing && existing->keyPassphrase == secrets.keyPassphrase &&
        existing->cipherPassphrase == secrets.cipherPassphrase &&
        existing->saltHex == secrets.saltHex) {
        return;
    }
    throw std::runtime_error(file.string() +
                             ": another one was put there meanwhile; nothing is stored "
                             "under keys it does not hold");
}

// --- Directories -----------------------------------------------------------------

namespace {

// The first part of `dir` that is a link to nothing (its target moved or
// deleted), if any: creating the directory there fails with a plain "File
// exists", which says nothing of the link.
std::optional<fs::path> DanglingLinkIn(const fs::path& dir) {
    fs::path part;
    for (const fs::path& name : dir) {
        part /= name;
        std::error_code error;
        if (fs::is_symlink(part, error) && !fs::exists(part, error)) return part;
    }
    return std::nullopt;
}

}  // namespace

fs::path ResolveDataDir(const std::optional<fs::path>& given) {
    const fs::path dir = given ? *given : HomeBased("XDG_DATA_HOME", fs::path(".local/share"));
    std::error_code error;
    const bool created = fs::create_directories(dir, error);
    if (error) {
        if (const auto link = DanglingLinkIn(dir)) {
            std::error_code unread;
            const std::string dangling = link->string() + " is a link to " +
                                         fs::read_symlink(*link, unread).string() +
                                         ", which is not there";
            throw std::runtime_error(
                *link == dir ? dangling : dir.string() + ": cannot be created: " + dangling);
        }
        throw std::runtime_error(dir.string() + ": cannot be created: " + error.message());
    }
    if (!fs::is_directory(dir, error)) {
        throw std::runtime_error(dir.string() + ": is not a directory");
    }
    if (created) {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error) {
            throw std::runtime_error(dir.string() + ": cannot be made private: " + error.message());
        }
    }
    return dir;
}

fs::path ResolveCacheDir() {
    return HomeBased("XDG_CACHE_HOME", fs::path(".cache"));
}

}  // namespace vornel
