#pragma once
// The delivery time of a posted notification, read as the game writes it: the full
// date-and-time pattern "Tuesday, 22 December 2026 07:00:00" in UTC, optionally followed by
// "UTC", "GMT" or an offset ("GMT+0200"); names in English, full or three letters, any case;
// day with or without "st"/"nd"/"rd"/"th"; a 12-hour time with AM/PM. ISO 8601
// ("2026-12-22T07:00:00Z", an offset or none) and "2026-12-22 07:00:00" (UTC) are read too.
// Anything else, an impossible date, or an instant outside the years 0000 to 9999 is refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

class SendAfter {
 public:
    // Milliseconds since the Unix epoch, or false.
    static bool Parse(std::string_view text, int64_t& unixMs);
    // "2026-12-22T07:00:00.000Z", how the server hands the instant back.
    static std::string FormatIso(int64_t unixMs);
};

}  // namespace server
