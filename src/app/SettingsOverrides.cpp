/*
 * Checks and applies settings overrides given as text. A text is split into section, key and
 * value, then judged by the ad settings' own checker for the ads section or by a table row for the
 * others; a refusal returns a message and no override. The same table feeds the listing of
 * accepted keys, so a row added there is both accepted and listed. Applying parses the texts
 * itself and writes the values into the settings in the order given.
 */
#include "app/SettingsOverrides.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/services/ads/DemoAdSettings.h"
#include "platform/services/games/LocalGamesService.h"
#include "platform/services/notifications/NotificationService.h"
#include "platform/settings/Settings.h"

namespace vornel {
namespace {

using Check = std::function<bool(std::string_view)>;

// One accepted key. The wording in takes is shown in refusals and in the listing, and has to be
// changed together with check, which does the real test.
struct KnownKey {
    const char* section;
    const char* key;
    const char* takes;
    Check check;
};

bool NonEmpty(std::string_view v) {
    return !v.empty();
}
bool OneOf(std::string_view v, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), v) != words.end();
}
bool LowerAlnum(std::string_view v, std::size_t length) {
    return v.size() == length && std::all_of(v.begin(), v.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// Built once, on the first call, and shared by reference afterwards. Section, key and takes are
// raw pointers, so rows need text that lives as long as the program, such as literals.
const std::vector<KnownKey>& Keys() {
    static const std::vector<KnownKey> keys = [] {
        std::vector<KnownKey> k{
            {"game", "apple_id", "digits or empty",
             [](std::string_view v) {
                 // True for an empty value as well, since all_of finds no offending character;
                 // that is how empty is accepted here.
                 return std::all_of(v.begin(), v.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
             }},
            {"cross_promotion", "url", "an https:// address or empty",
             [](std::string_view v) { return v.empty() || v.rfind("https://", 0) == 0; }},
            {"cross_promotion", "ca_file",
             "an absolute path to a PEM certificate trusted besides the system's, or empty",
             [](std::string_view v) { return v.empty() || v.front() == '/'; }},
            {"prefs", "key_passphrase", "33 lowercase letters and digits",
             [](std::string_view v) { return LowerAlnum(v, 33); }},
            {"prefs", "cipher_passphrase", "33 lowercase letters and digits",
             [](std::string_view v) { return LowerAlnum(v, 33); }},
            {"prefs", "salt", "16 hexadecimal digits",
             [](std::string_view v) {
                 return v.size() == 16 && std::all_of(v.begin(), v.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                   (c >= 'A' && c <= 'F');
                        });
             }},
            {"notifications", "backend", "desktop or quiet",
             [](std::string_view v) {
                 // Empty is refused here, though ChooseNotificationBackend reads an empty stored
                 // value as its default.
                 return OneOf(v, {"desktop", "quiet"});
             }},
            {"notifications", "permission",
             "not_requested, allowed, denied, denied_for_good, blocked, or empty (as stored)",
             [](std::string_view v) { return v.empty() || ParsePermissionStatus(v).has_value(); }},
            {"notifications", "background_timer", "true or false",
             [](std::string_view v) {
                 return OneOf(v, {"true", "false"});
             }},
        };
        k.push_back({"games", "sign_in_result",
                     "success, sign_in_required, developer_error, network_error, internal_error, "
                     "canceled, already_in_progress, failed, not_authenticated, or empty (the "
                     "service decides)",
                     [](std::string_view v) { return v.empty() || ParseSignInStatus(v).has_value(); }});
        k.push_back({"games", "latency", "seconds from 0 to 30", [](std::string_view v) {
                         return ParseGamesLatency(v).has_value();
                     }});
        for (const char* id :
             {"leaderboard_total_wins", "achievement_super_vornel", "achievement_triple_wild",
              "achievement_triple_red_7", "achievement_triple_purple_7", "achievement_triple_7",
              "achievement_triple_3bar", "achievement_triple_2bar", "achievement_triple_1bar"}) {
            k.push_back({"games", id, "a games-service id (not empty)", NonEmpty});
        }
        return k;
    }();
    return keys;
}

}  // namespace

ParsedOverride ParseSettingOverride(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::size_t dot = text.find('.');
    // Both searches take the first hit, so the value may hold dots and equals signs of its own.
    // For games.latency=0.5 the dot is at 5 and the equals sign at 13, giving games, a key of 13 -
    // 5 - 1 = 7 characters, and 0.5. A dot found only in the value, an empty section and an empty
    // key are refused; an empty value goes on to the key's check.
    if (equals == std::string_view::npos || dot == std::string_view::npos || dot > equals ||
        dot == 0 || dot + 1 == equals) {
        return {std::nullopt, "--set wants SECTION.KEY=VALUE (got \"" + std::string(text) + "\")"};
    }
    const std::string section(text.substr(0, dot));
    const std::string key(text.substr(dot + 1, equals - dot - 1));
    const std::string value(text.substr(equals + 1));
    const std::string name = section + "." + key;
    if (section == "ads") {
        // The demo ad network checks its own keys.
        if (value.find_first_of("\r\n") != std::string::npos) {
            return {std::nullopt, "--set " + name + ": bad value"};
        }
        // An empty answer means accepted; anything else is the reason, and goes into the message.
        const std::string why = DemoAdSettings::Check(key, value);
        if (!why.empty()) {
            return {std::nullopt, "--set " + name + ": " + why +
                                      (why == "no such setting" ? " (--help lists them)" : "")};
        }
        return {SettingOverride{section, key, value}, {}};
    }
    for (const KnownKey& k : Keys()) {
        if (section != k.section || key != k.key) continue;
        // Line breaks are refused before the row's check, so a check as loose as NonEmpty cannot
        // let one through.
        if (value.find_first_of("\r\n") != std::string::npos || !k.check(value)) {
            return {std::nullopt,
                    "--set " + name + ": bad value \"" + value + "\" (it takes " + k.takes + ")"};
        }
        return {SettingOverride{section, key, value}, {}};
    }
    return {std::nullopt, "--set " + name + ": no such setting (--help lists them)"};
}

std::vector<std::string> KnownSettingKeys() {
    std::vector<std::string> lines;
    for (const KnownKey& k : Keys()) {
        lines.push_back(std::string(k.section) + "." + k.key + ": " + k.takes);
    }
    for (const std::string& line : DemoAdSettings::Keys()) lines.push_back("ads." + line);
    return lines;
}

void ApplyOverrides(Settings& settings, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        const ParsedOverride parsed = ParseSettingOverride(text);
        // Stops at the first refused text; the ones before it have been set by then.
        if (!parsed.override) throw std::invalid_argument(parsed.error);
        settings.Set(parsed.override->section, parsed.override->key, parsed.override->value);
    }
}

}  // namespace vornel
