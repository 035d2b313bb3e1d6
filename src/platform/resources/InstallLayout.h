#pragma once

// Where the game's shipped files are. An installed game keeps them beside its
// binary, in ../share/vornel-slots (so /usr/bin/vornel-slots reads
// /usr/share/vornel-slots, and an unpacked or moved install works the same);
// a binary run from its build tree falls back to the source tree.

#include <filesystem>
#include <optional>

namespace vornel {

// The running binary's own path (from /proc/self/exe), or none.
std::optional<std::filesystem::path> RunningBinary();

// `binary`/../share/vornel-slots, normalised.
std::filesystem::path ShareDirectoryBeside(const std::filesystem::path& binary);

// The share directory of the running binary when it holds `file` (a path
// relative to it, e.g. "assets/manifest.json"), else none.
std::optional<std::filesystem::path> InstalledShareDirectory(const std::filesystem::path& file);

}  // namespace vornel
