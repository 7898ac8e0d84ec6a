#include "host/random.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELQUOR_PCG_X86 1
#endif

namespace host {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;

uint32_t Output(uint64_t old) {
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

#ifdef VELQUOR_PCG_X86
constexpr uint32_t kWideBlock = 16;  // four vectors of four states

// a * b for four 64-bit lanes, `b` split into its low and high halves (AVX2 multiplies only
// 32 by 32 bits).
__attribute__((target("avx2"))) __m256i Mul64(__m256i a, __m256i bLow, __m256i bHigh) {
    const __m256i low = _mm256_mul_epu32(a, bLow);
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), bLow),
                                           _mm256_mul_epu32(a, bHigh));
    return _mm256_add_epi64(low, _mm256_slli_epi64(cross, 32));
}

// Output() of four states, each in the low half of its lane.
__attribute__((target("avx2"))) __m256i Output4(__m256i s) {
    const __m256i low32 = _mm256_set1_epi64x(0xffffffffLL);
    const __m256i x = _mm256_and_si256(
        _mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(s, 18), s), 27), low32);
    const __m256i rot = _mm256_srli_epi64(s, 59);
    const __m256i left = _mm256_sub_epi64(_mm256_set1_epi64x(32), rot);
    return _mm256_and_si256(_mm256_or_si256(_mm256_srlv_epi64(x, rot), _mm256_sllv_epi64(x, left)),
                            low32);
}

// DiscardBounded's clear blocks, sixteen draws at a time: from `state`, the draws of
// Bounded(bound), Bounded(bound - 1), ... are skipped a block at a time while no draw of the
// block is below its bound (so none can be refused), stopping before the first block that
// has one or when fewer than a block are left. Returns the draws skipped; `state` is then
// the state after them. Each lane steps sixteen states at once, s * a^16 + c_16, so the
// four vectors' multiplies do not wait on each other.
__attribute__((target("avx2"))) uint32_t SkipClearBlocks(uint64_t& state, const uint64_t* mul,
                                                         const uint64_t* add, uint32_t bound,
                                                         uint32_t count) {
    if (count < kWideBlock) return 0;
    uint64_t lanes[kWideBlock];
    uint64_t bounds[kWideBlock];
    for (uint32_t k = 0; k < kWideBlock; ++k) {
        lanes[k] = state * mul[k] + add[k];
        bounds[k] = bound - k;
    }
    __m256i s[4];
    __m256i b[4];
    for (int v = 0; v < 4; ++v) {
        s[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 4 * v));
        b[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bounds + 4 * v));
    }
    const uint64_t stepMul = mul[kWideBlock];
    const uint64_t stepAdd = add[kWideBlock];
    const __m256i aLow = _mm256_set1_epi64x(static_cast<int64_t>(stepMul));
    const __m256i aHigh = _mm256_set1_epi64x(static_cast<int64_t>(stepMul >> 32));
    const __m256i c = _mm256_set1_epi64x(static_cast<int64_t>(stepAdd));
    const __m256i step = _mm256_set1_epi64x(kWideBlock);
    uint64_t s0 = state;
    uint32_t skipped = 0;
    while (count - skipped >= kWideBlock) {
        __m256i low = _mm256_setzero_si256();
        for (int v = 0; v < 4; ++v)
            low = _mm256_or_si256(low, _mm256_cmpgt_epi64(b[v], Output4(s[v])));
        if (!_mm256_testz_si256(low, low)) break;
        for (int v = 0; v < 4; ++v) {
            s[v] = _mm256_add_epi64(Mul64(s[v], aLow, aHigh), c);
            b[v] = _mm256_sub_epi64(b[v], step);
        }
        s0 = s0 * stepMul + stepAdd;
        skipped += kWideBlock;
    }
    state = s0;
    return skipped;
}

constexpr uint32_t kWidestBlock = 32;  // four vectors of eight states

