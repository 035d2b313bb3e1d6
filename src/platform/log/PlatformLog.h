#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel::platform_log {

// The platform's debug log (standard error, prefixed). Only the game's Logger
// writes here, and only in builds with ENABLE_LOG.
void Debug(std::string_view message);
// The platform's error log (standard error). Always on: failures the player or
// a maintainer must be able to see, such as a damaged store moved aside.
void Error(std::string_view message);

// What a message quotes of a value it names (a path, an option's text): the
// first kExcerptLength characters (UTF-8 code points), then "..." when there
// are more, so one bad value still makes one readable line.
inline constexpr std::size_t kExcerptLength = 200;
std::string Excerpt(std::string_view value);
// `message` with every occurrence of `value` in it shortened to its Excerpt
// (for messages made elsewhere, such as a library's or an exception's).
std::string ExcerptIn(std::string message, std::string_view value);

}  // namespace vornel::platform_log
