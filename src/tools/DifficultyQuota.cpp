/*
 * Hands out difficulties by scanning one level's counters from the left of its run, so a level's
 * questions come out in run order. The constructor gives each step of the table a counter at zero,
 * and Next relies on both having the same shape.
 */
#include "tools/DifficultyQuota.h"

#include <algorithm>
#include <utility>

DifficultyQuota::DifficultyQuota(Table table) : table_(std::move(table)) {
    counts_.reserve(table_.size());
    for (const auto& run : table_) counts_.emplace_back(run.size(), 0);
}

const DifficultyQuota::Table& DifficultyQuota::ThreeLevels() {
    static const Table table = {
        {{1, 15}, {2, 14}, {3, 13}, {4, 12}, {5, 11}},
        {{6, 10}, {7, 9}, {8, 8}, {9, 7}, {10, 6}},
        {{11, 5}, {12, 4}, {13, 3}, {14, 2}, {15, 1}},
    };
    return table;
}

const DifficultyQuota::Table& DifficultyQuota::SixLevels() {
    static const Table table = {
        {{1, 15}, {2, 14}, {3, 13}}, {{4, 12}, {5, 11}, {6, 10}}, {{7, 9}, {8, 8}, {9, 7}},
        {{10, 6}, {11, 5}, {12, 4}}, {{13, 3}, {14, 2}},          {{15, 1}},
    };
    return table;
}

int32_t DifficultyQuota::Next(int32_t level) {
    if (level < 1 || static_cast<size_t>(level) > table_.size()) return 0;
    const auto& run = table_[static_cast<size_t>(level - 1)];
    auto& counts = counts_[static_cast<size_t>(level - 1)];
    if (run.empty()) return 0;
    // The second pass is reached only when every step was full, and it then sees the cleared
    // counters. Level 1 of ThreeLevels gives difficulty 1 fifteen times, then 2 fourteen times;
    // its 66th call clears the run and gives 1 again.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < run.size(); ++i) {
            if (counts[i] >= run[i].quota) continue;
            ++counts[i];
            const int32_t d = run[i].difficulty;
            // A difficulty outside 1 to 15 has no slot in given_, so it is returned but not
            // tallied.
            if (d >= 1 && d <= 15) ++given_[static_cast<size_t>(d - 1)];
            return d;
        }
        std::fill(counts.begin(), counts.end(), 0);
    }
    return 0;  // a run whose quotas are all zero
}
