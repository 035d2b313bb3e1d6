/*
 * Checks the INI-style settings, the secrets that protect the preference store, and the choice of
 * data and cache directories. Parsing tests hand text straight to Settings::Parse, while tests
 * that touch files work in a new directory made by TempDir. LoadOrCreateSecrets takes a complete
 * set from the settings if there is one, otherwise reads secrets.ini in the given directory, and
 * generates that file if it is absent. Environment extends TempDir by saving and restoring the
 * variables that the directory functions read. Error messages are caught through ErrorOf, and many
 * are checked twice: they must name the place or key at fault, and must not repeat a secret.
 */
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vornel {
namespace {

namespace fs = std::filesystem;

// Well-formed values, spelled out so that tests can look for them in messages.
constexpr const char* kKey = "abcdefghijklmnopqrstuvwxyz0123456";
// Differs from kKey, so that swapping the two passphrases would be noticed.
constexpr const char* kCipher = "0123456789abcdefghijklmnopqrstuvw";
// Mixed case on purpose: either case is valid, and the tests expect the text back unchanged.
constexpr const char* kSalt = "00ff10Ab9c8d7e6f";

// Binary mode keeps "\r\n" as it is, which the byte-for-byte comparisons depend on. A file that
// cannot be opened reads as empty.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text, fs::perms mode = fs::perms(0600)) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the mode changes.
    std::ofstream(file, std::ios::binary) << text;
    // Set explicitly because the mode of a newly created file depends on the umask.
    fs::permissions(file, mode);
}

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky, so an unexpected special bit also fails a comparison.
    return info.st_mode & 07777;
}

// Only std::runtime_error is caught. Another type, such as std::invalid_argument, passes through
// and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Needed because an empty message would satisfy each check that a secret is not in it.
    ADD_FAILURE() << "no std::runtime_error";
    return {};
}