// SkipClearBlocks thirty-two draws at a time, on AVX-512: a 64-bit multiply per lane and a
// 64-bit rotate of the output doubled into both halves, whose low half is the output.
__attribute__((target("avx512f,avx512dq"))) uint32_t SkipClearBlocks512(
    uint64_t& state, const uint64_t* mul, const uint64_t* add, uint32_t bound, uint32_t count) {
    if (count < kWidestBlock) return 0;
    uint64_t lanes[kWidestBlock];
    uint64_t bounds[kWidestBlock];
    for (uint32_t k = 0; k < kWidestBlock; ++k) {
        lanes[k] = state * mul[k] + add[k];
        bounds[k] = bound - k;
    }
    __m512i s[4];
    __m512i b[4];
    for (int v = 0; v < 4; ++v) {
        s[v] = _mm512_loadu_si512(lanes + 8 * v);
        b[v] = _mm512_loadu_si512(bounds + 8 * v);
    }
    const uint64_t stepMul = mul[kWidestBlock];
    const uint64_t stepAdd = add[kWidestBlock];
    const __m512i a = _mm512_set1_epi64(static_cast<int64_t>(stepMul));
    const __m512i c = _mm512_set1_epi64(static_cast<int64_t>(stepAdd));
    const __m512i step = _mm512_set1_epi64(kWidestBlock);
    uint64_t s0 = state;
    uint32_t skipped = 0;
    while (count - skipped >= kWidestBlock) {
        __mmask16 low = 0;
        for (int v = 0; v < 4; ++v) {
            const __m512i x =
                _mm512_srli_epi64(_mm512_xor_si512(_mm512_srli_epi64(s[v], 18), s[v]), 27);
            const __m512i doubled = _mm512_shuffle_epi32(x, static_cast<_MM_PERM_ENUM>(0xA0));
            const __m512i out = _mm512_rorv_epi64(doubled, _mm512_srli_epi64(s[v], 59));
            // The low halves only: the outputs against their bounds.
            low |= _mm512_mask_cmplt_epu32_mask(0x5555, out, b[v]);
        }
        if (low != 0) break;
        for (int v = 0; v < 4; ++v) {
            s[v] = _mm512_add_epi64(_mm512_mullo_epi64(s[v], a), c);
            b[v] = _mm512_sub_epi64(b[v], step);
        }
        s0 = s0 * stepMul + stepAdd;
        skipped += kWidestBlock;
    }
    state = s0;
    return skipped;
}

bool HasAvx512() {
    static const bool has =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0;
    return has;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

uint32_t skipWidth = 32;
}  // namespace

void Pcg32::LimitSkipWidth(uint32_t steps) { skipWidth = steps; }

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
    // Sixteen independent states a block keep the multiplier busy without vector registers.
    constexpr int kBlock = 16;
    constexpr int kSteps = 33;  // a^k and c_k up to the widest block's step
    uint64_t mul[kSteps];
    uint64_t add[kSteps];
    mul[0] = 1;
    add[0] = 0;
    for (int k = 1; k < kSteps; ++k) {
        mul[k] = mul[k - 1] * kMultiplier;
        add[k] = add[k - 1] * kMultiplier + inc_;
    }
#ifdef VELQUOR_PCG_X86
    // Clear blocks go as wide as the processor allows; a block that holds a draw below its
    // bound is drawn one by one, as Bounded would, and the wide skipping resumes after it.
    auto skipWide = [&](uint32_t width, auto skipClearBlocks) {
        while (count >= width) {
            const uint32_t skipped = skipClearBlocks(state_, mul, add, bound, count);
            bound -= skipped;
            count -= skipped;
            if (count < width) break;
            for (uint32_t k = 0; k < width; ++k) Bounded(bound - k);
            bound -= width;
            count -= width;
        }
    };
    if (skipWidth >= kWidestBlock && HasAvx512()) skipWide(kWidestBlock, SkipClearBlocks512);
    if (skipWidth >= kWideBlock && HasAvx2()) skipWide(kWideBlock, SkipClearBlocks);
#endif
    const uint64_t mulBlock = mul[kBlock];
    const uint64_t addBlock = add[kBlock];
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
