/*
 * Keeps one signed-in player in player_ and gates everything else on it: scores, unlocks and both
 * pages do nothing useful until Authenticate has set it, from the stored session or from the
 * sign-in dialog. Results reach callers through Answer, a later step on the engine's scheduler,
 * except the dialog's own outcome, which is reported straight from its close callback. Store
 * writes happen at once in the calling method and their exceptions become false, InternalError or
 * a log line. Screens are node trees built from scratch on each opening; their callbacks hold a
 * weak lifetime of the screen and check it before touching its nodes.
 */
#include "platform/services/games/LocalGamesService.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/input/TextInput.h"
#include "platform/log/PlatformLog.h"
#include "platform/services/games/GamesStore.h"
#include "platform/services/ui/SystemUi.h"

namespace vornel {
namespace {

using namespace system_ui;

constexpr std::size_t kMaxNameCharacters = 20;
// What the field keeps while typing: enough for 20 four-byte characters with
// spaces around them, never an unbounded buffer.
constexpr std::size_t kMaxFieldBytes = 96;

struct StatusName {
    SignInStatus status;
    const char* name;
};
// Read in both directions, by ToString and ParseSignInStatus, so a new status needs its row here.
// The array size must match the number of rows: a spare slot would hold a null name, which the
// comparison in ParseSignInStatus would read.
constexpr std::array<StatusName, 9> kStatusNames{{
    {SignInStatus::Success, "success"},
    {SignInStatus::UiSignInRequired, "sign_in_required"},
    {SignInStatus::DeveloperError, "developer_error"},
    {SignInStatus::NetworkError, "network_error"},
    {SignInStatus::InternalError, "internal_error"},
    {SignInStatus::Canceled, "canceled"},
    {SignInStatus::AlreadyInProgress, "already_in_progress"},
    {SignInStatus::Failed, "failed"},
    {SignInStatus::NotAuthenticated, "not_authenticated"},
}};

// Decodes one UTF-8 sequence at `i`; false when it is not well formed
// (overlong forms, surrogates and values past U+10FFFF included).
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& out) {
    // Plain char may be signed, so bytes from 0x80 up are made unsigned before the comparisons
    // below. The caller guarantees i < s.size().
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length;
    char32_t cp;
    if (b0 < 0x80) {
        out = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits. For "é", C3 A9, cp starts as 0x03 and becomes
        // (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest value that needs each length, indexed by length; entries 0 and 1 are only
    // padding. C0 AF gives 0x2F with length 2, which is below 0x80 and so refused as overlong.
    static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The outputs are written only on success. After a failure i still stands at the bad byte, and
    // PlayerNameLength and TakeForPlayerName rely on that to step over exactly one byte.
    out = cp;
    i += length;
    return true;
}

// Covers the C0 and C1 controls and DEL, and also the Unicode line and paragraph separators, which
// would break a name over two lines.
bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// The field's text without its last character (a whole UTF-8 sequence).
void EraseLastCharacter(std::string& text) {
    // Without this, size() - 1 would wrap around on an empty string.
    if (text.empty()) return;
    // Walks back over continuation bytes to the lead byte. "Zoë" is 4 bytes: end goes from 3 to 2,
    // where C3 stands, and erasing from there leaves "Zo".
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
}

// Rounds down to the day, so a time before 1970 also lands on the day it belongs to rather than
// the next one.
std::string DateOf(UtcTime at) {
    const auto day = std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(at)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::string WithThousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Goes from right to left, so an inserted comma does not shift the positions still to come.
    // 1234567 has 7 digits: i = 4 gives "1234,567", i = 1 gives "1,234,567", and i = -2 ends the
    // loop. The sign is put back afterwards so that it is not counted as a digit.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

const char* ToString(SignInStatus status) {
    for (const StatusName& s : kStatusNames) {
        if (s.status == status) return s.name;
    }
    // Reached only by a value that has no row in the table.
    return "failed";
}

// The match is exact and case-sensitive; an unknown spelling gives nullopt, so the caller can tell
// it from the real status "failed".
std::optional<SignInStatus> ParseSignInStatus(std::string_view text) {
    for (const StatusName& s : kStatusNames) {
        if (text == s.name) return s.status;
    }
    return std::nullopt;
}

std::optional<double> ParseGamesLatency(std::string_view text) {
    double seconds = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text has to be the number, so "0.5s" is refused because parsing stops before the
    // "s". Writing !(seconds >= 0.0) rather than seconds < 0.0 also refuses NaN, which from_chars
    // accepts as input.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(seconds >= 0.0) ||
        seconds > 30.0) {
        return std::nullopt;
    }
    return seconds;
}

PlayerNameCheck CheckPlayerName(std::string_view typed) {
    std::size_t i = 0;
    std::size_t characters = 0;
    // The whole input is checked before trimming, so a bad byte or control character is refused
    // wherever it stands. The field itself lets control characters through; they are caught here,
    // on submit.
    while (i < typed.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(typed, i, cp)) return {{}, "That name is not valid text."};
        if (IsControl(cp)) return {{}, "A name cannot hold control characters."};
        ++characters;
    }
    const std::size_t first = typed.find_first_not_of(' ');
    // Covers both empty and all-space input, and has to come before substr, which would throw for
    // a start of npos.
    if (first == std::string_view::npos) return {{}, "Enter a name of 1 to 20 characters."};
    const std::string_view trimmed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    // Subtracting bytes from a character count works because only spaces were trimmed. "  Zoë "
    // has 6 characters in 7 bytes and trims to 4 bytes, so 6 - (7 - 4) = 3.
    characters -= typed.size() - trimmed.size();  // the spaces are one byte each
    if (characters > kMaxNameCharacters) return {{}, "Enter a name of 1 to 20 characters."};
    return {std::string(trimmed), {}};
}

// Counts without judging: unlike CheckPlayerName it never refuses, so the counter in the dialog
// has a number for whatever the field holds.
std::size_t PlayerNameLength(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    const std::string_view trimmed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < trimmed.size(); ++characters) {
        const std::size_t at = i;
        char32_t cp = 0;
        // A malformed byte leaves i where it was, so it is stepped over by hand; without this the
        // loop would never end.
        if (!NextCodePoint(trimmed, i, cp)) i = at + 1;
    }
    return characters;
}

