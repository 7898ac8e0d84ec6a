#pragma once
// The pick by difficulty as the game defines it, walked over the store directly: every
// question of the difficulty in file order, shuffled with one Range(i, n) per place, then the
// first never-dealt one (its counter set to 1), else the first of the lowest count (its counter
// raised by one). The bank serves the same pick from its index; this is what it is held to.

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/prefs.h"
#include "host/random.h"
#include "questions/Quest.h"

namespace bank_test {

struct ScannedPick {
    std::shared_ptr<Quest> quest;  // nullptr for an empty difficulty
    bool seenAll = false;          // the walk found no never-dealt question
};

inline ScannedPick ScanningPick(const std::vector<std::shared_ptr<Quest>>& questions, int32_t diff,
                                host::Random& random, host::Prefs& prefs) {
    std::vector<std::shared_ptr<Quest>> list;
    for (const auto& quest : questions)
        if (quest && quest->d == diff) list.push_back(quest);
    const int n = static_cast<int>(list.size());
    if (n == 0) return {};
    for (int i = 0; i < n; ++i) {
        const int j = std::clamp(random.Range(i, n), i, n - 1);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
    int m = 0;
    std::shared_ptr<Quest> candidate;
    for (const auto& quest : list) {
        const std::string key = "quest" + std::to_string(quest->id);
        if (!prefs.HasKey(key)) {
            prefs.SetInt(key, 1);
            return {quest, false};
        }
        const int v = prefs.GetInt(key);
        if (m == 0 || v < m) {
            m = v;
            candidate = quest;
        }
    }
    prefs.SetInt("quest" + std::to_string(candidate->id),
                 m == std::numeric_limits<int>::max() ? m : m + 1);
    return {candidate, true};
}

}  // namespace bank_test
