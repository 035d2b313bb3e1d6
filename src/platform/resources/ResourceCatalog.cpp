/*
 * Turns the manifest's JSON into lookup tables for sprites, fonts and sounds. Load reads the text
 * and FromManifest does the rest: it resolves each named file under the assets folder, and reads
 * each picture's header through PngSize, so sizes are known without decoding pixels. A malformed
 * entry throws and no catalog comes back, while a picture whose header cannot be used is only
 * logged and skipped. The Find and Load lookups then just search the filled maps, and an unknown
 * name gives none.
 */
#include "platform/resources/ResourceCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/log/PlatformLog.h"
#include "platform/resources/InstallLayout.h"

namespace vornel {

namespace fs = std::filesystem;

namespace {

// A file the manifest names: relative, and inside the assets folder.
fs::path InsideAssets(const fs::path& assetsDir, const std::string& relative,
                      const fs::path& manifestFile) {
    // Normalising first folds inner "..": "Images/../a.png" becomes "a.png" and passes, while
    // "Images/../../a.png" becomes "../a.png", whose first part gives it away.
    const fs::path rel = fs::path(relative).lexically_normal();
    if (relative.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..") {
        throw std::runtime_error(manifestFile.string() + ": \"" + relative +
                                 "\" must be a file inside the assets folder");
    }
    return assetsDir / rel;
}

// One object of the manifest (an empty one when absent).
const nlohmann::json& Section(const nlohmann::json& manifest, const char* key) {
    // Static because a reference to it is returned, and the callers' loops go on using that
    // reference after this call.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const auto it = manifest.find(key);
    if (it == manifest.end()) return kEmpty;
    // Thrown as a JSON exception so that the handler in FromManifest catches it and puts the
    // manifest's path in front.
    if (!it->is_object())
        throw nlohmann::json::other_error::create(501, std::string(key) + " must be an object",
                                                  nullptr);
    return *it;
}

}  // namespace

std::optional<std::pair<int, int>> ResourceCatalog::PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG opens with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 4
    // of width and 4 of height, 24 in all. A shorter file fails the read.
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return std::nullopt;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return std::nullopt;
    // PNG stores numbers with the high byte first, so the bytes 00 00 02 00 give 512 whatever the
    // machine's own byte order.
    auto be32 = [&](int at) {
        return (static_cast<std::uint32_t>(head[at]) << 24u) |
               (static_cast<std::uint32_t>(head[at + 1]) << 16u) |
               (static_cast<std::uint32_t>(head[at + 2]) << 8u) |
               static_cast<std::uint32_t>(head[at + 3]);
    };
    const std::uint32_t w = be32(16), h = be32(20);
    // The upper bound also guarantees that the casts to int below cannot overflow.
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(w), static_cast<int>(h)};
}

