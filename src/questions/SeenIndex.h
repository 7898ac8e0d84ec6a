#pragma once
// The seen counters of the bank's questions, held in memory beside the store: for each
// difficulty its questions in file order with their counters, and how many of them hold
// each count. A pick then needs the shuffle only up to the first question of the lowest
// count, instead of a store lookup for every question of the difficulty.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "questions/Quest.h"

namespace host {
class Prefs;
class Random;
}  // namespace host

class SeenIndex {
 public:
    // A counter that is not in the store: the question was never dealt.
    static constexpr int64_t kAbsent = INT64_MIN;

    // The name of a question's seen counter, "quest<id>", in a buffer on the stack.
    class Key {
     public:
        explicit Key(int32_t id);
        operator std::string_view() const { return {text_, size_}; }
        // The id whose counter `key` names; false for any other key ("quest012" included).
        static bool Parse(std::string_view key, int32_t& id);

     private:
        char text_[5 + 11];  // "quest" and the longest int32_t, "-2147483648"
        size_t size_ = 0;
    };

    struct Difficulty {
        std::vector<std::shared_ptr<Quest>> quests;  // file order
        std::vector<int64_t> seen;                   // each one's counter, or kAbsent
        int absent = 0;                              // places with no counter
        std::map<int64_t, int> counts;               // stored count -> places holding it
    };

    // What a pick chose: the place in its difficulty, and the lowest count seen by the walk
    // (kAbsent when the winner was never dealt).
    struct Pick {
        size_t place = 0;
        int64_t least = kAbsent;
    };

    // The counter as the walk over the store reads it: absent, or the stored number (a
    // stored text reads 0).
    static int64_t Read(const host::Prefs& prefs, std::string_view key);

    // Groups `questions` by difficulty and reads each id's counter from `prefs` once.
    void Build(const std::vector<std::shared_ptr<Quest>>& questions, const host::Prefs& prefs);
    // The questions of a difficulty; nullptr when it has none.
    const Difficulty* Find(int32_t diff) const;
    // Every place of `id` now holds `seen`; ids the bank does not have are ignored.
    void Set(int32_t id, int64_t seen);

    // Shuffles the places of `diff` with the draws of `random` (one Range(i, n) for each
    // place i, in order, a draw outside [i, n) taken as the nearest end) and walks the
    // shuffled order as the pick is defined: the first never-dealt place, else the first of
    // the lowest count. `diff` must have places.
    Pick Choose(const Difficulty& diff, host::Random& random);

 private:
    // The shuffled order, kept only where a swap touched it: place k holds k otherwise.
    uint32_t At(uint32_t k) const { return stamp_[k] == epoch_ ? order_[k] : k; }
    void Put(uint32_t k, uint32_t v) {
        order_[k] = v;
        stamp_[k] = epoch_;
    }
    void StartShuffle(size_t n);

    struct Place {
        Difficulty* diff;
        uint32_t index;
        int32_t next;  // the next place of the same id, -1 at the last
    };
    std::unordered_map<int32_t, Difficulty> byDifficulty_;
    std::unordered_map<int32_t, int32_t> firstPlace_;  // id -> its first place
    std::vector<Place> places_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> stamp_;
    uint32_t epoch_ = 0;
};
