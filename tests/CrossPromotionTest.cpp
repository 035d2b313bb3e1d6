// The cross-promotion: the reply, cache names and languages on their own; the
// popup's fit rule and buttons; then whole fetches over HTTPS against a local
// server, with the cache, and every kind of bad input ending in nothing shown
// or stored.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/GameApp.h"
#include "app/ScriptedPresses.h"
#include "core/Game.h"
#include "online/CrossPromotion.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/input/PointerInput.h"
#include "platform/net/PictureCodec.h"
#include "platform/services/LinkOpener.h"
#include "platform/store/CacheWriter.h"
#include "platform/text/RegionalFormat.h"
#include "storage/SecurityPrefs.h"
#include "support/GameFixture.h"
#include "support/HttpsTestServer.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::HttpsTestServer;

// Builds a one-colour picture, opaque unless the caller passes another alpha. The width is widened
// to size_t before the multiplication, so the pixel count isn't worked out in int.
std::shared_ptr<const PixelImage> Picture(int w, int h, std::uint32_t argb = 0xff3366ccu) {
    auto image = std::make_shared<PixelImage>();
    image->width = w;
    image->height = h;
    image->argb.assign(static_cast<std::size_t>(w) * h, argb);
    return image;
}

std::string PngBytes(int w, int h) {
    std::string error;
    return EncodePng(*Picture(w, h), error);
}

