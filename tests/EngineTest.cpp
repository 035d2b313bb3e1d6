#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace vornel {
namespace {

// Writes every call into a shared journal.
class Probe : public Behaviour {
  public:
    Probe(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void Start() override { journal_.push_back(name_ + ".Start"); }
    void FixedUpdate(float) override { ++fixedTicks; }
    void Update(const FrameTime& t) override {
        journal_.push_back(name_ + ".Update");
        lastTime = t.time;
        if (onUpdate) onUpdate();
    }
    int fixedTicks = 0;
    double lastTime = 0;
    std::function<void()> onUpdate;

  private:
    std::vector<std::string>& journal_;
    std::string name_;
};

class EngineTest : public ::testing::Test {
  protected:
    Probe& AddProbe(const std::string& name, Node* parent = nullptr) {
        Node& n = (parent ? *parent : engine.root()).AddChild(std::make_unique<Node>(name));
        return n.AddBehaviour<Probe>(journal, name);
    }
    SeededRandom random{1};
    ManualWallClock clock{UtcTime{}};
    Engine engine{random, clock};
    std::vector<std::string> journal;
};

TEST_F(EngineTest, FrameRunsStartInputTicksSequencesDestructionInOrder) {
    Probe& p = AddProbe("p");
    engine.PostEvent([&] { journal.push_back("input"); });
    engine.scheduler().WaitFrame(engine.lifetime(), [&] { journal.push_back("sequence"); });
    engine.SetRenderer([&](Node&) { journal.push_back("render"); });
    engine.RunFrame(0.0);  // the wait began in frame 0: not due in frame 1's own scheduling
    EXPECT_EQ(journal,
              (std::vector<std::string>{"p.Start", "input", "p.Update", "sequence", "render"}));
    EXPECT_EQ(p.fixedTicks, 0);
}

TEST_F(EngineTest, FixedTicksDependOnGameTimeNotOnFrameRate) {
    // Same game time at 30, 60 and 144 frames a second: the same ticks.
    for (const int fps : {30, 60, 144}) {
        Engine e(random, clock);
        e.SetFixedTimeStep(0.005f);
        Probe& p = e.root().AddChild(std::make_unique<Node>("p")).AddBehaviour<Probe>(journal, "p");
        for (int i = 0; i < fps; ++i) e.RunFrame(1.0 / fps);
        EXPECT_EQ(p.fixedTicks, 200) << fps << " fps";
    }
    // A stall counts as a quarter of a second at most.
    Probe& p = AddProbe("stall");
    engine.SetFixedTimeStep(0.005f);
    engine.RunFrame(10.0);
    EXPECT_EQ(p.fixedTicks, 50);
    EXPECT_DOUBLE_EQ(engine.time(), 0.25);
}

TEST_F(EngineTest, WaitSecondsCountsFramesWithoutDrift) {
    int ranAtFrame = 0;
    engine.RunFrame(1.0 / 60.0);
    engine.scheduler().WaitSeconds(0.1, engine.lifetime(),
                                   [&] { ranAtFrame = static_cast<int>(engine.frame()); });
    for (int i = 0; i < 10; ++i) engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(ranAtFrame, 7);  // scheduled in frame 1, six frames of 1/60 s later

    // Zero seconds still lasts until the next frame; a completion waits for its signal.
    auto done = std::make_shared<Completion>();
    int zero = 0, completed = 0;
    engine.scheduler().WaitSeconds(0.0, engine.lifetime(), [&] { ++zero; });
    engine.scheduler().WaitFor(done, engine.lifetime(), [&] { ++completed; });
    EXPECT_EQ(zero, 0);
    engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(completed, 0);
    done->Complete();
    engine.RunFrame(1.0 / 60.0);
    EXPECT_EQ(completed, 1);
}

TEST_F(EngineTest, DestroyedNodesStopTickingAndTheirSequencesNeverRun) {
    Probe& parent = AddProbe("parent");
    Probe& child = AddProbe("child", &parent.node());
    Node& later = engine.root().AddChild(std::make_unique<Node>("later"));
    int sequences = 0;
    engine.RunFrame(0.0);
    engine.scheduler().WaitFrame(child.node().lifetime(), [&] { ++sequences; });
    engine.scheduler().WaitFrame(later.lifetime(), [&] { ++sequences; });

    // "later" goes at the end of the frame: its sequence, due in this frame,
    // still runs. The parent goes at once, in the middle of the walk.
    engine.Destroy(later);
    parent.onUpdate = [&] { engine.DestroyNow(parent.node()); };
    journal.clear();
    engine.RunFrame(1.0 / 60.0);
    // The child was in this frame's walk but its parent went at once.
    EXPECT_EQ(journal, std::vector<std::string>{"parent.Update"});
    EXPECT_EQ(sequences, 1);
    EXPECT_TRUE(engine.root().children().size() == 0u);

    journal.clear();
    engine.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(EngineTest, FindsNodesByNameAndPath) {
    Node& a = engine.root().AddChild(std::make_unique<Node>("GameView"));
    Node& b = a.AddChild(std::make_unique<Node>("Spin Button"));
    EXPECT_EQ(engine.root().FindPath("GameView/Spin Button"), &b);
    EXPECT_EQ(engine.root().FindDescendant("Spin Button"), &b);
    EXPECT_EQ(engine.root().FindPath("GameView/Nothing"), nullptr);
    EXPECT_EQ(engine.root().FindChild("Spin Button"), nullptr);
}

TEST(PcgRange, StaysInsideItsBoundsAndIsReproducible) {
    SeededRandom a(42), b(42);
    for (int i = 0; i < 10000; ++i) {
        const int v = a.Range(7, 12);
        ASSERT_GE(v, 7);
        ASSERT_LT(v, 12);
        ASSERT_EQ(v, b.Range(7, 12));
    }
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(-3, -2), -3);
}

}  // namespace
}  // namespace vornel