// Writes the three values as given, valid or not, so the same helper serves the good and the bad
// cases.
std::string SecretsText(std::string_view key, std::string_view cipher, std::string_view salt) {
    return "[prefs]\nkey_passphrase = " + std::string(key) +
           "\ncipher_passphrase = " + std::string(cipher) + "\nsalt = " + std::string(salt) + "\n";
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the real name is
        // known only after the call.
        std::string pattern = (fs::temp_directory_path() / "vornel-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Directory order is unspecified and the names are not sorted. Callers expect at most one
    // entry; comparing several would need a sort.
    std::vector<std::string> Entries(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

// --- Parsing -------------------------------------------------------------------

TEST(Settings, ParsesSectionsCommentsAndValues) {
    // One text covers the awkward forms together. The byte order mark must be dropped or the first
    // key would not be "top". Lines end in "\r\n", "\n" or nothing. A line splits at its first
    // '=', which keeps the later ones in the url value. [audio] appears twice and its parts are
    // joined.
    const Settings s = Settings::Parse(
        "\xEF\xBB\xBF"
        "top = level\r\n"
        "; a comment\r\n"
        "   # an indented comment = not a key\r\n"
        "\r\n"
        "[audio]\r\n"
        "volume = 0.5\r\n"
        "url=http://host/?a=b&c=d\r\n"
        "  [ video ]  \n"
        "title = \"  spaced  \"\n"
        "empty =\n"
        "half = \"open\n"
        "only = \"\n"
        "semi = a ; not a comment\n"
        "[audio]\n"
        "volume = 0.75\n"
        "\tlast\t=\tno newline at end");

    // No value means the key is absent, which differs from the empty string that "empty =" gives.
    // Quotes are removed only as a pair, so "half" and "only" keep theirs. Spaces around a section
    // name are trimmed while parsing but not in Get, so " video " finds nothing.
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"", "top", "level"},
        {"", "#", std::nullopt},
        {"", "# an indented comment", std::nullopt},
        {"audio", "volume", "0.75"},  // the later line wins
        {"audio", "url", "http://host/?a=b&c=d"},
        {"video", "title", "  spaced  "},
        {"video", "empty", ""},
        {"video", "half", "\"open"},
        {"video", "only", "\""},
        {"video", "semi", "a ; not a comment"},
        {"audio", "last", "no newline at end"},
        {"audio", "title", std::nullopt},
        {"missing", "top", std::nullopt},
        {" video ", "title", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.Get(c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
    }
    EXPECT_EQ(s.GetOr("audio", "volume", "1"), "0.75");
    EXPECT_EQ(s.GetOr("audio", "absent", "1"), "1");
}

TEST(Settings, MalformedLineNamesOriginAndLineButNotItsText) {
    // Blank lines, comments and section headers all count as lines, and "\r\n" counts once: in the
    // second case two blank lines and the header put the bad line at 4.
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"a = 1\nsecretwithoutequals\n", "game.ini:2: "},
        {"\r\n\r\n[prefs]\r\n  secretwithoutequals  \r\n", "game.ini:4: "},
        {"; c\n[secretwithoutequals\n", "game.ini:2: "},
        {"[s]\n = secretwithoutequals\n", "game.ini:2: "},
        {"secretwithoutequals", "game.ini:1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string message = ErrorOf([&] { Settings::Parse(c.text, "game.ini"); });
        EXPECT_TRUE(message.starts_with(c.where)) << message;
        // A malformed line may be a passphrase that lost its '=', so the message must not quote
        // it.
        EXPECT_EQ(message.find("secretwithoutequals"), std::string::npos) << message;
    }
}

TEST_F(TempDir, LoadReadsFileAndNamesItInErrors) {
    const fs::path file = dir_ / "game.ini";
    WriteFile(file, "[video]\r\nfullscreen = yes\r\n");
    EXPECT_TRUE(Settings::Load(file).GetBool("video", "fullscreen", false));

    WriteFile(file, "[video]\nbroken\n");
    EXPECT_TRUE(ErrorOf([&] { Settings::Load(file); }).starts_with(file.string() + ":2: "));

    // A file that is missing is an error, not an empty set of settings.
    EXPECT_NE(ErrorOf([&] { Settings::Load(dir_ / "absent.ini"); }).find("absent.ini"),
              std::string::npos);
    // On Linux opening a directory for reading can succeed and fail only at the first read, so
    // this case needs its own check.
    EXPECT_NE(ErrorOf([&] { Settings::Load(dir_); }).find(dir_.string()), std::string::npos);
}

TEST(Settings, GetBoolReadsCommonWordsAndFallsBackOnAnythingElse) {
    const struct {
        const char* value;
        std::optional<bool> expected;  // none: the fallback is returned
    } cases[] = {
        {"true", true},       {"TRUE", true},       {"1", true},
        {"yes", true},        {"Yes", true},        {"on", true},
        {"false", false},     {"False", false},     {"0", false},
        {"no", false},        {"off", false},       {"", std::nullopt},
        {"2", std::nullopt},  {"ye", std::nullopt}, {"truee", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        Settings s;
        s.Set("x", "flag", c.value);
        // Both fallbacks are tried because one alone proves little: with a fallback of false,
        // "off" would pass even if it were not recognised.
        for (const bool fallback : {false, true}) {
            EXPECT_EQ(s.GetBool("x", "flag", fallback), c.expected.value_or(fallback))
                << '"' << c.value << "\" fallback " << fallback;
        }
    }
    EXPECT_TRUE(Settings{}.GetBool("x", "flag", true));
}

TEST(Settings, ToTextReadsBackAndMergeReplacesKeys) {
    Settings s;
    // Several of these would change if written out bare: "  x  " would lose its spaces and "\"q\""
    // its quotes. A '[' inside a section name is allowed, whereas ']' is refused because it would
    // end the name early.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } values[] = {
        {"", "top", "level"},
        {"audio", "volume", "0.5"},
        {"audio", "padded", "  x  "},
        {"audio", "quoted", "\"q\""},
        {"audio", "equals", "a = b"},
        {"audio", "empty", ""},
        {"video", "hash", "# not a comment"},
        {"video", "semi", ";"},
        {"a[b", "key", "v"},
    };
    for (const auto& v : values) s.Set(v.section, v.key, v.value);

    const Settings back = Settings::Parse(s.ToText());
    for (const auto& v : values) {
        EXPECT_EQ(back.Get(v.section, v.key), v.value) << "[" << v.section << "] " << v.key;
    }
    // Text that has been read and written again is identical, so saving repeatedly does not alter
    // a file.
    EXPECT_EQ(back.ToText(), s.ToText());

    Settings other;
    other.Set("audio", "volume", "0.9");
    other.Set("new", "key", "1");
    // Where both have a key the argument wins. Keys it lacks stay, and new sections are added.
    s.Merge(other);
    EXPECT_EQ(s.Get("audio", "volume"), "0.9");
    EXPECT_EQ(s.Get("audio", "padded"), "  x  ");
    EXPECT_EQ(s.Get("new", "key"), "1");
}

TEST(Settings, SetRefusesWhatCannotBeWrittenBack) {
    // Each of these would read back as something else: a line break starts a new line, "a=b" would
    // split at the '=', outer spaces are trimmed, and a leading '[', ';' or '#' turns the line
    // into a header or a comment.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "k", "two\nlines"}, {"s", "k", "cr\r"}, {"s", "", "v"},   {"s", "a=b", "v"},
        {"s", " k", "v"},         {"s", "k\n", "v"},  {"s", "[k", "v"}, {"s", ";k", "v"},
        {"s", "#k", "v"},         {"a]b", "k", "v"},  {" s", "k", "v"}, {"s\n", "k", "v"},
    };
    for (const auto& c : cases) {
        Settings s;
        EXPECT_THROW(s.Set(c.section, c.key, c.value), std::invalid_argument)
            << "[" << c.section << "] " << c.key;
        // A refused Set leaves nothing behind, not even an empty section.
        EXPECT_EQ(s.ToText(), "");
    }
}

// --- Store secrets -------------------------------------------------------------

TEST(StoreSecrets, AreValidChecksEveryForm) {
    // A passphrase is 33 lower-case letters or digits, and a salt is 16 hex digits of either case.
    const StoreSecrets good{kKey, kCipher, kSalt};
    EXPECT_TRUE(AreValid(good));
    EXPECT_TRUE(AreValid({kKey, kCipher, "0123456789abcdef"}));
    EXPECT_TRUE(AreValid({kKey, kCipher, "0123456789ABCDEF"}));

    // Each entry spoils one field only, so a rejection can be put down to that field. Some have
    // the right length and fail on their characters: the one ending in \xc3\xa9 is 31 letters and
    // digits plus 2 bytes, 33 in all, and the "0x" salt is 16 characters long.
    const StoreSecrets bad[] = {
        {"abcdefghijklmnopqrstuvwxyz012345", kCipher, kSalt},    // 32
        {"abcdefghijklmnopqrstuvwxyz0123456a", kCipher, kSalt},  // 34
        {"Abcdefghijklmnopqrstuvwxyz0123456", kCipher, kSalt},
        {"abcdefghijklmnopqrstuvwxyz012345-", kCipher, kSalt},
        {"abcdefghijklmnopqrstuvwxyz012345 ", kCipher, kSalt},
        {kKey, "", kSalt},
        {kKey, "0123456789abcdefghijklmnopqrstu\xc3\xa9", kSalt},
        {kKey, kCipher, "00ff10ab9c8d7e6"},
        {kKey, kCipher, "00ff10ab9c8d7e6f0"},
        {kKey, kCipher, "00np48ji5j4g4b5w"},
        {kKey, kCipher, "0x00ff10ab9c8d7e"},
    };
    for (const auto& s : bad) {
        EXPECT_FALSE(AreValid(s)) << s.keyPassphrase << " " << s.cipherPassphrase << " "
                                  << s.saltHex;
    }
}

TEST_F(TempDir, SecretsAreGeneratedOncePrivatelyAndKept) {
    // Empty settings and an empty directory leave nothing to read, so this call has to generate
    // the set.
    const StoreSecrets first = LoadOrCreateSecrets(Settings{}, dir_);
    EXPECT_TRUE(AreValid(first));
    EXPECT_NE(first.keyPassphrase, first.cipherPassphrase);
    // Upper case would be accepted on reading, but generated salts use lower case.
    EXPECT_EQ(first.saltHex.find_first_not_of("0123456789abcdef"), std::string::npos);

    const fs::path file = dir_ / "secrets.ini";
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"secrets.ini"});  // no temporary left

    const std::string text = ReadFile(file);
    // The comment at the top of the file must warn the user that stored data becomes unreadable
    // without these values.
    EXPECT_TRUE(text.starts_with(";")) << text;
    EXPECT_NE(text.find("unreadable"), std::string::npos) << text;
    const Settings parsed = Settings::Parse(text);
    EXPECT_EQ(parsed.Get("prefs", "key_passphrase"), first.keyPassphrase);
    EXPECT_EQ(parsed.Get("prefs", "cipher_passphrase"), first.cipherPassphrase);
    EXPECT_EQ(parsed.Get("prefs", "salt"), first.saltHex);

    const StoreSecrets again = LoadOrCreateSecrets(Settings{}, dir_);
    EXPECT_EQ(again.keyPassphrase, first.keyPassphrase);
    EXPECT_EQ(again.cipherPassphrase, first.cipherPassphrase);
    EXPECT_EQ(again.saltHex, first.saltHex);
    // The second call only reads: the file is the same to the byte.
    EXPECT_EQ(ReadFile(file), text);
}

