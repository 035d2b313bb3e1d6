/*
 * Checks the nodes that the Game::Create functions hand back for images, buttons and labels. A
 * test calls a builder with chosen arguments, then reads the fields of the node and of its image,
 * button or text part. Most of the cases turn on an argument that means "not given": a zero size,
 * an empty path, a null action, a font size of 0. Sprites are compared with what Game::LoadSprite
 * returns for the same path, so the expected sizes follow the pictures rather than fixed numbers.
 */
#include <gtest/gtest.h>

#include "core/Game.h"
#include "platform/engine/Node.h"
#include "platform/resources/ResourceCatalog.h"
#include "support/ShippedResources.h"

namespace vornel {
namespace {

// A new fixture is built for each test, and the member keeps the resources alive until that test's
// body has ended.
class Builders : public ::testing::Test {
  protected:
    testing::ShippedResources resources;
};

// The cut-off lies between a length of 0.000001, which still counts as zero, and one of about
// 0.00001005, which does not.
TEST_F(Builders, ZeroSizeTestIsSinglePrecision) {
    EXPECT_TRUE(Game::IsZeroSize({0, 0}));
    EXPECT_TRUE(Game::IsZeroSize({0.000001f, 0}));
    EXPECT_FALSE(Game::IsZeroSize({0, 0.5f}));
    EXPECT_FALSE(Game::IsZeroSize({0.00001f, 0.000001f}));
}

TEST_F(Builders, ImagesTakeThePictureSizeOnlyWhenAskedForZero) {
    const SpriteRef star = Game::LoadSprite("Images/star");
    ASSERT_TRUE(star);

    auto native = Game::CreateImage("Star", "Images/star", {0, 0}, DrawMode::Tiled);
    EXPECT_EQ(native->name(), "Star");
    EXPECT_EQ(native->size, star->size);
    EXPECT_EQ(native->image->drawMode, DrawMode::Simple);  // the mode is not applied
    EXPECT_EQ(native->image->sprite, star);

    auto tiled = Game::CreateImage("", "Images/pattern", {640, 1136}, DrawMode::Tiled);
    // An empty name falls back to the default name instead of staying empty.
    EXPECT_EQ(tiled->name(), Node::kDefaultName);
    EXPECT_EQ(tiled->size, (Vec2{640, 1136}));
    EXPECT_EQ(tiled->image->drawMode, DrawMode::Tiled);

    // No picture: a translucent rectangle of the given size that blocks input.
    auto dimmer = Game::CreateImage("Dim", "", {200, 100}, Color{0, 0, 0, 0.5f}, DrawMode::Sliced);
    EXPECT_FALSE(dimmer->image->sprite);
    EXPECT_EQ(dimmer->image->color, (Color{0, 0, 0, 0.5f}));
    EXPECT_TRUE(dimmer->image->catchesInput);

    // A path that names no picture: no picture, and size zero keeps the default size.
    auto missing = Game::CreateImage("X", "Images/nothing_here", {0, 0}, DrawMode::Simple);
    EXPECT_FALSE(missing->image->sprite);
    EXPECT_EQ(missing->size, Node::kDefaultSize);

    auto tinted = Game::CreateImage("Box", "Images/box", {615, 298}, Color32{16, 166, 166, 255},
                                    DrawMode::Sliced);
    // Byte channels are divided by 255: 16 becomes about 0.063, 166 about 0.651 and 255 exactly 1.
    EXPECT_EQ(tinted->image->color, (Color{16 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1.0f}));
}

TEST_F(Builders, ButtonsAreSlicedAndSwapSpritesOnlyWhenGivenOne) {
    int clicks = 0;
    auto sized = Game::CreateButton(
        "B", "Images/bt_green", {220, 60}, [&] { ++clicks; }, "", "");
    EXPECT_EQ(sized->image->drawMode, DrawMode::Sliced);
    EXPECT_EQ(sized->button->transition, ButtonTransition::DefaultFeedback);
    // Stops the test here if the listener is not there, since the next line indexes element 0.
    ASSERT_EQ(sized->button->clickListeners.size(), 1u);
    sized->button->clickListeners[0]();
    EXPECT_EQ(clicks, 1);

    auto native =
        Game::CreateButton("S", "Images/bt_spin", {0, 0}, nullptr, "Images/bt_spin_on", "");
    EXPECT_EQ(native->image->drawMode, DrawMode::Simple);
    EXPECT_EQ(native->size, Game::LoadSprite("Images/bt_spin")->size);
    // A null action adds no listener at all, rather than an empty one that would fail when called.
    EXPECT_TRUE(native->button->clickListeners.empty());
    EXPECT_EQ(native->button->transition, ButtonTransition::SpriteSwap);
    EXPECT_EQ(native->button->pressedSprite, Game::LoadSprite("Images/bt_spin_on"));

    // Only a disabled picture: sprite swap with no pressed picture.
    auto grey =
        Game::CreateButton("G", "Images/bt_green", {220, 60}, nullptr, "", "Images/bt_gray");
    EXPECT_EQ(grey->button->transition, ButtonTransition::SpriteSwap);
    EXPECT_FALSE(grey->button->pressedSprite);
    EXPECT_EQ(grey->button->disabledSprite, Game::LoadSprite("Images/bt_gray"));
}

TEST_F(Builders, LabelsShrinkButNeverGrowAndIgnoreThePointer) {
    auto f = Game::CreateLabel("L", Game::COMMON_FONT, "Hello", 45, Color{1, 1, 1, 1},
                               Vec2{300, 80}, TextAnchor::MiddleRight, 1.2f);
    EXPECT_TRUE(f->text->bestFit);
    EXPECT_EQ(f->text->fontSize, 45);
    // The largest best-fit size equals the font size, so text can shrink to fit but not grow past
    // 45.
    EXPECT_EQ(f->text->bestFitMaxSize, 45);
    EXPECT_EQ(f->size, (Vec2{300, 80}));
    EXPECT_EQ(f->text->anchor, TextAnchor::MiddleRight);
    EXPECT_FLOAT_EQ(f->text->lineSpacing, 1.2f);
    EXPECT_FALSE(f->text->catchesInput);
    EXPECT_FALSE(f->image.has_value());

    // A default-built part supplies the expected font size, so the check holds if that default
    // changes.
    const TextPart defaults;
    auto g = Game::CreateLabel("G", Game::COMMON_FONT, "x", 0, Color{}, false,
                               TextAnchor::MiddleCenter, 1);
    EXPECT_TRUE(g->text->bestFit);  // forced on without a size
    EXPECT_EQ(g->text->fontSize, defaults.fontSize);
    EXPECT_EQ(g->size, Node::kDefaultSize);
    auto g2 = Game::CreateLabel("G", Game::COMMON_FONT, "x", 20, Color{}, false,
                                TextAnchor::MiddleCenter, 1);
    EXPECT_FALSE(g2->text->bestFit);
}

}  // namespace
}  // namespace vornel
