// A store that cannot keep writes (a full disk): a settled spin that is not
// stored is undone in memory and said, spins wait until a write succeeds, and
// nothing drifts between the game and its store.

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <map>
#include <stdexcept>

#include "app/ScriptedPresses.h"
#include "platform/engine/Node.h"
#include "platform/input/PointerInput.h"
#include "platform/text/RegionalFormat.h"
#include "presentation/Number.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

// Keeps entries in memory; while `full`, a write or a batch's commit fails
// as SQLite's does on a full disk, and a failed batch keeps none of its writes.
class FullDiskStore final : public PreferenceStore {
  public:
    void Set(std::string_view name, std::string_view value) override {
        if (full && batchDepth_ == 0) throw std::runtime_error("database or disk is full");
        (batchDepth_ > 0 ? staged_ : entries_)[std::string(name)] = std::string(value);
    }
    std::string Get(std::string_view name) const override {
        if (auto it = staged_.find(std::string(name)); it != staged_.end()) return it->second;
        const auto it = entries_.find(std::string(name));
        return it == entries_.end() ? std::string() : it->second;
    }
    void Delete(std::string_view name) override { entries_.erase(std::string(name)); }
    void DeleteAll() override { entries_.clear(); }
    void Save() override {}
    void BeginBatch() override { ++batchDepth_; }
    void CommitBatch() override {
        if (batchDepth_ == 0 || --batchDepth_ > 0) return;
        if (full) {
            staged_.clear();
            throw std::runtime_error("cannot commit a batch: database or disk is full");
        }
        for (auto& [k, v] : staged_) entries_[k] = v;
        staged_.clear();
    }
    void AbortBatch() override {
        batchDepth_ = 0;
        staged_.clear();
    }
    bool full = false;

  private:
    std::map<std::string, std::string> entries_, staged_;
    int batchDepth_ = 0;
};

class FullDiskTest : public testing::GameFixture {
  protected:
    FullDiskTest() {
        SecurityPrefs::Uninstall();
        SecurityPrefs::Install(disk, testing::kTestSecrets);
        useSeeded = true;
    }
    bool AlertShown(Game& g) {
        Node* alert = g.coverView->FindChild("Alert Popup");
        if (alert == nullptr) return false;
        Node* title = alert->FindChild("Popup")->FindChild("Title");
        const bool shown = title != nullptr && title->text->text == "Progress Not Saved";
        engine->DestroyNow(*alert);
        return shown;
    }
    FullDiskStore disk;
};

TEST_F(FullDiskTest, AnUnkeptSpinIsUndoneSaidAndTheNextWaitsForTheDisk) {
    Game& g = Launch();
    const std::int64_t start = g._credit;

    disk.full = true;
    ::testing::internal::CaptureStderr();
    SpinToTheEnd(g);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g._credit, start) << "the spin is undone in memory";
    EXPECT_EQ(g.creditNumber->_current, start);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 0);
    EXPECT_TRUE(AlertShown(g));
    EXPECT_NE(err.find("disk is full"), std::string::npos) << err;

    // Still full: the spin is refused, with the alert again.
    g.StartSpin();
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g._credit, start);
    EXPECT_TRUE(AlertShown(g));

    // Space again: spins go and are kept, and the counters agree with the store.
    disk.full = false;
    SpinToTheEnd(g);
    EXPECT_FALSE(AlertShown(g));
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), g._credit);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 1);
    SpinToTheEnd(g);
    EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 2);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), g._credit);
}

// A first start on a full disk keeps nothing; when space comes back, the
// launch count is kept with the first write, whatever it is, since a store
// with entries and no launch count is taken for one written with other keys
// and set aside.
TEST_F(FullDiskTest, AFirstStartTheDiskCouldNotKeepIsKeptWithTheFirstWriteAfter) {
    const std::vector<std::pair<const char*, std::function<void(Game&)>>> firstWrites{
        {"a spin", [&](Game& g) { SpinToTheEnd(g); }},
        {"a bonus", [&](Game& g) {
             clock.Advance(std::chrono::hours{2});
             g.ShowFreeCredits();
             PointerInput input(engine->root());
             ASSERT_TRUE(ClickNamed(engine->root(), input, "Hourly Button"));
         }},
    };
    for (const auto& [name, write] : firstWrites) {
        SCOPED_TRACE(name);
        disk = FullDiskStore{};
        disk.full = true;
        Game& g = Launch();
        EXPECT_FALSE(SecurityPrefs::Stored("OpenCount"));
        EXPECT_TRUE(AlertShown(g));

        disk.full = false;
        write(g);
        EXPECT_EQ(SecurityPrefs::GetInt("OpenCount", 0), 1);
        EXPECT_EQ(SecurityPrefs::GetString("hourly", ""), text::FormatDateTime(g.hourly));
        const std::int64_t credit = g._credit;
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), credit);

        // A later start counts on from there.
        Game& again = Launch();
        EXPECT_EQ(again._credit, credit);
        EXPECT_EQ(SecurityPrefs::GetInt("OpenCount", 0), 2);
    }
}

TEST_F(FullDiskTest, ABonusTheDiskCannotKeepStaysToBeCollected) {
    Game& g = Launch();
    clock.Advance(std::chrono::hours{2});
    g.ShowFreeCredits();
    PointerInput input(engine->root());
    disk.full = true;
    ASSERT_TRUE(ClickNamed(engine->root(), input, "Hourly Button"));
    EXPECT_EQ(g._credit, 300);
    EXPECT_TRUE(g.isHourly) << "still to be collected";
    EXPECT_LE(g.hourly, clock.UtcNow());
    EXPECT_TRUE(AlertShown(g));

    disk.full = false;
    ASSERT_TRUE(ClickNamed(engine->root(), input, "Hourly Button"));
    EXPECT_EQ(g._credit, 375);
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", -1), 375);
    EXPECT_FALSE(g.isHourly);
}

}  // namespace
}  // namespace vornel