// Tries the characters of `more` one by one on a copy and returns only the part that was taken,
// which the caller appends itself. With 19 letters typed, " ab" yields just " ": a trailing space
// does not count, but "a" after it would make 21 characters.
std::string TakeForPlayerName(std::string_view typed, std::string_view more) {
    std::string text(typed);
    for (std::size_t i = 0; i < more.size();) {
        const std::size_t at = i;
        char32_t cp = 0;
        if (!NextCodePoint(more, i, cp)) i = at + 1;
        std::string longer = text;
        longer.append(more.substr(at, i - at));
        // The first character that would not fit stops the rest.
        if (PlayerNameLength(longer) > kMaxNameCharacters || longer.size() > kMaxFieldBytes) break;
        text = std::move(longer);
    }
    return text.substr(typed.size());
}

// The engine, store, overlay, text input, clock and metrics are kept as references and must
// outlive the service; the area source, achievements and settings become its own.
LocalGamesService::LocalGamesService(Engine& engine, GamesStore& store, Node& overlay,
                                     TextInput& text, const WallClock& clock,
                                     system_ui::ScreenAreaSource area, TextMetrics& metrics,
                                     std::vector<AchievementEntry> achievements,
                                     LocalGamesSettings settings)
    : engine_(engine),
      store_(store),
      overlay_(overlay),
      text_(text),
      clock_(clock),
      area_(std::move(area)),
      metrics_(metrics),
      achievements_(std::move(achievements)),
      settings_(std::move(settings)) {}

LocalGamesService::~LocalGamesService() = default;

