// A settings file (--settings, the installed vornel-slots.ini, secrets.ini):
// parsed, written back and parsed again to the same settings, then laid over
// the built-in defaults and read by everything that takes build settings
// without a window (the demo ad network, the games-service ids, the
// notification backend, the store's secrets). A bad file or value may only
// end in the documented std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "FuzzCheck.h"
#include "app/GameApp.h"
#include "app/NotificationCommands.h"
#include "online/GameServiceIds.h"
#include "platform/services/ads/DemoAdSettings.h"
#include "platform/settings/Settings.h"

namespace {

using namespace vornel;

// The store's keys from [prefs], when the settings name any of them (with
// none, the keys come from the data directory, which is not this test's).
void ReadSecrets(const Settings& settings) {
    if (!settings.Get("prefs", "key_passphrase") && !settings.Get("prefs", "cipher_passphrase") &&
        !settings.Get("prefs", "salt")) {
        return;
    }
    try {
        const StoreSecrets secrets = LoadOrCreateSecrets(settings, "/nonexistent/fuzz");
        FUZZ_CHECK(AreValid(secrets));
    } catch (const std::runtime_error&) {
    }
}

void ReadAsTheGameDoes(const Settings& file) {
    Settings settings = Settings::Parse(kBuiltInSettings, "built-in settings");
    settings.Merge(file);
    try {
        (void)DemoAdSettings::From(settings);
    } catch (const std::runtime_error&) {
    }
    try {
        (void)ChooseNotificationBackend(settings, true);
    } catch (const std::runtime_error&) {
    }
    GameServiceIds::Load(settings);
    (void)settings.GetBool("notifications", "background_timer", true);
    ReadSecrets(settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<Settings> parsed;
    try {
        parsed = Settings::Parse(fuzz::AsText(data, size), "fuzz.ini");
    } catch (const std::runtime_error&) {
        return 0;
    }

    // ToText writes what Parse reads back as the same settings.
    const std::string text = parsed->ToText();
    const Settings again = Settings::Parse(text, "written");
    FUZZ_CHECK(again.ToText() == text);

    ReadAsTheGameDoes(*parsed);
    return 0;
}