// The reply is split at bars: the first field is the picture's address, the second the link, and
// further fields are dropped. A bar must be present and the first field must not be empty, but an
// empty link is accepted.
TEST(PromotionReply, NeedsTwoFieldsAndAnImageAddress) {
    struct Case {
        const char* body;
        bool usable;
        const char* image;
        const char* link;
    } cases[] = {
        {"https://h/img/promo.png|market://details?id=x", true, "https://h/img/promo.png",
         "market://details?id=x"},
        {"https://h/a.png|https://l|ignored|too", true, "https://h/a.png", "https://l"},
        {"https://h/a.png|", true, "https://h/a.png", ""},
        {"https://h/a.png", false, "", ""},
        {"|https://l", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto reply = ParsePromotionReply(c.body);
        // ASSERT_EQ leaves the test on a mismatch, so the skip below is reached just for bodies
        // that were meant to be unusable.
        ASSERT_EQ(reply.has_value(), c.usable) << c.body;
        if (!reply) continue;
        EXPECT_EQ(reply->imageUrl, c.image);
        EXPECT_EQ(reply->link, c.link);
    }
}

// The cache name is the last part of the picture's address, kept as it is, case included. Since it
// becomes a file name on disk, a name with a leading dot, a percent escape, a query or a space
// gives nullopt, and such a picture has no place in the cache.
TEST(PromotionReply, CachesOnlyUnderPlainFileNamesEncodedByTheirEnding) {
    EXPECT_EQ(BannerCacheName("https://h/img/promo.png"), "promo.png");
    EXPECT_EQ(BannerCacheName("https://h/x/Summer_Sale-2.JPG"), "Summer_Sale-2.JPG");
    for (const char* bad :
         {"https://h/img/..", "https://h/img/.hidden", "https://h/img/a%2Fb", "https://h/img/ab",
          "https://h/img/", "https://h/img/p.png?v=2", "https://h/img/a b.png"}) {
        EXPECT_EQ(BannerCacheName(bad), std::nullopt) << bad;
    }
    // The longest name accepted is 128 characters; 129 is refused. A name without an ending passes
    // here too.
    EXPECT_TRUE(BannerCacheName("https://h/" + std::string(128, 'a')));
    EXPECT_FALSE(BannerCacheName("https://h/" + std::string(129, 'a')));

    // The ending is compared without regard to case. Any name not ending in .png counts as not
    // PNG, including one that has no ending.
    EXPECT_TRUE(CachesAsPng("PROMO.PNG"));
    EXPECT_TRUE(CachesAsPng("promo.png"));
    EXPECT_FALSE(CachesAsPng("promo.jpeg"));
    EXPECT_FALSE(CachesAsPng("promo.jpg"));
    EXPECT_FALSE(CachesAsPng("promo"));
}

TEST(PromotionReply, LinksAreHttpsOrMarketAddressesOnly) {
    // The last case passes its length, 25, because the string holds a NUL. Built without it, the
    // string would end after the 23 characters before the NUL and would be an allowed link.
    const std::pair<std::string, bool> cases[] = {
        {"https://vornel.example/get", true},
        {"market://details?id=com.dorvik.bingo", true},
        {"https://vornel.example/caf\xC3\xA9", true},
        {"", true},  // the buttons then open nothing
        {"http://vornel.example/get", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://x#Intent;end", false},
        {"https:/vornel.example", false},
        {"https://", false},
        {"market://", false},
        {" https://vornel.example", false},
        {"https://vornel.example/a b", false},
        {"https://vornel.example\r\n[error] forged", false},
        {"https://vornel.example/get\n", false},
        {"https://vornel.example/\x1b]0;title\x07", false},
        {"https://vornel.example/\x7f", false},
        {std::string("https://vornel.example/\0x", 25), false},
    };
    for (const auto& [link, allowed] : cases) EXPECT_EQ(IsPromotionLink(link), allowed) << link;
}

// Territory, encoding and modifier are split off at "_", "-", "." or "@", and case is ignored.
// Chinese is the one language here where the territory decides: TW and HK give "tw", otherwise
// "zh". A language without a code of its own, "C" and an empty locale fall back to "en".
TEST(PromotionReply, TheLanguageCodeComesFromTheLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW.UTF-8", "tw"}, {"zh_HK", "tw"},   {"zh_CN.UTF-8", "zh"}, {"zh", "zh"},
        {"pt_BR.UTF-8", "pt"}, {"de_DE@euro", "de"}, {"ja_JP", "ja"},   {"nl_NL.UTF-8", "en"},
        {"C", "en"},           {"", "en"},        {"es-MX", "es"},       {"TR_tr", "tr"},
    };
    for (const auto& [locale, code] : cases) {
        // Both sides are C strings, so EXPECT_STREQ compares the characters where EXPECT_EQ would
        // compare pointers.
        EXPECT_STREQ(LanguageCode(SystemLanguageFromLocale(locale)), code) << locale;
    }
}

// Calls ShowBanner directly, with no server or fetch, so that layout and buttons can be checked on
// pictures made in memory.
class BannerPopup : public testing::GameFixture {
  protected:
    // Launches the game on a 640 x 1136 screen, the size the expected scales below are worked out
    // from, and swaps in a link opener that records addresses. Call it before Popup(), which looks
    // in the launched game.
    Game& Start() {
        Game& g = Launch(ScreenMetrics::FullScreen(640, 1136, 320));
        g.linkOpener = &links;
        return g;
    }
    Node* Popup() { return game->coverView->FindChild("Banner Popup"); }
    RecordingLinkOpener links;
};

TEST_F(BannerPopup, ABigPictureShrinksToTheSafeAreaASmallOneKeepsItsSize) {
    Game& g = Start();
    ASSERT_EQ(g.SAFE_SIZE, (Vec2{640, 1136}));
    g.ShowBanner(Picture(800, 1200), "https://vornel.example/get");
    Node* banner = Popup()->FindChild("Banner");
    // With the 10% margin 800 x 1200 counts as 880 x 1320. The width is over by 880 / 640 = 1.375
    // and the height by 1320 / 1136 = 1.16, so the larger one, the width, sets the scale for both
    // axes.
    EXPECT_NEAR(banner->localScale.x, 1.0f / 1.375f, 1e-5);
    EXPECT_NEAR(banner->localScale.y, 1.0f / 1.375f, 1e-5);
    // Shrinking is done by the scale alone; the node keeps the picture's own size, so the buttons
    // placed inside it shrink along with it.
    EXPECT_EQ(banner->size, (Vec2{800, 1200}));
    // Showing the popup also stores the current time, as formatted text, under "banner". The fetch
    // tests use this entry as a sign of whether a popup was ever shown.
    EXPECT_EQ(Stored("banner"), text::FormatDateTime(testing::kNow));

    // Clears by hand what a button press would clear, the node and the flag, because ShowBanner
    // adds nothing while a popup is up.
    engine->DestroyNow(*Popup());
    g.isBanner = false;
    g.ShowBanner(Picture(500, 400), "https://vornel.example/get");
    banner = Popup()->FindChild("Banner");
    EXPECT_EQ(banner->localScale, (Vec3{1, 1, 1}));
    // The picture is centred on the safe area and then moved up by half the height of the ad
    // banner.
    EXPECT_EQ(banner->localPosition,
              (Vec3{g.SAFE_POSITION.x, g.SAFE_POSITION.y + g.BANNER_HEIGHT * 0.5f, 0}));
    // Positions count from the picture's centre. For 500 x 400 the close button sits 10 in from
    // the top right corner: 250 - 10 = 240 and 200 - 10 = 190.
    EXPECT_EQ(banner->FindChild("Close Button")->localPosition, (Vec3{240, 190, 0}));
    // The download button sits 60 above the bottom edge: -200 + 60 = -140.
    EXPECT_EQ(banner->FindChild("Download Button")->localPosition, (Vec3{0, -140, 0}));
    EXPECT_EQ(banner->FindChild("Download Button")->FindChild("Download")->text->text, "DOWNLOAD");
    // Odd sizes lose their half pixel.
    engine->DestroyNow(*Popup());
    g.isBanner = false;
    // Half of 501 x 401 is 250.5 x 200.5, cut to 250 x 200 before the 10 is taken off, so the
    // button lands where it does for 500 x 400. The empty link does not keep the popup from
    // showing.
    g.ShowBanner(Picture(501, 401), "");
    EXPECT_EQ(Popup()->FindChild("Banner")->FindChild("Close Button")->localPosition,
              (Vec3{240, 190, 0}));
}

// Checks the limit on each axis by itself and then both together, so that a rule looking at just
// one side, or at the picture's longer side, would fail.
TEST_F(BannerPopup, APictureTooLargeEitherWayShrinksToFit) {
    Game& g = Start();
    ASSERT_EQ(g.SAFE_SIZE, (Vec2{640, 1136}));
    // With the 10% margin a picture fits up to 581 x 1032 pixels.
    const struct {
        const char* name;
        int w, h;
        float scale;
    } cases[] = {
        {"neither", 500, 400, 1.0f},
        {"at the edge both ways", 581, 1032, 1.0f},
        {"a pixel too wide", 582, 1032, 640.0f / (582 * 1.1f)},
        {"a pixel too tall", 581, 1033, 1136.0f / (1033 * 1.1f)},
        {"too wide only", 900, 300, 640.0f / 990.0f},
        {"too tall only", 300, 1500, 1136.0f / 1650.0f},
        {"both, taller", 800, 1200, 1.0f / 1.375f},
        {"both, wider", 1600, 1100, 640.0f / 1760.0f},
    };
    // At the edge 581 * 1.1 = 639.1 and 1032 * 1.1 = 1135.2 still fit, while 582 * 1.1 = 640.2 and
    // 1033 * 1.1 = 1136.3 do not. One pixel too many changes the scale by about 0.0003, well above
    // the tolerance of 0.00001.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g.ShowBanner(Picture(c.w, c.h), "https://vornel.example/get");
        Node* banner = Popup()->FindChild("Banner");
        EXPECT_NEAR(banner->localScale.x, c.scale, 1e-5);
        EXPECT_NEAR(banner->localScale.y, c.scale, 1e-5);
        EXPECT_EQ(banner->localScale.z, 1.0f);
        engine->DestroyNow(*Popup());
        g.isBanner = false;
    }
}

