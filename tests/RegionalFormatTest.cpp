/*
 * Checks the text conversions for dates, integers, floats, booleans and grouped numbers, in both
 * directions where there is both a writer and a reader. Tables pin the exact text written and the
 * forms accepted, and a reader answers std::nullopt for text it refuses instead of a default
 * value. Loops over stepped or random values then check that what a writer produces reads back to
 * the same value. The random generators have fixed seeds, so a failure shows up again on the next
 * run.
 */
#include "platform/text/RegionalFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vornel::text {
namespace {

using namespace std::chrono;

// Builds a UTC instant from calendar fields on a 24-hour clock; without a time it is midnight.
// Keeping expected values in fields lets a table row be read against its text.
Instant At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return Instant{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

// --- Date and time -----------------------------------------------------------

TEST(FormatDateTime, WritesUsGeneralForm) {
    // Month, day and hour are written without leading zeros, minutes and seconds with two digits
    // and the year with four. Hours go through the 12-hour clock: 0 becomes 12 AM, 12 stays 12 PM
    // and 23 becomes 11 PM. The rows around 1970 check that times before the epoch, which count
    // negative, still split into the right day and time.
    const struct {
        Instant instant;
        const char* text;
    } cases[] = {
        {At(2026, 12, 22, 23, 20, 10), "12/22/2026 11:20:10 PM"},
        {At(2027, 1, 5, 0, 3, 9), "1/5/2027 12:03:09 AM"},
        {At(2027, 1, 5, 12, 0, 0), "1/5/2027 12:00:00 PM"},
        {At(2027, 1, 5, 11, 59, 59), "1/5/2027 11:59:59 AM"},
        {At(2027, 1, 5, 1, 0, 0), "1/5/2027 1:00:00 AM"},
        {At(2027, 1, 5, 13, 0, 0), "1/5/2027 1:00:00 PM"},
        {At(2028, 2, 29, 6, 7, 8), "2/29/2028 6:07:08 AM"},
        {At(1, 1, 1), "1/1/0001 12:00:00 AM"},
        {At(999, 3, 4), "3/4/0999 12:00:00 AM"},
        {At(9999, 12, 31, 23, 59, 59), "12/31/9999 11:59:59 PM"},
        {Instant{}, "1/1/1970 12:00:00 AM"},
        {At(1969, 12, 31, 23, 59, 59), "12/31/1969 11:59:59 PM"},
        // Beyond the calendar the bounds are written rather than overflowing.
        {Instant::min(), "1/1/0001 12:00:00 AM"},
        {Instant::max(), "12/31/9999 11:59:59 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.instant), c.text);
}

// Reading is looser than writing: leading zeros in month, day and hour, AM or PM in any case, and
// white space around the text are accepted. An hour of 12 counts as 0 before PM adds its 12, so
// 12:03:09 AM is 00:03:09 and 12:00:00 PM is 12:00.
TEST(ParseDateTime, ReadsUsFormWithTolerance) {
    const struct {
        const char* text;
        Instant instant;
    } cases[] = {
        {"12/22/2026 11:20:10 PM", At(2026, 12, 22, 23, 20, 10)},
        {"1/5/2027 12:03:09 AM", At(2027, 1, 5, 0, 3, 9)},
        {"01/05/2027 12:03:09 AM", At(2027, 1, 5, 0, 3, 9)},
        {"1/5/2027 12:00:00 PM", At(2027, 1, 5, 12)},
        {"1/5/2027 09:15:00 pm", At(2027, 1, 5, 21, 15)},
        {"1/5/2027 9:15:00 Am", At(2027, 1, 5, 9, 15)},
        {"  \t2/29/2028 1:02:03 AM \r\n", At(2028, 2, 29, 1, 2, 3)},
        {"1/1/0001 12:00:00 AM", At(1, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateTime(c.text), c.instant);
    }
}

// A time without an offset is taken as UTC, and a date alone as its midnight. Fractions of a
// second are cut off, not rounded: 10.999 stays 10. An offset is subtracted, with or without its
// colon: 23:20:10 at +0530 is 17:50:10, and 01:00 on January 1 at +09:30 is 15:30 on December 31
// of the year before.
TEST(ParseDateTime, ReadsIsoFormsAsUtc) {
    const struct {
        const char* text;
        Instant instant;
    } cases[] = {
        {"2026-12-22T23:20:10", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22 23:20:10", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22", At(2026, 12, 22)},
        {"2026-12-22T23:20:10Z", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22T23:20:10.999Z", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22T23:20:10.5", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22T23:20:10+00:00", At(2026, 12, 22, 23, 20, 10)},
        {"2026-12-22T23:20:10-00:00", At(2026, 12, 22, 23, 20, 10)},
        // East of UTC: local time is ahead, so UTC is earlier.
        {"2026-12-22T23:20:10+02:00", At(2026, 12, 22, 21, 20, 10)},
        {"2026-12-22T23:20:10+0530", At(2026, 12, 22, 17, 50, 10)},
        // West of UTC, crossing midnight and the year.
        {"2026-12-31T22:00:00-05:00", At(2027, 1, 1, 3)},
        {"2027-01-01T01:00:00.25+09:30", At(2026, 12, 31, 15, 30)},
        {" 2028-02-29T00:00:00Z ", At(2028, 2, 29)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateTime(c.text), c.instant);
    }
}

// Each text is one small step away from a valid one, so each row guards one check. Days must exist
// in their month and year, the 12-hour form takes hours 1 to 12 only, minutes and seconds end at
// 59, and the year has exactly four digits. The US form needs its seconds and a single space
// before AM or PM; an ISO offset needs its minutes and must stay below 24:00, and a date alone
// takes no zone.
TEST(ParseDateTime, RejectsAnythingElse) {
    const char* const cases[] = {
        "",
        "   ",
        // Impossible or out-of-range fields.
        "2/30/2026 1:00:00 AM",
        "2/29/2027 1:00:00 AM",
        "13/1/2026 1:00:00 AM",
        "0/1/2026 1:00:00 AM",
        "1/0/2026 1:00:00 AM",
        "1/1/0000 1:00:00 AM",
        "1/1/2026 0:00:00 AM",
        "1/1/2026 13:00:00 PM",
        "1/1/2026 1:60:00 AM",
        "1/1/2026 1:00:60 AM",
        // Shape.
        "1/1/2026 1:00 AM",
        "1/1/2026 1:00:00",
        "1/1/2026 1:00:00AM",
        "1/1/2026  1:00:00 AM",
        "1/1/26 1:00:00 AM",
        "1/1/20266 1:00:00 AM",
        "001/1/2026 1:00:00 AM",
        "1/1/2026 1:0:00 AM",
        "1/1/2026 1:00:00 XM",
        "1/1/2026 1:00:00 A",
        "1/1/2026 1:00:00 AMX",
        "1/1/2026 1:00:00 AM x",
        "1/1/2026",
        "-1/1/2026 1:00:00 AM",
        "+1/1/2026 1:00:00 AM",
        // ISO.
        "2026-02-30",
        "2026-13-01",
        "0000-01-01",
        "2026-1-01",
        "2026-01-01T",
        "2026-01-01T24:00:00",
        "2026-01-01T23:60:00",
        "2026-01-01T23:59:60",
        "2026-01-01T23:59",
        "2026-01-01T23:59:59.",
        "2026-01-01T23:59:59.5.5",
        "2026-01-01T23:59:59ZZ",
        "2026-01-01T23:59:59+",
        "2026-01-01T23:59:59+1",
        "2026-01-01T23:59:59+01",
        "2026-01-01T23:59:59+01:",
        "2026-01-01T23:59:59+24:00",
        "2026-01-01T23:59:59+01:60",
        "2026-01-01T23:59:59+01:00:00",
        "2026-01-01Z",
        "2026-01-01x",
        "20260101",
        "2026-01-01T23:59:59 garbage",
    };
    // The quotes in the message make the empty and the blank text visible when one of them fails.
    for (const char* text : cases)
        EXPECT_EQ(ParseDateTime(text), std::nullopt) << '"' << text << '"';
}

TEST(ParseDateTime, ReadsBackWhatFormatWrites) {
    // A step that is not a divisor of an hour or a day walks through every
    // minute and second over time; four years take in the 2028 leap day.
    const Instant start = At(2026, 12, 30);
    const Instant end = At(2031, 1, 2);
    bool sawLeapDay = false;
    // The step is 2237 seconds, which shares no factor with 3600, so 3600 steps meet every minute
    // and second of the hour. It is also shorter than a day, so no date in the range is skipped.
    for (Instant t = start; t < end; t += minutes{37} + seconds{17}) {
        const std::string text = FormatDateTime(t);
        ASSERT_EQ(ParseDateTime(text), t) << text;
        // Without this flag, a later change to start or end could drop the leap day and the test
        // would still pass.
        sawLeapDay = sawLeapDay || text.starts_with("2/29/2028 ");
    }
    EXPECT_TRUE(sawLeapDay);

    // The stepped loop may miss exact midnights and noons and stays within a few years, so the
    // edges of the leap day and both ends of the supported calendar are tried by name.
    for (const Instant t : {At(2028, 2, 29), At(2028, 2, 29, 12), At(2028, 2, 29, 23, 59, 59),
                            At(2028, 3, 1), At(1, 1, 1), At(9999, 12, 31, 23, 59, 59)}) {
        EXPECT_EQ(ParseDateTime(FormatDateTime(t)), t) << FormatDateTime(t);
    }
}

TEST(ParseDateTime, SurvivesNoise) {
    // Damaged saves and hand-edited files reach this parser. Mangled versions of
    // valid text probe the branches; whatever parses must also write back.
    std::mt19937 rng(20261222);
    // One valid text for each shape the parser knows: the US form, ISO with fraction and offset,
    // and a date alone. The loop takes them in turn.
    const std::string seeds[] = {"12/22/2026 11:20:10 PM", "2026-12-22T23:20:10.123+05:30",
                                 "2026-12-22"};
    // Characters that mean something to the parser, plus a tab and a non-ASCII byte. Three edits
    // in four draw from here, so the text stays close to valid and gets deep into the parser; the
    // fourth takes any byte at all.
    const std::string alphabet = "0123456789/:-+. TZAPMapmx\t\xff";
    for (int i = 0; i < 50000; ++i) {
        std::string text = seeds[i % 3];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the last character, which is right for an insertion at
            // the end. Erasing and replacing have nothing there, so those two cases check the
            // bound and leave the text as it is.
            const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
            const char c = (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
                                            : alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0:
                    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    if (at < text.size()) text[at] = c;
                    break;
            }
        }
        if (const auto parsed = ParseDateTime(text)) {
            // The written form has no fraction and no offset, so the comparison is between
            // instants, not texts. Text that was refused needs no check.
            ASSERT_EQ(ParseDateTime(FormatDateTime(*parsed)), parsed) << text;
        }
    }
    // Plain random bytes, including NULs, of every short length.
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 39. There is no expected answer for such bytes; the parser only
        // has to return.
        std::string text(rng() % 40, '\0');
        for (char& c : text) c = static_cast<char>(rng() % 256);
        (void)ParseDateTime(text);
    }
}

// --- Integers ----------------------------------------------------------------

TEST(ParseInt, AcceptsSignedDecimalWithinRange) {
    // White space around the number, one sign and leading zeros are accepted, and 007 is decimal
    // 7. Grouping commas, decimal points, hex and a space after the sign are refused. The boundary
    // rows come in pairs: 2147483647 fits 32 bits, while 2147483648 is refused there and read by
    // the 64-bit parser. A value out of range gives std::nullopt and is neither clamped nor
    // wrapped.
    const struct {
        const char* text;
        std::optional<std::int64_t> as32;  // expected from ParseInt32
        std::optional<std::int64_t> as64;  // expected from ParseInt64
    } cases[] = {
        {"0", 0, 0},
        {"42", 42, 42},
        {"+42", 42, 42},
        {"-42", -42, -42},
        {"  \t17\r\n", 17, 17},
        {"007", 7, 7},
        {"-0", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, -2147483648LL},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483649", std::nullopt, -2147483649LL},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"-+1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {"\xd9\xa1", std::nullopt, std::nullopt},  // a non-ASCII digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got32 = ParseInt32(c.text);
        // The 32-bit result is widened first, so both columns of the table can have one type and
        // an empty result stays empty.
        EXPECT_EQ(got32 ? std::optional<std::int64_t>(*got32) : std::nullopt, c.as32);
        EXPECT_EQ(ParseInt64(c.text), c.as64);
    }
}

// --- Floats ------------------------------------------------------------------

TEST(FormatFloat, WritesShortestText) {
    // The text is the shortest that still identifies the float, so 0.1f is written 0.1 and not
    // with the digits of its exact binary value. Exponent form appears where it is shorter: 1e10
    // takes 5 characters instead of 11. Negative zero keeps its sign. Infinity can be written, but
    // ParseFloat does not take it back.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-2.0f, "-2"},
        {100.0f, "100"},
        {-0.25f, "-0.25"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {16777216.0f, "16777216"},
        {1e10f, "1e+10"},
        {1e30f, "1e+30"},
        {0.001f, "0.001"},
        {1e-5f, "1e-05"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text);
}

TEST(FormatFloat, EveryKindOfFloatReadsBack) {
    // Random bit patterns reach subnormals, the largest values and every
    // exponent, which a hand-picked list would not.
    std::mt19937 rng(7);
    // The extremes are listed because random patterns are unlikely to hit them: the largest and
    // lowest values, the smallest normal and the smallest subnormal.
    std::vector<float> values = {std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 0.3f,
                                 1.0f / 3.0f};
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
    for (const float value : values) {
        // Random bits also give infinities and NaNs, which ParseFloat refuses, so they cannot make
        // the round trip.
        if (!std::isfinite(value)) continue;
        const std::string text = FormatFloat(value);
        const auto back = ParseFloat(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Compares bits, not values, because -0 equals 0 as a float and a lost sign would go
        // unnoticed.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(value)) << text;
    }
}

// The decimal point may lead or trail, and the exponent may use either case but needs digits.
// Words such as inf and nan and the hex form are refused, so a value that was read is always
// finite. Numbers a float cannot hold are refused at both ends: 1e39 does not become infinity and
// 1e-60 does not become 0.
TEST(ParseFloat, AcceptsDecimalFormsOnly) {
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"1.5", 1.5f},
        {" -0.25 ", -0.25f},
        {"+2", 2.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {"1 .5", std::nullopt},
        {"1,5", std::nullopt},
        {"1e", std::nullopt},
        {"+-1", std::nullopt},
        {"0x1p3", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NaN(1)", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e-60", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFloat(c.text), c.value) << '"' << c.text << '"';
}

// --- Booleans and N0 ---------------------------------------------------------

TEST(Bool, ReadsAnyCaseWritesCapitalised) {
    // Only the two words count, in any case and with white space around them. 1 and yes give
    // std::nullopt rather than true, so a caller can tell unreadable text from a stored false.
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"true", true},        {"True", true},          {" TRUE\t", true},
        {"false", false},      {"fAlSe", false},        {"", std::nullopt},
        {"1", std::nullopt},   {"yes", std::nullopt},   {"truee", std::nullopt},
        {"tru", std::nullopt}, {"t rue", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(FormatBool(true), "True");
    EXPECT_EQ(FormatBool(false), "False");
    // std::optional keeps a false that was read apart from a failed read; the comparison would
    // fail on std::nullopt.
    EXPECT_EQ(ParseBool(FormatBool(false)), false);
}

TEST(FormatN0, GroupsThousands) {
    // Commas count from the right, and the sign takes no part in the grouping: -999 has no comma,
    // -1000 becomes -1,000. INT64_MIN is the hard row, since its magnitude is one more than an
    // int64 can hold and it cannot simply be negated.
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {-999, "-999"},
        {-1000, "-1,000"},
        {100000, "100,000"},
        {1000000, "1,000,000"},
        {-1234567, "-1,234,567"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.text);
}

}  // namespace
}  // namespace vornel::text
