#pragma once

// The command line of a headless game with nothing over the machine: no
// question (notifications allowed, no consent form) and no full-screen ad
// after a popup, so presses reach the machine and popups close at once.

#include <cstdint>
#include <filesystem>

#include "app/CommandLine.h"

namespace vornel::testing {

inline CommandLine QuietGame(const std::filesystem::path& dataDir, std::uint64_t seed) {
    CommandLine options;
    options.dataDir = dataDir;
    options.headless = true;
    options.seed = seed;
    options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                    "ads.interstitial_fill=0", "ads.second_interstitial_fill=0"};
    return options;
}

}  // namespace vornel::testing