// Pressing the picture itself does the same as the download button: it opens the link and closes
// the popup. The close button just closes it. Each round starts from the state the previous press
// left, which also shows that a closed popup can be followed by a new one.
TEST_F(BannerPopup, OnePopupAtATimeAndItsThreeButtons) {
    Game& g = Start();
    PointerInput input(engine->root());
    const std::string link = "https://vornel.example/get";
    for (const char* press : {"Download Button", "Banner", "Close Button"}) {
        SCOPED_TRACE(press);
        links.opened.clear();
        g.ShowBanner(Picture(500, 400), link);
        // This second call has its own picture and link and must change nothing; the check on the
        // opened link below would catch it replacing the first one.
        g.ShowBanner(Picture(300, 300), "https://other.example");
        int popups = 0;
        // Counts the direct children, since FindChild hands back a single node and would hide a
        // duplicate.
        for (const auto& child : g.coverView->children()) popups += child->name() == "Banner Popup";
        EXPECT_EQ(popups, 1);
        ASSERT_TRUE(ClickNamed(engine->root(), input, press));
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_FALSE(g.isBanner);
        if (std::string(press) == "Close Button") {
            EXPECT_TRUE(links.opened.empty());
        } else {
            // Exactly one entry is expected, so opening the link twice for one press would fail as
            // well.
            EXPECT_THAT(links.opened, ::testing::ElementsAre(link));
        }
    }
}

