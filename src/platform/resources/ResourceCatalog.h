#pragma once

// Pictures, fonts and sounds by resource path ("Images/bt_spin",
// "Fonts/Rambla-Bold", "button"), through the manifest shipped with the assets:
//
//   {"scale": 2,
//    "images": {"Images/bg": {"file": "Images/bg.png", "border": [l, b, r, t]}, ...},
//    "fonts":  {"Fonts/Rambla-Bold": {"file": "...ttf", "italic": "...ttf"}, ...},
//    "sounds": {"button": "Sounds/button.ogg", ...}}
//
// Picture files are drawn at `scale` pixels per design unit; a sprite's size is
// its PNG's pixel size divided by the scale. Borders are in design units.

#include <filesystem>
#include <map>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Parts.h"

namespace vornel {

struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path italic;  // empty: the regular face, slanted by the renderer
};

class ResourceCatalog {
public:
    ResourceCatalog() = default;

    // Reads `assetsDir`/manifest.json. Throws std::runtime_error naming the
    // file when it is missing or malformed. Pictures whose files are missing or
    // are not PNG are left out (and logged): they load as none.
    static ResourceCatalog Load(const std::filesystem::path& assetsDir);
    // The same from the manifest's text, as if read from `assetsDir`/manifest.json:
    // every file it names must lie inside `assetsDir` (the pictures are read
    // from there for their sizes).
    static ResourceCatalog FromManifest(std::string_view manifestJson,
                                        const std::filesystem::path& assetsDir);

    // The sprite at `path`, or none when the path names no picture.
    SpriteRef LoadSprite(std::string_view path) const;
    std::optional<FontFiles> FindFont(std::string_view path) const;
    // The file of a sound clip, or none.
    std::optional<std::filesystem::path> FindSound(std::string_view name) const;
    // The emoji fallback font, if any.
    std::optional<std::filesystem::path> EmojiFont() const;

    float scale() const { return scale_; }
    const std::filesystem::path& directory() const { return dir_; }
    std::size_t imageCount() const { return sprites_.size(); }
    // Every picture, in path order.
    std::vector<SpriteRef> AllSprites() const {
        std::vector<SpriteRef> all;
        for (const auto& [path, sprite] : sprites_) all.push_back(sprite);
        return all;
    }

    // The assets shipped with this build: $VORNEL_ASSETS when set, else those
    // of the install the binary runs from (../share/vornel-slots/assets beside
    // it), else the source tree's assets/.
    static std::filesystem::path DefaultDirectory();

    // The largest picture side the game takes from its own files.
    static constexpr int kMaxPictureSide = 8192;
    // Pixel size of a PNG file from its header, or none when it is not a PNG
    // or is over kMaxPictureSide a side.
    static std::optional<std::pair<int, int>> PngSize(const std::filesystem::path& file);

private:
    std::filesystem::path dir_;
    float scale_ = 1.0f;
    std::map<std::string, SpriteRef, std::less<>> sprites_;
    std::map<std::string, FontFiles, std::less<>> fonts_;
    std::map<std::string, std::filesystem::path, std::less<>> sounds_;
    std::optional<std::filesystem::path> emoji_;
};

}  // namespace vornel
