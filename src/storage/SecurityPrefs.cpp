#include "storage/SecurityPrefs.h"

#include <optional>
#include <set>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "platform/crypto/Crypto.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/PreferenceStore.h"
#include "platform/text/RegionalFormat.h"

namespace vornel {

namespace {

constexpr int kIterations = 1000;

struct State {
    PreferenceStore* store = nullptr;
    StoreSecrets secrets;
    bool derived = false;
    std::string saltForKey;               // _saltForKey
    std::array<std::uint8_t, 32> keys{};  // _keys
    std::array<std::uint8_t, 16> iv{};    // _iv
};

State& state() {
    static State s;
    return s;
}

std::vector<std::uint8_t> SaltBytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

void Wipe(State& s) {
    crypto::Cleanse(s.keys);
    crypto::Cleanse(s.iv);
    s.saltForKey.assign(s.saltForKey.size(), '\0');
    s.saltForKey.clear();
    s.derived = false;
}

// Runs once per installed store, at its first operation.
State& Ready() {
    State& s = state();
    if (s.store == nullptr) {
        throw std::logic_error("SecurityPrefs used before Install(): open the store first");
    }
    if (!s.derived) {
        const auto salt = SaltBytes(s.secrets.saltHex);
        auto nameKey = crypto::Pbkdf2HmacSha1(s.secrets.keyPassphrase, salt, kIterations,
                                              SecurityPrefs::blockSize / 8);
        s.saltForKey = crypto::Base64Encode(nameKey);
        crypto::Cleanse(nameKey);

        // One continuous output stream: the key, then the IV.
        auto stream =
            crypto::Pbkdf2HmacSha1(s.secrets.cipherPassphrase, salt, kIterations,
                                   SecurityPrefs::keySize / 8 + SecurityPrefs::blockSize / 8);
        std::copy_n(stream.begin(), s.keys.size(), s.keys.begin());
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(s.keys.size()), s.iv.size(),
                    s.iv.begin());
        crypto::Cleanse(stream);
        s.derived = true;
    }
    return s;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void SecurityPrefs::Install(PreferenceStore& store, const StoreSecrets& secrets) {
    if (!AreValid(secrets)) {
        throw std::invalid_argument(
            "SecurityPrefs: the store's pass phrases or salt are malformed");
    }
    State& s = state();
    Wipe(s);
    s.store = &store;
    s.secrets = secrets;
}

void SecurityPrefs::Uninstall() {
    State& s = state();
    Wipe(s);
    s.store = nullptr;
    s.secrets = {};
}

bool SecurityPrefs::IsInstalled() {
    return state().store != nullptr;
}

std::string SecurityPrefs::MakeHash(std::string_view text) {
    return crypto::Md5Hex(text);
}

std::string SecurityPrefs::EntryName(std::string_view key) {
    const State& s = Ready();
    std::string salted(key);
    salted += s.saltForKey;
    return MakeHash(salted);
}

std::string SecurityPrefs::Encrypt(std::string_view value) {
    const State& s = Ready();
    std::string plain(value);
    plain += MakeHash(value);
    auto cipher = crypto::Aes256CbcEncrypt(AsBytes(plain), s.keys, s.iv);
    return crypto::Base64Encode(cipher);
}

std::string SecurityPrefs::Decrypt(std::string_view entryValue) {
    const State& s = Ready();
    const std::optional<crypto::Bytes> cipher = crypto::Base64Decode(entryValue);
    if (!cipher || cipher->empty()) return {};
    const std::optional<crypto::Bytes> plain = crypto::Aes256CbcDecrypt(*cipher, s.keys, s.iv);
    // A damaged value can pass the unpadding with any bytes at all.
    if (!plain || !crypto::IsValidUtf8(*plain)) return {};
    if (plain->size() < static_cast<std::size_t>(_hashLen)) return {};
    return {plain->begin(), plain->end()};
}

void SecurityPrefs::SetSecurityValue(std::string_view key, std::string_view value) {
    const std::string name = EntryName(key);
    Ready().store->Set(name, Encrypt(value));
}

namespace {

// A stored value that is there but cannot be read: its default is used, and
// the player is told once per key, so that no reset goes without a word.
void ReportUnreadable(std::string_view key) {
    static std::set<std::string, std::less<>> reported;
    if (!reported.insert(std::string(key)).second) return;
    platform_log::Error("the stored \"" + std::string(key) +
                        "\" cannot be read (damaged, or written with other keys): its default "
                        "is used");
}

template <typename T>
T ParsedOr(std::string_view key, const std::string& v, std::optional<T> parsed, T defaultValue) {
    if (v.empty()) return defaultValue;
    if (!parsed) {
        ReportUnreadable(key);
        return defaultValue;
    }
    return *parsed;
}

}  // namespace

bool SecurityPrefs::Stored(std::string_view key) {
    return !Ready().store->Get(EntryName(key)).empty();
}

std::optional<std::string> SecurityPrefs::Unsealed(std::string_view entryValue) {
    const std::string d = Decrypt(entryValue);
    if (d.size() < static_cast<std::size_t>(_hashLen)) return std::nullopt;
    std::string v = d.substr(0, d.size() - _hashLen);
    if (MakeHash(v) != std::string_view(d).substr(d.size() - _hashLen)) return std::nullopt;
    return v;
}

bool SecurityPrefs::Readable(std::string_view key) {
    const std::string stored = Ready().store->Get(EntryName(key));
    return stored.empty() || Unsealed(stored).has_value();
}

std::string SecurityPrefs::GetSecurityValue(std::string_view key) {
    const std::string stored = Ready().store->Get(EntryName(key));
    if (stored.empty()) return {};
    std::optional<std::string> v = Unsealed(stored);
    if (!v) {
        ReportUnreadable(key);
        return {};
    }
    return std::move(*v);
}

void SecurityPrefs::SetInt(std::string_view key, std::int32_t value) {
    SetSecurityValue(key, std::to_string(value));
}

void SecurityPrefs::SetLong(std::string_view key, std::int64_t value) {
    SetSecurityValue(key, std::to_string(value));
}

void SecurityPrefs::SetFloat(std::string_view key, float value) {
    SetSecurityValue(key, text::FormatFloat(value));
}

void SecurityPrefs::SetString(std::string_view key, std::string_view value) {
    SetSecurityValue(key, value);
}

std::int32_t SecurityPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    const std::string v = GetSecurityValue(key);
    return ParsedOr(key, v, v.empty() ? std::nullopt : text::ParseInt32(v), defaultValue);
}

std::int64_t SecurityPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
    const std::string v = GetSecurityValue(key);
    return ParsedOr(key, v, v.empty() ? std::nullopt : text::ParseInt64(v), defaultValue);
}

