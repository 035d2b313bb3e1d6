// The testers' tools of the game binary: --set, --now, --dump, --credit and
// the notification commands, and the permission question answered by --press.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/RunProgram.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Execute;
using testing::Result;

// Within one test every command gets the same data directory, so what one run stores is there for
// the next. The order of the runs therefore matters: reordering them changes what the later ones
// find.
class TestersTools : public testing::ScratchDirTest {
  protected:
    TestersTools() : ScratchDirTest("vornel-tools-") {}
    // The string goes through a shell. TZ pins the local times that the dump reports, and the
    // single quotes guard the directory's path, which must not hold a single quote itself. `args`
    // is appended as it is, so a caller quotes names with spaces.
    std::string Slots(const std::string& args) const {
        return "TZ=Europe/Berlin " + std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" +
               (dir / "data").string() + "' " + args;
    }
    // Each call writes to the same dump.json and returns the parsed content by value, so a test
    // keeps an earlier dump only by holding on to its json.
    json Dump(const std::string& args) const {
        return testing::ExecuteWithDump(Slots(args), dir / "dump.json");
    }
    // Null means that the dump has no node at that path, which is how the tests check that
    // something is not on screen. Use the result before the json it was looked up in is assigned
    // the next dump.
    static const json* Node(const json& dump, const std::string& path) {
        return testing::DumpedNode(dump, path);
    }
};

