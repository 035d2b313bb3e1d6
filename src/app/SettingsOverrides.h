#pragma once

// The build settings a tester may override from the command line:
//   --set SECTION.KEY=VALUE   (repeatable; later ones win)
// Only keys the game reads are accepted, each with its own check, so a typo
// is an error naming it rather than a setting that silently does nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

class Settings;

struct SettingOverride {
    std::string section;
    std::string key;
    std::string value;
};

// Parses "SECTION.KEY=VALUE" and checks the key and the value. Returns the
// override, or the reason it is refused (naming the key).
struct ParsedOverride {
    std::optional<SettingOverride> override;
    std::string error;
};
ParsedOverride ParseSettingOverride(std::string_view text);

// Every key that --set accepts, as "section.key: what it takes" lines.
std::vector<std::string> KnownSettingKeys();

// Applies overrides that ParseSettingOverride accepted.
void ApplyOverrides(Settings& settings, const std::vector<std::string>& texts);

}  // namespace vornel