float SecurityPrefs::GetFloat(std::string_view key, float defaultValue) {
    const std::string v = GetSecurityValue(key);
    return ParsedOr(key, v, v.empty() ? std::nullopt : text::ParseFloat(v), defaultValue);
}

std::string SecurityPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string v = GetSecurityValue(key);
    if (v.empty()) return std::string(defaultValue);
    return v;
}

SecurityPrefs::Batch::Batch() : exceptions_(std::uncaught_exceptions()) {
    Ready().store->BeginBatch();
}

bool SecurityPrefs::Batch::Commit(std::string* why) {
    State& s = state();
    if (done_ || s.store == nullptr) return done_;
    done_ = true;
    try {
        s.store->CommitBatch();
        return true;
    } catch (const std::exception& e) {
        if (why != nullptr) *why = e.what();
        return false;
    }
}

SecurityPrefs::Batch::~Batch() {
    State& s = state();
    if (s.store == nullptr || done_) return;
    if (std::uncaught_exceptions() > exceptions_) {
        s.store->AbortBatch();
        return;
    }
    try {
        s.store->CommitBatch();
    } catch (const std::exception& e) {
        // A destructor must not throw; the writes are lost as one, and said so.
        platform_log::Error(e.what());
    }
}

bool SecurityPrefs::SetTogether(
    std::initializer_list<std::pair<std::string_view, std::string>> values, std::string* why) {
    try {
        Batch batch;
        for (const auto& [key, value] : values) SetString(key, value);
        return batch.Commit(why);
    } catch (const std::exception& e) {
        // A write failed: the batch was rolled back as it unwound.
        if (why != nullptr) *why = e.what();
        return false;
    }
}

void SecurityPrefs::DeleteKey(std::string_view key) {
    const std::string name = EntryName(key);
    Ready().store->Delete(name);
}

void SecurityPrefs::DeleteAll() {
    Ready().store->DeleteAll();
}

void SecurityPrefs::Save() {
    Ready().store->Save();
}

}  // namespace vornel
