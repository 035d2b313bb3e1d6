#include "platform/log/PlatformLog.h"

#include <cstdio>

namespace vornel::platform_log {

void Debug(std::string_view message) {
    std::fprintf(stderr, "[debug] %.*s\n", static_cast<int>(message.size()), message.data());
}

void Error(std::string_view message) {
    std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace vornel::platform_log
