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
    // The states k steps ahead of s are s * a^k + c_k, each one multiply from s, so the
    // outputs of a block do not wait on each other.
    constexpr int kBlock = 8;
    uint64_t mul[kBlock];
    uint64_t add[kBlock];
    mul[0] = 1;
    add[0] = 0;
    for (int k = 1; k < kBlock; ++k) {
        mul[k] = mul[k - 1] * kMultiplier;
        add[k] = add[k - 1] * kMultiplier + inc_;
    }
    const uint64_t mulBlock = mul[kBlock - 1] * kMultiplier;
    const uint64_t addBlock = add[kBlock - 1] * kMultiplier + inc_;
    // The state stays in a register through the blocks; only a block drawn one by one
    // goes through state_.
    uint64_t s = state_;
    while (count >= kBlock) {
        // Bounded refuses only draws below (-bound) % bound, which is below bound: a block
        // with no draw below its bound is taken whole, any other is drawn one by one.
        uint32_t low = 0;
        for (int k = 0; k < kBlock; ++k)
            low |= static_cast<uint32_t>(Output(s * mul[k] + add[k]) <
                                         bound - static_cast<uint32_t>(k));
        if (low == 0) {
            s = s * mulBlock + addBlock;
        } else {
            state_ = s;
            for (uint32_t k = 0; k < kBlock; ++k) Bounded(bound - k);
            s = state_;
        }
        bound -= kBlock;
        count -= kBlock;
    }
    state_ = s;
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
