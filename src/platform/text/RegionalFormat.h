#pragma once

// The device's regional text forms. The desktop platform speaks US English:
//   date-time  "12/22/2026 11:20:10 PM"  (month/day/year, 12-hour clock, no zone)
//   float      "1.5"                     (shortest text that reads back the same)
//   N0         "1,234"                   (group separators, no decimals)
// Reading a date-time also accepts ISO 8601 ("2026-12-22T23:20:10", optionally
// with "Z" or a numeric offset, or a space in place of the "T").

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::text {

using Instant = std::chrono::sys_seconds;

// "M/D/YYYY h:mm:ss AM" of the instant taken as it is (the caller decides the
// zone; the game stores UTC instants). The year has four digits ("1/1/0001");
// instants before year 1 or after 9999 are written as the nearest of those bounds.
std::string FormatDateTime(Instant instant);
// The US general form written above, with some tolerance: leading/trailing
// spaces, 1- or 2-digit month, day and hour, "am"/"pm" in any case (seconds are
// still required). Also ISO 8601: "YYYY-MM-DD" (midnight) or
// "YYYY-MM-DDTHH:MM:SS" with a space allowed for the "T", a fraction of a second
// dropped, and "Z" or an offset "+HH:MM"/"-HHMM" taken away to give UTC.
// None for anything else, including impossible dates (2/30/2026) and years
// outside 1..9999.
std::optional<Instant> ParseDateTime(std::string_view text);

// Decimal integer, optional sign, surrounding white space allowed.
// None when empty, not a number or out of range of the type.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Shortest round-trip text of the float ("1.5", "-0.25", "100"): plain digits
// unless the exponent form is shorter ("1e+10", "1e-05"; never "1E+10").
// NaN and infinities come out as "nan", "inf" and "-inf", which ParseFloat refuses.
std::string FormatFloat(float value);
// Accepts what FormatFloat writes and ordinary decimal forms; None otherwise.
std::optional<float> ParseFloat(std::string_view text);

// "True"/"False" in any letter case, surrounding white space allowed.
std::optional<bool> ParseBool(std::string_view text);
// "True" or "False".
std::string FormatBool(bool value);

// N0: the integer with "," between groups of three digits ("-1,234,567").
std::string FormatN0(std::int64_t value);

}  // namespace vornel::text
