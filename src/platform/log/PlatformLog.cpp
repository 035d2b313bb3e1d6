/*
 * Writes prefixed lines to standard error, and shortens long values before they are quoted in such
 * lines.
 */
#include "platform/log/PlatformLog.h"

#include <cstdio>
#include <string>

namespace vornel::platform_log {

void Debug(std::string_view message) {
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "[debug] %.*s\n", static_cast<int>(message.size()), message.data());
}

void Error(std::string_view message) {
    std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(message.size()), message.data());
}

std::string Excerpt(std::string_view value) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A code point starts at every byte but a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(value[i]) & 0xC0u) == 0x80u) continue;
        // Reached at the first byte of character 201, so the cut never splits a code point.
        if (characters == kExcerptLength) return std::string(value.substr(0, i)) + "...";
        ++characters;
    }
    return std::string(value);
}

std::string ExcerptIn(std::string message, std::string_view value) {
    const std::string shortened = Excerpt(value);
    // An empty value would match at the same place forever. The dots can also outweigh the cut:
    // 201 ASCII characters would become 203.
    if (value.empty() || shortened.size() >= value.size()) return message;
    for (std::size_t at = message.find(value); at != std::string::npos;
         at = message.find(value, at + shortened.size())) {
        message.replace(at, value.size(), shortened);
    }
    return message;
}

}  // namespace vornel::platform_log
