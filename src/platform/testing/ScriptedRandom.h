#pragma once
// A seeded random source that can replay a scripted sequence first, so a test can force
// an exact draw ("the next Range(0, 4) gives 2"). Scripted values are returned as they
// are for integer ranges and for float ranges alike; once the script is used up, draws
// come from PCG32.

#include <cstddef>
#include <deque>
#include <vector>

#include "host/random.h"

namespace testing {

class ScriptedRandom : public host::Random {
 public:
    explicit ScriptedRandom(uint64_t seed = 1) : pcg_(seed) {}

    void Script(std::vector<double> values) {
        script_.insert(script_.end(), values.begin(), values.end());
    }
    void ClearScript() { script_.clear(); }
    size_t ScriptLeft() const { return script_.size(); }
    int Draws() const { return draws_; }

    int Range(int min, int maxExclusive) override;
    float Range(float min, float maxInclusive) override;
    void Seed(uint64_t seed) override { pcg_.Seed(seed); }
    // Unscripted, the seeded source's own shuffle draws; a script first gives its values.
    void ShuffleDraws(int n, const std::function<bool(int i, int j)>& place) override;

 private:
    std::deque<double> script_;
    host::PcgRandom pcg_;
    int draws_ = 0;
};

}  // namespace testing
