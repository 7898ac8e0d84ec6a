// The server reads "send_after" with the same rules as the game: for the texts the game and
// its fuzzing seeds hold, a table of edge cases, and many seeded mutations of them, the two
// parsers agree on refusing and on the instant.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/push.h"
#include "push/SendAfter.h"

namespace {

namespace fs = std::filesystem;

void ExpectSame(const std::string& text) {
    host::TimePoint game{};
    int64_t server = 0;
    const bool gameReads = host::ParseSendAfter(text, game);
    const bool serverReads = server::SendAfter::Parse(text, server);
    ASSERT_EQ(serverReads, gameReads) << "'" << text << "'";
    if (gameReads)
        EXPECT_EQ(
            server,
            std::chrono::duration_cast<std::chrono::milliseconds>(game.time_since_epoch()).count())
            << "'" << text << "'";
}

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds = {
        host::FormatSendAfter(host::TimePoint(std::chrono::milliseconds(1797933600000))),
        "Wednesday, 23 December 2026 07:00:00",
        "wed 23rd dec 2026 7:00 PM",
        "23 December 2026 07:00:00 GMT+0200",
        "23 December 2026 07:00:00 UTC-5",
        "23 December 2026 07:00:00 +14:00",
        "23 December 2026 07:00:00 +15:00",
        "2026-12-23 07:00:00",
        "2026-12-23T07:00:00.123456789Z",
        "2026-12-23T07:00:00.1234567890Z",
        "2026-12-23T07:00Z",
        "2026-12-23T24:00:00Z",
        "2026-12-23T23:59:60Z",
        "0000-01-01T00:00:00+01:00",
        "9999-12-31T23:00:00-02:00",
        "31 December 9999 23:00:00 -0200",
        "29 February 2028 00:00",
        "29 February 2100 00:00",
        "Sunday, 1 January 2023 12:00:00 am",
        "1 January 2023 13:00:00 pm",
        "1 January 2023 00:00:00 am",
        "  1 Jan 2023 10:00:00  ",
        "1 Jan. 2023 10:00:00",
        "Jan 1 2023 10:00",
        "1 Jan 2023 10:00:00 UTC UTC",
        "1 Jan 2023",
        "10:00:00",
        "",
        "Monday",
        "1 Jan 2023 1:2:3:4",
        "1 Jan 2023 100:00",
    };
    for (const auto& entry : fs::directory_iterator(fs::path(VELQUOR_SOURCE_DATA_DIR) / ".." /
                                                    "fuzz" / "corpus" / "dates")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        seeds.push_back(s.str());
    }
    return seeds;
}

TEST(PushSendAfter, TheServerReadsEveryTextAsTheGameDoes) {
    const std::vector<std::string> seeds = Seeds();
    for (const std::string& seed : seeds) ExpectSame(seed);

    // Seeded mutations: characters replaced, dropped or doubled, from an alphabet of what the
    // texts are made of.
    const std::string alphabet = "0123456789 ,:-+.TZtzAaMmPpUuGgCcJjDdSsNnRrHh";
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = seeds[next() % seeds.size()];
        const int edits = 1 + static_cast<int>(next() % 3);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = next() % text.size();
            switch (next() % 3) {
                case 0:
                    text[at] = alphabet[next() % alphabet.size()];
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                default:
                    text.insert(at, 1, text[at]);
                    break;
            }
        }
        ExpectSame(text);
        if (HasFailure()) return;
    }
}

}  // namespace