ResourceCatalog ResourceCatalog::Load(const fs::path& assetsDir) {
    const fs::path manifestFile = assetsDir / "manifest.json";
    std::ifstream in(manifestFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the asset manifest " + manifestFile.string());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FromManifest(text, assetsDir);
}

ResourceCatalog ResourceCatalog::FromManifest(std::string_view manifestJson,
                                              const fs::path& assetsDir) {
    const fs::path manifestFile = assetsDir / "manifest.json";
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(manifestJson);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(manifestFile.string() + ": not valid JSON (" + e.what() + ")");
    }

    ResourceCatalog catalog;
    catalog.dir_ = assetsDir;
    try {
        // `value` throws a JSON exception when the top level is not an object, so Section can rely
        // on having one.
        catalog.scale_ = manifest.value("scale", 1.0f);
        // Negating the comparison makes NaN fail as well, and a zero scale would divide by zero in
        // the sizes below. This runtime_error is no JSON exception, so it passes the handler below
        // unchanged; that is why it names the manifest itself.
        if (!(catalog.scale_ > 0.0f) || !std::isfinite(catalog.scale_)) {
            throw std::runtime_error(manifestFile.string() + ": scale must be a positive number");
        }
        for (const auto& [path, entry] : Section(manifest, "images").items()) {
            const fs::path file =
                InsideAssets(assetsDir, entry.at("file").get<std::string>(), manifestFile);
            const auto pixels = PngSize(file);
            if (!pixels) {
                platform_log::Error("picture missing, not a PNG or over " +
                                    std::to_string(kMaxPictureSide) + " pixels a side, left out: " +
                                    file.string());
                continue;
            }
            auto sprite = std::make_shared<Sprite>();
            sprite->path = path;
            sprite->file = file.string();
            // An entry may carry its own scale (icons drawn at their final pixel size).
            const float scale = entry.value("scale", catalog.scale_);
            if (!(scale > 0.0f) || !std::isfinite(scale)) {
                throw std::runtime_error(manifestFile.string() + ": " + path +
                                         ": scale must be a positive number");
            }
            // A 400x200 PNG at scale 2 measures 200x100 design units; with an entry scale of 1 it
            // would measure 400x200.
            sprite->size = {static_cast<float>(pixels->first) / scale,
                            static_cast<float>(pixels->second) / scale};
            sprite->pixelsPerUnit = scale;
            if (entry.contains("border")) {
                const auto border = entry.at("border").get<std::vector<float>>();
                // The count must be tested first: the copy below reads exactly four elements.
                const bool sound =
                    border.size() == 4 && std::all_of(border.begin(), border.end(), [](float b) {
                        return std::isfinite(b) && b >= 0.0f;
                    });
                if (!sound) {
                    throw std::runtime_error(manifestFile.string() + ": " + path +
                                             ": border wants 4 numbers of 0 or more");
                }
                for (std::size_t i = 0; i < 4; ++i) sprite->border[i] = border[i];
            }
            catalog.sprites_[path] = std::move(sprite);
        }
        for (const auto& [path, entry] : Section(manifest, "fonts").items()) {
            FontFiles files;
            files.regular =
                InsideAssets(assetsDir, entry.at("file").get<std::string>(), manifestFile);
            if (entry.contains("italic"))
                files.italic =
                    InsideAssets(assetsDir, entry.at("italic").get<std::string>(), manifestFile);
            // The key "emoji" is reserved: its file goes to EmojiFont alone, FindFont does not
            // know it, and an italic given with it is dropped.
            if (path == "emoji") {
                catalog.emoji_ = files.regular;
            } else {
                catalog.fonts_[path] = std::move(files);
            }
        }
        for (const auto& [name, file] : Section(manifest, "sounds").items()) {
            catalog.sounds_[name] = InsideAssets(assetsDir, file.get<std::string>(), manifestFile);
        }
    } catch (const nlohmann::json::exception& e) {
        // Missing keys and wrongly typed values from all three sections end up here, so callers
        // have one exception type to handle.
        throw std::runtime_error(manifestFile.string() + ": " + e.what());
    }
    return catalog;
}

SpriteRef ResourceCatalog::LoadSprite(std::string_view path) const {
    // The maps use std::less<>, which lets a string_view be looked up without building a
    // std::string.
    const auto it = sprites_.find(path);
    return it == sprites_.end() ? nullptr : it->second;
}

std::optional<FontFiles> ResourceCatalog::FindFont(std::string_view path) const {
    const auto it = fonts_.find(path);
    if (it == fonts_.end()) return std::nullopt;
    return it->second;
}

std::optional<fs::path> ResourceCatalog::FindSound(std::string_view name) const {
    const auto it = sounds_.find(name);
    if (it == sounds_.end()) return std::nullopt;
    return it->second;
}

std::optional<fs::path> ResourceCatalog::EmojiFont() const {
    return emoji_;
}

fs::path ResourceCatalog::DefaultDirectory() {
    // An empty variable counts as unset. A set one is taken as it is, without looking for a
    // manifest in it, so a wrong path shows up only when Load fails.
    if (const char* env = std::getenv("VORNEL_ASSETS"); env != nullptr && *env != '\0') return env;
    if (auto share = InstalledShareDirectory("assets/manifest.json")) return *share / "assets";
    return VORNEL_SOURCE_ASSETS;
}

}  // namespace vornel
