/*
 * Constant data from which Game rebuilds its notification schedule: it walks the two arrays and
 * adds the hourly and daily reminders with delays worked out from the clock. The id is the key
 * under which an entry is looked up, cancelled and updated, so ids must be distinct across both
 * arrays and the two single constants. An id dropped from here is no longer reached by a rebuild.
 */
#pragma once

// What the game schedules: the channel, the holiday greetings by date, the
// come-back reminders by delay and the two free-credit reminders. The texts
// are shown exactly as written, emoji and trailing spaces included.

#include <array>
#include <cstdint>

namespace vornel::notification_table {

// Used both to register the channel and to send or update each entry, so the two sides stay
// matched.
inline constexpr const char* kChannelId = "default_channel";
inline constexpr const char* kChannelName = "Default Channel";
inline constexpr const char* kChannelDescription = "Generic notifications";
inline constexpr const char* kSmallIcon = "icon_0";
inline constexpr const char* kLargeIcon = "icon_1";

struct Holiday {
    int id;
    // A date without "xxxx" is sent only while its fire time is still ahead. A yearly one whose
    // day has passed this year moves to the next.
    const char* date;  // "xxxx-MM-DD": every year
    const char* title;
    const char* message;
};

// The count must match the rows: spare elements would be zeroed, and their null date cannot become
// a string_view.
inline constexpr std::array<Holiday, 14> kHolidays{{
    {1001, "xxxx-01-01", "Lucky New Year🎉", "with Vornel Slots!"},
    {1002, "xxxx-02-14", "Happy Valentine's Day💝!", "Come back & Enjoy Vornel Slots!!"},
    {1003, "xxxx-03-17", "Happy St. Patrick's Day🍀!", "Come back & Enjoy 🍀Vornel Slots!"},
    {1004, "xxxx-07-04", "🎉Happy 4th of July!", "Play Vornel Slots!"},
    {1005, "xxxx-10-31", "Happy Halloween🎃!",
     "Vornel Slots wishes scary BIG win in this Halloween🎃!"},
    {1006, "xxxx-12-24", "Merry Christmas🎄!!", "Let's make a big win with Vornel Slots!"},
    {1007, "xxxx-12-25", "Merry Christmas🎄!!",
     "We hope your Christmas🎁 be lucky with Vornel Slots! "},
    {2305, "2023-11-23", "Happy Thanksgiving🎁!", "Come and play Vornel Slots!!"},
    {2401, "2024-02-10", "Happy Lunar New Year🎆", "with Vornel Slots!"},
    {2402, "2024-03-31", "Happy Easter🐣!", "Now open and play Vornel Slots!"},
    {2403, "2024-05-12", "💐Happy Mother's Day!!", "Let's make big luck with Vornel Slots! "},
    {2404, "2024-06-16", "👔Happy Father's Day!!", "Your dream will come true with Vornel Slots! "},
    {2405, "2024-11-28", "Happy Thanksgiving🎁!", "Come and play Vornel Slots!!"},
    {2406, "2024-11-29", "Enjoy a successful Black Friday✨ shopping", "with Vornel Slots!"},
}};

struct ComeBack {
    int id;
    // Counted from the moment of the rebuild, so each rebuild pushes the reminder back by the full
    // delay.
    std::int64_t delaySecond;
    const char* title;
};

inline constexpr const char* kComeBackMessage = "Tap to play Vornel Slots!";

// The delays are 3, 7, 15, 30, 60 and 90 days; 259,200 / 86,400 = 3.
inline constexpr std::array<ComeBack, 6> kComeBacks{{
    {201, 259'200, "Come back to Vornel Slots and Reveal Pharaoh's Secret!"},
    {202, 604'800, "You're missing FREE CREDITS and a chance of BIG WIN!"},
    {203, 1'296'000, "Let's enjoy lucky Pyramid and Pharaoh with Vornel Slots!!!"},
    {204, 2'592'000, "Vornel Slots is waiting for your BIG WIN💰💰!!"},
    {205, 5'184'000, "Just SPIN🍒 and get REWARDS on Vornel Slots!!!"},
    {206, 7'776'000, "Come & check your LEADERBOARD RANK now! FREE CREDITS are ready!"},
}};

inline constexpr int kHourlyId = 101;
inline constexpr const char* kHourlyTitle = "🎁Time to pick your Hourly Free Credits!";
inline constexpr int kDailyId = 102;
inline constexpr const char* kDailyTitle = "🎁Daily Free Credits are ready!";
inline constexpr const char* kFreeCreditMessage = "Play Vornel Slots!";

}  // namespace vornel::notification_table
