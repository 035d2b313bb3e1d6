#pragma once

// The game's debug log. Both Log operations compile to nothing unless the build
// defines ENABLE_LOG, so release builds log nothing. Never log a key, a pass
// phrase or a stored value.

#include <string>
#include <string_view>

#include "platform/log/PlatformLog.h"

namespace vornel {

class Logger {
  public:
#ifdef ENABLE_LOG
    static constexpr bool ENABLE_LOGS = true;
#else
    static constexpr bool ENABLE_LOGS = false;
#endif
    static constexpr bool isDebugBuild = ENABLE_LOGS;

    static void Log(std::string_view message) {
        if constexpr (ENABLE_LOGS) platform_log::Debug(message);
    }
    // `context` names the object the message is about (a node, a controller).
    static void Log(std::string_view message, std::string_view context) {
        if constexpr (ENABLE_LOGS) {
            std::string line(context);
            line += ": ";
            line += message;
            platform_log::Debug(line);
        }
    }
};

}  // namespace vornel
