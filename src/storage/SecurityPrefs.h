#pragma once

// The game's only persistence: typed values in the platform preference store,
// with hidden entry names and encrypted, self-checking values.
//
//   entry name  = MD5 hex of (key + _saltForKey)
//   entry value = Base64(AES-256-CBC/PKCS#7 of UTF-8(value + MD5 hex of value))
//
// _saltForKey, _keys and _iv are derived with PBKDF2-HMAC-SHA1 (1000 rounds) from
// this installation's pass phrases and salt at the first operation. A value that
// was changed outside the game, does not decode or does not decrypt reads back as
// missing, so every getter then returns its default.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "platform/settings/Settings.h"

namespace vornel {

class PreferenceStore;

class SecurityPrefs {
  public:
    static constexpr int keySize = 256;    // bits
    static constexpr int blockSize = 128;  // bits
    static constexpr int _hashLen = 32;    // hex digits of an MD5 digest

    // Points the store at `store` with these secrets. The key derivations run
    // at the first operation afterwards. `store` must outlive its use here.
    static void Install(PreferenceStore& store, const StoreSecrets& secrets);
    // Forgets the store and wipes the derived keys.
    static void Uninstall();
    static bool IsInstalled();

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetLong(std::string_view key, std::int64_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");

    // The writes made while a Batch lives land in the store together; when
    // the scope is left by an exception (a failed write) none of them do.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Lands the writes now; false, with the store's reason in `why`,
        // when they could not be kept (a full disk): then none of them are.
        bool Commit(std::string* why = nullptr);

    private:
        int exceptions_;
        bool done_ = false;
    };

    // Writes the texts under their keys as one batch: true when the store kept
    // them all, false (with the reason in `why`) when it kept none.
    static bool SetTogether(std::initializer_list<std::pair<std::string_view, std::string>> values,
                            std::string* why = nullptr);

    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();

    // The entry name under which `key` is stored (32 lowercase hex digits).
    static std::string EntryName(std::string_view key);
    // 32 lowercase hex digits of the MD5 digest of the UTF-8 text.
    static std::string MakeHash(std::string_view text);

    // The entry value that SetString(key, value) stores (independent of the key).
    static std::string Encrypt(std::string_view value);
    // The text an entry value holds, or empty when it does not decode, does not
    // decrypt, is not UTF-8 or is shorter than a digest. The digest is not
    // checked here.
    static std::string Decrypt(std::string_view entryValue);
    // False when `key` is stored but does not read with the installed keys
    // (written with other keys, or damaged); true when it reads or is absent.
    static bool Readable(std::string_view key);
    // Whether `key` has an entry under the installed keys (readable or not).
    static bool Stored(std::string_view key);

  private:
    static void SetSecurityValue(std::string_view key, std::string_view value);
    static std::string GetSecurityValue(std::string_view key);
    // The value an entry seals (its text with its digest checked), or none.
    static std::optional<std::string> Unsealed(std::string_view entryValue);
};

}  // namespace vornel
