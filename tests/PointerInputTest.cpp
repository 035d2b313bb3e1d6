// The pointer over the node tree: what a press reaches, when a release clicks,
// and listeners that tear down what they were called from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/PointerInput.h"

namespace vornel {
namespace {

// Writes each pointer call it hears to the journal as "<node name>.down" or "<node name>.up", so
// tests can compare which node was told what, and in which order.
class PointerProbe : public Behaviour {
  public:
    explicit PointerProbe(std::vector<std::string>& journal) : journal_(journal) {}
    void OnPointerDown() override { journal_.push_back(node().name() + ".down"); }
    void OnPointerUp() override { journal_.push_back(node().name() + ".up"); }

  private:
    std::vector<std::string>& journal_;
};

// Builds a small node tree in a real engine and drives the pointer by hand. Probes and click
// listeners share one journal, so a single comparison covers both the calls and their order.
// Positions are relative to the parent and name a node's centre.
class PointerInputTest : public ::testing::Test {
  protected:
    Node& Add(Node& parent, const std::string& name, Vec2 at, Vec2 size) {
        Node& n = parent.AddChild(std::make_unique<Node>(name));
        n.localPosition = {at.x, at.y, 0.0f};
        n.size = size;
        // The image is what makes the node catch the pointer; tests that want a node to let it
        // through remove the image or clear its catchesInput.
        n.image.emplace();
        return n;
    }
    // A 100 x 50 button at the centre that counts its clicks.
    Node& AddButton(Node& parent, const std::string& name = "Button") {
        Node& b = Add(parent, name, {0, 0}, {100, 50});
        b.button.emplace();
        // The listener is stored in the button it refers to, and the parent holds the node by
        // pointer, so the reference stays good while the listener exists.
        b.button->clickListeners.push_back([this, &b] { journal.push_back(b.name() + ".click"); });
        b.AddBehaviour<PointerProbe>(journal);
        return b;
    }
    // Presses and releases at one point, with no move and no frame in between.
    void Click(Vec2 at) {
        input.PointerDown(at);
        input.PointerUp(at);
    }

