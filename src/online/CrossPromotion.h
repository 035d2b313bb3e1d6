#pragma once

// The pieces of the cross-promotion that need no engine: the server's reply,
// the picture's cache name and its encoding, and the language code.

#include <optional>
#include <string>
#include <string_view>

#include "platform/services/SystemLanguage.h"

namespace vornel {

struct PromotionReply {
    std::string imageUrl;  // field 0
    std::string link;      // field 1, may be empty
};

// The reply split at every "|": usable with two fields or more and a first
// field that is not empty; the third and later are ignored.
std::optional<PromotionReply> ParsePromotionReply(std::string_view body);

// The part of the image address after its last "/" when it is a plain file
// name: letters, digits, ".", "_" and "-", no leading dot, 3 to 128
// characters. Anything else (a name that could reach another folder, a query,
// an escape) is none: the picture is then neither cached nor shown.
std::optional<std::string> BannerCacheName(std::string_view imageUrl);
// A link the popup may open: empty (its buttons then open nothing), or an
// https:// or market:// address with more after the scheme and no space or
// control character. Anything else (an http:// page, a file, a line break
// that would forge a log line) refuses the whole promotion.
bool IsPromotionLink(std::string_view link);
// PNG when the name's last three characters are "png" in any case, else JPEG.
bool CachesAsPng(std::string_view cacheName);

// The two-letter code the server is asked in ("en" for any other language).
const char* LanguageCode(SystemLanguage language);

}  // namespace vornel