// Every step is handed over with a weak owner made from life_, which expires when the service is
// destroyed. With no latency the step still waits for a frame, so callers see the same order of
// events either way.
void LocalGamesService::Answer(std::function<void()> step) {
    // Never in the caller's frame, as a real service answers.
    std::weak_ptr<const void> owner = life_;
    if (settings_.latency > 0.0) {
        engine_.scheduler().WaitSeconds(settings_.latency, std::move(owner), std::move(step));
    } else {
        engine_.scheduler().WaitFrame(std::move(owner), std::move(step));
    }
}

void LocalGamesService::Authenticate(SignInInteractivity mode,
                                     std::function<void(SignInStatus)> onDone) {
    // Wraps the callback so that an empty one is allowed, and is copied into whichever step ends
    // up answering.
    auto reply = [onDone = std::move(onDone)](SignInStatus status) {
        if (onDone) onDone(status);
    };
    // Once the dialog is open a further call is turned away; the dialog keeps the callback it was
    // opened with.
    if (prompting_) {
        Answer([reply] { reply(SignInStatus::AlreadyInProgress); });
        return;
    }
    Answer([this, mode, reply] {
        // A forced Success is deliberately not short-circuited: it takes the normal path, so
        // success is reported only with a player_ set.
        if (settings_.forcedResult && *settings_.forcedResult != SignInStatus::Success) {
            reply(*settings_.forcedResult);
            return;
        }
        if (!player_) {
            // One who signed in on this data directory before stays signed in.
            if (const auto known = store_.SignedIn()) player_ = *known;
        }
        // The mode matters only when no player is known, so a remembered player gets Success
        // without a dialog even when prompting is allowed.
        if (player_) {
            reply(SignInStatus::Success);
        } else if (mode == SignInInteractivity::NoPrompt) {
            reply(SignInStatus::UiSignInRequired);
        } else {
            ShowSignInDialog(reply);
        }
    });
}

bool LocalGamesService::IsAuthenticated() const {
    return player_.has_value();
}

// The score is written during this call; only the answer is delayed. Being signed out, another
// leaderboard id or a failing store all answer false.
void LocalGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool)> onDone) {
    bool ok = false;
    if (player_ && leaderboardId == settings_.leaderboardId) {
        try {
            store_.ReportScore(*player_, leaderboardId, score);
            ok = true;
        } catch (const std::exception& e) {
            platform_log::Error(std::string("games service: the score was not kept: ") + e.what());
        }
    }
    Answer([ok, onDone = std::move(onDone)] {
        if (onDone) onDone(ok);
    });
}

void LocalGamesService::ReportProgress(const std::string& achievementId, double progress,
                                       std::function<void(bool)> onDone) {
    const bool known = std::any_of(achievements_.begin(), achievements_.end(),
                                   [&](const AchievementEntry& a) { return a.id == achievementId; });
    bool ok = false;
    if (player_ && known) {
        try {
            // Only a complete achievement is kept; partial progress has no use here.
            if (progress >= 100.0) store_.Unlock(*player_, achievementId, clock_.UtcNow());
            // Also reached for partial progress: 50.0 on a known achievement writes nothing and
            // still answers true.
            ok = true;
        } catch (const std::exception& e) {
            platform_log::Error(std::string("games service: the achievement was not kept: ") +
                                e.what());
        }
    }
    Answer([ok, onDone = std::move(onDone)] {
        if (onDone) onDone(ok);
    });
}

