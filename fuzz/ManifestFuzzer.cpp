// The asset manifest (assets/manifest.json, or --assets DIR/manifest.json)
// read as if it lay in the game's own assets folder, so that the pictures it
// names are really there to be measured. A manifest that is not usable may
// only end in std::runtime_error; one that is must name nothing outside the
// folder, and every picture must have a positive, finite size.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "FuzzCheck.h"
#include "platform/resources/ResourceCatalog.h"

namespace {

namespace fs = std::filesystem;
using namespace vornel;

const fs::path& AssetsDir() {
    static const fs::path dir = fs::path(VORNEL_FUZZ_ASSETS).lexically_normal();
    return dir;
}

void CheckInside(const fs::path& file) {
    const fs::path relative = file.lexically_normal().lexically_relative(AssetsDir());
    FUZZ_CHECK(!relative.empty());
    FUZZ_CHECK(relative.is_relative());
    FUZZ_CHECK(*relative.begin() != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResourceCatalog catalog;
    try {
        catalog = ResourceCatalog::FromManifest(fuzz::AsText(data, size), AssetsDir());
    } catch (const std::runtime_error&) {
        return 0;
    }

    FUZZ_CHECK(catalog.scale() > 0.0f && std::isfinite(catalog.scale()));
    for (const SpriteRef& sprite : catalog.AllSprites()) {
        FUZZ_CHECK(sprite != nullptr);
        CheckInside(sprite->file);
        FUZZ_CHECK(catalog.LoadSprite(sprite->path) == sprite);
        FUZZ_CHECK(std::isfinite(sprite->size.x) && sprite->size.x > 0.0f);
        FUZZ_CHECK(std::isfinite(sprite->size.y) && sprite->size.y > 0.0f);
        FUZZ_CHECK(std::isfinite(sprite->pixelsPerUnit) && sprite->pixelsPerUnit > 0.0f);
        for (const float b : sprite->border) FUZZ_CHECK(std::isfinite(b) && b >= 0.0f);
    }
    // Every font and sound the manifest names, looked up as the game would.
    const auto manifest = nlohmann::json::parse(fuzz::AsText(data, size));
    const nlohmann::json fonts = manifest.value("fonts", nlohmann::json::object());
    for (const auto& font : fonts.items()) {
        const auto files = catalog.FindFont(font.key());
        FUZZ_CHECK(files.has_value() || font.key() == "emoji");
        if (!files) continue;
        CheckInside(files->regular);
        if (!files->italic.empty()) CheckInside(files->italic);
    }
    const nlohmann::json sounds = manifest.value("sounds", nlohmann::json::object());
    for (const auto& sound : sounds.items()) {
        const auto file = catalog.FindSound(sound.key());
        FUZZ_CHECK(file.has_value());
        CheckInside(*file);
    }
    if (const auto emoji = catalog.EmojiFont()) CheckInside(*emoji);
    return 0;
}
