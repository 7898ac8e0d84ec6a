#include "host/random.h"

namespace host {

Pcg32::Pcg32(uint64_t seed, uint64_t sequence) { Seed(seed, sequence); }

void Pcg32::Seed(uint64_t seed, uint64_t sequence) {
    state_ = 0;
    inc_ = (sequence << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
}

uint32_t Pcg32::Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

uint32_t Pcg32::Bounded(uint32_t bound) {
    if (bound == 0) return 0;
    uint32_t threshold = (-bound) % bound;
    for (;;) {
        uint32_t r = Next();
        if (r >= threshold) return r % bound;
    }
}

double Pcg32::UnitClosed() { return static_cast<double>(Next()) / 4294967295.0; }

int PcgRandom::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(static_cast<int64_t>(min) + pcg_.Bounded(span));
}

float PcgRandom::Range(float min, float maxInclusive) {
    return static_cast<float>(min + (maxInclusive - min) * pcg_.UnitClosed());
}

}  // namespace host
