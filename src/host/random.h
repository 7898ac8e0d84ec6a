#pragma once
// Uniform random numbers on our own PCG32 (pcg32, XSH-RR, 64-bit state), so one seed
// gives the same game on every compiler and machine.

#include <cstdint>
#include <deque>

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
};

class PcgRandom : public Random {
 public:
    explicit PcgRandom(uint64_t seed = 1) { Seed(seed); }
    int Range(int min, int maxExclusive) override;
    float Range(float min, float maxInclusive) override;
    void Seed(uint64_t seed) override { pcg_.Seed(seed); }

 private:
    Pcg32 pcg_;
};

}  // namespace host
