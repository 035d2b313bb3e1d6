/*
 * Checks an address, turns store addresses into web ones and starts the desktop's opener on the
 * result. Open runs these steps in that order, so a refused address never reaches a new process.
 */
#include "platform/services/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <string>
#include <thread>

#include "platform/log/PlatformLog.h"

extern char** environ;

namespace vornel {

bool LinkOpener::IsAllowed(std::string_view url) {
    static constexpr std::array<std::string_view, 3> kSchemes{"https://", "http://", "market://"};
    bool schemeOk = false;
    for (std::string_view scheme : kSchemes) {
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) schemeOk = true;
    }
    if (!schemeOk) return false;
    for (char c : url) {
        // As a signed char, UTF-8 bytes from 0x80 up would be negative and fail the test for 0x20
        // or less.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string LinkOpener::DesktopAddress(std::string_view url) {
    // A desktop has no store app for "market://": the same pages on the web.
    static constexpr std::string_view kDetails = "market://details?";
    static constexpr std::string_view kSearch = "market://search?";
    if (url.substr(0, kDetails.size()) == kDetails) {
        return "https://play.google.com/store/apps/details?" +
               std::string(url.substr(kDetails.size()));
    }
    if (url.substr(0, kSearch.size()) == kSearch) {
        return "https://play.google.com/store/search?" + std::string(url.substr(kSearch.size()));
    }
    return std::string(url);
}

bool XdgLinkOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        platform_log::Error("refused to open an address of an unexpected form");
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = DesktopAddress(url);
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Returns an error number directly instead of setting errno.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        platform_log::Error("could not start xdg-open to open a link");
        return false;
    }
    // Reap the opener in the background: the game never waits for it.
    std::thread([pid] {
        int status = 0;
        // Without this wait the finished opener would stay a zombie for as long as the game runs.
        waitpid(pid, &status, 0);
    }).detach();
    // True means only that the opener started; its exit status is not looked at.
    return true;
}

}  // namespace vornel
