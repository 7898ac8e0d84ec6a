// Date texts: ISO 8601 instants, zone offsets and notification delivery times. A text that
// parses must name an instant the game's own formatting writes back to the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/clock.h"
#include "host/push.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    int minutes = 0;
    if (host::ParseUtcOffset(text, minutes) &&
        (minutes < -(14 * 60 + 59) || minutes > 14 * 60 + 59))
        std::abort();

    host::TimePoint t{};
    if (host::ParseIso8601(text.c_str(), t)) {
        host::TimePoint back{};
        if (!host::ParseIso8601(host::FormatIso8601(t).c_str(), back) || back != t) std::abort();
    }

    host::TimePoint when{};
    if (host::ParseSendAfter(text, when)) {
        host::TimePoint back{};
        if (!host::ParseSendAfter(host::FormatSendAfter(when), back) || back != when) std::abort();
    }
    return 0;
}
