// The desktop games service on its own: the player name's rules, its file
// (best scores, ranks, first unlocks, a damaged file set aside), the sign-in
// dialog driven by keyboard text and presses, and its two screens.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/ScriptedPresses.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/TextMetrics.h"
#include "platform/input/PointerInput.h"
#include "platform/input/TextInput.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/games/LocalGamesService.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// 18:00 UTC on 23 December 2026. The clock starts here, and the achievements test later moves it
// 48 hours, to 25 December, so a changed unlock date would show.
constexpr UtcTime kNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} +
                         std::chrono::hours{18};

struct NameCase {
    const char* typed;
    const char* name;  // empty: refused
    // A fragment looked for inside the message, so the wording around it may change. Empty means
    // the name is accepted with no message.
    const char* error;
};

TEST(PlayerName, IsTrimmedUtf8OfOneToTwentyCharactersWithoutControls) {
    // Kept in a variable of its own because the table stores bare pointers into it, so it must
    // outlive the loop. At 80 bytes for 20 characters, it fails any check that counts bytes.
    const std::string twentyEmoji = [] {
        std::string s;
        for (int i = 0; i < 20; ++i) s += "\xF0\x9F\x8E\xB0";  // 🎰
        return s;
    }();
    // The limits are tried from both sides: 20 letters pass and 21 fail, while 20 letters with two
    // spaces at each end pass, since trimming comes before counting. Spaces alone trim to nothing
    // and get the length message.
    const NameCase cases[] = {
        {"Ann", "Ann", ""},
        {"  Ann Lee  ", "Ann Lee", ""},
        {"Zoë Øberg", "Zoë Øberg", ""},
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", ""},
        {"  abcdefghijklmnopqrst  ", "abcdefghijklmnopqrst", ""},
        {twentyEmoji.c_str(), twentyEmoji.c_str(), ""},
        {"", "", "1 to 20"},
        {"    ", "", "1 to 20"},
        {"abcdefghijklmnopqrstu", "", "1 to 20"},
        {"a\tb", "", "control"},
        {"ab\x7f", "", "control"},
        {"a\xC2\x85", "", "control"},  // U+0085, a C1 control
        {"a\nb", "", "control"},
        {"\xC3\x28", "", "not valid"},      // a broken sequence
        {"\xC0\xAF", "", "not valid"},      // an overlong "/"
        {"\xED\xA0\x80", "", "not valid"},  // a surrogate
        {"\xF0\x9F\x8E", "", "not valid"},  // cut short
    };
    for (const NameCase& c : cases) {
        const PlayerNameCheck check = CheckPlayerName(c.typed);
        EXPECT_EQ(check.name, c.name) << c.typed;
        // The empty fragment needs its own branch: every string contains the empty string, so
        // HasSubstr would accept any message for a good name.
        if (*c.error == '\0') {
            EXPECT_EQ(check.error, "") << c.typed;
        } else {
            EXPECT_THAT(check.error, HasSubstr(c.error)) << c.typed;
        }
    }
}

// The field stops taking characters at the 20th (code points of the name
// without the spaces around it): what the rule under it says, before any
// "Sign In".
TEST(PlayerName, TheFieldTakesCharactersUpToTheTwentiethOfTheTrimmedName) {
    const std::string nineteen = "abcdefghijklmnopqrs";
    const std::string slot = "\xF0\x9F\x8E\xB0";  // 🎰, four bytes, one character
    struct Case {
        // What the field holds already, what arrives next, and the leading part of the arrival
        // that the field accepts.
        std::string typed, more, taken;
    };
    // In the row that starts with three spaces, the 21 letters arriving are cut to 20, because the
    // leading spaces use up none of the count. In the row ending "t  ", adding "u" would turn two
    // outer spaces into inner ones and make 23 characters, so nothing is taken.
    const Case cases[] = {
        {"", "Ann", "Ann"},
        {nineteen, "tu", "t"},                     // the 20th goes in, the 21st stops the rest
        {nineteen + "t", "u", ""},                 // full
        {nineteen + "t", "  ", "  "},              // spaces after it are no character of the name
        {"   ", nineteen + "tu", nineteen + "t"},  // nor spaces before it
        {nineteen + "t  ", "u", ""},               // typed after them, a space inside would count
        {nineteen, slot + "x", slot},              // a character of four bytes counts one
        {nineteen, "\xC3", "\xC3"},                // a stray byte counts one, refused at Sign In
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakeForPlayerName(c.typed, c.more), c.taken) << c.typed << " + " << c.more;
        // The rule behind the whole table: whatever has been accepted, the trimmed name never
        // passes 20.
        EXPECT_LE(PlayerNameLength(c.typed + c.taken), 20u) << c.typed << " + " << c.more;
    }
    // The space inside the name counts, the four around it do not: 3 + 1 + 3.
    EXPECT_EQ(PlayerNameLength("  Ann Lee  "), 7u);
    EXPECT_EQ(PlayerNameLength(slot + slot), 2u);
    EXPECT_EQ(PlayerNameLength("    "), 0u);
}

