// Due notifications reach a real notification server over D-Bus: a session
// bus of the test's own (dbus-daemon) and a stand-in server that writes down
// every Notify call, with the game running and with the game closed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/NotificationCommands.h"
#include "platform/services/notifications/LocalNotificationCenter.h"
#include "platform/services/notifications/NotificationPoster.h"
#include "platform/services/notifications/NotificationScheduleStore.h"
#include "platform/store/DataDirLock.h"
#include "support/RunProgram.h"

// Most tests here run the built program as a child process and judge it from outside, by its
// output, the listener's log and the schedule file. The fixture starts the bus, StartServer adds
// the listener, Schedule writes entries into a scratch data directory, and Execute then runs a
// command line made by Slots. Calls and Entry read the results back from disk, so they see what
// the child wrote. The order matters: socket, listener and schedule must be in place before the
// command runs. The last test starts no process and checks the two text filters directly.
extern char** environ;

namespace vornel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::Execute;

// The command lines repeat this instant as text, 2026-12-24T09:30 in --now, so a change here must
// be made there too.
constexpr UtcTime kT = sys_days{year{2026} / 12 / 24} + hours{9} + minutes{30};

// Starts a program found through PATH and returns its pid, or -1 if it could not be spawned. The
// caller has to end and reap the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& busAddress) {
    // These pointers lead into the strings of argv, which outlive the call. The spawn interface
    // wants non-const pointers and a null entry at the end.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + busAddress};
    for (char** e = environ; *e != nullptr; ++e) {
        // With a start position of 0, rfind matches only at the beginning, so this is a prefix
        // test. An inherited bus address is left out, or the child would have two and might talk
        // to the user's own desktop.
        if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) env.emplace_back(*e);
    }
    // Pointers are taken only once env is complete, because a growing vector moves its strings and
    // would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

// Polls for at most 200 x 25 ms, about 5 seconds. The last check also counts a file that appeared
// during the final sleep.
bool WaitForFile(const fs::path& file) {
    for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(25ms);
    return fs::exists(file);
}

