// The two programs, run as a player and a maintainer would run them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include "support/RunProgram.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/PlatformLog.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;
using testing::Execute;
using testing::Result;

// Both helpers return a command line for Execute and build on the inherited `dir`. Launches made
// through Slots share `dir`/data, so a later launch in the same test finds what an earlier one
// stored. A test that needs a new game removes that directory in between.
class Programs : public testing::ScratchDirTest {
  protected:
    Programs() : ScratchDirTest("vornel-cli-") {}
    // The notification question is answered already and no consent is asked
    // for, so presses reach the machine.
    std::string Slots(const std::string& args) const {
        return std::string(VORNEL_SLOTS_PATH) + " --headless --data-dir '" +
               (dir / "data").string() +
               "' --set notifications.permission=allowed --set ads.consent_geography=not_eea " +
               args;
    }
    // The same, unless `args` names its own data directory (CLI11 takes one).
    std::string Own(const std::string& args) const {
        // A plain text search, so it also catches the `--data-dir=` form. Such a command line gets
        // only --headless added, without the two --set answers.
        if (args.find("--data-dir") == std::string::npos) return Slots(args);
        return std::string(VORNEL_SLOTS_PATH) + " --headless " + args;
    }
};

// Two launches must leave an OpenCount of 2. The test then opens the store itself with the keys
// the program wrote, which shows that the values can be read back outside the program.
TEST_F(Programs, HeadlessLaunchesWriteAndReadTheStore) {
    const Result first = Execute(Slots("--frames 1"));
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("credits 300, bet 2"), std::string::npos) << first.out;
    ASSERT_EQ(Execute(Slots("--frames 3")).exitCode, 0);

    const fs::path data = dir / "data";
    // Masking with perms::all leaves the nine read, write and execute bits, and these must be
    // exactly owner read and write (0600).
    EXPECT_EQ(fs::status(data / "secrets.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const Settings secrets = Settings::Load(data / "secrets.ini");
    SqlitePreferenceStore store(data / SqlitePreferenceStore::kFileName);
    // The settings passed here are empty, so the keys have to come from the secrets file in
    // `data`. With other keys the two reads below would not find the stored values.
    SecurityPrefs::Install(store, LoadOrCreateSecrets(Settings{}, data));
    EXPECT_EQ(SecurityPrefs::GetInt("OpenCount", 0), 2);
    EXPECT_FALSE(SecurityPrefs::GetString("hourly", "").empty());
    // SecurityPrefs is reached through static calls, so the store is taken out before the local
    // object is destroyed. The checks in between are EXPECT, not ASSERT, because an early return
    // would skip this call.
    SecurityPrefs::Uninstall();
    EXPECT_TRUE(secrets.Get("prefs", "salt").has_value());
}

// The first run spins once, so its store holds something other than a new game. Once the keys are
// gone the next launch must still exit with 0, say what happened and begin again at 300 credits
// and 0 spins.
TEST_F(Programs, AStoreThatLostItsKeysIsSetAsideNotOverwritten) {
    ASSERT_EQ(Execute(Slots("--seed 1 --frames 400 --press 'Spin Button@10'")).exitCode, 0);
    fs::remove(dir / "data" / "secrets.ini");
    const Result next = Execute(Slots("--frames 1"));
    ASSERT_EQ(next.exitCode, 0) << next.out;
    EXPECT_NE(next.out.find("lost its keys"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("credits 300, bet 2, spins 0"), std::string::npos) << next.out;
    // One file: the store was closed, its WAL folded in, before the rename.
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data")) {
        // rfind with position 0 matches only at the start of the name. Files that SQLite keeps
        // beside a database, such as one ending in -wal, would share this prefix and push the
        // count past 1.
        if (entry.path().filename().string().rfind("prefs.sqlite3.without-keys-", 0) == 0) {
            ++setAside;
        }
    }
    EXPECT_EQ(setAside, 1);
    // A fresh store with its own keys starts normally from now on.
    const Result again = Execute(Slots("--frames 1"));
    EXPECT_EQ(again.out.find("lost its keys"), std::string::npos) << again.out;
}

TEST_F(Programs, ExplainThemselvesAndReportBadInput) {
    const Result help = Execute(std::string(VORNEL_SLOTS_PATH) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    // The list mixes option names with pieces of the key and game pad help, so the help text has
    // to cover the controls as well as the command line.
    for (const char* option :
         {"--data-dir", "--settings", "--seed", "--headless", "--frames", "Space spins", "F11",
          "F1 or ? shows the pay table", "Escape closes the pay table or quits",
          "Game pad: A spins", "Exit status"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Result version = Execute(std::string(VORNEL_SLOTS_PATH) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("1.2.1"), std::string::npos);

    const Result missing = Execute(Slots("--settings '" + (dir / "nope.ini").string() + "'"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.out.find("nope.ini"), std::string::npos) << missing.out;

    std::ofstream(dir / "broken.ini") << "[prefs]\nthis line has no equals sign\n";
    const Result broken = Execute(Slots("--settings '" + (dir / "broken.ini").string() + "'"));
    EXPECT_NE(broken.exitCode, 0);
    EXPECT_NE(broken.out.find("broken.ini:2"), std::string::npos) << broken.out;

    // The simulator turns down a --lucky of 50 with the status for a bad value; the tests further
    // down run it with 35 and 70.
    EXPECT_EQ(Execute(std::string(VORNEL_SIM_PATH) + " --lucky 50 --spins 10").exitCode, 2);
}

// Every wrong command line ends with the status a script can act on and one
// message naming what was wrong: 2 for a value that makes no sense (an empty
// file name included: a script expecting the file would get none), 1 for a
// run that could not go as written.
TEST_F(Programs, BadCommandLinesEndWithTheirStatusAndNameTheirOption) {
    // `says` is looked for as a substring of the output, so an entry may hold just the start of a
    // message. Where the message ends in the refused value, some entries include it.
    struct Bad {
        std::string args;
        int status;
        std::string says;
    };
    // The link's target is never created, which makes the link dangle. It serves the last two
    // rows: one uses the link as the data directory, the other a directory below it.
    fs::create_symlink(dir / "gone", dir / "link");
    const std::string link = (dir / "link").string();
    // Several rows sit right at a limit. 18446744073709551616 is 2 to the power 64, one more than
    // an unsigned 64-bit seed can hold, and 1000000000 is one above the highest credit. Others
    // check that number parsing is strict: 1e3, 12x and a 5 with a leading blank are refused
    // instead of being read in part. The quoted '' passes an empty value, which is not the same as
    // leaving the value out.
    const std::vector<Bad> table = {
        // Wrong numbers are named in plain words.
        {"--frames 0", 2, "--frames must be at least 1 (got 0)"},
        {"--frames 1e3", 2, "--frames must be a whole number"},
        {"--seed -1", 2, "--seed must be a whole number from 0 to"},
        {"--seed 18446744073709551616", 2, "--seed must be a whole number"},
        {"--dpi nan", 2, "--dpi must be a number more than 0"},
        {"--dpi -3", 2, "--dpi must be a number more than 0"},
        {"--window 12", 2, "--window wants WxH"},
        {"--fps 0", 2, "--fps must be a whole number from 1 to 1000"},
        {"--fps 59.94", 2, "--fps must be a whole number from 1 to 1000"},
        {"--long-frame 300:0", 2, "--long-frame: wants FRAME:SECONDS"},
        {"--press 'Spin Button@-1s'", 2, "--press: wants NAME@FRAME"},
        {"--credit -1", 2, "--credit must be a whole number from 0 to 999999999 (got \"-1\")"},
        {"--credit 1000000000", 2, "--credit must be a whole number from 0 to 999999999"},
        {"--credit 12x", 2, "--credit must be a whole number"},
        {"--credit ' 5'", 2, "--credit must be a whole number"},
        {"--credit 5 --notifications", 2, "--credit excludes --notifications"},
        // Every option that takes a value, given an empty one.
        {"--frames 1 --screenshot ''", 2, "--screenshot must name a file (got an empty one)"},
        {"--dump ''", 2, "--dump must name a file (got an empty one)"},
        {"--settings ''", 2, "--settings must name a file (got an empty one)"},
        {"--assets ''", 2, "--assets must name a directory (got an empty one)"},
        {"--now ''", 2, "--now wants a UTC instant YYYY-MM-DDTHH:MM:SSZ"},
        {"--safe-area ''", 2, "--safe-area wants X,Y,W,H inside the window (got \"\")"},
        {"--credit ''", 2, "--credit must be a whole number from 0 to 999999999 (got \"\")"},
        {"--seed ''", 2, "--seed must be a whole number"},
        {"--frames ''", 2, "--frames must be a whole number"},
        {"--fps ''", 2, "--fps must be a whole number"},
        {"--dpi ''", 2, "--dpi must be a number"},
        {"--window ''", 2, "--window wants WxH"},
        {"--press ''", 2, "--press: wants NAME@FRAME"},
        {"--type ''", 2, "--type: wants TEXT@FRAME"},
        {"--long-frame ''", 2, "--long-frame: wants FRAME:SECONDS"},
        {"--gallery ''", 2, "--gallery:"},
        {"--set ''", 2, "--set wants SECTION.KEY=VALUE"},
        {"--data-dir ''", 2, "--data-dir must name a directory (got an empty one)"},
        // Scripts that did not play as written, as a --press that finds nothing.
        {"--frames 5 --type 'Ann@2'", 1, "--type \"Ann@2\": no text field to take it"},
        {"--frames 5 --type 'Ann@9'", 1, "--type \"Ann@9\": the run ended at frame 5"},
        // A data directory that is a link to nothing, or lies under one: said
        // so, not "File exists".
        {"--frames 1 --data-dir '" + link + "'", 1, link + " is a link to "},
        {"--frames 1 --data-dir '" + link + "/sub'", 1, link + " is a link to "},
    };
    for (const Bad& b : table) {
        // Own rather than Slots, because some rows bring their own --data-dir and the option may
        // be given only once.
        const Result r = Execute(Own(b.args));
        EXPECT_EQ(r.exitCode, b.status) << b.args << ": " << r.out;
        EXPECT_NE(r.out.find(b.says), std::string::npos) << b.args << ": " << r.out;
    }
    // In range: taken.
    for (const char* good : {"--credit 0", "--credit 999999999"}) {
        // The two ends of the accepted range, 0 and 999999999; the table above has the neighbours
        // just outside, -1 and 1000000000.
        EXPECT_EQ(Execute(Slots(std::string("--frames 1 ") + good)).exitCode, 0) << good;
    }
}

// The lines a run wrote but the debug log's.
std::string Messages(const std::string& out) {
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.rfind("[debug]", 0) != 0) kept += line + "\n";
    }
    return kept;
}

// The value is far longer than 200 characters in each case, so the message must hold its first 200
// followed by dots. Status 1 goes with values that are well formed but cannot be used, and 2 with
// those that do not parse. The --press row gets 1 because the long name with "@1" is a valid press
// that finds no node.
TEST_F(Programs, AnErrorQuotesAtMostTheFirst200CharactersOfAValue) {
    // A path of 25 names of 200 letters (5 KB, longer than the system takes).
    std::string path = dir.string();
    // Adds 25 times 201 characters, 5025 in all, on top of the scratch directory. The letters run
    // from a to y.
    for (int i = 0; i < 25; ++i) path += "/" + std::string(200, static_cast<char>('a' + i));
    struct Long {
        std::string args;
        std::string value;  // what the message quotes
        int status;
    };
    for (const Long& c : std::vector<Long>{
             {"--frames 1 --data-dir '" + path + "'", path, 1},
             {"--frames 1 --data-dir='" + path + "'", path, 1},
             {"--frames 1 --settings '" + path + "'", path, 1},
             {"--frames 1 --assets '" + path + "'", path, 1},
             {"--frames 1 --screenshot '" + path + "'", path, 1},
             {"--frames 1 --dump '" + path + "'", path, 1},
             {"--frames 1 --press '" + path + "@1'", path + "@1", 1},
             {"--now '" + path + "'", path, 2},
             {"--gallery '" + path + "'", path, 2},
             {"--set '" + path + "'", path, 2},
             {"--window '" + path + "'", path, 2},
         }) {
        // Labels a failure with the first 30 characters, enough to show the option without
        // printing the whole path.
        const std::string shown = c.args.substr(0, 30);
        // The lambda checks the exit status and passes on the output without its debug lines.
        // EXPECT is needed here, since ASSERT cannot be used in a function that returns a value.
        const std::string said = [&] {
            const Result r = Execute(Own(c.args));
            EXPECT_EQ(r.exitCode, c.status) << shown;
            return Messages(r.out);
        }();
        EXPECT_NE(said.find(c.value.substr(0, 200) + "..."), std::string::npos)
            << shown << ": " << said.substr(0, 600);
        // Not even 201 characters in a row may appear. This catches a second, uncut copy of the
        // value elsewhere in the message, which the check above would let through.
        EXPECT_EQ(said.find(c.value.substr(0, 201)), std::string::npos)
            << shown << ": " << said.substr(0, 600);
        // Leaves room for a few shortened quotes and the words around them, while one full copy of
        // the path would already go past 5000.
        EXPECT_LT(said.size(), 1000u) << shown << ": " << said.substr(0, 600);
    }
}

TEST(Excerpt, TheFirst200CharactersThenDots) {
    using platform_log::Excerpt;
    using platform_log::ExcerptIn;
    EXPECT_EQ(Excerpt(""), "");
    // Exactly 200 characters stay as they are; at 201 the last one gives way to three dots, so the
    // result is longer than the input.
    EXPECT_EQ(Excerpt(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(Excerpt(std::string(201, 'x')), std::string(200, 'x') + "...");
    // Characters, not bytes: a two-byte letter is never cut in half.
    std::string e200;
    for (int i = 0; i < 200; ++i) e200 += "\u00e9";
    // In UTF-8 this string is 400 bytes but 200 characters. A limit counted in bytes would cut it
    // to half its letters.
    EXPECT_EQ(Excerpt(e200), e200);
    EXPECT_EQ(Excerpt(e200 + "\u00e9"), e200 + "...");
    const std::string v(300, 'v');
    // ExcerptIn shortens each place where the value stands in a longer text and leaves the rest
    // alone. A value within the limit, as in the next check, changes nothing.
    EXPECT_EQ(ExcerptIn("a " + v + " b " + v, v),
              "a " + std::string(200, 'v') + "... b " + std::string(200, 'v') + "...");
    EXPECT_EQ(ExcerptIn("short", "s"), "short");
}

// The summary line a headless run ends with (debug builds also log to stderr).
std::string SummaryOf(const std::string& out) {
    const std::size_t at = out.rfind("credits ");
    return at == std::string::npos ? out : out.substr(at);
}

TEST_F(Programs, ASeededGameOfTwentySpinsIsStoredAndRepeatable) {
    // A press every 400 frames (6.7 s of game time) leaves room for the longest
    // spin and count-up; bet one halfway through.
    std::string presses = "--press 'Bet One Button@4030'";
    for (int spin = 0; spin < 20; ++spin) {
        // Presses fall on frames 30, 430, 830 and so on up to 7630, which leaves 470 of the 8100
        // frames for the last spin to finish. The bet changes on frame 4030, the same frame as the
        // eleventh spin press.
        presses += " --press 'Spin Button@" + std::to_string(30 + 400 * spin) + "'";
    }
    const Result first = Execute(Slots("--seed 11 --frames 8100 " + presses));
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("spins 20,"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("bet 1,"), std::string::npos) << first.out;

    // The next launch shows what was stored.
    const Result second = Execute(Slots("--frames 1"));
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(SummaryOf(second.out), SummaryOf(first.out));

    // The same seed and presses give the same game, frame for frame.
    fs::remove_all(dir / "data");
    EXPECT_EQ(SummaryOf(Execute(Slots("--seed 11 --frames 8100 " + presses)).out),
              SummaryOf(first.out));
}

// The same spin press is made twice, first with both dialogs open and then after each has been
// dismissed. The order of the frames matters: 20 closes the alert on top, 30 the prompt beneath
// it, and only then can the press on 50 reach the machine.
TEST_F(Programs, PressesGoToWhatIsOnTopAsAClickWould) {
    // Two dialogs are open: the spin button under their dimmers gets nothing.
    const Result blocked =
        Execute(Slots("--frames 400 --gallery dialogs --press 'Spin Button@20'"));
    EXPECT_NE(blocked.out.find("spins 0,"), std::string::npos) << blocked.out;
    // The alert's "Ok Button" is the topmost of that name; then the prompt's "Later".
    fs::remove_all(dir / "data");
    const Result cleared = Execute(
        Slots("--frames 400 --gallery dialogs --press 'Ok Button@20' --press 'Cancel Button@30' "
              "--press 'Spin Button@50'"));
    EXPECT_NE(cleared.out.find("spins 1,"), std::string::npos) << cleared.out;
}

TEST_F(Programs, ASettingsFileWithTheKeysOpenToOthersIsPointedOut) {
    const fs::path file = dir / "keys.ini";
    std::ofstream(file) << "[prefs]\nkey_passphrase = abcdefghijklmnopqrstuvwxyz0123456\n"
                           "cipher_passphrase = 0123456789abcdefghijklmnopqrstuvw\n"
                           "salt = 0011223344556677\n";
    // The mode is set outright to 0644, because the mode a new file gets depends on the umask of
    // whoever runs the tests.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read,
                    fs::perm_options::replace);
    const Result open = Execute(Slots("--frames 1 --settings '" + file.string() + "'"));
    EXPECT_EQ(open.exitCode, 0) << open.out;
    EXPECT_NE(open.out.find("others may read it"), std::string::npos) << open.out;
    // Both passphrases contain this run of letters, so a single search covers the two of them.
    EXPECT_EQ(open.out.find("abcdefghij"), std::string::npos) << "no secret in the message";
    // The file's contents stay the same and only its mode changes, so the missing warning in the
    // next run is due to the permissions alone.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const Result closed = Execute(Slots("--frames 1 --settings '" + file.string() + "'"));
    EXPECT_EQ(closed.out.find("others may read it"), std::string::npos) << closed.out;
}

TEST_F(Programs, AStoreWrittenWithOtherKeysIsSetAsideNotBuriedInSilence) {
    ASSERT_EQ(Execute(Slots("--frames 1")).exitCode, 0);
    // Another installation's keys, valid but not these.
    const fs::path other = dir / "other";
    // Launched without Slots, which would point it at the first data directory. Running in a
    // directory of its own makes it create a separate set of keys.
    ASSERT_EQ(Execute(std::string(VORNEL_SLOTS_PATH) + " --headless --frames 1 --data-dir '" +
                      other.string() + "'")
                  .exitCode,
              0);
    // Puts the second installation's keys beside the first one's store. The file is readable and
    // well formed, so the mismatch shows only when the store is opened with it.
    fs::copy_file(other / "secrets.ini", dir / "data" / "secrets.ini",
                  fs::copy_options::overwrite_existing);
    const Result r = Execute(Slots("--frames 1"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("was written with other keys"), std::string::npos) << r.out;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir / "data")) {
        // The comparison gives a bool, which adds 1 for a name that starts with the prefix and 0
        // for the rest.
        aside += e.path().filename().string().rfind("prefs.sqlite3.other-keys-", 0) == 0;
    }
    EXPECT_EQ(aside, 1) << "kept, never overwritten";
    EXPECT_EQ(Execute(Slots("--frames 1")).out.find("other keys"), std::string::npos)
        << "the new store reads: said once";
}

TEST_F(Programs, ASecretsFileLinkedToNothingIsSaidOnceNotRefusedAtEveryStart) {
    // The data directory has to exist before a link can be placed in it; normally the program's
    // first launch would create it.
    fs::create_directories(dir / "data");
    fs::create_symlink(dir / "gone" / "secrets.ini", dir / "data" / "secrets.ini");
    const Result first = Execute(Slots("--frames 1"));
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("which is not there"), std::string::npos) << first.out;
    const Result second = Execute(Slots("--frames 1"));
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(second.out.find("not there"), std::string::npos) << second.out;
    // The link itself must be gone by now. If it had stayed, the second launch would have met the
    // same missing target and said so again.
    EXPECT_FALSE(fs::is_symlink(dir / "data" / "secrets.ini"));
}

// Separates two kinds of failure: a press that cannot be parsed ends with 2, while one that parses
// but is never carried out ends with 1. A script can thus tell a typing mistake from a run that
// went differently than planned.
TEST_F(Programs, PressesAndGalleriesAreChecked) {
    const Result badPress = Execute(Slots("--frames 2 --press 'Spin Button'"));
    EXPECT_EQ(badPress.exitCode, 2) << badPress.out;
    // A press that finds nothing, or comes after the last frame, fails the run.
    const Result missing = Execute(Slots("--frames 2 --press 'No Such Button@1'"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("No Such Button"), std::string::npos) << missing.out;
    const Result late = Execute(Slots("--frames 2 --press 'Spin Button@3'"));
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_NE(late.out.find("the run ended at frame 2"), std::string::npos) << late.out;
    // Timed presses: the same rules, on the game clock that --fps and --long-frame set.
    const Result missingTimed = Execute(Slots("--frames 2 --press 'No Such Button@0s'"));
    EXPECT_EQ(missingTimed.exitCode, 1);
    EXPECT_NE(missingTimed.out.find("\"No Such Button@0s\": no node"), std::string::npos)
        << missingTimed.out;
    // The frame that lasts 0.5 s counts for only 0.25 s, so 29/30 + 0.25 is about 1.217 s, short
    // of the 1.25 s the press waits for.
    const Result lateTimed =
        Execute(Slots("--fps 30 --frames 30 --long-frame 10:0.5 --press 'Spin Button@1.25s'"));
    EXPECT_EQ(lateTimed.exitCode, 1);
    // 29 frames of 1/30 s and the 0.25 s the game counts of the long one.
    EXPECT_NE(lateTimed.out.find("the run ended at 1.217 s of game time (frame 30)"),
              std::string::npos)
        << lateTimed.out;
    // With 38 frames the same sum is 37/30 + 0.25, about 1.483 s, so the press comes due before
    // the run ends.
    EXPECT_EQ(Execute(Slots("--fps 30 --frames 38 --long-frame 10:0.5 "
                            "--press 'Spin Button@1.25s'"))
                  .exitCode,
              0);
    EXPECT_EQ(Execute(std::string(VORNEL_SLOTS_PATH) + " --fps 30 --frames 2").exitCode, 2)
        << "--fps is for headless runs";
    EXPECT_EQ(Execute(Slots("--frames 2 --gallery nothing")).exitCode, 2);
    for (const char* page : {"widgets", "dialogs"}) {
        const fs::path png = dir / (std::string(page) + ".png");
        const Result shot = Execute(Slots("--frames 20 --gallery " + std::string(page) +
                                          " --screenshot '" + png.string() + "'"));
        EXPECT_EQ(shot.exitCode, 0) << shot.out;
        // A rough sign that the page was really drawn. If the picture was not written at all,
        // file_size throws and the test fails that way.
        EXPECT_GT(fs::file_size(png), 10000u) << page;
    }
}

TEST(Simulator, LinesAreTheKnownTable) {
    const Result lines = Execute(std::string(VORNEL_SIM_PATH) + " --lines");
    ASSERT_EQ(lines.exitCode, 0);
    // The whole output is compared, including the order of the rows and the final newline. The
    // first numbers, 1 to 13 and 100, are the keys that "types" uses in the JSON output.
    EXPECT_EQ(lines.out,
              "1 1\n2 1\n3 10\n4 10\n5 14\n6 10\n7 10\n8 10\n9 7\n10 48\n11 60\n12 191\n13 102\n"
              "100 102\n");
}

TEST(Simulator, MeasuredReturnAgreesWithTheExactOne) {
    struct Case {
        int lucky, bet;
        double exact;
    };
    for (const Case c :
         {Case{35, 1, 2.7008}, Case{35, 2, 2.7227}, Case{70, 1, 5.2471}, Case{70, 2, 5.2973}}) {
        // Over three streams, so the split of the spins is checked as well.
        const Result run = Execute(std::string(VORNEL_SIM_PATH) +
                                   " --spins 2000000 --seed 11 --threads 3 --json" + " --bet " +
                                   std::to_string(c.bet) + " --lucky " + std::to_string(c.lucky));
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const auto j = nlohmann::json::parse(run.out);
        SCOPED_TRACE(run.out);
        EXPECT_EQ(j["spins"], 2000000);
        // The expected values are given to four decimals, so a correct figure can be off by at
        // most half a unit in the last place, 0.00005.
        EXPECT_NEAR(j["exact_rtp"].get<double>(), c.exact, 5e-5);
        const double error = j["rtp_standard_error"].get<double>();
        // Four standard errors leave room for sampling noise, and the fixed seed and thread count
        // make the outcome the same on each run.
        EXPECT_NEAR(j["measured_rtp"].get<double>(), c.exact, 4 * error);
        std::uint64_t total = 0;
        for (const auto& [type, count] : j["types"].items()) total += count.get<std::uint64_t>();
        // 2000000 does not divide by 3: two spins are left over. The total shows that the split
        // among threads neither drops nor repeats any.
        EXPECT_EQ(total, 2000000u);
        EXPECT_GT(j["hit_rate"].get<double>(), 0.0);
    }
}

TEST(Simulator, TheSameSeedAndThreadCountGiveTheSameTotals) {
    auto types = [](const std::string& args) {
        // 300001 is odd, so two threads get unequal shares and the repeat also covers an uneven
        // split.
        const Result run = Execute(std::string(VORNEL_SIM_PATH) + " --spins 300001 --json " + args);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        return nlohmann::json::parse(run.out)["types"];
    };
    EXPECT_EQ(types("--seed 5 --threads 2"), types("--seed 5 --threads 2"));
    EXPECT_NE(types("--seed 5 --threads 2"), types("--seed 6 --threads 2"));
    EXPECT_NE(types("--seed 5 --threads 1"), types("--seed 5 --threads 2"))
        << "another thread count draws other streams";
}

// The draws of a seed are part of what the simulator promises: a faster draw
// loop must give these totals to the spin.
TEST(Simulator, AKnownSeedGivesItsKnownTotals) {
    struct Case {
        const char* args;
        const char* types;
    };
    const Case cases[] = {
        {"--spins 100000 --seed 1 --threads 1",
         R"({"1":0,"10":5434,"100":75217,"11":478,"12":11361,"13":6184,"2":1,"3":69,"4":73,)"
         R"("5":162,"6":307,"7":365,"8":338,"9":11})"},
        {"--spins 200003 --seed 9 --threads 3 --lucky 70 --bet 2",
         R"({"1":2,"10":13513,"100":138419,"11":1528,"12":26979,"13":15689,"2":3,"3":202,)"
         R"("4":198,"5":491,"6":878,"7":1040,"8":1033,"9":28})"},
    };
    for (const Case& c : cases) {
        const Result run = Execute(std::string(VORNEL_SIM_PATH) + " --json " + c.args);
        ASSERT_EQ(run.exitCode, 0) << run.out;
        // Both sides are parsed first, so spacing and key order do not matter, only the counts.
        EXPECT_EQ(nlohmann::json::parse(run.out)["types"], nlohmann::json::parse(c.types))
            << c.args;
    }
    const Result play =
        Execute(std::string(VORNEL_SIM_PATH) + " --play 20000 --credits 300 --seed 5 --json");
    ASSERT_EQ(play.exitCode, 0) << play.out;
    // The figures fit together: 300 credits, less 20000 spins at a bet of 1, plus 69260 won, gives
    // 49560.
    EXPECT_EQ(nlohmann::json::parse(play.out),
              nlohmann::json::parse(R"({"bet":1,"credits":300,"final_credit":49560,"ran_out":0,)"
                                    R"("seed":5,"spins":20000,"streak_spins":681,)"
                                    R"("total_won":69260})"));
}

TEST(Simulator, PlayIsReproducible) {
    const std::string cmd =
        std::string(VORNEL_SIM_PATH) + " --play 20000 --credits 300 --seed 5 --json";
    const Result a = Execute(cmd), b = Execute(cmd);
    ASSERT_EQ(a.exitCode, 0) << a.out;
    // Compares the raw text, so the formatting has to repeat as well as the numbers.
    EXPECT_EQ(a.out, b.out);
    const auto j = nlohmann::json::parse(a.out);
    // The first spin always starts a streak.
    EXPECT_GE(j["streak_spins"].get<int>(), 7);
}

}  // namespace
}  // namespace vornel