// Builds the dialog, then wires it with three callbacks: show redraws from the state, submit
// checks the name and signs in, and close ends the dialog. The keys and the buttons all go through
// these, so onDone has a single place it is called from.
void LocalGamesService::ShowSignInDialog(std::function<void(SignInStatus)> onDone) {
    prompting_ = true;
    const ScreenArea area = area_();
    Node& screen = OpenScreen(overlay_, kSignInDialogName, area.window);
    // Leaves 20 units free on each side of a narrow safe area: 500 wide gives a panel of 460, and
    // from 580 up it stays at 540.
    const float width = std::min(540.0f, area.safe.size.x - 40.0f);
    Node& panel = AddBox(screen, "Sign In Panel", {width, 0.0f}, area.safe.centre, kSurface);
    const float textWidth = width - 60.0f;
    Column column(panel, metrics_, textWidth, 0.0f, 30.0f);
    column.Text("Title", "Sign in to Vornel Games", 34, kText);
    column.Gap(10.0f);
    column.Text("Body", "Your wins go to the leaderboard and unlock achievements.", 22,
                kSecondaryText);
    column.Gap(18.0f);

    Node& field = AddBox(panel, kPlayerNameField, {textWidth, 70.0f}, {0.0f, column.Block(70.0f)},
                         kAccentSoft);
    AddBox(field, "Underline", {textWidth, 3.0f}, {0.0f, -33.5f}, kAccent);
    const float typedWidth = textWidth - 30.0f;
    Node& typed = AddLine(field, metrics_, "Text", "", 30, kText, typedWidth,
                          TextAnchor::MiddleLeft, {0.0f, 0.0f});
    // The placeholder starts after the caret, which stands at the field's start.
    const float caret = Measure(metrics_, "|", 30, 0.0f).x + 2.0f;
    // Narrowing the line by the caret's width and moving its centre by half of that shifts only
    // the left edge. With typedWidth 400 and caret 10 it spans -190 to 200, against -200 to 200
    // for the typed text.
    Node& hint = AddLine(field, metrics_, "Hint", "Player name", 30, kOff, typedWidth - caret,
                         TextAnchor::MiddleLeft, {caret * 0.5f, 0.0f});
    // The rule from the start, the count of what is typed at its end.
    column.Gap(6.0f);
    // Sized for the full count, so the column holds as digits are added. With textWidth 480 and a
    // count 60 wide, the rule spans -240 to 170 and the count 180 to 240, which leaves a gap of
    // 10.
    const Vec2 countSize{Measure(metrics_, "20/20", 20, 0.0f).x + 4.0f, 0.0f};
    const float ruleY = column.Block(Measure(metrics_, "Ag", 20, 0.0f).y + 4.0f);
    AddLine(panel, metrics_, "Rule", "A name of 1 to 20 characters", 20, kSecondaryText,
            textWidth - countSize.x - 10.0f, TextAnchor::MiddleLeft,
            {-(countSize.x + 10.0f) * 0.5f, ruleY});
    Node& count = AddLine(panel, metrics_, "Count", "0/20", 20, kSecondaryText, countSize.x,
                          TextAnchor::MiddleRight, {textWidth * 0.5f - countSize.x * 0.5f, ruleY});
    column.Gap(4.0f);
    // Takes its height from a sample text while still empty, so an error that appears later does
    // not move the buttons.
    Node& message =
        AddLine(panel, metrics_, "Message", "", 22, kError, textWidth, TextAnchor::MiddleLeft,
                {0.0f, column.Block(Measure(metrics_, "Ag", 22, 0.0f).y + 4.0f)});
    column.Gap(16.0f);

    // The dialog's own state, shared by its callbacks; it goes with the dialog.
    struct State {
        std::string text;
        std::function<void(SignInStatus)> onDone;
        bool answered = false;
    };
    auto state = std::make_shared<State>();
    state->onDone = std::move(onDone);
    const std::weak_ptr<const void> life = screen.lifetime();

    // The nodes are captured by reference and are valid only as long as the screen is, hence the
    // check of life first. It also clears the last error, so a refusal disappears at the next
    // edit.
    auto show = [&typed, &hint, &count, &message, state, life] {
        if (life.expired()) return;
        typed.text->text = state->text + "|";  // the caret
        hint.active = state->text.empty();
        count.text->text = std::to_string(PlayerNameLength(state->text)) + "/" +
                           std::to_string(kMaxNameCharacters);
        message.text->text.clear();
    };
    // The first outcome wins; later calls return early. The order matters: prompting_ is cleared
    // and the screen is gone before onDone runs, so the callback may call Authenticate again
    // without getting AlreadyInProgress.
    auto close = [this, &screen, state, life](SignInStatus status) {
        if (life.expired() || state->answered) return;
        state->answered = true;
        prompting_ = false;
        text_.Blur();
        engine_.DestroyNow(screen);
        if (state->onDone) state->onDone(status);
    };
    auto submit = [this, &message, state, life, close] {
        if (life.expired()) return;
        const PlayerNameCheck check = CheckPlayerName(state->text);
        // A refused name leaves the dialog open with the reason shown, and onDone is not called
        // yet.
        if (!check.error.empty()) {
            message.text->text = check.error;
            return;
        }
        try {
            const std::int64_t id = store_.ProfileNamed(check.name, clock_.UtcNow());
            store_.SetSignedIn(id);
            // Set last, after both store calls: if either throws, the service stays signed out and
            // the dialog closes with InternalError.
            player_ = id;
        } catch (const std::exception& e) {
            platform_log::Error(std::string("games service: cannot sign in: ") + e.what());
            close(SignInStatus::InternalError);
            return;
        }
        close(SignInStatus::Success);
    };

    TextInput::Field input;
    input.owner = life;
    input.onText = [state, show](std::string_view utf8) {
        const std::string taken = TakeForPlayerName(state->text, utf8);
        if (taken.empty()) return;  // full: the name stays as it is
        state->text += taken;
        show();
    };
    input.onKey = [state, show, submit](std::string_view key) {
        if (key == "backspace") {
            EraseLastCharacter(state->text);
            show();
        } else if (key == "return" || key == "keypad enter") {
            submit();
        }
    };
    text_.Focus(input);
    // Clicking the field takes the focus back with the same callbacks; the lambda holds its own
    // copy of input, since the local ends with this method.
    field.button.emplace().clickListeners.push_back([this, input] { text_.Focus(input); });
    // Draws the caret and the placeholder before the first key arrives.
    show();

    const Vec2 buttonSize{170.0f, 64.0f};
    const float y = column.Block(buttonSize.y);
    // Works from the panel's right edge inwards. With a width of 540 the centre is 270 - 20 - 85 =
    // 165, so "Sign In" spans 80 to 250; "Cancel", centred at -21, ends at 64, leaving 16 between
    // them.
    const float right = width * 0.5f - 20.0f - buttonSize.x * 0.5f;
    AddButton(panel, "Cancel", "Cancel", buttonSize, {right - buttonSize.x - 16.0f, y}, kSurface,
              kAccent, [close] { close(SignInStatus::Canceled); });
    AddButton(panel, "Sign In", "Sign In", buttonSize, {right, y}, kAccent, kWhite, submit);
    column.Finish(16.0f);
}