TEST_F(TempDir, GeneratedPassphrasesUseTheWholeAlphabet) {
    // 100 installations give 6,600 characters: every one of the 36 turns up
    // unless the alphabet or the mapping onto it is wrong.
    std::set<char> seen;
    // A set drops duplicates, so its size at the end shows whether a salt was ever repeated.
    std::set<std::string> salts;
    for (int i = 0; i < 100; ++i) {
        const StoreSecrets s = LoadOrCreateSecrets(Settings{}, dir_);
        ASSERT_TRUE(AreValid(s));
        seen.insert(s.keyPassphrase.begin(), s.keyPassphrase.end());
        seen.insert(s.cipherPassphrase.begin(), s.cipherPassphrase.end());
        salts.insert(s.saltHex);
        // Without this the next round would read the same secrets back.
        fs::remove(dir_ / "secrets.ini");
    }
    // std::set iterates in sorted order and digits come before letters in ASCII, so the joined
    // characters must spell exactly this string.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "0123456789abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(salts.size(), 100u);
}

TEST_F(TempDir, ExistingSecretsFileIsReadAndMadePrivate) {
    const fs::path file = dir_ / "secrets.ini";
    const std::string text = "; kept\r\n" + SecretsText(kKey, kCipher, kSalt);
    // Readable by everyone, as a file copied or written by hand might be.
    WriteFile(file, text, fs::perms(0644));

    const StoreSecrets s = LoadOrCreateSecrets(Settings{}, dir_);
    EXPECT_EQ(s.keyPassphrase, kKey);
    EXPECT_EQ(s.cipherPassphrase, kCipher);
    EXPECT_EQ(s.saltHex, kSalt);
    EXPECT_EQ(ModeOf(file), 0600u);
    // Only the mode is tightened. The comment and its "\r\n" survive, so the file was not
    // rewritten.
    EXPECT_EQ(ReadFile(file), text);
}

