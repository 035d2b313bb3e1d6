#pragma once

#include <string_view>

namespace vornel::platform_log {

// The platform's debug log (standard error, prefixed). Only the game's Logger
// writes here, and only in builds with ENABLE_LOG.
void Debug(std::string_view message);
// The platform's error log (standard error). Always on: failures the player or
// a maintainer must be able to see, such as a damaged store moved aside.
void Error(std::string_view message);

}  // namespace vornel::platform_log
