#pragma once

// Opens an address with the platform: web pages and app-store addresses.

#include <string>
#include <string_view>
#include <vector>

namespace vornel {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // False when the address was refused (a scheme the game does not use) or
    // could not be handed on. Never waits for the opened program.
    virtual bool Open(std::string_view url) = 0;

    // http, https and market, with a non-empty rest and no control characters
    // or spaces: nothing else is ever handed to the desktop.
    static bool IsAllowed(std::string_view url);
    // The address a desktop browser can open for `url`: store addresses become
    // the store's web pages; everything else stays as it is.
    static std::string DesktopAddress(std::string_view url);
};

// Starts xdg-open directly (no shell) with the address as its one argument.
class XdgLinkOpener final : public LinkOpener {
  public:
    bool Open(std::string_view url) override;
};

// Opens nothing; remembers what it was asked (headless runs and tests).
class RecordingLinkOpener final : public LinkOpener {
  public:
    bool Open(std::string_view url) override {
        if (!IsAllowed(url)) return false;
        opened.emplace_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace vornel
