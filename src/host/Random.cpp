#include "host/random.h"

namespace host {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;

uint32_t Output(uint64_t old) {
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}
}  // namespace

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
    state_ = old * kMultiplier + inc_;
    return Output(old);
}

uint32_t Pcg32::Bounded(uint32_t bound) {
    if (bound == 0) return 0;
    uint32_t threshold = (-bound) % bound;
    for (;;) {
        uint32_t r = Next();
        if (r >= threshold) return r % bound;
    }
}

void Pcg32::DiscardBounded(uint32_t bound, uint32_t count) {
    // Four states ahead of s are s * a^k + c_k, each one multiply from s, so the four
    // outputs do not wait on each other.
    const uint64_t a1 = kMultiplier;
    const uint64_t a2 = a1 * a1;
    const uint64_t a3 = a2 * a1;
    const uint64_t a4 = a3 * a1;
    const uint64_t c1 = inc_;
    const uint64_t c2 = c1 * a1 + inc_;
    const uint64_t c3 = c2 * a1 + inc_;
    const uint64_t c4 = c3 * a1 + inc_;
    while (count >= 4) {
        const uint64_t s = state_;
        // Bounded refuses only draws below (-bound) % bound, which is below bound: a block
        // with no draw below its bound is taken whole, any other is drawn one by one.
        const bool plain = Output(s) >= bound && Output(s * a1 + c1) >= bound - 1 &&
                           Output(s * a2 + c2) >= bound - 2 && Output(s * a3 + c3) >= bound - 3;
        if (plain) {
            state_ = s * a4 + c4;
        } else {
            for (uint32_t k = 0; k < 4; ++k) Bounded(bound - k);
        }
        bound -= 4;
        count -= 4;
    }
    for (; count > 0; --count, --bound) Bounded(bound);
}

double Pcg32::UnitClosed() { return static_cast<double>(Next()) / 4294967295.0; }

int PcgRandom::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(static_cast<int64_t>(min) + pcg_.Bounded(span));
}

void Random::ShuffleDraws(int n, const std::function<bool(int i, int j)>& place) {
    bool seeing = true;
    for (int i = 0; i < n; ++i) {
        const int j = Range(i, n);
        if (seeing) seeing = place(i, j);
    }
}

void PcgRandom::ShuffleDraws(int n, const std::function<bool(int i, int j)>& place) {
    int i = 0;
    while (i < n) {
        const int j = Range(i, n);
        ++i;
        if (!place(i - 1, j)) break;
    }
    if (i < n) pcg_.DiscardBounded(static_cast<uint32_t>(n - i), static_cast<uint32_t>(n - i));
}

float PcgRandom::Range(float min, float maxInclusive) {
    return static_cast<float>(min + (maxInclusive - min) * pcg_.UnitClosed());
}

}  // namespace host
