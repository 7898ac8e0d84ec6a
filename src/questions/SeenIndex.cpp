#include "questions/SeenIndex.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "host/prefs.h"
#include "host/random.h"

SeenIndex::Key::Key(int32_t id) {
    std::memcpy(text_, "quest", 5);
    const auto done = std::to_chars(text_ + 5, text_ + sizeof(text_), id);
    size_ = static_cast<size_t>(done.ptr - text_);
}

bool SeenIndex::Key::Parse(std::string_view key, int32_t& id) {
    if (!key.starts_with("quest")) return false;
    const std::string_view digits = key.substr(5);
    int32_t value = 0;
    const auto done = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (done.ec != std::errc() || done.ptr != digits.data() + digits.size()) return false;
    // Only the spelling the bank writes names a counter: not "quest012", "quest-0", "quest+1".
    if (std::string_view(Key(value)) != key) return false;
    id = value;
    return true;
}

int64_t SeenIndex::Read(const host::Prefs& prefs, std::string_view key) {
    // One lookup in the usual case: the sentinel default costs a second look only when the
    // counter is absent, not a number, or really holds the sentinel.
    constexpr int kUnset = std::numeric_limits<int>::min();
    const int v = prefs.GetInt(key, kUnset);
    if (v != kUnset) return v;
    if (!prefs.HasKey(key)) return kAbsent;
    return prefs.GetInt(key);
}

void SeenIndex::Build(const std::vector<std::shared_ptr<Quest>>& questions,
                      const host::Prefs& prefs) {
    byDifficulty_.clear();
    firstPlace_.clear();
    places_.clear();
    std::unordered_map<int32_t, int64_t> seenById;
    std::unordered_map<int32_t, int32_t> lastPlace;
    for (const auto& quest : questions) {
        if (!quest) continue;
        auto [seenAt, fresh] = seenById.try_emplace(quest->id, 0);
        if (fresh) seenAt->second = Read(prefs, Key(quest->id));
        const int64_t seen = seenAt->second;

        Difficulty& diff = byDifficulty_[quest->d];
        const auto index = static_cast<uint32_t>(diff.quests.size());
        diff.quests.push_back(quest);
        diff.seen.push_back(seen);
        if (seen == kAbsent)
            ++diff.absent;
        else
            ++diff.counts[seen];

        const auto place = static_cast<int32_t>(places_.size());
        places_.push_back(Place{&diff, index, -1});
        auto [last, first] = lastPlace.try_emplace(quest->id, place);
        if (first)
            firstPlace_.emplace(quest->id, place);
        else
            places_[static_cast<size_t>(last->second)].next = place;
        last->second = place;
    }
}

const SeenIndex::Difficulty* SeenIndex::Find(int32_t diff) const {
    auto it = byDifficulty_.find(diff);
    return it == byDifficulty_.end() ? nullptr : &it->second;
}

void SeenIndex::Set(int32_t id, int64_t seen) {
    auto it = firstPlace_.find(id);
    if (it == firstPlace_.end()) return;
    for (int32_t p = it->second; p >= 0; p = places_[static_cast<size_t>(p)].next) {
        const Place& place = places_[static_cast<size_t>(p)];
        Difficulty& diff = *place.diff;
        int64_t& held = diff.seen[place.index];
        if (held == seen) continue;
        if (held == kAbsent) {
            --diff.absent;
        } else if (auto count = diff.counts.find(held); --count->second == 0) {
            diff.counts.erase(count);
        }
        held = seen;
        if (seen == kAbsent)
            ++diff.absent;
        else
            ++diff.counts[seen];
    }
}

void SeenIndex::StartShuffle(size_t n) {
    if (order_.size() < n) {
        order_.resize(n);
        stamp_.resize(n, 0);
    }
    if (++epoch_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        epoch_ = 1;
    }
}

SeenIndex::Pick SeenIndex::Choose(const Difficulty& diff, host::Random& random) {
    const int n = static_cast<int>(diff.quests.size());
    StartShuffle(diff.quests.size());
    // A never-dealt question wins at once; otherwise the first of the lowest count does,
    // as long as no stored 0 is met: the walk reads a 0 as "no minimum yet" and starts its
    // minimum over after it, which only the whole shuffled order can settle. The game never
    // stores a 0 itself; a counter below 1 comes from outside.
    const int64_t target = diff.absent > 0 ? kAbsent : diff.counts.begin()->first;
    const bool walkAll = target == 0;
    Pick pick;
    bool found = false;
    random.ShuffleDraws(n, [&](int i, int j) {
        j = std::clamp(j, i, n - 1);
        const auto ui = static_cast<uint32_t>(i);
        const auto uj = static_cast<uint32_t>(j);
        const uint32_t there = At(uj);
        Put(uj, At(ui));
        Put(ui, there);
        if (walkAll || diff.seen[there] != target) return true;
        pick.place = there;
        pick.least = target;
        found = true;
        return false;
    });
    if (found) return pick;
    // Every place was shuffled: the walk itself, over the counters held here.
    int64_t m = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
        const uint32_t at = At(i);
        const int64_t v = diff.seen[at];
        if (v == kAbsent) return Pick{at, kAbsent};
        if (m == 0 || v < m) {
            m = v;
            pick.place = at;
        }
    }
    pick.least = m;
    return pick;
}
