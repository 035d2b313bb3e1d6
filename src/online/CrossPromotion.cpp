// Game: the cross-promotion banner fetched from the promotion server.

#include "online/CrossPromotion.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/log/PlatformLog.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PictureCodec.h"
#include "platform/services/LinkOpener.h"
#include "platform/store/CacheFiles.h"
#include "platform/store/CacheWriter.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/PopupParts.h"

namespace vornel {

namespace {

// A cached picture is no larger than a downloaded one may be.
constexpr std::size_t kMaxCachedBytes = 4 * 1024 * 1024;

void Fail(const std::string& why) {
    platform_log::Error("cross-promotion: " + why);
}

// Outside text quoted for the one log line: at most 200 characters, every
// byte outside printable ASCII (a line break, an escape sequence) and every
// quote or backslash escaped.
std::string Quoted(std::string_view text) {
    // Counts input bytes, so the escaped text can come out longer than this.
    static constexpr std::size_t kMaxQuoted = 200;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMaxQuoted; ++i) {
        // Unsigned first: where char is signed, a byte from 0x80 up would be negative and give a
        // wrong index into kHex.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            out += "\\x";
            out += kHex[c >> 4u];
            out += kHex[c & 0xfu];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    // The full length is added only when text was cut: 250 bytes show the first 200 and then "
    // (250 bytes)".
    if (text.size() > kMaxQuoted) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// " (connection error: the reason)" for the log.
std::string Outcome(const HttpRequest& request) {
    return " (" + std::string(ToString(request.result)) +
           (request.error.empty() ? "" : ": " + request.error) + ")";
}

}  // namespace

// Splits at the first bar and ends the link at the second, if there is one: "IMAGE|LINK|MORE"
// gives IMAGE and LINK. No bar or an empty image gives nothing, while "IMAGE|" gives an empty
// link, which IsPromotionLink accepts.
std::optional<PromotionReply> ParsePromotionReply(std::string_view body) {
    const std::size_t first = body.find('|');
    if (first == std::string_view::npos || first == 0) return std::nullopt;
    const std::string_view rest = body.substr(first + 1);
    return PromotionReply{std::string(body.substr(0, first)),
                          std::string(rest.substr(0, rest.find('|')))};
}

// Takes what follows the last slash as the file name in the cache directory. The allowed
// characters hold no path separator, and a leading dot is refused, which rules out "..". An
// address with a query, such as "a.png?v=2", gives nothing because of the '?' and '='.
std::optional<std::string> BannerCacheName(std::string_view imageUrl) {
    const std::size_t slash = imageUrl.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? imageUrl : imageUrl.substr(slash + 1);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
    if (!plain || name.size() < 3 || name.size() > 128 || name.front() == '.') return std::nullopt;
    return std::string(name);
}

bool IsPromotionLink(std::string_view link) {
    // An empty link is valid: the banner can still be shown without a destination.
    if (link.empty()) return true;
    // 8 and 9 are the lengths of the two prefixes, so at least one character must follow. The
    // match is case-sensitive.
    const bool scheme = (link.starts_with("https://") && link.size() > 8) ||
                        (link.starts_with("market://") && link.size() > 9);
    return scheme && std::none_of(link.begin(), link.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               // Refuses spaces, control characters and DEL; the unsigned cast keeps bytes from
               // 0x80 up from counting as control characters.
               return u <= 0x20 || u == 0x7f;
           });
}

// Looks at the last three letters in any case, without asking for a dot: "a.PNG" is true. Every
// other ending is written as JPEG.
bool CachesAsPng(std::string_view cacheName) {
    if (cacheName.size() < 3) return false;
    std::string last(cacheName.substr(cacheName.size() - 3));
    for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return last == "png";
}

// The code goes to the promotion server as the lang parameter. Plain Chinese shares "zh" with
// Simplified, and Traditional has its own "tw".
const char* LanguageCode(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Arabic:
            return "ar";
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            return "zh";
        case SystemLanguage::ChineseTraditional:
            return "tw";
        case SystemLanguage::French:
            return "fr";
        case SystemLanguage::German:
            return "de";
        case SystemLanguage::Indonesian:
            return "id";
        case SystemLanguage::Italian:
            return "it";
        case SystemLanguage::Japanese:
            return "ja";
        case SystemLanguage::Korean:
            return "ko";
        case SystemLanguage::Portuguese:
            return "pt";
        case SystemLanguage::Russian:
            return "ru";
        case SystemLanguage::Spanish:
            return "es";
        case SystemLanguage::Thai:
            return "th";
        case SystemLanguage::Turkish:
            return "tr";
        case SystemLanguage::Vietnamese:
            return "vi";
        case SystemLanguage::English:
        case SystemLanguage::Other:
            return "en";
    }
    // Reached only by a value that is none of the enumerators above. With no default label, a
    // compiler can warn when a new one is not handled.
    return "en";
}

