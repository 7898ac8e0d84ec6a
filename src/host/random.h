#pragma once
// Uniform random numbers on our own PCG32 (pcg32, XSH-RR, 64-bit state), so one seed
// gives the same game on every compiler and machine.

#include <cstdint>
#include <deque>
#include <functional>

namespace host {

class Pcg32 {
 public:
    explicit Pcg32(uint64_t seed = 0x853c49e6748fea9bULL,
                   uint64_t sequence = 0xda3e39cb94b95bdbULL);
    void Seed(uint64_t seed, uint64_t sequence = 0xda3e39cb94b95bdbULL);
    uint32_t Next();
    // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
    uint32_t Bounded(uint32_t bound);
    // Uniform in [0, 1].
    double UnitClosed();
    // The same draws as Bounded(bound), Bounded(bound - 1), ... `count` times, with the
    // results thrown away; bound >= count. Thirty-two steps are taken at once where the
    // processor has AVX-512, sixteen where it has AVX2, eight otherwise: only a block holding
    // a draw that Bounded might refuse is drawn one by one.
    void DiscardBounded(uint32_t bound, uint32_t count);
    // The widest vector path DiscardBounded may take (32: AVX-512, 16: AVX2, 0: none, the
    // plain path; at most what the processor allows), so tests and benchmarks can check and
    // time every path on one machine.
    static void LimitSkipWidth(uint32_t steps);

 private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

class Random {
 public:
    virtual ~Random() = default;
    // Uniform in [min, maxExclusive); min when the range is empty.
    virtual int Range(int min, int maxExclusive) = 0;
    // Uniform in [min, maxInclusive].
    virtual float Range(float min, float maxInclusive) = 0;
    virtual void Seed(uint64_t seed) = 0;
    // The draws of a forward shuffle of `n` places, in its order: for i = 0 .. n - 1 one
    // Range(i, n), handed to `place(i, j)` until it returns false. The draws after that
    // are made all the same, unseen, so what follows draws as if every one was used.
    virtual void ShuffleDraws(int n, const std::function<bool(int i, int j)>& place);
};

class PcgRandom : public Random {
 public:
    explicit PcgRandom(uint64_t seed = 1) { Seed(seed); }
    int Range(int min, int maxExclusive) override;
    float Range(float min, float maxInclusive) override;
    void Seed(uint64_t seed) override { pcg_.Seed(seed); }
    void ShuffleDraws(int n, const std::function<bool(int i, int j)>& place) override;

 private:
    Pcg32 pcg_;
};

}  // namespace host