// The frame shared by both pages; the caller fills in the content using the returned x, width, top
// and bottom.
system_ui::Page LocalGamesService::OpenPage(std::string_view name, std::string_view title) {
    const system_ui::Page page =
        system_ui::OpenPage(overlay_, metrics_, area_(), name, title, kSurface,
                            [this](Node& shown) { engine_.DestroyNow(shown); });
    // Another player of this machine signs in with a name of their own.
    AddButton(page.node, "Sign Out", "Sign Out", {200.0f, 64.0f},
              {page.x + page.width * 0.5f - 28.0f - 100.0f, page.bottom + 50.0f}, kSurface, kAccent,
              [this, &page = page.node, life = page.node.lifetime()] {
                  if (life.expired()) return;
                  try {
                      store_.SignOut();
                  } catch (const std::exception& e) {
                      platform_log::Error(std::string("games service: cannot sign out: ") +
                                          e.what());
                      // When the store cannot sign out, the player stays signed in and the page
                      // stays open, so memory and file keep agreeing.
                      return;
                  }
                  // Only after the stored session is cleared; otherwise the next Authenticate
                  // would find it and sign the same player in again.
                  player_.reset();
                  engine_.DestroyNow(page);
              });
    return page;
}

void LocalGamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!player_ || leaderboardId != settings_.leaderboardId) {
        platform_log::Error("games service: no leaderboard " + leaderboardId +
                            (player_ ? "" : " while signed out"));
        return;
    }
    // Stays empty when reading fails, and the page then opens with the same text as a leaderboard
    // without scores.
    std::vector<LeaderboardRow> rows;
    try {
        rows = store_.Leaderboard(leaderboardId);
    } catch (const std::exception& e) {
        platform_log::Error(std::string("games service: cannot read the leaderboard: ") + e.what());
    }
    const system_ui::Page shown = OpenPage(kLeaderboardName, settings_.leaderboardTitle);
    Node& page = shown.node;
    const float x = shown.x;
    const float width = shown.width;
    // A margin of 28 on each side. Within it the rank takes the first 90 units, the name starts at
    // 100 and is inner - 270 wide, and the score takes the last 160, which leaves 10 between name
    // and score.
    const float inner = width - 56.0f;
    const float rowHeight = 72.0f;
    // Keeps the rows clear of the buttons, which are 64 high and centred 50 above the page's
    // bottom, so they reach up to 82.
    const float bottom = shown.bottom + 100.0f;

    float y = shown.top - 40.0f;
    Node& header = AddBox(page, "Header", {width, 50.0f}, {x, y}, kSurface);
    AddText(header, "Rank", "RANK", 20, kSecondaryText, {90.0f, 40.0f}, TextAnchor::MiddleLeft,
            {-inner * 0.5f + 45.0f, 0.0f});
    AddText(header, "Name", "PLAYER", 20, kSecondaryText, {inner - 270.0f, 40.0f},
            TextAnchor::MiddleLeft, {-inner * 0.5f + 100.0f + (inner - 270.0f) * 0.5f, 0.0f});
    AddText(header, "Score", "TOTAL WINS", 20, kSecondaryText, {160.0f, 40.0f},
            TextAnchor::MiddleRight, {inner * 0.5f - 80.0f, 0.0f});
    // From the header's centre to the centre of the first row: half the header's 50 and half a
    // row.
    y -= 25.0f + rowHeight * 0.5f;

    // As many rows as fit; the player's own row stays in sight at the end.
    const auto fits = static_cast<std::size_t>(std::max(1.0f, (y - bottom) / rowHeight + 0.5f));
    std::vector<const LeaderboardRow*> rowsShown;
    for (const LeaderboardRow& row : rows) {
        // The last place is held back for the player's own row. With 5 places and the player
        // ranked 12th, ranks 1 to 4 are shown and then rank 12. The pointers refer into rows,
        // which must not change while they are in use.
        if (rowsShown.size() + 1 < fits || row.profileId == *player_) rowsShown.push_back(&row);
        if (rowsShown.size() >= fits) break;
    }
    for (const LeaderboardRow* row : rowsShown) {
        const bool mine = row->profileId == *player_;
        Node& line = AddBox(page, mine ? "Player Row" : "Row " + std::to_string(row->rank),
                            {width, rowHeight - 4.0f}, {x, y}, mine ? kAccentSoft : kSurface);
        AddText(line, "Rank", std::to_string(row->rank), 30, mine ? kAccent : kText,
                {90.0f, 50.0f}, TextAnchor::MiddleLeft, {-inner * 0.5f + 45.0f, 0.0f});
        AddText(line, "Name", mine ? row->name + "  (you)" : row->name, 28, kText,
                {inner - 270.0f, 50.0f}, TextAnchor::MiddleLeft,
                {-inner * 0.5f + 100.0f + (inner - 270.0f) * 0.5f, 0.0f});
        AddText(line, "Score", WithThousands(row->score), 30, mine ? kAccent : kText,
                {160.0f, 50.0f}, TextAnchor::MiddleRight, {inner * 0.5f - 80.0f, 0.0f});
        AddBox(page, "Divider", {width, 2.0f}, {x, y - rowHeight * 0.5f}, kDivider);
        y -= rowHeight;
    }
    if (rowsShown.empty()) {
        AddText(page, "Empty", "No scores yet: win a spin to get on the board.", 24, kSecondaryText,
                {inner, 50.0f}, TextAnchor::MiddleLeft, {x, y});
    }
    // The service's pages lead to each other, as a games app's do.
    AddButton(page, "Achievements Button", "Achievements", {240.0f, 64.0f},
              {x - width * 0.5f + 28.0f + 120.0f, shown.bottom + 50.0f}, kSurface, kAccent,
              [this, &page, life = page.lifetime()] {
                  if (life.expired()) return;
                  // Closes this page before the other one opens, so that they do not pile up on
                  // the overlay.
                  engine_.DestroyNow(page);
                  ShowAchievementsUI();
              });
}

