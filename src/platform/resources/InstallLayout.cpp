/*
 * Finds the shipped files by reading the running binary's path, stepping from its folder to the
 * share folder and testing for one file there.
 */
#include "platform/resources/InstallLayout.h"

#include <system_error>

namespace vornel {

namespace fs = std::filesystem;

std::optional<fs::path> RunningBinary() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self;
}

fs::path ShareDirectoryBeside(const fs::path& binary) {
    return (binary.parent_path() / ".." / "share" / "vornel-slots").lexically_normal();
}

std::optional<fs::path> InstalledShareDirectory(const fs::path& file) {
    const auto binary = RunningBinary();
    if (!binary) return std::nullopt;
    fs::path share = ShareDirectoryBeside(*binary);
    std::error_code ec;
    // With `ec` passed, a filesystem error counts as the file being absent instead of throwing.
    if (!fs::is_regular_file(share / file, ec)) return std::nullopt;
    return share;
}

}  // namespace vornel
