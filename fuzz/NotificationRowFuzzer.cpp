// A row of notifications.sqlite3 read back into a scheduled entry, then shown
// as the game shows the schedule (--notifications --json, the state dump), in
// a zone 14 hours east of UTC. The file is outside input: damaged, edited by
// hand, or written by another version, with any values in any column.
//
// The input is the row's thirteen columns, one a line, in the table's order:
//   id, channel, title, text, small_icon, large_icon, fire_utc, fire_local,
//   state, delivered_utc, revision, not_before, tray_id
// A number column reads as SQLite reads text stored there: its leading
// integer (clamped to 64 bits), else 0; "NULL" in a nullable column is a null.
// Lines left out are empty.

#include <stdlib.h>
#include <time.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "app/NotificationCommands.h"
#include "platform/crypto/Crypto.h"
#include "platform/engine/Clock.h"
#include "platform/services/notifications/NotificationScheduleStore.h"

namespace {

using namespace vornel;

std::int64_t Integer(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    return error == std::errc{} ? value : 0;
}

std::optional<std::int64_t> Nullable(std::string_view text) {
    if (text == "NULL") return std::nullopt;
    return Integer(text);
}

EntryRow RowFrom(std::string_view input) {
    std::vector<std::string_view> columns;
    while (columns.size() < 13) {
        const std::size_t end = input.find('\n');
        columns.push_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    EntryRow row;
    row.id = Integer(columns[0]);
    row.channel = columns[1];
    row.title = columns[2];
    row.text = columns[3];
    row.smallIcon = columns[4];
    row.largeIcon = columns[5];
    row.fireUtc = Integer(columns[6]);
    row.fireLocal = columns[7];
    row.state = columns[8];
    row.deliveredUtc = Nullable(columns[9]);
    row.revision = Integer(columns[10]);
    row.notBefore = Nullable(columns[11]);
    row.trayId = Nullable(columns[12]);
    return row;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const WallClock& Clock() {
    static const bool zoned = [] {
        // A fixed zone far from UTC, as TZ gives it to the game's clocks.
        setenv("TZ", "<+14>-14", 1);
        tzset();
        return true;
    }();
    (void)zoned;
    static const ShiftedWallClock clock(UtcTicks{}, false);
    return clock;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EntryRow row = RowFrom(fuzz::AsText(data, size));
    const ScheduledEntry entry = EntryFromRow(row);
    FUZZ_CHECK(entry.delivered == (row.state == "delivered"));
    FUZZ_CHECK(entry.fireUtc.time_since_epoch().count() == row.fireUtc);
    // Texts are UTF-8, kept as they are when they were.
    for (const auto& [read, stored] :
         {std::pair{&entry.channel, &row.channel}, std::pair{&entry.record.title, &row.title},
          std::pair{&entry.record.text, &row.text}}) {
        FUZZ_CHECK(crypto::IsValidUtf8(Bytes(*read)));
        if (crypto::IsValidUtf8(Bytes(*stored))) FUZZ_CHECK(*read == *stored);
    }

    // A local reading that parses is one the store could have written.
    if (const auto local = ParseLocalReading(row.fireLocal)) {
        FUZZ_CHECK(entry.record.fireTime == *local);
        FUZZ_CHECK(ParseLocalReading(FormatLocalReading(*local)) == local);
    }
    (void)ParseUtcIso(FormatUtcIso(entry.fireUtc));

    // As RunNotificationsCommand prints it.
    const std::string listing = ScheduleJson({entry}, Clock()).dump(2);
    FUZZ_CHECK(!listing.empty());
    return 0;
}
