#pragma once
// Quota cycles of the adapting imports: each source level spreads its questions over a
// fixed run of game difficulties. A question goes to the first difficulty of its level's
// run still below its quota in the current cycle; once the whole run is full, the level
// starts a new cycle from zero. Each level keeps its own counts.

#include <array>
#include <cstdint>
#include <vector>

class DifficultyQuota {
 public:
    struct Step {
        int32_t difficulty;
        int32_t quota;
    };
    // Run of source level L at index L - 1.
    using Table = std::vector<std::vector<Step>>;

    explicit DifficultyQuota(Table table);

    // Source levels 1 (easy) to 3 (hard) over difficulties 1..15 (65, 40, 15 a cycle).
    static const Table& ThreeLevels();
    // Source levels 1 to 6 of the map questions (42, 33, 24, 15, 5, 1 a cycle).
    static const Table& SixLevels();

    // The difficulty for the next question of `level`; 0 for a level outside the table.
    int32_t Next(int32_t level);
    // Questions each difficulty 1..15 received so far (the tool's noQuest1..noQuest15).
    const std::array<int32_t, 15>& Given() const { return given_; }

 private:
    Table table_;
    std::vector<std::vector<int32_t>> counts_;
    std::array<int32_t, 15> given_{};
};
