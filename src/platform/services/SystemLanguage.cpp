/*
 * Maps a POSIX locale name to a language: the name is cut into language and territory, their case
 * is evened out, and the language is looked up in a table. The environment supplies the name when
 * the system's own language is asked for.
 */
#include "platform/services/SystemLanguage.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace vornel {

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string_view tag = locale.substr(0, locale.find_first_of(".@"));
    const std::size_t cut = tag.find_first_of("_-");
    std::string language(tag.substr(0, cut));
    // The npos case needs its own branch: npos + 1 wraps to 0, so a plain "zh" would get "ZH" as
    // its territory and miss the empty test below.
    std::string rest(cut == std::string_view::npos ? std::string_view{} : tag.substr(cut + 1));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (language.empty() || language == "c" || language == "posix") return SystemLanguage::English;
    // Chinese is settled before the table because the territory decides the script: "zh_HK" is
    // traditional, "zh_CN" simplified.
    if (language == "zh") {
        if (rest.empty()) return SystemLanguage::Chinese;
        if (rest == "TW" || rest == "HK" || rest == "MO" || rest == "HANT") {
            return SystemLanguage::ChineseTraditional;
        }
        return SystemLanguage::ChineseSimplified;
    }
    // Indonesian is listed twice, as "in" is the older code for "id".
    static constexpr std::array<std::pair<std::string_view, SystemLanguage>, 15> kLanguages{{
        {"ar", SystemLanguage::Arabic},     {"en", SystemLanguage::English},
        {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
        {"id", SystemLanguage::Indonesian}, {"in", SystemLanguage::Indonesian},
        {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},     {"pt", SystemLanguage::Portuguese},
        {"ru", SystemLanguage::Russian},    {"es", SystemLanguage::Spanish},
        {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
        {"vi", SystemLanguage::Vietnamese},
    }};
    for (const auto& [code, value] : kLanguages) {
        if (language == code) return value;
    }
    return SystemLanguage::Other;
}

SystemLanguage CurrentSystemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides, even when its language ends up as Other.
        if (value != nullptr && *value != '\0') return SystemLanguageFromLocale(value);
    }
    return SystemLanguage::English;
}

}  // namespace vornel
