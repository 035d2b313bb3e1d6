#pragma once

// The demo ad network's memory of the player's consent answer:
// ads.sqlite3 in the data directory, table consent(one, choice), one row.
// The same rules as every service file: durable on return, a damaged or
// foreign file set aside. None: kept in memory only (tests).

#include <filesystem>
#include <memory>
#include <optional>

namespace vornel {

class DemoConsentStore {
  public:
    static constexpr const char* kFileName = "ads.sqlite3";

    explicit DemoConsentStore(const std::optional<std::filesystem::path>& path);
    ~DemoConsentStore();

    // True: consented; false: did not; none: never asked.
    std::optional<bool> Choice() const;
    void SetChoice(bool consented);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vornel