// Gives each test an empty directory for the store's file and removes it afterwards.
class GamesStoreTest : public ::testing::Test {
  protected:
    GamesStoreTest() {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the path, so leftovers are cleared before the directory is made.
        dir = fs::temp_directory_path() / ("vornel-games-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~GamesStoreTest() override { fs::remove_all(dir); }
    fs::path dir;
};

// The inner block destroys the first store before the second opens the same file, so every check
// after it reads what was written to disk, not what was held in memory.
TEST_F(GamesStoreTest, KeepsTheBestScoreRanksProfilesAndTheFirstUnlockAcrossReopening) {
    {
        GamesStore store(dir / GamesStore::kFileName);
        const auto ann = store.ProfileNamed("Ann", kNow);
        const auto bo = store.ProfileNamed("Bo", kNow);
        const auto cy = store.ProfileNamed("Cy", kNow);
        // A profile is found by its name: asking an hour later returns the same id instead of
        // making a second Ann.
        EXPECT_EQ(store.ProfileNamed("Ann", kNow + std::chrono::hours{1}), ann);
        store.ReportScore(ann, "total", 500);
        store.ReportScore(ann, "total", 200);  // lower: the best stays
        store.ReportScore(bo, "total", 900);
        store.ReportScore(cy, "total", 500);
        store.Unlock(ann, "wild", kNow);
        store.Unlock(ann, "wild", kNow + std::chrono::hours{5});  // a repeat changes nothing
        store.SetSignedIn(bo);
    }
    GamesStore store(dir / GamesStore::kFileName);
    // Expected order is Bo 900, Ann 500, Cy 500. The indexes below also rely on Ann coming before
    // Cy in the tie.
    const auto rows = store.Leaderboard("total");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Bo");
    EXPECT_EQ(rows[0].rank, 1);
    EXPECT_EQ(rows[1].name, "Ann");
    EXPECT_EQ(rows[1].score, 500);
    EXPECT_EQ(rows[2].name, "Cy");
    EXPECT_EQ(rows[2].rank, 2) << "equal scores share a rank";
    EXPECT_EQ(store.NameOf(*store.SignedIn()), "Bo");
    // The ids come from the rows because those of the first block are out of scope. The repeat
    // five hours later must not have moved the date.
    EXPECT_EQ(store.UnlockedAt(rows[1].profileId, "wild"), kNow);
    EXPECT_EQ(store.UnlockedAt(rows[0].profileId, "wild"), std::nullopt);
}

TEST_F(GamesStoreTest, AFileThatIsNotOursIsSetAsideNeverOverwritten) {
    const fs::path file = dir / GamesStore::kFileName;
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before the store opens it.
    std::ofstream(file) << "my notes, not a database";
    GamesStore store(file);
    EXPECT_EQ(store.SignedIn(), std::nullopt);
    // Counts the files set aside by a part of their name, since the rest of it is not fixed here.
    // Exactly one must exist, with its contents untouched.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
            ++aside;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text, "my notes, not a database");
        }
    }
    EXPECT_EQ(aside, 1);
}

// The service over an engine, with presses and keyboard text as a player's.
class LocalGamesTest : public GamesStoreTest {
  protected:
    LocalGamesTest() { Open(); }