TEST_F(TempDir, SecretsFromSettingsWinAndWriteNothing) {
    const Settings settings = Settings::Parse(SecretsText(kKey, kCipher, kSalt));
    const StoreSecrets s = LoadOrCreateSecrets(settings, dir_);
    EXPECT_EQ(s.keyPassphrase, kKey);
    EXPECT_EQ(s.cipherPassphrase, kCipher);
    EXPECT_EQ(s.saltHex, kSalt);
    // A complete set in the settings is used as it is, and no copy of it is put on disk.
    EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(TempDir, BadSecretsInSettingsThrowWithoutTheirValues) {
    const struct {
        std::string text;
        const char* names;   // what the message must mention
        const char* secret;  // what it must not
    } cases[] = {
        {SecretsText("shortkeyvalue", kCipher, kSalt), "key_passphrase", "shortkeyvalue"},
        {SecretsText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", kCipher, kSalt), "key_passphrase",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"},
        {SecretsText(kKey, "cipherphrasethatisfartoolongforuse", kSalt), "cipher_passphrase",
         "cipherphrasethatisfartoolongforuse"},
        {SecretsText(kKey, kCipher, "00np48ji5j4g4b5w"), "salt", "00np48ji5j4g4b5w"},
        // Only some present: the missing one is named.
        {"[prefs]\nkey_passphrase = " + std::string(kKey) + "\nsalt = " + kSalt + "\n",
         "cipher_passphrase", kKey},
        {"[prefs]\ncipher_passphrase = " + std::string(kCipher) + "\n", "key_passphrase", kCipher},
        {"[prefs]\nkey_passphrase = " + std::string(kKey) + "\ncipher_passphrase = " + kCipher +
             "\n",
         "salt", kCipher},
    };
    // An incomplete set is an error and is not filled up with generated values. In those cases
    // `secret` is one of the valid values that were given, which must not be shown either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings settings = Settings::Parse(c.text);
        const std::string message = ErrorOf([&] { LoadOrCreateSecrets(settings, dir_); });
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
        EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
        // Nothing may be generated as a way out of the error, so the directory stays empty.
        EXPECT_TRUE(Entries(dir_).empty());
    }
}