std::string Game::Language() const {
    return LanguageCode(systemLanguage);
}

// Fetches the reply, then works through it in the completion step: each failed check logs its
// reason and ends the attempt. A cached picture that decodes is shown without a download;
// otherwise WWWBannerImage fetches it.
void Game::WWWBannerInfo() {
    NoteService("WWWBannerInfo");
    if (CROSS_URL.empty() || http == nullptr) {
        Logger::Log("no cross-promotion server configured", "Game");
        return;
    }
    // Both parameters are joined with '&', so CROSS_URL must already contain the start of its
    // query.
    const std::string url = CROSS_URL + "&platform=" + (isIOS ? "ios" : "android") +
                            "&lang=" + Language();
    std::shared_ptr<const HttpRequest> request = http->GetText(url);
    // Letting go of the request when the step ends releases it.
    engine_.scheduler().WaitFor(request->completion, node().lifetime(), [this, request] {
        if (request->result != HttpResult::Success) {
            Fail("the server did not answer" + Outcome(*request));
            return;
        }
        const std::optional<PromotionReply> reply = ParsePromotionReply(request->text);
        if (!reply) {
            Fail("the server's reply is not IMAGE|LINK");
            return;
        }
        // Checked before any picture work, because the link is handed on unchanged to the banner's
        // buttons.
        if (!IsPromotionLink(reply->link)) {
            Fail("the promotion's link " + Quoted(reply->link) +
                 " is not an https:// or market:// address");
            return;
        }
        const std::optional<std::string> name = BannerCacheName(reply->imageUrl);
        if (!name) {
            Fail("the picture's address does not end in a plain file name");
            return;
        }
        const std::filesystem::path path = std::filesystem::path(temporaryCachePath) / *name;
        // The file name alone is the cache key, so a changed picture is fetched only if the server
        // gives it a new name.
        if (cache_files::Exists(path)) {
            std::string error;
            std::shared_ptr<const PixelImage> texture;
            // error carries the reason of whichever step failed, reading or decoding, to the log
            // line below.
            if (auto bytes = cache_files::ReadWhole(path, kMaxCachedBytes, error)) {
                texture = DecodePicture(*bytes, error);
            }
            if (texture) {
                if (!isBanner) ShowBanner(texture, reply->link);
                return;
            }
            // A cached picture that no longer decodes is fetched again.
            Fail("the cached picture " + path.string() + " is unusable (" + error +
                 "): fetching it again");
            // The file is removed and control falls through to the download, which writes it anew
            // under the same name.
            cache_files::Remove(path);
        }
        WWWBannerImage(reply->imageUrl, reply->link);
    });
}

// Downloads the picture, hands it to the cache and shows it. The cache name is worked out again
// from the request's own address.
void Game::WWWBannerImage(const std::string& imageUrl, const std::string& link) {
    NoteService("WWWBannerImage");
    if (http == nullptr) return;
    std::shared_ptr<const HttpRequest> request = http->GetPicture(imageUrl);
    engine_.scheduler().WaitFor(request->completion, node().lifetime(), [this, request, link] {
        if (request->result != HttpResult::Success || !request->picture) {
            Fail("the picture did not come" + Outcome(*request));
            return;
        }
        const std::optional<std::string> name = BannerCacheName(request->url);
        if (!name) return;  // never shown without a cache name, as the reply was checked
        const std::filesystem::path path = std::filesystem::path(temporaryCachePath) / *name;
        // The picture as decoded, re-encoded by the name's ending.
        CacheWriter::Encode encode = [picture = request->picture,
                                      png = CachesAsPng(*name)](std::string& error) {
            // The closure shares ownership of the picture, so it can still encode after this step
            // and its request are gone.
            return png ? EncodePng(*picture, error) : EncodeJpeg(*picture, error);
        };
        if (cacheWriter != nullptr) {
            cacheWriter->Write(path, std::move(encode));
        } else {
            // Without a writer the encoding and the file write run right here, before the banner
            // appears.
            std::string error;
            const std::string bytes = encode(error);
            // Empty bytes mean the encoder failed; testing them first keeps an empty file out of
            // the cache.
            if (bytes.empty() || !cache_files::WriteWhole(path, bytes, error)) {
                // Shown all the same: only the next showing costs a download again.
                Fail("the picture was not cached (" + error + ")");
            }
        }
        // Asked again because another banner may have opened during the download.
        if (!isBanner) ShowBanner(request->picture, link);
    });
}