void LocalGamesService::ShowAchievementsUI() {
    if (!player_) {
        platform_log::Error("games service: the achievements asked for while signed out");
        return;
    }
    const system_ui::Page shown = OpenPage(kAchievementsName, "Achievements");
    Node& page = shown.node;
    const float x = shown.x;
    const float width = shown.width;
    const float inner = width - 56.0f;
    const float bottom = shown.bottom + 90.0f;
    float y = shown.top;
    // Shares the height between the achievements, up to 118 each: 500 units give 5 rows of 100,
    // but 3 rows of 118. The lower limit of 1 avoids dividing by zero when there are no
    // achievements.
    const float rowHeight =
        std::min(118.0f, (y - 20.0f - bottom) / std::max<float>(1.0f, float(achievements_.size())));
    const float iconSide = std::min(84.0f, rowHeight - 14.0f);
    y -= 20.0f + rowHeight * 0.5f;

    for (const AchievementEntry& a : achievements_) {
        // Stays empty when the lookup fails, so that achievement is drawn as locked while the
        // others are still listed.
        std::optional<UtcTime> at;
        try {
            at = store_.UnlockedAt(*player_, a.id);
        } catch (const std::exception& e) {
            platform_log::Error(std::string("games service: cannot read an achievement: ") +
                                e.what());
        }
        Node& row =
            AddBox(page, "Achievement " + a.id, {width, rowHeight - 4.0f}, {x, y}, kSurface);
        const float iconX = -inner * 0.5f + iconSide * 0.5f;
        Node& iconBack = AddBox(row, "Icon Back", {iconSide, iconSide}, {iconX, 0.0f},
                                at ? kAccentSoft : kDivider);
        if (a.icon) {
            auto icon = std::make_unique<Node>("Icon");
            // Scales the sprite to fit 80% of the square with its proportions kept. For a side of
            // 80 the box is 64, so a 128 x 64 sprite gets min(0.5, 1.0) and becomes 64 x 32. The
            // limit of 1.0 guards against a size of zero.
            const float fit = std::min(iconSide * 0.8f / std::max(a.icon->size.x, 1.0f),
                                       iconSide * 0.8f / std::max(a.icon->size.y, 1.0f));
            icon->size = {a.icon->size.x * fit, a.icon->size.y * fit};
            ImagePart& image = icon->image.emplace();
            image.sprite = a.icon;
            // A locked one is a faded silhouette of itself.
            image.color = at ? kWhite : Color{0.3f, 0.3f, 0.32f, 0.45f};
            image.catchesInput = false;
            iconBack.AddChild(std::move(icon));
        }
        const float textX = iconX + iconSide * 0.5f + 20.0f;
        // From textX to the right margin. With inner 900 and an icon of 84, textX is -408 + 42 +
        // 20 = -346 and the text is 450 + 346 = 796 wide.
        const float textWidth = inner * 0.5f - textX;
        AddText(row, "Title", a.title, 28, at ? kText : kSecondaryText, {textWidth, 40.0f},
                TextAnchor::MiddleLeft, {textX + textWidth * 0.5f, rowHeight * 0.18f});
        AddText(row, "State",
                at ? "Unlocked " + DateOf(*at) + "  ·  " + a.description
                   : "Locked  ·  " + a.description,
                20, at ? kAccent : kSecondaryText, {textWidth, 32.0f}, TextAnchor::MiddleLeft,
                {textX + textWidth * 0.5f, -rowHeight * 0.2f});
        AddBox(page, "Divider", {width, 2.0f}, {x, y - rowHeight * 0.5f}, kDivider);
        y -= rowHeight;
    }
}

}  // namespace vornel