class DesktopNotifications : public testing::ScratchDirTest {
  protected:
    // The scratch directory comes from the base class, so dir is ready when the address is built
    // from it. With --nofork the pid stays that of the daemon itself, which the destructor needs.
    // A failed start leaves -1 in bus, and StartServer reports it, since ASSERT macros cannot be
    // used in a constructor.
    DesktopNotifications() : ScratchDirTest("vornel-dbus-") {
        address = "unix:path=" + (dir / "bus").string();
        bus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
                    address);
    }
    ~DesktopNotifications() override {
        // The listener goes first, while its bus is still up.
        for (pid_t pid : {listener, bus}) {
            // A process that never started must be skipped: kill with pid -1 would signal every
            // process the user may signal.
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits for the socket before starting the listener, which needs a bus to connect to, and for
    // the ready file before returning, so that no command can run ahead of the listener.
    void StartServer() {
        ASSERT_GT(bus, 0) << "dbus-daemon did not start (scripts/setup installs it)";
        ASSERT_TRUE(WaitForFile(dir / "bus")) << "no session bus socket";
        listener =
            Spawn({NOTIFY_LISTENER_PATH, (dir / "calls.jsonl").string(), (dir / "ready").string()},
                  address);
        ASSERT_TRUE(WaitForFile(dir / "ready")) << "the stand-in server did not start";
    }
    // A schedule with entries 999, 998... due at `fire`, the permission allowed.
    void Schedule(const fs::path& data, UtcTime fire, int count = 1,
                  const std::string& title = "Lucky New Year🎉",
                  const std::string& text = "with <Vornel> Slots & more!") {
        fs::create_directories(data);
        NotificationScheduleStore store(data / NotificationScheduleStore::kFileName);
        NotificationChannel channel;
        channel.id = "default_channel";
        store.PutChannel(channel);
        // Ids count down from 999: a count of 4 gives 999, 998, 997 and 996, all due at the same
        // instant. The record's local time takes over the UTC digits, so 09:30 UTC is stored as
        // 09:30 local.
        for (int i = 0; i < count; ++i) {
            store.Put(999 - i, "default_channel",
                      {title, text, "icon_0", "icon_1",
                       std::chrono::local_seconds{fire.time_since_epoch()}},
                      fire);
        }
        store.SetPermission({PermissionStatus::Allowed, 0});
    }
    // Reads the log afresh, one JSON object per line. If the file does not exist the loop never
    // runs and the result is empty, which tests read as no call made.
    std::vector<nlohmann::json> Calls() const {
        std::vector<nlohmann::json> calls;
        std::ifstream in(dir / "calls.jsonl");
        for (std::string line; std::getline(in, line);)
            calls.push_back(nlohmann::json::parse(line));
        return calls;
    }
    // Opens a new store on each call, so the answer comes from the file as the child process left
    // it.
    std::optional<ScheduledEntry> Entry(const fs::path& data, int id = 999) const {
        return NotificationScheduleStore(data / NotificationScheduleStore::kFileName).Find(id);
    }
    // Builds a shell command whose leading assignment sets the bus address for that command alone.
    // The args go in as they are, so callers quote their own paths.
    std::string Slots(const std::string& args) const {
        return "DBUS_SESSION_BUS_ADDRESS='" + address + "' " + VORNEL_SLOTS_PATH + " " + args;
    }

    std::string address;
    // -1 means not started, for both pids, and is also what Spawn returns on failure.
    pid_t bus = -1;
    pid_t listener = -1;
};

TEST_F(DesktopNotifications, WithTheGameClosedTheDeliveryCommandShowsWhatIsDue) {
    StartServer();
    const fs::path data = dir / "data";
    // Markup is escaped; C0 controls go, all but the line break.
    Schedule(data, kT, 1, "\x1b]0;owned\x07Lucky New Year🎉\r",
             "with <Vornel>\x1b[2J Slots & more!\r\n\tsee you\x01");
    const std::string command = Slots("--deliver-due-notifications --data-dir '" + data.string() +
                                      "' --now 2026-12-24T09:30:05Z");
    const auto first = Execute(command);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(first.out, "1 notification(s) handed to the desktop\n");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << first.out;
    EXPECT_EQ(calls[0]["app"], "Vornel Slots");
    // Only the control bytes ESC, BEL and CR go; the printable rest of the sequence, ]0;owned,
    // stays as plain text.
    EXPECT_EQ(calls[0]["summary"], "]0;ownedLucky New Year🎉");
    // Of CR, LF and tab only the LF survives, and ESC [2J becomes [2J. The angle brackets and the
    // ampersand turn into entities.
    EXPECT_EQ(calls[0]["body"], "with &lt;Vornel&gt;[2J Slots &amp; more!\nsee you");
    const std::string icon = calls[0]["icon"];
    EXPECT_EQ(icon.rfind("file:///", 0), 0u) << icon;
    EXPECT_NE(icon.find("icon_0.png"), std::string::npos) << icon;
    EXPECT_NE(calls[0]["hints"]["image-path"].get<std::string>().find("icon_1.png"),
              std::string::npos);
    const auto entry = Entry(data);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->delivered);
    EXPECT_EQ(entry->trayId, 1u);

    // Nothing is due any more: the next run shows nothing.
    ASSERT_EQ(Execute(command).exitCode, 0);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(DesktopNotifications, WhileTheGameRunsADueEntryAppearsWithinASecond) {
    StartServer();
    const fs::path data = dir / "data";
    // Due two seconds after --now, so the entry is still in the future when the program starts and
    // has to come due during its 200 frames.
    Schedule(data, kT + seconds{2});
    const auto run = Execute(
        Slots("--headless --data-dir '" + data.string() +
              "' --now 2026-12-24T09:30:00Z --frames 200 --set notifications.backend=desktop "
              "--set notifications.background_timer=false"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << run.out;
    EXPECT_EQ(calls[0]["summary"], "Lucky New Year🎉");
    const auto entry = Entry(data);
    ASSERT_TRUE(entry && entry->deliveredUtc);
    EXPECT_LE(*entry->deliveredUtc, kT + seconds{3}) << "shown within a second of its time";
}

TEST_F(DesktopNotifications, WithoutAServerTheEntriesStayScheduledAndNoneIsCounted) {
    // StartServer is left out on purpose: the bus answers, but no notification server is on it.
    ASSERT_TRUE(WaitForFile(dir / "bus"));
    const fs::path data = dir / "data";
    Schedule(data, kT, 4);
    const UtcTime now = kT + minutes{1};
    const auto run = Execute(Slots("--deliver-due-notifications --data-dir '" + data.string() +
                                   "' --now 2026-12-24T09:31:00Z"));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The one refusal line, and no count of what was never shown.
    EXPECT_NE(run.out.find("notifications:"), std::string::npos) << run.out;
    // Four entries fail, yet only one line is printed.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.out.find("handed to the desktop"), std::string::npos) << run.out;
    for (int id = 996; id <= 999; ++id) {
        const auto entry = Entry(data, id);
        ASSERT_TRUE(entry) << id;
        EXPECT_FALSE(entry->delivered) << id;
        EXPECT_FALSE(entry->trayId) << id;
        // Put back for the next attempt a minute later, not held as under way
        // (the command's clock runs on from --now).
        ASSERT_TRUE(entry->notBefore) << id;
        // The earliest value is 09:31:00 plus kRetryAfter; the ten seconds of slack below allow
        // for the time the command itself takes.
        EXPECT_GE(*entry->notBefore, now + LocalNotificationCenter::kRetryAfter) << id;
        EXPECT_LE(*entry->notBefore, now + LocalNotificationCenter::kRetryAfter + seconds{10});
    }
}

TEST_F(DesktopNotifications, WhileAGameHoldsTheDataDirectoryTheCommandStandsAside) {
    StartServer();
    const fs::path data = dir / "data";
    Schedule(data, kT, 2);
    const std::string command = Slots("--deliver-due-notifications --data-dir '" + data.string() +
                                      "' --now 2026-12-24T09:31:00Z");
    {
        // The lock lives until the end of this block, so the second run of the same command finds
        // the directory free.
        const DataDirLock game(data);  // as a running game holds it
        const auto run = Execute(command);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Calls().empty()) << "the running game shows them itself";
        for (int id : {998, 999}) {
            const auto entry = Entry(data, id);
            ASSERT_TRUE(entry);
            EXPECT_FALSE(entry->delivered);
            // A claim or a failed attempt would leave a notBefore time; its absence shows that the
            // command did not touch the entry.
            EXPECT_FALSE(entry->notBefore) << "not even claimed";
        }
    }
    // The game has gone: the next run shows them.
    const auto run = Execute(command);
    EXPECT_EQ(run.out, "2 notification(s) handed to the desktop\n");
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(DesktopNotifications, TheListingPrintsControlCharactersEscaped) {
    const fs::path data = dir / "data";
    const std::string title = "\x1b]0;owned\x07Lucky\\n🎉";
    // U+009B is the single-character form of ESC [, so it could steer a terminal just as ESC does.
    const std::string text = "two\nlines\r\t\x7f\u009b31m end";
    Schedule(data, kT, 1, title, text);
    const auto table = Execute(Slots("--notifications --data-dir '" + data.string() + "'"));
    ASSERT_EQ(table.exitCode, 0) << table.out;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2) << "a head and one row";
    // A stored backslash is doubled, so a backslash followed by n in the title prints as two
    // backslashes and n, while the real line break in the text prints as one backslash and n. The
    // two stay distinguishable.
    EXPECT_NE(table.out.find(" \\u001b]0;owned\\u0007Lucky\\\\n🎉 / "
                             "two\\nlines\\r\\t\\u007f\\u009b31m end\n"),
              std::string::npos)
        << table.out;
    for (char c : table.out) {
        // Where char is signed, the UTF-8 bytes of the emoji would be negative and fail the
        // comparison below without this cast.
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 || c == '\n') << "a raw control character " << int(b);
    }
    // The JSON listing escapes them its own way and reads back as stored.
    const auto json = Execute(Slots("--notifications --json --data-dir '" + data.string() + "'"));
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto list = nlohmann::json::parse(json.out);
    EXPECT_EQ(list[0]["title"], title);
    EXPECT_EQ(list[0]["text"], text);
}

TEST(NotificationTexts, ControlsAreEscapedForTheTerminalAndDroppedForTheDesktop) {
    struct Case {
        std::string text, listed, delivered;
    };
    // Each row gives the input, its form in the listing and its form for the desktop. The desktop
    // form loses the controls below 0x20 except the line break, but keeps 0x7F and the C1 range,
    // which the listing escapes.
    for (const Case& c : {
             Case{"Merry Christmas🎄!!", "Merry Christmas🎄!!", "Merry Christmas🎄!!"},
             Case{"a\nb", "a\\nb", "a\nb"},
             Case{std::string("nul\0!", 5), "nul\\u0000!", "nul!"},
             Case{"\x1f\x20\x7e\x7f", "\\u001f ~\\u007f", "\x20\x7e\x7f"},
             Case{"\b\f\r\t", "\\b\\f\\r\\t", ""},
             Case{"back\\slash", "back\\\\slash", "back\\slash"},
             // C1 controls (U+0080..U+009F); U+00A0 and other two-byte characters stay.
             Case{"\u0080\u009f\u00a0é", "\\u0080\\u009f\u00a0é", "\u0080\u009f\u00a0é"},
             // 9B as the tail of a three-byte character is no control.
             Case{"\u209b", "\u209b", "\u209b"},
         }) {
        EXPECT_EQ(EscapeControls(c.text), c.listed) << c.listed;
        EXPECT_EQ(DropControls(c.text), c.delivered) << c.listed;
    }
}

}  // namespace
}  // namespace vornel
