#include "platform/text/RegionalFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

// Everything here is hand-written on top of <charconv> so that the process
// locale (whatever the machine has, or lacks) can never change the text.

namespace vornel::text {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char ToLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    }
    return true;
}

// Appends `value` in decimal, zero-padded to at least `width` digits.
void AppendNumber(std::string& out, long long value, int width = 1) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    if (!text.empty() && text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    for (int i = static_cast<int>(text.size()); i < width; ++i) out += '0';
    out += text;
}

// Reads fixed-shape text from left to right; every step fails softly.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool TakeIgnoreCase(char lower) {
        if (pos_ < text_.size() && ToLower(text_[pos_]) == lower) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Between minDigits and maxDigits decimal digits (as many as there are, up
    // to maxDigits). maxDigits is small, so the value cannot overflow.
    std::optional<int> Number(int minDigits, int maxDigits) {
        int value = 0;
        int count = 0;
        while (count < maxDigits && pos_ < text_.size() && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count < minDigits) return std::nullopt;
        return value;
    }

    // One or more digits whose value does not matter (dropped fractions).
    bool SkipDigits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
        return pos_ > start;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

std::optional<Instant> ToInstant(const Fields& f) {
    if (f.year < 1 || f.year > 9999) return std::nullopt;
    if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59) return std::nullopt;
    if (f.second < 0 || f.second > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{f.year},
                                           std::chrono::month{static_cast<unsigned>(f.month)},
                                           std::chrono::day{static_cast<unsigned>(f.day)}};
    if (!date.ok()) return std::nullopt;
    return Instant{std::chrono::sys_days{date}} + hours{f.hour} + minutes{f.minute} +
           seconds{f.second};
}

// "M/D/YYYY h:mm:ss AM"
std::optional<Instant> ParseUs(std::string_view text) {
    Cursor in(text);
    Fields f;
    const auto month = in.Number(1, 2);
    if (!month || !in.Take('/')) return std::nullopt;
    const auto day = in.Number(1, 2);
    if (!day || !in.Take('/')) return std::nullopt;
    const auto year = in.Number(4, 4);
    if (!year || !in.Take(' ')) return std::nullopt;
    const auto hour = in.Number(1, 2);
    if (!hour || !in.Take(':')) return std::nullopt;
    const auto minute = in.Number(2, 2);
    if (!minute || !in.Take(':')) return std::nullopt;
    const auto second = in.Number(2, 2);
    if (!second || !in.Take(' ')) return std::nullopt;
    bool pm = false;
    if (in.TakeIgnoreCase('p')) {
        pm = true;
    } else if (!in.TakeIgnoreCase('a')) {
        return std::nullopt;
    }
    if (!in.TakeIgnoreCase('m') || !in.AtEnd()) return std::nullopt;
    if (*hour < 1 || *hour > 12) return std::nullopt;

    f.year = *year;
    f.month = *month;
    f.day = *day;
    f.hour = (*hour % 12) + (pm ? 12 : 0);
    f.minute = *minute;
    f.second = *second;
    return ToInstant(f);
}

// "YYYY-MM-DD", or that followed by "THH:MM:SS[.fff][Z|+HH:MM|+HHMM]", with a
// space allowed in place of the "T". A fraction of a second is dropped.
std::optional<Instant> ParseIso(std::string_view text) {
    Cursor in(text);
    Fields f;
    const auto year = in.Number(4, 4);
    if (!year || !in.Take('-')) return std::nullopt;
    const auto month = in.Number(2, 2);
    if (!month || !in.Take('-')) return std::nullopt;
    const auto day = in.Number(2, 2);
    if (!day) return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    if (in.AtEnd()) return ToInstant(f);

    if (!in.TakeIgnoreCase('t') && !in.Take(' ')) return std::nullopt;
    const auto hour = in.Number(2, 2);
    if (!hour || !in.Take(':')) return std::nullopt;
    const auto minute = in.Number(2, 2);
    if (!minute || !in.Take(':')) return std::nullopt;
    const auto second = in.Number(2, 2);
    if (!second) return std::nullopt;
    if (in.Take('.') && !in.SkipDigits()) return std::nullopt;
    f.hour = *hour;
    f.minute = *minute;
    f.second = *second;

    seconds offset{0};
    if (in.TakeIgnoreCase('z')) {
        // UTC already.
    } else if (const bool east = in.Take('+'); east || in.Take('-')) {
        // The offset is local time minus UTC, so UTC is local minus offset.
        const auto offsetHours = in.Number(2, 2);
        if (!offsetHours) return std::nullopt;
        in.Take(':');
        const auto offsetMinutes = in.Number(2, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offset = hours{*offsetHours} + minutes{*offsetMinutes};
        if (!east) offset = -offset;
    }
    if (!in.AtEnd()) return std::nullopt;
    const auto local = ToInstant(f);
    if (!local) return std::nullopt;
    return *local - offset;
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes its own '-', so "+-1" must be stopped here.
        if (text.empty() || !IsDigit(text.front())) return std::nullopt;
    }
    Int value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string FormatDateTime(Instant instant) {
    // Far-off instants (a damaged saved value, say) would overflow the calendar
    // arithmetic, and no year outside 1..9999 reads back anyway.
    constexpr Instant kFirst{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};
    constexpr Instant kLast{std::chrono::sys_days{std::chrono::year{9999} / 12 / 31} + hours{23} +
                            minutes{59} + seconds{59}};
    instant = std::clamp(instant, kFirst, kLast);

    const auto day = std::chrono::floor<days>(instant);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{instant - day};
    const long long hour24 = time.hours().count();

    std::string out;
    out.reserve(24);
    AppendNumber(out, static_cast<unsigned>(date.month()));
    out += '/';
    AppendNumber(out, static_cast<unsigned>(date.day()));
    out += '/';
    AppendNumber(out, static_cast<int>(date.year()), 4);
    out += ' ';
    AppendNumber(out, hour24 % 12 == 0 ? 12 : hour24 % 12);
    out += ':';
    AppendNumber(out, time.minutes().count(), 2);
    out += ':';
    AppendNumber(out, time.seconds().count(), 2);
    out += hour24 < 12 ? " AM" : " PM";
    return out;
}

std::optional<Instant> ParseDateTime(std::string_view text) {
    text = Trim(text);
    if (auto us = ParseUs(text)) return us;
    return ParseIso(text);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

std::string FormatFloat(float value) {
    // Without a format, to_chars writes the shortest text that reads back to
    // the same float, in plain digits unless the exponent form is shorter.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::optional<float> ParseFloat(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    // from_chars also reads "inf" and "nan", which are not numbers a player or
    // a settings file should be able to hand us.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

std::string FormatBool(bool value) {
    return value ? "True" : "False";
}

std::string FormatN0(std::int64_t value) {
    // The magnitude as unsigned, so that INT64_MIN has one too.
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                             : static_cast<std::uint64_t>(value);
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    const std::size_t count = static_cast<std::size_t>(end - digits);

    std::string out;
    out.reserve(count + count / 3 + 1);
    if (negative) out += '-';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace vornel::text
