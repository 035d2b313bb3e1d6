// The pictures of the last start's first frame, decoded ahead: what the
// renderer takes is what decoding the file itself gives; the list of the next
// start is what the first frame asked for, and a list that is damaged,
// foreign or names pictures that are gone only costs the time spent on it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/PicturePreloader.h"
#include "platform/render/PictureSource.h"
#include "platform/render/SurfaceTools.h"
#include "platform/resources/ResourceCatalog.h"
#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

class PicturePreloaderTest : public testing::ScratchDirTest {
  protected:
    PicturePreloaderTest() : ScratchDirTest("vornel-preload-") {}

    std::string Picture(const char* path) const {
        const SpriteRef sprite = catalog.LoadSprite(path);
        EXPECT_NE(sprite, nullptr) << path;
        return sprite ? sprite->file : "";
    }
    std::string List() const {
        std::ifstream in(list);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteList(const std::string& text) const { std::ofstream(list) << text; }
    // The pixels as the source gives them, against decoding the file here.
    static void ExpectAsDecoded(PictureSource& source, const std::string& file, int halvings) {
        std::string error, direct;
        const sdl::SurfacePtr got = source.Load(file, halvings, error);
        const sdl::SurfacePtr want = surface::LoadHalved(file, halvings, direct);
        ASSERT_NE(got, nullptr) << file << ": " << error;
        ASSERT_NE(want, nullptr) << direct;
        ASSERT_EQ(got->w, want->w);
        ASSERT_EQ(got->h, want->h);
        for (int y = 0; y < got->h; ++y) {
            ASSERT_EQ(0, std::memcmp(static_cast<const Uint8*>(got->pixels) + y * got->pitch,
                                     static_cast<const Uint8*>(want->pixels) + y * want->pitch,
                                     static_cast<std::size_t>(got->w) * 4))
                << file << " row " << y;
        }
    }

    ResourceCatalog catalog = ResourceCatalog::Load(ResourceCatalog::DefaultDirectory());
    fs::path list = dir / "cache" / "first-frame-pictures";
};

TEST_F(PicturePreloaderTest, AFirstFramesPicturesAreTheNextStartsAndComeDecodedAhead) {
    const std::string bg = Picture("Images/bg"), reel = Picture("Images/reel");
    {
        // No list yet: every picture is decoded as it is asked for.
        PicturePreloader first(list);
        ExpectAsDecoded(first.source(), bg, 1);
        ExpectAsDecoded(first.source(), reel, 0);
        first.FirstFrameShown();
        ExpectAsDecoded(first.source(), Picture("Images/popup_empty"), 1);  // after: not listed
        EXPECT_EQ(first.takenReady(), 0u);
    }
    const std::string written = List();
    EXPECT_EQ(written, "vornel-slots first frame 1\n1 " + bg + "\n0 " + reel + "\n");

    PicturePreloader next(list);
    next.Wait();
    ExpectAsDecoded(next.source(), bg, 1);
    ExpectAsDecoded(next.source(), reel, 0);
    EXPECT_EQ(next.takenReady(), 2u) << "decoded ahead";
    next.FirstFrameShown();
    EXPECT_EQ(List(), written);
}

TEST_F(PicturePreloaderTest, AListThatIsDamagedOrNamesWhatIsGoneOnlyCostsItsTime) {
    const std::string bg = Picture("Images/bg");
    fs::create_directories(list.parent_path());
    const std::vector<std::string> lists = {
        "",
        "garbage\n1 " + bg + "\n",
        "vornel-slots first frame 1\n9 " + bg + "\n-1 " + bg + "\nx " + bg + "\n1\n1 \n",
        "vornel-slots first frame 1\n1 " + (dir / "gone.png").string() + "\n1 " + bg + "\n",
        "vornel-slots first frame 1\n0 " + (dir).string() + "\n",
    };
    for (const std::string& text : lists) {
        SCOPED_TRACE(text);
        WriteList(text);
        PicturePreloader preloader(list);
        ExpectAsDecoded(preloader.source(), bg, 1);
        std::string error;
        EXPECT_EQ(preloader.source().Load((dir / "gone.png").string(), 1, error), nullptr);
        EXPECT_NE(error, "");
        preloader.FirstFrameShown();
        EXPECT_EQ(List(), "vornel-slots first frame 1\n1 " + bg + "\n1 " +
                              (dir / "gone.png").string() + "\n");
    }
}

}  // namespace
}  // namespace vornel