TEST_F(TempDir, DamagedSecretsFileThrowsAndIsLeftAlone) {
    // An empty file counts as damaged, not as absent. Generating a new set over it would lock the
    // user out of whatever the old secrets had encrypted.
    const std::string cases[] = {
        "",
        "; only a comment\n",
        "[other]\nkey_passphrase = " + std::string(kKey) + "\n",
        SecretsText(kKey, kCipher, "00ff10ab9c8d7e"),
        SecretsText(kKey, "truncatedcipherphrase", kSalt),
        "[prefs]\nkey_passphrase = " + std::string(kKey) + "\n",
        // A line mangled into a syntax error still must not be echoed.
        "[prefs]\nkey_passphrase " + std::string(kKey) + "\ncipher_passphrase = " + kCipher +
            "\nsalt = " + kSalt + "\n",
    };
    const fs::path file = dir_ / "secrets.ini";
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        WriteFile(file, text);
        const std::string message = ErrorOf([&] { LoadOrCreateSecrets(Settings{}, dir_); });
        // The full path tells the user which file to repair or restore.
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        for (const char* secret : {kKey, kCipher, kSalt, "truncatedcipherphrase"}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
        EXPECT_EQ(ReadFile(file), text);
        // The failed attempt must not leave a temporary file next to the original.
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"secrets.ini"});
    }
}

TEST_F(TempDir, RacingStartsAgreeOnOneSetOfSecrets) {
    // Replacing a file another start already uses would make what it stores
    // unreadable, so every racer must end up with the first writer's values.
    constexpr int kRounds = 10;
    constexpr int kRacers = 8;
    // Each round has its own empty directory, so the race to create the file is run afresh ten
    // times.
    for (int round = 0; round < kRounds; ++round) {
        const fs::path dir = dir_ / std::to_string(round);
        fs::create_directory(dir);
        // Holds the threads back until all have been created. Otherwise the first could finish
        // before the last exists, and there would be no race.
        std::atomic<bool> go{false};
        // Sized in advance so that each thread writes its own element. The vector never grows
        // while they run, and no lock is needed.
        std::vector<StoreSecrets> results(kRacers);
        std::vector<std::thread> racers;
        for (int i = 0; i < kRacers; ++i) {
            // `i` is copied because the loop goes on changing it. The rest is captured by
            // reference, which is valid because all threads are joined before the round ends.
            racers.emplace_back([&, i] {
                while (!go.load()) std::this_thread::yield();
                results[static_cast<std::size_t>(i)] = LoadOrCreateSecrets(Settings{}, dir);
            });
        }
        go = true;
        for (auto& t : racers) t.join();

        // Comparing with the file catches more than comparing the racers with each other: a loser
        // could return values that were then overwritten.
        const Settings onDisk = Settings::Load(dir / "secrets.ini");
        for (const StoreSecrets& s : results) {
            EXPECT_EQ(s.keyPassphrase, onDisk.Get("prefs", "key_passphrase"));
            EXPECT_EQ(s.cipherPassphrase, onDisk.Get("prefs", "cipher_passphrase"));
            EXPECT_EQ(s.saltHex, onDisk.Get("prefs", "salt"));
        }
        // Racers that lost must also have removed their temporary files.
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"secrets.ini"});
    }
}