// Whole fetches through the game, its HTTP client and a local HTTPS server.
class PromotionFetch : public testing::ScratchDirTest {
  protected:
    // The environment is set before any GameApp exists. XDG_CACHE_HOME keeps the picture cache
    // inside the scratch directory, and the zh_TW locale is what makes the request ask for
    // lang=tw.
    PromotionFetch() : ScratchDirTest("vornel-promo-") {
        cert = testing::MakeTestCertificate(dir, "server");
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        setenv("LC_ALL", "zh_TW.UTF-8", 1);
    }
    ~PromotionFetch() override {
        // The game goes first, while its cache directory setting is still in place.
        app.reset();
        unsetenv("XDG_CACHE_HOME");
        unsetenv("LC_ALL");
    }

    // The server answers /cross/ with `reply` (a function of the request) and
    // serves the pictures of `pictures` under /img/.
    void Serve(std::function<std::string()> reply) {
        // Makes a new server with the current `cert`, so a test that wants another certificate, or
        // its own `routes`, sets them before this call.
        server = std::make_unique<HttpsTestServer>(cert);
        if (routes) routes(*server);  // first: they come before the pictures' pattern
        server->server().Get("/cross/", [this, reply](const httplib::Request& req,
                                                      httplib::Response& res) {
            // Keeps the path together with its query string, so a test can compare the whole
            // request.
            query = req.target;
            // `reply` runs once per request rather than when the route is set up. That lets the
            // tests build replies with Url(), which needs `server` to exist already.
            res.set_content(reply(), "text/plain");
        });
        server->server().Get(R"(/img/(.+))", [this](const httplib::Request& req,
                                                    httplib::Response& res) {
            // `pictures` is looked up at request time by the part after /img/. An unknown name
            // gives 404, and what is found is sent as image/png whatever its name or bytes.
            const auto it = pictures.find(req.matches[1]);
            if (it == pictures.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "image/png");
        });
        server->Start();
    }
    // Starts a headless game on the scratch data directory. Call it after Serve(), because the
    // server's address is read here; without a server the address setting is empty.
    void Open(const std::vector<std::string>& more = {}) {
        CommandLine options;
        options.dataDir = dir / "data";
        options.headless = true;
        options.seed = 4;
        options.sets = {"notifications.permission=allowed", "ads.consent_geography=not_eea",
                        "cross_promotion.url=" + (server ? server->Address() : std::string()),
                        "cross_promotion.ca_file=" + cert.cert.string()};
        // Settings in `more` come after the defaults and so replace them. The certificate and TLS
        // tests depend on this order to change ca_file and the url.
        options.sets.insert(options.sets.end(), more.begin(), more.end());
        app = std::make_unique<GameApp>(options);
        app->RunFrames(2);
    }
    // Starts a fetch and runs frames until every request has come back.
    // What it printed on standard error, but for the debug log, is `printed`.
    void Fetch() {
        ::testing::internal::CaptureStderr();
        app->game().WWWBannerInfo();
        // Up to 1200 frames with a 2 ms sleep after each, so a stuck request ends the loop after a
        // few seconds instead of hanging the test.
        for (int i = 0; i < 60 * 20; ++i) {
            app->RunFrames(1);
            if (app->http().inFlight() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const bool done = app->http().inFlight() == 0;
        if (done) {
            // With the requests back, two more frames run and the cache writer is waited for, so
            // that the popup and the files on disk can be checked as soon as Fetch() returns.
            app->RunFrames(2);
            app->cacheWriter().WaitIdle();
        }
        printed.clear();
        // The capture is ended before the assertion below can leave the function. GoogleTest
        // allows one capture of standard error at a time, so one left open would break the next
        // Fetch().
        std::istringstream lines(::testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("[debug] ")) printed.push_back(line);
        }
        // A failed ASSERT in a helper returns from the helper only; the calling test records the
        // failure but carries on.
        ASSERT_TRUE(done);
    }
    std::string Url(const std::string& picture) const { return server->Address("/img/" + picture); }
    bool Shown() { return app->game().coverView->FindChild("Banner Popup") != nullptr; }
    // An empty name gives the cache directory itself, which the broken cache file test uses to
    // create it.
    fs::path Cached(const std::string& name) const { return dir / "cache" / "vornel-slots" / name; }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        // The error code form gives an empty list when the directory doesn't exist yet, instead of
        // throwing. That is the normal state when nothing was cached.
        for (const auto& e : fs::directory_iterator(dir / "cache" / "vornel-slots", ec)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    // Reads the raw bytes; a file that can't be opened gives an empty string.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::CertificateFiles cert;
    std::unique_ptr<HttpsTestServer> server;
    std::map<std::string, std::string> pictures;
    // Optional hook for routes of a test's own, called by Serve() on the new server before the
    // general /img/ pattern is added.
    std::function<void(HttpsTestServer&)> routes;
    std::string query;
    std::vector<std::string> printed;
    std::unique_ptr<GameApp> app;
};

TEST_F(PromotionFetch, ShowsTheServersPictureCachesItAndTheNextTimeAsksOnlyForTheText) {
    pictures["promo.png"] = PngBytes(500, 400);
    Serve([this] { return Url("promo.png") + "|https://vornel.example/get|ignored"; });
    Open();
    Fetch();
    // The language is "tw" because of the locale set in the constructor.
    EXPECT_EQ(query, "/cross/?title=vornel&platform=android&lang=tw");
    ASSERT_TRUE(Shown());
    EXPECT_EQ(app->game().coverView->FindDescendant("Banner")->size, (Vec2{500, 400}));
    std::string error;
    const auto cached = DecodePicture(Read(Cached("promo.png")), error);
    ASSERT_TRUE(cached) << error;
    // Bytes 1 to 3 of a PNG file's signature spell "PNG", which shows the format on disk, not just
    // that the file can be decoded.
    EXPECT_EQ(Read(Cached("promo.png")).substr(1, 3), "PNG");
    EXPECT_EQ(cached->width, 500);
    EXPECT_NE(SecurityPrefs::GetString("banner", ""), "");

    ASSERT_TRUE(app->Press("Download Button"));
    app->RunFrames(1);
    EXPECT_FALSE(Shown());
    EXPECT_THAT(app->openedLinks(), ::testing::ElementsAre("https://vornel.example/get"));

    // From the cache: one text request, no picture.
    Fetch();
    EXPECT_TRUE(Shown());
    // The counts run over both fetches: two requests for the text, but still the single picture
    // request from the first one.
    EXPECT_EQ(server->Count("/cross/"), 2);
    EXPECT_EQ(server->Count("/img/promo.png"), 1);
    // A popup on screen: a second one is not shown.
    Fetch();
    int popups = 0;
    for (const auto& child : app->game().coverView->children()) {
        popups += child->name() == "Banner Popup";
    }
    EXPECT_EQ(popups, 1);
}

TEST_F(PromotionFetch, AJpegNameIsCachedAsJpegAndABrokenCacheFileIsFetchedAgain) {
    pictures["photo.jpeg"] = PngBytes(64, 48);  // what comes is re-encoded by the name
    Serve([this] { return Url("photo.jpeg") + "|https://vornel.example/get"; });
    // The broken file is put in place before the game starts, so the fetch finds a file with the
    // right name whose content can't be decoded. The one picture request below shows that it was
    // not used.
    fs::create_directories(Cached(""));
    std::ofstream(Cached("photo.jpeg")) << "not a picture any more";
    Open();
    Fetch();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(server->Count("/img/photo.jpeg"), 1);
    const std::string bytes = Read(Cached("photo.jpeg"));
    ASSERT_GE(bytes.size(), 3u);
    // FF D8 opens every JPEG file. The casts matter where char is signed, because 0xff would then
    // read as -1 and the comparison would fail.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xff);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xd8);
    EXPECT_THAT(CacheFiles(), ::testing::ElementsAre("photo.jpeg")) << "no temporary file left";
}

struct BadReply {
    const char* name;
    // The reply to /cross/, given the server's picture address of "promo.png".
    std::function<std::string(const std::string& promo, const std::string& base)> reply;
    // Part of the one line on standard error.
    const char* says = "cross-promotion: ";
};

// Without this GoogleTest would print the parameter as raw bytes in its messages.
void PrintTo(const BadReply& r, std::ostream* os) {
    *os << r.name;
}

class BadPromotion : public PromotionFetch, public ::testing::WithParamInterface<BadReply> {};

// Runs once per reply in the list below. Each must leave one error line and no other trace: no
// popup, no flag, no cache file and no stored time. The pictures for all the cases are prepared
// every time, though each reply points at one at most.
TEST_P(BadPromotion, EndsWithNothingShownOrStored) {
    pictures["promo.png"] = PngBytes(100, 100);
    // Starts like a GIF although its name and content type say PNG.
    pictures["fake.png"] = "GIF89a" + std::string(100, '\0');
    const std::string png = PngBytes(300, 300);
    pictures["cut.png"] = png.substr(0, png.size() / 2);
    std::string error;
    const std::string jpeg = EncodeJpeg(*Picture(300, 300), error);
    pictures["cut.jpg"] = jpeg.substr(0, jpeg.size() / 2);
    std::string damaged = png;
    // The compressed data begins four bytes after the start of "IDAT", with a two-byte zlib
    // header. Offset 6 is the first byte behind that header, so the stream still opens normally
    // and goes wrong while inflating.
    damaged[damaged.find("IDAT") + 6] ^= 0x10;  // inflates to nonsense
    pictures["damaged.png"] = damaged;
    // A header that declares 20000 x 20000 pixels and nothing after it.
    std::string huge = png.substr(0, 33);
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = static_cast<char>(20000 >> 8);
        huge[at + 3] = static_cast<char>(20000 & 0xff);
    }
    pictures["huge.png"] = huge;
    // A JPEG whose frame header declares 20000 x 20000.
    pictures["huge.jpg"] = std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x4E\x20\x4E\x20\x03", 12) +
                           std::string(64, '\0');
    routes = [](HttpsTestServer& s) {
        s.server().Get("/img/redirect.png", [&s](const httplib::Request&, httplib::Response& res) {
            // Sends the client from https to a plain http address of a picture that would be fine
            // in itself, so the change of scheme is the thing being refused.
            res.set_redirect("http://127.0.0.1:" + std::to_string(s.port()) + "/img/promo.png");
        });
        s.server().Get("/img/big", [](const httplib::Request&, httplib::Response& res) {
            // 5 MiB in chunks, with no length to refuse it by.
            res.set_chunked_content_provider(
                "image/png", [](size_t offset, httplib::DataSink& sink) {
                    // `offset` is what has been sent so far. At 64 KiB a time the end would come
                    // after 80 chunks; a failed write, once the client has hung up, ends it
                    // sooner.
                    if (offset >= 5u << 20u) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(64 * 1024, 'x');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
    };
    Serve([this] { return GetParam().reply(Url("promo.png"), server->Address()); });
    Open();
    Fetch();
    // Exactly one line also guards the log: a line break copied raw from the reply would split the
    // message and give a second entry.
    ASSERT_EQ(printed.size(), 1u) << ::testing::PrintToString(printed);
    EXPECT_THAT(printed[0], ::testing::StartsWith("[error] cross-promotion: "));
    EXPECT_THAT(printed[0], ::testing::HasSubstr(GetParam().says));
    // Carriage returns and escape characters would not split a line, so they are looked for
    // separately. The link is expected to be quoted with them written out, as \r and \x1b.
    EXPECT_EQ(printed[0].find_first_of("\r\x1b"), std::string::npos) << printed[0];
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(app->game().isBanner);
    EXPECT_THAT(CacheFiles(), ::testing::IsEmpty());
    EXPECT_EQ(SecurityPrefs::GetString("banner", ""), "");
    app->RunFrames(30);  // and the game goes on
    EXPECT_FALSE(app->game().isSpinning);
}

// `promo` is the https address of a good picture and `base` the server's address. The http_image
// case drops the five letters of "https" and puts "http" in front of the rest. The last argument
// turns each name into a test name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadPromotion,
    ::testing::Values(
        BadReply{"no_bar", [](auto& promo, auto&) { return promo; }},
        BadReply{"starts_with_bar", [](auto& promo, auto&) { return "|" + promo; }},
        BadReply{"one_mebibyte",
                 [](auto& promo, auto&) { return promo + "|" + std::string(1 << 20, 'a'); }},
        BadReply{"http_image",
                 [](auto& promo, auto&) { return "http" + promo.substr(5) + "|https://l.example"; }},
        BadReply{"redirect_to_http",
                 [](auto&, auto& base) { return base + "/img/redirect.png|https://l.example"; }},
        BadReply{"not_a_picture",
                 [](auto&, auto& base) { return base + "/img/fake.png|https://l.example"; }},
        BadReply{"truncated_png",
                 [](auto&, auto& base) { return base + "/img/cut.png|https://l.example"; },
                 "a PNG cut short"},
        BadReply{"truncated_jpeg",
                 [](auto&, auto& base) { return base + "/img/cut.jpg|https://l.example"; },
                 "a JPEG cut short"},
        BadReply{"damaged_png",
                 [](auto&, auto& base) { return base + "/img/damaged.png|https://l.example"; },
                 "a damaged PNG: IDAT"},
        BadReply{"http_link", [](auto& promo, auto&) { return promo + "|http://l.example/get"; },
                 "link \"http://l.example/get\" is not an https:// or market:// address"},
        BadReply{"javascript_link",
                 [](auto& promo, auto&) { return promo + "|javascript:alert(1)"; },
                 "link \"javascript:alert(1)\" is not"},
        BadReply{"link_with_a_line_break",
                 [](auto& promo, auto&) {
                     // The "|more" is a third field and is dropped, so the quoted link in the
                     // message ends at [2J.
                     return promo + "|https://l.example\r\n[error] forged\x1b[2J|more";
                 },
                 "link \"https://l.example\\r\\n[error] forged\\x1b[2J\" is not"},
        BadReply{"link_of_3000_line_breaks",
                 [](auto& promo, auto&) {
                     return promo + "|https://l.example/" + std::string(3000, '\n');
                 },
                 "\\n\\n\" (3018 bytes) is not"},
        BadReply{"huge_png_header",
                 [](auto&, auto& base) { return base + "/img/huge.png|https://l.example"; }},
        BadReply{"huge_jpeg_header",
                 [](auto&, auto& base) { return base + "/img/huge.jpg|https://l.example"; }},
        BadReply{"chunked_5_mib_picture",
                 [](auto&, auto& base) { return base + "/img/big|https://l.example"; }},
        BadReply{"missing_picture",
                 [](auto&, auto& base) { return base + "/img/gone.png|https://l.example"; }},
        BadReply{"cache_name_dot_dot",
                 [](auto&, auto& base) { return base + "/img/..|https://l.example"; }},
        BadReply{"cache_name_escaped_slash",
                 [](auto&, auto& base) { return base + "/img/a%2Fb|https://l.example"; }},
        BadReply{"cache_name_hidden",
                 [](auto&, auto& base) { return base + "/img/.hidden|https://l.example"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromotionFetch, AnUntrustedOrExpiredCertificateIsRefused) {
    pictures["promo.png"] = PngBytes(100, 100);
    // Self-signed and not trusted: no ca_file.
    Serve([this] { return Url("promo.png") + "|https://l.example"; });
    // The empty setting replaces the test certificate that Open() passes by default, so nothing
    // vouches for the server.
    Open({"cross_promotion.ca_file="});
    Fetch();
    EXPECT_FALSE(Shown());
    // A count of zero tells a refused connection from a reply that arrived and was then turned
    // down.
    EXPECT_EQ(server->Count("/cross/"), 0) << "no request gets past the handshake";
    app.reset();
    server.reset();

    // Trusted, but out of date.
    cert = testing::MakeTestCertificate(dir, "expired", -86400 * 10, -86400);
    Serve([this] { return Url("promo.png") + "|https://l.example"; });
    Open();
    Fetch();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(server->Count("/cross/"), 0);
    EXPECT_THAT(CacheFiles(), ::testing::IsEmpty());
}

TEST_F(PromotionFetch, TlsOlderThanOnePointTwoIsRefusedForTheReplyAndForThePicture) {
    // An RSA key is needed because the AES128-SHA cipher used further down exchanges keys by RSA.
    cert = testing::MakeTestCertificate(dir, "rsa", -3600, 86400, testing::KeyType::Rsa);
    const std::string png = PngBytes(100, 100);
    // `png` is captured by reference and outlives the servers, which are made anew in each round
    // of the loop. The reply is copied into its handler because it is a temporary.
    const auto handlers = [&png](HttpsTestServer& s, std::string reply) {
        s.server().Get("/cross/", [reply](const httplib::Request&, httplib::Response& res) {
            res.set_content(reply, "text/plain");
        });
        s.server().Get("/img/promo.png", [&png](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
    };
    const struct {
        const char* name;
        int version;
        bool accepted;
    } versions[] = {{"TLS 1.0", TLS1_VERSION, false},
                    {"TLS 1.1", TLS1_1_VERSION, false},
                    {"TLS 1.2", TLS1_2_VERSION, true}};
    for (const auto& v : versions) {
        // "old" offers only this version; "modern" anything.
        HttpsTestServer old(cert);
        ASSERT_TRUE(old.OfferOnly(v.version)) << v.name;
        handlers(old, old.Address("/img/promo.png") + "|https://l.example");
        old.Start();
        HttpsTestServer modern(cert);
        // The modern server's reply points at the old server's picture, so the first request
        // succeeds and the version limit is met on the second one.
        handlers(modern, old.Address("/img/promo.png") + "|https://l.example");
        modern.Start();

        // The old server really speaks its version to a client that allows it.
        httplib::SSLClient client("127.0.0.1", old.port());
        client.enable_server_certificate_verification(false);
        SSL_CTX_set_min_proto_version(client.ssl_context(), TLS1_VERSION);
        // Security level 0 lifts OpenSSL's own limits, which could otherwise stop this client from
        // speaking the older versions. Without this check a server that failed for some other
        // reason would look like a correct refusal.
        SSL_CTX_set_cipher_list(client.ssl_context(), "AES128-SHA:@SECLEVEL=0");
        const auto answer = client.Get("/cross/");
        ASSERT_TRUE(answer && answer->status == 200) << v.name;
        ASSERT_EQ(old.TlsVersions(), std::set<int>{v.version}) << v.name;

        for (const HttpsTestServer* asked : {&old, &modern}) {
            const bool picture = asked == &modern;
            SCOPED_TRACE(std::string(v.name) + (picture ? ", the picture" : ", the reply"));
            app.reset();
            // Data and cache are wiped for each run. A picture cached in an earlier run would be
            // shown without asking the old server, and the counts below would be off.
            fs::remove_all(dir / "data");
            fs::remove_all(dir / "cache");
            Open({"cross_promotion.url=" + asked->Address()});
            // The client above has already fetched /cross/ from the old server, so what counts is
            // the difference from here on.
            const int before = old.Count("/cross/") + old.Count("/img/promo.png");
            Fetch();
            EXPECT_EQ(Shown(), v.accepted);
            EXPECT_EQ(CacheFiles().size(), v.accepted ? 1u : 0u);
            const int served = old.Count("/cross/") + old.Count("/img/promo.png") - before;
            // When accepted, the old server answers twice if it gives both reply and picture, and
            // once if it gives just the picture. When refused, no request reaches it.
            EXPECT_EQ(served, v.accepted ? (picture ? 1 : 2) : 0);
            if (!v.accepted) {
                ASSERT_EQ(printed.size(), 1u) << ::testing::PrintToString(printed);
                EXPECT_THAT(printed[0],
                            ::testing::StartsWith(
                                picture ? "[error] cross-promotion: the picture did not come"
                                        : "[error] cross-promotion: the server did not answer"));
            }
        }
        // The game is dropped before the two servers it talked to go out of scope at the end of
        // the round.
        app.reset();
    }
}

TEST_F(PromotionFetch, AServerThatNeverAnswersNeverHoldsAFrame) {
    // Takes the connection (the kernel's backlog) and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one at bind; getsockname then reads it back
    // for the address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    Open({"cross_promotion.url=https://127.0.0.1:" + std::to_string(ntohs(address.sin_port))});

    app->game().WWWBannerInfo();
    const std::int64_t before = app->engine().frame();
    // The connection is made but the TLS handshake gets no answer. If the game waited for it on
    // the frame loop, these 120 frames would stall.
    app->RunFrames(120);
    EXPECT_EQ(app->engine().frame(), before + 120);
    EXPECT_EQ(app->http().inFlight(), 1u) << "still waiting, and the frames went on";
    app.reset();  // a request in flight is cancelled, not waited for
    ::close(listener);
}

}  // namespace
}  // namespace vornel