TEST_F(TestersTools, BadOverridesAndInstantsAreNamed) {
    struct Case {
        const char* args;
        const char* names;
    };
    // Each case pairs arguments with a fragment the output must contain; the rest of the message
    // may change freely. The instant is refused for lacking the final Z, which the next test
    // passes.
    for (const Case& c : {
             Case{"--set notifications.backend=loud", "notifications.backend: bad value \"loud\""},
             Case{"--set notifications.nope=1", "notifications.nope: no such setting"},
             Case{"--set justakey", "SECTION.KEY=VALUE"},
             Case{"--set prefs.salt=xyz", "prefs.salt: bad value"},
             Case{"--now 2026-12-24T09:30:00", "--now wants a UTC instant"},
             Case{"--json", "--json requires --notifications"},
         }) {
        const Result r = Execute(Slots(c.args));
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.out.find(c.names), std::string::npos) << c.args << "\n" << r.out;
    }
    const Result help = Execute(std::string(VORNEL_SLOTS_PATH) + " --help");
    for (const char* word : {"--now", "--set", "--dump", "--notifications",
                             "--deliver-due-notifications", "notifications.permission"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

TEST_F(TestersTools, TheDumpShowsStateServicesScheduleAndNodes) {
    // The fixed start makes the deadlines exact: 09:30 plus ten minutes gives 09:40, plus an hour
    // 10:30. `d` is const, so indexing it with an absent key is undefined rather than adding a
    // null.
    const json d =
        Dump("--now 2026-12-24T09:30:00Z --frames 60 --set notifications.permission=allowed");
    EXPECT_EQ(d["state"]["_credit"], 300);
    EXPECT_EQ(d["state"]["_bet"], 2);
    EXPECT_EQ(d["state"]["hourly"], "2026-12-24T09:40:00Z");
    EXPECT_EQ(d["state"]["daily"], "2026-12-24T10:30:00Z");
    // The demo banner has loaded: 54 px (90 dp at 96 dpi) at 640/540 units a pixel.
    EXPECT_NEAR(d["state"]["BANNER_HEIGHT"].get<double>(), 54.0 * 640.0 / 540.0, 0.01);
    EXPECT_EQ(d["services"][0], "InitAds");
    // Asserted, not expected, because the next line takes element 0, which an empty list does not
    // have.
    ASSERT_EQ(d["notifications"].size(), 15u);
    const json& first = d["notifications"][0];  // soonest first: the hourly reminder
    EXPECT_EQ(first["id"], 101);
    EXPECT_EQ(first["state"], "scheduled");
    EXPECT_EQ(first["channel"], "default_channel");
    EXPECT_EQ(first["fire_utc"], "2026-12-24T09:40:00Z");
    EXPECT_EQ(first["fire_local"], "2026-12-24T10:40:00") << "Berlin, UTC+1";

    // Found by name alone, whatever its parent; the loop has no break, so the last of several
    // nodes with this name would be the one checked.
    const json* spin = nullptr;
    for (const json& n : d["nodes"]) {
        if (n["name"] == "Spin Button") spin = &n;
    }
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE((*spin)["interactable"].get<bool>());
    EXPECT_TRUE((*spin)["visible"].get<bool>());
    // The order is x, y, width, height, so x plus width is the right edge, which has to stay
    // within the 540 pixels of the window.
    const auto rect = (*spin)["rect"].get<std::vector<int>>();
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_GT(rect[1], 480) << "the spin button is in the lower half, y down";
    EXPECT_LE(rect[0] + rect[2], 540);
    EXPECT_EQ(Node(d, "System Overlay/Notification Permission"), nullptr) << "already allowed";

    // The schedule as its own command, in the same form.
    const Result list = Execute(Slots("--notifications --json"));
    ASSERT_EQ(list.exitCode, 0) << list.out;
    // Parsing starts at the first '[' so that lines printed before the array do no harm. This run
    // passes neither --now nor a permission override, so the equal rows come from the schedule the
    // first run stored.
    EXPECT_EQ(json::parse(list.out.substr(list.out.find('['))), d["notifications"]);
    const Result table = Execute(Slots("--notifications"));
    EXPECT_NE(table.out.find("2026-12-24T10:40:00"), std::string::npos) << table.out;
}

TEST_F(TestersTools, ThePermissionQuestionIsAnsweredByPresses) {
    // First start: asked; "Don't Allow".
    json d = Dump("--frames 5");
    // This run ends with the question unanswered, and that does not count as a refusal: the next
    // run has to be asked again for its press to find the button.
    ASSERT_NE(Node(d, "System Overlay/Notification Permission"), nullptr);
    EXPECT_NE(Node(d, "System Overlay/Notification Permission/Permission Panel/Allow"), nullptr);
    // Double quotes here, because the apostrophe in the label would end a single-quoted shell
    // string.
    d = Dump("--frames 5 --press \"Don't Allow@2\"");
    EXPECT_EQ(Node(d, "System Overlay/Notification Permission"), nullptr);
    // Asked again, refused again: denied for good, never asked after that.
    d = Dump("--frames 5 --press \"Don't Allow@2\"");
    // A plain start with no press: were only one refusal stored, the question would be back in
    // this dump.
    d = Dump("--frames 5");
    EXPECT_EQ(Node(d, "System Overlay/Notification Permission"), nullptr);

    // The settings page's switch still turns them on.
    d = Dump("--frames 10 --gallery notifications --press 'Notifications Switch@5'");
    // The switch shows its state as the text of its Label child, so the test reads that text.
    const json* sw =
        Node(d, "System Overlay/Notification Settings/Switch Row/Notifications Switch/Label");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ((*sw)["text"], "On");
    d = Dump("--frames 10 --gallery notifications --press 'Close@5'");
    EXPECT_EQ(Node(d, "System Overlay/Notification Settings"), nullptr);
}

TEST_F(TestersTools, CreditStoresTheBalanceTheGameStartsWith) {
    // With the permission already allowed no question covers the screen, so the presses reach the
    // spin button.
    const std::string quiet =
        "--set notifications.permission=allowed --set ads.consent_geography=not_eea ";
    // No credits: a spin opens the free-credits popup instead.
    json d = Dump(quiet + "--credit 0 --frames 40 --press 'Spin Button@20'");
    // Still 0 rather than -2: the refused spin takes no bet.
    EXPECT_EQ(d["state"]["_credit"], 0);
    EXPECT_FALSE(d["state"]["isSpinning"].get<bool>());
    EXPECT_NE(Node(d, "CoverView/Free Credits Popup"), nullptr);
    // Kept as any stored balance is: the next start without --credit reads it.
    d = Dump(quiet + "--frames 2");
    EXPECT_EQ(d["state"]["_credit"], 0);
    // The most the counter's nine digits show, spun once.
    d = Dump(quiet + "--credit 999999999 --seed 3 --frames 30 --press 'Spin Button@20'");
    // 999999999 less the default bet of 2. The dump is taken soon after the press, so only the bet
    // has changed the balance.
    EXPECT_EQ(d["state"]["_credit"], 999999997);
    const json* counter = nullptr;
    for (const json& n : d["nodes"]) {
        if (n["name"] == "Credit Number") counter = &n;
    }
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ((*counter)["text"], "999999997");

    const Result help = Execute(std::string(VORNEL_SLOTS_PATH) + " --help");
    EXPECT_NE(help.out.find("--credit"), std::string::npos);
    EXPECT_NE(help.out.find("For testers"), std::string::npos);
}

TEST_F(TestersTools, AllowingAtTheFirstQuestionLetsTheGameGoOn) {
    // Allow has to come before the spin press, since the open question would keep that press from
    // the button.
    const json d = Dump("--seed 3 --frames 30 --press 'Allow@2' --press 'Spin Button@10'");
    EXPECT_EQ(Node(d, "System Overlay/Notification Permission"), nullptr);
    EXPECT_TRUE(d["state"]["isSpinning"].get<bool>()) << "the spin button was reachable";
    // The starting 300 less the bet of 2.
    EXPECT_EQ(d["state"]["_credit"], 298);
}

}  // namespace
}  // namespace vornel
