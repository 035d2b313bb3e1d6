#pragma once

// The language the player's system is set to, as a phone reports it. On the
// desktop it comes from the locale: LC_ALL, else LC_MESSAGES, else LANG.

#include <string_view>

namespace vornel {

enum class SystemLanguage {
    Arabic,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    English,
    French,
    German,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Portuguese,
    Russian,
    Spanish,
    Thai,
    Turkish,
    Vietnamese,
    Other,  // any language the list does not name
};

// From a locale name such as "pt_BR.UTF-8" or "zh_TW"; "C", "POSIX" and
// empty are English.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);
// From the environment.
SystemLanguage CurrentSystemLanguage();

}  // namespace vornel