    // Acts as a restart of the program: engine, store and service are new, while the directory and
    // its file stay. The service goes first because it was built on references to the engine,
    // store and overlay replaced below.
    void Open(LocalGamesSettings settings = {}) {
        games.reset();
        engine = std::make_unique<Engine>(random, clock);
        overlay = &engine->root().AddChild(std::make_unique<Node>("Overlay"));
        input = std::make_unique<PointerInput>(engine->root());
        store = std::make_unique<GamesStore>(dir / GamesStore::kFileName);
        // Overrides whatever the caller passed, so that answers arrive within the few frames a
        // test runs.
        settings.latency = 0.0;
        std::vector<AchievementEntry> achievements{
            {"wild", "Wild at Heart", "Three wilds", nullptr},
            {"bars", "Bar None", "Three bars", nullptr}};
        games = std::make_unique<LocalGamesService>(
            *engine, *store, *overlay, text, clock,
            [] {
                return system_ui::AreaOf({640, 1136}, 640, 1136, 0, 0, 640, 1136);
            },
            metrics, std::move(achievements), settings);
    }
    void Frames(int n = 2) {
        for (int i = 0; i < n; ++i) engine->RunFrame(1.0 / 60.0);
    }
    // Returns the answer if it came within two frames, or nothing while the dialog waits. The
    // callback shares ownership of the result because it may run long after this returns, as on
    // Cancel; a test then reads it through last, which follows the latest call.
    std::optional<SignInStatus> SignIn(SignInInteractivity mode) {
        auto result = std::make_shared<std::optional<SignInStatus>>();
        games->Authenticate(mode, [result](SignInStatus s) { *result = s; });
        Frames();
        last = result;
        return *result;
    }
    bool Press(std::string_view name) { return ClickNamed(engine->root(), *input, name); }
    Node* Find(std::string_view name) { return FindTopmostNamed(engine->root(), name); }
    std::string TextOf(std::string_view parent, std::string_view child) {
        Node* node = Find(parent);
        Node* text = node != nullptr ? node->FindDescendant(child) : nullptr;
        return text != nullptr && text->text ? text->text->text : "<none>";
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // service goes before the store and engine, and those before the clock, text input and metrics
    // they were given.
    SeededRandom random{1};
    ManualWallClock clock{UtcTicks{kNow}};
    TextInput text;
    EstimatedTextMetrics metrics;
    std::unique_ptr<Engine> engine;
    Node* overlay = nullptr;
    std::unique_ptr<PointerInput> input;
    std::unique_ptr<GamesStore> store;
    std::unique_ptr<LocalGamesService> games;
    std::shared_ptr<std::optional<SignInStatus>> last;
};

TEST_F(LocalGamesTest, ThePromptTakesAGoodNameAndTheNextRunSignsInSilently) {
    EXPECT_EQ(SignIn(SignInInteractivity::NoPrompt), SignInStatus::UiSignInRequired);
    EXPECT_EQ(SignIn(SignInInteractivity::CanPrompt), std::nullopt) << "waits for the player";
    ASSERT_NE(Find(kSignInDialogName), nullptr);
    // A second request is turned away at once while the first still owns the open dialog.
    EXPECT_EQ(SignIn(SignInInteractivity::CanPrompt), SignInStatus::AlreadyInProgress);

    // A control character is refused with a message; the dialog stays.
    EXPECT_TRUE(text.Type("Ann\x01"));
    ASSERT_TRUE(Press("Sign In"));
    EXPECT_THAT(TextOf(kSignInDialogName, "Message"), HasSubstr("control characters"));
    EXPECT_FALSE(games->IsAuthenticated());

    // Backspace takes the last character off, then Return signs in.
    EXPECT_TRUE(text.Key("backspace"));
    // The field now holds "Ann Leeö ", and the two backspaces leave "Ann Lee".
    EXPECT_TRUE(text.Type(" Lee\xC3\xB6 "));
    EXPECT_TRUE(text.Key("backspace"));  // the space
    EXPECT_TRUE(text.Key("backspace"));  // the two-byte "ö" as one
    EXPECT_TRUE(text.Key("return"));
    EXPECT_EQ(Find(kSignInDialogName), nullptr);
    EXPECT_FALSE(text.active()) << "the keyboard goes back to the game";
    EXPECT_TRUE(games->IsAuthenticated());
    ASSERT_TRUE(store->SignedIn());
    EXPECT_EQ(store->NameOf(*store->SignedIn()), "Ann Lee");

    // The same directory is opened again. The remembered player is in the file, but nobody is
    // signed in until Authenticate is called.
    Open();
    EXPECT_FALSE(games->IsAuthenticated());
    EXPECT_EQ(SignIn(SignInInteractivity::NoPrompt), SignInStatus::Success);
    EXPECT_TRUE(games->IsAuthenticated());
}

TEST_F(LocalGamesTest, TheRuleStandsUnderTheFieldAndTheFieldStopsAtTwenty) {
    SignIn(SignInInteractivity::CanPrompt);
    ASSERT_NE(Find(kSignInDialogName), nullptr);
    EXPECT_EQ(TextOf(kSignInDialogName, "Rule"), "A name of 1 to 20 characters")
        << "from the start";
    EXPECT_EQ(TextOf(kSignInDialogName, "Count"), "0/20");
    // "Maximilian Alexander" is 10 + 1 + 9 = 20 characters. The space after it is still accepted,
    // but the "v" would make that space an inner one, so the paste stops there.
    EXPECT_TRUE(text.Type(" Maximilian Alexander von Humboldt"));
    // 20 characters and the space after them, which counts for nothing.
    EXPECT_EQ(TextOf(kSignInDialogName, "Text"), " Maximilian Alexander |") << "a paste, cut";
    EXPECT_EQ(TextOf(kSignInDialogName, "Count"), "20/20");
    // Type reports that a field is listening, not that the character was accepted: it returns true
    // though the text stays the same.
    EXPECT_TRUE(text.Type("x"));
    EXPECT_EQ(TextOf(kSignInDialogName, "Text"), " Maximilian Alexander |") << "full";
    // The first backspace removes the uncounted trailing space and leaves 20, the second removes
    // the "r" and leaves 19, which makes room for the two-byte "ß" as one character.
    EXPECT_TRUE(text.Key("backspace"));
    EXPECT_TRUE(text.Key("backspace"));
    EXPECT_EQ(TextOf(kSignInDialogName, "Count"), "19/20");
    EXPECT_TRUE(text.Type("ß"));
    EXPECT_EQ(TextOf(kSignInDialogName, "Text"), " Maximilian Alexandeß|");
    EXPECT_TRUE(text.Key("return"));
    ASSERT_TRUE(store->SignedIn());
    EXPECT_EQ(store->NameOf(*store->SignedIn()), "Maximilian Alexandeß") << "trimmed";
}

TEST_F(LocalGamesTest, CancelOrAForcedFailureSignsNobodyIn) {
    SignIn(SignInInteractivity::CanPrompt);
    text.Type("Ann");
    ASSERT_TRUE(Press("Cancel"));
    // The request from the first line of this test is answered here, by the press and not by a
    // frame.
    EXPECT_EQ(*last, SignInStatus::Canceled);
    EXPECT_EQ(Find(kSignInDialogName), nullptr);
    EXPECT_EQ(store->SignedIn(), std::nullopt);
    EXPECT_FALSE(text.Type("more")) << "no field takes text any more";

    LocalGamesSettings failing;
    // A forced result answers even a request that may prompt, without opening the dialog.
    failing.forcedResult = SignInStatus::NetworkError;
    Open(failing);
    EXPECT_EQ(SignIn(SignInInteractivity::CanPrompt), SignInStatus::NetworkError);
    EXPECT_EQ(Find(kSignInDialogName), nullptr);
}

TEST_F(LocalGamesTest, ReportsCountOnlyWhenSignedInAndTheScreensShowThem) {
    // Starts as true so that the false expected below proves the callback ran.
    bool answered = true;
    games->ReportScore(10, "leaderboard_total_wins", [&](bool ok) { answered = ok; });
    Frames();
    EXPECT_FALSE(answered) << "signed out: nothing is kept";

    const auto bo = store->ProfileNamed("Bo", kNow);
    // Written straight to the store, which needs no sign-in, to give Ann a rival on the board.
    store->ReportScore(bo, "leaderboard_total_wins", 900);
    SignIn(SignInInteractivity::CanPrompt);
    text.Type("Ann");
    text.Key("return");
    games->ReportScore(1200, "leaderboard_total_wins", [&](bool ok) { answered = ok; });
    games->ReportProgress("wild", 100.0, {});
    // Shares its flag with the score report above, so the check depends on this answer arriving
    // last.
    games->ReportProgress("nobody knows", 100.0, [&](bool ok) { answered = ok; });
    Frames();
    EXPECT_FALSE(answered) << "an achievement the service does not have";

    games->ShowLeaderboardUI("leaderboard_total_wins");
    ASSERT_NE(Find(kLeaderboardName), nullptr);
    // The signed-in player's row has a node name of its own, whatever its rank; others are named
    // by position, as "Row 2".
    EXPECT_EQ(TextOf("Player Row", "Rank"), "1");
    EXPECT_EQ(TextOf("Player Row", "Name"), "Ann  (you)");
    EXPECT_EQ(TextOf("Player Row", "Score"), "1,200");
    EXPECT_EQ(TextOf("Row 2", "Name"), "Bo");
    ASSERT_TRUE(Press("Close"));
    EXPECT_EQ(Find(kLeaderboardName), nullptr);

    clock.Advance(std::chrono::hours{48});
    games->ReportProgress("wild", 100.0, {});  // a repeat keeps the first date
    games->ShowAchievementsUI();
    EXPECT_EQ(TextOf("Achievement wild", "State"), "Unlocked 2026-12-23  ·  Three wilds");
    EXPECT_EQ(TextOf("Achievement bars", "State"), "Locked  ·  Three bars");

    // Signing out lets the next player in under a name of their own.
    ASSERT_TRUE(Press("Sign Out"));
    EXPECT_EQ(Find(kAchievementsName), nullptr);
    EXPECT_FALSE(games->IsAuthenticated());
    // Signing out also clears the remembered player, or this silent attempt would succeed.
    EXPECT_EQ(SignIn(SignInInteractivity::NoPrompt), SignInStatus::UiSignInRequired);
    SignIn(SignInInteractivity::CanPrompt);
    text.Type("Cy");
    text.Key("return");
    games->ReportScore(50, "leaderboard_total_wins", {});
    // Ann, Bo and Cy. No frame runs after the report, so the score must be in the store by the
    // time ReportScore returns.
    EXPECT_EQ(store->Leaderboard("leaderboard_total_wins").size(), 3u);
}

}  // namespace
}  // namespace vornel
