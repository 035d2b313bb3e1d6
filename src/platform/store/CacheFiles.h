#pragma once

// Whole-file reads and writes in the game's cache directory. A write goes to
// a temporary file beside the target and is renamed over it, so a reader sees
// the old file or the new one, never half of one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::cache_files {

bool Exists(const std::filesystem::path& file);
// None when the file cannot be read or holds more than `maxBytes`.
std::optional<std::string> ReadWhole(const std::filesystem::path& file, std::size_t maxBytes,
                                     std::string& error);
// Creates the directory when needed (mode 0700). False, with the reason in
// `error`, when nothing was written.
bool WriteWhole(const std::filesystem::path& file, std::string_view bytes, std::string& error);
void Remove(const std::filesystem::path& file);

}  // namespace vornel::cache_files
