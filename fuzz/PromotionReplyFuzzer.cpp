// The promotion server's reply ("IMAGE_URL|LINK", at most 4 KiB) as
// WWWBannerInfo takes it apart: the fields; the link, which when taken is one
// the link opener takes too, https or market only and without a control
// character for the log line; then the picture's cache name, which becomes a
// file name in the cache directory and so must never reach another folder.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "online/CrossPromotion.h"
#include "platform/services/LinkOpener.h"

namespace {

bool PlainNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vornel;
    const std::string_view body = fuzz::AsText(data, size);
    const auto reply = ParsePromotionReply(body);
    if (!reply) {
        FUZZ_CHECK(body.find('|') == std::string_view::npos || body.front() == '|');
        return 0;
    }
    FUZZ_CHECK(!reply->imageUrl.empty());
    FUZZ_CHECK(reply->imageUrl.find('|') == std::string::npos);
    FUZZ_CHECK(reply->link.find('|') == std::string::npos);
    FUZZ_CHECK(body.starts_with(reply->imageUrl + "|" + reply->link));

    if (IsPromotionLink(reply->link) && !reply->link.empty()) {
        FUZZ_CHECK(reply->link.starts_with("https://") || reply->link.starts_with("market://"));
        FUZZ_CHECK(LinkOpener::IsAllowed(reply->link));
        FUZZ_CHECK(std::none_of(reply->link.begin(), reply->link.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        }));
    }

    const auto name = BannerCacheName(reply->imageUrl);
    if (!name) return 0;
    FUZZ_CHECK(name->size() >= 3 && name->size() <= 128);
    FUZZ_CHECK(name->front() != '.');
    FUZZ_CHECK(std::all_of(name->begin(), name->end(), PlainNameCharacter));
    FUZZ_CHECK(reply->imageUrl.ends_with(*name));

    // As the picture's path is made: one file straight inside the cache folder.
    const std::filesystem::path cacheDir = "/cache/vornel-slots";
    const std::filesystem::path file = cacheDir / *name;
    FUZZ_CHECK(file.parent_path() == cacheDir);
    FUZZ_CHECK(file.lexically_normal() == file);
    (void)CachesAsPng(*name);
    return 0;
}