    // Members are initialised in the order they are declared: the engine needs the random source
    // and the clock, and the input needs the engine's root. Reordering them would hand out
    // references to objects not yet built.
    SeededRandom random{1};
    ManualWallClock clock{UtcTime{}};
    Engine engine{random, clock};
    Node& root = engine.root();
    PointerInput input{root};
    std::vector<std::string> journal;
};

TEST_F(PointerInputTest, WhatCoversAButtonFromInsideItPressesIt) {
    struct Case {
        const char* what;
        bool text;  // a label (text only) or an icon (image)
    };
    for (const Case c : {Case{"label", true}, Case{"icon", false}}) {
        SCOPED_TRACE(c.what);
        journal.clear();
        Node& button = AddButton(root);
        Node& cover = Add(button, c.what, {0, 0}, {80, 40});
        if (c.text) {
            cover.image.reset();
            cover.text.emplace();
            cover.text->catchesInput = true;  // a label that does catch still belongs to the button
        }
        // The hit is the cover itself; the press then goes to the button that contains it, as the
        // checks below show.
        EXPECT_EQ(PointerInput::HitTest(root, {10, 0}), &cover);
        input.PointerDown({10, 0});
        EXPECT_TRUE(button.button->pressed);
        input.PointerUp({10, 0});
        EXPECT_FALSE(button.button->pressed);
        EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up", "Button.click"}));
        // The button must go before the next round, or two buttons would lie on the same spot.
        engine.DestroyNow(button);
    }
}

TEST_F(PointerInputTest, ALabelThatCatchesNothingLetsThePressThrough) {
    // The label is a sibling, so nothing would pass the press on to the button if the label caught
    // it. Unlike the label in the test above, it leaves catchesInput at its default.
    Node& button = AddButton(root);
    Node& label = root.AddChild(std::make_unique<Node>("Label"));  // a later sibling, on top
    label.size = {200, 200};
    label.text.emplace();
    EXPECT_EQ(PointerInput::HitTest(root, {0, 0}), &button);
}

TEST_F(PointerInputTest, ADimmerOverAButtonSwallowsThePressUnlessInactive) {
    Node& button = AddButton(root);
    // The dimmer is a sibling of the button, not a child: the hit stops at it, and no button is
    // found among its ancestors. Being half transparent does not let the press through.
    Node& dimmer = Add(root, "Dimmer", {0, 0}, {640, 1136});
    dimmer.image->color = {0, 0, 0, 0.5f};

    Click({0, 0});
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(PointerInput::PressTarget(root, {0, 0}), nullptr);

    dimmer.active = false;
    Click({0, 0});
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up", "Button.click"}));
    EXPECT_FALSE(button.button->pressed);
}

// Along x, Early covers -50 to 50, Late -30 to 70 and EarlyChild -55 to -25. So 25 lies in Early
// and Late, -40 in Early and EarlyChild, and -28 in all three.
TEST_F(PointerInputTest, TheTopmostIsTheLastDrawn) {
    Node& parent = Add(root, "Parent", {0, 0}, {200, 200});
    Node& early = Add(parent, "Early", {0, 0}, {100, 100});
    Node& late = Add(parent, "Late", {20, 0}, {100, 100});
    Add(early, "EarlyChild", {-40, 0}, {30, 30});

    EXPECT_EQ(PointerInput::HitTest(root, {25, 0}), &late);  // later sibling over earlier
    // A child is over its parent, and its parent's later sibling over both.
    EXPECT_EQ(PointerInput::HitTest(root, {-40, 0}), root.FindPath("Parent/Early/EarlyChild"));
    EXPECT_EQ(PointerInput::HitTest(root, {-28, 0}), &late);
    // This corner lies inside the parent's 200 x 200 but outside all its children.
    EXPECT_EQ(PointerInput::HitTest(root, {-90, 90}), &parent);
    EXPECT_EQ(PointerInput::HitTest(root, {150, 0}), nullptr);

    // With Late letting the pointer through, the search goes on to what was drawn before it.
    late.image->catchesInput = false;
    EXPECT_EQ(PointerInput::HitTest(root, {25, 0}), &early);
}

TEST_F(PointerInputTest, WhatAMaskClipsAwayCannotBeHit) {
    Node& window = Add(root, "Window", {0, 0}, {100, 100});
    window.mask.emplace();
    Node& cell = AddButton(window, "Cell");
    cell.localPosition = {0, 60, 0};  // half of it above the window's top edge at 50

    // The cell covers y from 35 to 85 and the window ends at 50. So 45 is in the visible part,
    // while 70 is inside the cell but clipped, and outside the window too.
    EXPECT_EQ(PointerInput::PressTarget(root, {0, 45}), &cell);
    EXPECT_EQ(PointerInput::HitTest(root, {0, 70}), nullptr);
}

TEST_F(PointerInputTest, ANonInteractableButtonNeverClicksNorLooksPressed) {
    Node& button = AddButton(root);
    button.button->interactable = false;
    input.PointerDown({0, 0});
    EXPECT_FALSE(button.button->pressed);
    input.PointerUp({0, 0});
    // Its behaviours still hear the pointer; only the click is withheld.
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up"}));
}

TEST_F(PointerInputTest, ReleasingAwayFromTheButtonDoesNotClick) {
    Node& button = AddButton(root);
    input.PointerDown({0, 0});
    // The button reaches from -50 to 50 along x, so 70 is off it and 40 is on it.
    input.PointerMove({70, 0});
    EXPECT_FALSE(button.button->pressed) << "dragged off: the pressed look goes";
    input.PointerMove({40, 0});
    EXPECT_TRUE(button.button->pressed) << "and comes back with the pointer";
    // There is no move to 70 first: the release is judged by its own position. The button still
    // hears the pointer go up, and only the click is missing.
    input.PointerUp({70, 0});
    EXPECT_FALSE(button.button->pressed);
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up"}));

    // Nor does releasing over another button: clicks need the press and the
    // release on the same one.
    journal.clear();
    Node& other = AddButton(root, "Other");
    // Other now covers y from 75 to 125, clear of the first button's -25 to 25. The journal shows
    // that the release is reported to the button that was pressed, not to the one under the
    // pointer.
    other.localPosition = {0, 100, 0};
    input.PointerDown({0, 0});
    input.PointerUp({0, 100});
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up"}));
}

TEST_F(PointerInputTest, ListenersRunInTheOrderAdded) {
    // AddButton has already added the listener that writes "Button.click", so that entry comes
    // before the two added here.
    Node& button = AddButton(root);
    button.button->clickListeners.push_back([this] { journal.push_back("second"); });
    button.button->clickListeners.push_back([this] { journal.push_back("third"); });
    Click({0, 0});
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down", "Button.up", "Button.click",
                                                 "second", "third"}));
}

