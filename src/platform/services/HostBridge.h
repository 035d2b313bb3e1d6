#pragma once

// The bridge to the host activity that runs the game, and the intents it can
// start. On a phone this is the Java bridge; on the desktop the activity is
// the game's own window, and an intent's action names one of the platform's
// own screens.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vornel {

struct Intent {
    std::string action;
    int flags = 0;
    std::map<std::string, std::string, std::less<>> extras;

    // Android's flag that starts the activity in a new task.
    static constexpr int FLAG_ACTIVITY_NEW_TASK = 268'435'456;

    void setAction(std::string_view value) { action = std::string(value); }
    void setFlags(int value) { flags = value; }
    void putExtra(std::string_view key, std::string_view value) {
        extras[std::string(key)] = std::string(value);
    }
};

class HostActivity {
  public:
    virtual ~HostActivity() = default;
    virtual std::string getPackageName() const = 0;
    // Throws std::runtime_error when nothing handles the intent.
    virtual void startActivity(const Intent& intent) = 0;
};

class HostBridge {
  public:
    virtual ~HostBridge() = default;
    // The activity held by the class named `className`. Throws
    // std::runtime_error when there is no such class.
    virtual HostActivity& CurrentActivity(std::string_view className) = 0;
};

// The desktop's: one activity under one class name, with a handler per action.
class DesktopHostBridge final : public HostBridge, public HostActivity {
  public:
    DesktopHostBridge(std::string className, std::string packageName)
        : className_(std::move(className)), packageName_(std::move(packageName)) {}

    void Handle(std::string action, std::function<void(const Intent&)> handler) {
        handlers_[std::move(action)] = std::move(handler);
    }

    HostActivity& CurrentActivity(std::string_view className) override {
        if (className != className_) {
            throw std::runtime_error("no activity class " + std::string(className));
        }
        return *this;
    }
    std::string getPackageName() const override { return packageName_; }
    void startActivity(const Intent& intent) override {
        const auto it = handlers_.find(intent.action);
        if (it == handlers_.end() || !it->second) {
            throw std::runtime_error("no activity handles " + intent.action);
        }
        it->second(intent);
    }

  private:
    std::string className_;
    std::string packageName_;
    std::map<std::string, std::function<void(const Intent&)>, std::less<>> handlers_;
};

}  // namespace vornel