// --- Directories -----------------------------------------------------------------

// Sets environment variables for one test and puts the old values back.
class Environment : public TempDir {
  protected:
    void SetUp() override {
        TempDir::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            // The text is copied because a later setenv may invalidate the pointer. An unset
            // variable is recorded as no value, which keeps it apart from one set to "".
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    // The environment belongs to the whole process, so without this a changed HOME would reach the
    // tests that run next.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        TempDir::TearDown();
    }

    // No value removes the variable, while "" leaves it set but empty. The XDG cases need both.
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Environment, DataAndCacheDirsFollowXdgThenHome) {
    const std::string home = (dir_ / "home").string();
    const std::string xdg = (dir_ / "xdg").string();
    // An XDG path counts only if it is absolute. Unset, empty and relative ones all lead to the
    // directories under HOME.
    const struct {
        std::optional<std::string> xdgData;
        std::optional<std::string> xdgCache;
        fs::path data;
        fs::path cache;
    } cases[] = {
        {xdg + "/data", xdg + "/cache", xdg + "/data/vornel-slots", xdg + "/cache/vornel-slots"},
        {std::nullopt, std::nullopt, home + "/.local/share/vornel-slots",
         home + "/.cache/vornel-slots"},
        {"", "", home + "/.local/share/vornel-slots", home + "/.cache/vornel-slots"},
        // Relative XDG paths are not to be used.
        {"relative/data", "relative/cache", home + "/.local/share/vornel-slots",
         home + "/.cache/vornel-slots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.string());
        Put("HOME", home);
        Put("XDG_DATA_HOME", c.xdgData);
        Put("XDG_CACHE_HOME", c.xdgCache);
        EXPECT_EQ(ResolveDataDir(std::nullopt), c.data);
        EXPECT_TRUE(fs::is_directory(c.data));
        // The data directory holds the secrets, so only its owner may enter it.
        EXPECT_EQ(ModeOf(c.data), 0700u);
        EXPECT_EQ(ResolveCacheDir(), c.cache);
        // The cache directory is only named here and not created.
        EXPECT_FALSE(fs::exists(c.cache));
    }
    // A relative path that was used by mistake would have appeared under the current directory.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(Environment, GivenDataDirIsUsedAndOnlyANewOneIsMadePrivate) {
    Put("HOME", std::nullopt);  // not needed when the directory is given
    // Neither level exists yet, so the missing parent has to be created too.
    const fs::path fresh = dir_ / "a" / "b";
    EXPECT_EQ(ResolveDataDir(fresh), fresh);
    EXPECT_EQ(ModeOf(fresh), 0700u);

    const fs::path existing = dir_ / "shared";
    fs::create_directory(existing);
    // Set explicitly, since the umask might have made the directory stricter than 0755 and hidden
    // a change.
    fs::permissions(existing, fs::perms(0755));
    EXPECT_EQ(ResolveDataDir(existing), existing);
    // An existing directory may be shared on purpose, so its mode is left alone.
    EXPECT_EQ(ModeOf(existing), 0755u);

    const fs::path file = dir_ / "file";
    WriteFile(file, "x");
    // A plain file in the directory's place is reported with its path.
    EXPECT_NE(ErrorOf([&] { ResolveDataDir(file); }).find(file.string()), std::string::npos);
}

TEST_F(Environment, NoHomeAndNoXdgThrows) {
    Put("HOME", std::nullopt);
    // A relative path is ignored, so with HOME unset there is nothing to fall back on. Throwing
    // avoids picking some other directory without saying so.
    Put("XDG_DATA_HOME", "relative");
    Put("XDG_CACHE_HOME", std::nullopt);
    EXPECT_THROW(ResolveDataDir(std::nullopt), std::runtime_error);
    EXPECT_THROW(ResolveCacheDir(), std::runtime_error);
}

}  // namespace
}  // namespace vornel