// Builds the popup: a dimmer, the picture as a button, and on it a close and a download button.
// isBanner is set before anything is built, so a second call returns early while one banner is up.
void Game::ShowBanner(std::shared_ptr<const PixelImage> texture, const std::string& link) {
    if (isBanner || !texture || coverView == nullptr) return;
    isBanner = true;
    NoteService("ShowBanner");

    Node& popup = AddDimmer("Banner Popup", 0.3f);

    // Read before the texture is moved into the sprite below, which leaves the pointer empty.
    const int w = texture->width;
    const int h = texture->height;
    auto sprite = std::make_shared<Sprite>();
    sprite->path = "Cross Promotion";
    sprite->size = {static_cast<float>(w), static_cast<float>(h)};
    sprite->pixels = std::move(texture);

    const auto close = [this, &popup, alive = popup.lifetime()](bool open, const std::string& to) {
        // The handle is tested before popup is touched, since the reference would dangle once the
        // popup is destroyed; a late second press ends here.
        if (alive.expired()) return;
        PlaySound(buttonSound, 1.0f, 0.0);
        // A link that fails to open is only logged; the popup closes either way.
        if (open && linkOpener != nullptr && !linkOpener->Open(to)) {
            Fail("the link " + Quoted(to) + " was not opened");
        }
        engine_.DestroyNow(popup);
        isBanner = false;
    };
    const auto openAndClose = [close, link] { close(true, link); };

    Node& banner = popup.AddChild(CreateButton("Banner", sprite, {0.0f, 0.0f}, openAndClose, "", ""));
    const Vec2 centre = PopupCenter();
    banner.localPosition = {centre.x, centre.y, 0.0f};
    // The factor 1.1 keeps a margin around the picture. The larger ratio sets the scale so that
    // both sides fit, and a picture that already fits is not enlarged. In an area of 1000 by 600,
    // a 1000 by 400 picture has ratios 1.1 and 0.73, so s is about 0.91 and it is drawn about 909
    // wide.
    const float fw = static_cast<float>(w) * 1.1f;
    const float fh = static_cast<float>(h) * 1.1f;
    if (fw > SAFE_SIZE.x || fh > SAFE_SIZE.y) {
        const float s = 1.0f / std::max(fw / SAFE_SIZE.x, fh / SAFE_SIZE.y);
        banner.localScale = {s, s, 1.0f};
    }

    Node& closeButton = banner.AddChild(CreateButton(
        "Close Button", "Images/bt_close", {0.0f, 0.0f}, [close] { close(false, {}); }, "", ""));
    // Ten units in from the corner: a 600 by 400 picture puts it at (290, 190). As a child of the
    // banner it shrinks with it.
    closeButton.localPosition = {static_cast<float>(w / 2 - 10), static_cast<float>(h / 2 - 10),
                                 0.0f};

    Node& download = banner.AddChild(
        CreateButton("Download Button", "Images/bt_blue", {320.0f, 80.0f}, openAndClose, "", ""));
    // Near the edge opposite the close button: a height of 400 gives -140. The offset is in
    // picture units, before the banner's scale.
    download.localPosition = {0.0f, static_cast<float>(60 - h / 2), 0.0f};
    Node& label = download.AddChild(CreateLabel("Download", COMMON_FONT, "DOWNLOAD", 40,
                                                Color{1.0f, 1.0f, 1.0f, 1.0f}, Vec2{320.0f, 80.0f},
                                                TextAnchor::MiddleCenter, 1.0f));
    popup::Outline(label);

    // Not kept (a full disk), the promotion may come back sooner.
    KeepOrLog({{"banner", text::FormatDateTime(engine_.wallClock().UtcNow())}});
}

}  // namespace vornel