TEST_F(PointerInputTest, AListenerThatDestroysItsButtonStopsTheRest) {
    Node& popup = Add(root, "Popup", {0, 0}, {300, 300});
    Node& close = AddButton(popup, "Close");
    close.button->clickListeners.push_back([this, &popup] {
        journal.push_back("close");
        // Destroys the parent of the button whose listener is running, so the click must notice
        // that a button can go along with its ancestor.
        engine.DestroyNow(popup);
    });
    close.button->clickListeners.push_back([this] { journal.push_back("after close"); });
    // A listener that adds listeners changes nothing for this click.
    close.button->clickListeners.insert(close.button->clickListeners.begin(), [&close] {
        close.button->clickListeners.push_back([] { FAIL() << "added during the click"; });
    });

    Click({0, 0});
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Close.down", "Close.up", "Close.click", "close"}));
    // The input must let go of the button at once, since the next frame frees the node.
    EXPECT_EQ(input.pressed(), nullptr);
    engine.RunFrame(0.0);  // the memory goes now
    EXPECT_EQ(PointerInput::HitTest(root, {0, 0}), nullptr);
}

TEST_F(PointerInputTest, AButtonDestroyedBetweenPressAndReleaseIsLeftAlone) {
    // Both ways of destroying must end the same: by the time of the release the node is freed, and
    // the input may no longer refer to it. From the frame on, the test does not touch the button
    // either.
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "destroyed at once" : "destroyed at the end of the frame");
        journal.clear();
        Node& button = AddButton(root);
        input.PointerDown({0, 0});
        if (atOnce) {
            engine.DestroyNow(button);
        } else {
            engine.Destroy(button);
        }
        engine.RunFrame(1.0 / 60.0);  // frees the node
        EXPECT_EQ(input.pressed(), nullptr);
        input.PointerUp({0, 0});
        // Neither an up nor a click follows the press.
        EXPECT_EQ(journal, (std::vector<std::string>{"Button.down"}));
    }
}

TEST_F(PointerInputTest, ABehaviourThatDestroysTheNodeOnPressEndsThePress) {
    // Destroys its own node from inside the press, while the node's behaviours are still being
    // called.
    class DestroyOnDown : public Behaviour {
      public:
        explicit DestroyOnDown(Engine& e) : engine_(e) {}
        void OnPointerDown() override { engine_.DestroyNow(node()); }

      private:
        Engine& engine_;
    };
    Node& button = AddButton(root);
    // The probe first, then the destroyer, then a probe that must not hear the press.
    button.AddBehaviour<DestroyOnDown>(engine);
    button.AddBehaviour<PointerProbe>(journal);
    Click({0, 0});
    // Both probes would write the same text, so a second "Button.down" would mean that the last
    // one was still called. The release that follows adds nothing either.
    EXPECT_EQ(journal, (std::vector<std::string>{"Button.down"}));
}

}  // namespace
}  // namespace vornel
