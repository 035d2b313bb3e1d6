#pragma once

// Per-build settings: an INI file of [section] and key = value lines. Lines
// starting with ';' or '#' are comments. Later keys replace earlier ones.
// Keys and values are trimmed of surrounding white space, a value may contain
// '=', and a value wrapped in double quotes loses them (that is how surrounding
// spaces are kept). Keys before the first [section] belong to section "".
// CRLF line ends and UTF-8 byte order marks (at the start of the file, or of a
// line where files were joined) are accepted.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vornel {

class Settings {
  public:
    Settings() = default;

    // Throws std::runtime_error naming the file (and the line, for a syntax
    // error) when the file cannot be read or is malformed.
    static Settings Load(const std::filesystem::path& file);
    // Same rules, from text (for tests and built-in defaults).
    static Settings Parse(std::string_view text, std::string_view origin = "<text>");

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::string GetOr(std::string_view section, std::string_view key,
                      std::string_view fallback) const;
    bool GetBool(std::string_view section, std::string_view key, bool fallback) const;
    // Throws std::invalid_argument for what ToText could not write back as it
    // is: a line break anywhere, an empty key, a key with '=', surrounding spaces
    // or a leading '[', ';' or '#', a section name with ']' or surrounding spaces.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Keys of `other` replace ours.
    void Merge(const Settings& other);

    // INI text of every section, sorted; Parse reads it back to the same settings.
    std::string ToText() const;

  private:
    std::map<std::string, std::map<std::string, std::string>, std::less<>> sections_;
};

// The file in the data directory that keeps generated store secrets.
inline constexpr std::string_view kSecretsFileName = "secrets.ini";

// The store's pass phrases and salt.
struct StoreSecrets {
    std::string keyPassphrase;     // 33 lowercase ASCII letters and digits
    std::string cipherPassphrase;  // same
    std::string saltHex;           // 16 hexadecimal digits = 8 bytes
};

// True when all three have the forms written above.
bool AreValid(const StoreSecrets& secrets);

// The secrets from [prefs] key_passphrase, cipher_passphrase and salt of
// `settings` when all three are present (throws std::runtime_error when they are
// present but malformed, or when only some of them are); otherwise from
// `dataDir`/secrets.ini, which is created with mode 0600 and freshly generated
// values when absent. An existing file open to group or others is made 0600. A
// secrets file that is not valid throws and is left as it is (it is never
// regenerated: that would lose every stored value). When two starts race to
// create the file, both get the values of the one that wrote it first.
// Error messages name keys and files, never the secret values.
//
// With `unkept`, fresh secrets that the disk has no room for (ENOSPC, EDQUOT)
// are handed back all the same with *unkept true, instead of thrown: nothing
// may then be stored under them before KeepNewSecrets has put them in place.
StoreSecrets LoadOrCreateSecrets(const Settings& settings, const std::filesystem::path& dataDir,
                                 bool* unkept = nullptr);

// Writes secrets that LoadOrCreateSecrets could not keep into
// `dataDir`/secrets.ini. Throws while it cannot (a std::system_error with the
// system's code, ENOSPC on a full disk), and when another file with other
// values was put there meanwhile.
void KeepNewSecrets(const std::filesystem::path& dataDir, const StoreSecrets& secrets);

// Whether a system error says the disk has no room (ENOSPC, EDQUOT).
bool IsNoRoom(const std::error_code& code);

// --data-dir when given, else $XDG_DATA_HOME/vornel-slots when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/vornel-slots. Created (mode 0700) if absent.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& given);
// $XDG_CACHE_HOME/vornel-slots or $HOME/.cache/vornel-slots (not created).
std::filesystem::path ResolveCacheDir();

}  // namespace vornel
