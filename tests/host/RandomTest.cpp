#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/random.h"
#include "platform/testing/ScriptedRandom.h"

// The published reference stream of pcg32 (seed 42, sequence 54): if these move, every
// seeded game and every recorded test changes.
TEST(Pcg32, MatchesReferenceVectors) {
    host::Pcg32 rng(42u, 54u);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(rng.Next(), e);
}

TEST(PcgRandom, IntegerRangeIsHalfOpenAndCoversEveryValue) {
    host::PcgRandom r(7);
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) {
        int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 5u);
    for (auto& [v, n] : seen) EXPECT_GT(n, 600) << v;  // about 800 each
}

TEST(PcgRandom, EmptyRangesGiveTheMinimum) {
    host::PcgRandom r(7);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(INT32_MIN, INT32_MAX) >= INT32_MIN, true);
}

TEST(PcgRandom, FloatRangeIsClosedAndSeedRepeats) {
    host::PcgRandom a(99), b(99);
    for (int i = 0; i < 1000; ++i) {
        float v = a.Range(0.25f, 0.75f);
        ASSERT_GE(v, 0.25f);
        ASSERT_LE(v, 0.75f);
        ASSERT_EQ(v, b.Range(0.25f, 0.75f));
    }
}

TEST(ScriptedRandom, ReplaysScriptThenFallsBackToSeededDraws) {
    testing::ScriptedRandom s(3);
    host::PcgRandom reference(3);
    s.Script({2, 0, 0.5});
    EXPECT_EQ(s.Range(0, 4), 2);
    EXPECT_EQ(s.Range(0, 4), 0);
    EXPECT_FLOAT_EQ(s.Range(0.f, 1.f), 0.5f);
    EXPECT_EQ(s.ScriptLeft(), 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Range(0, 100), reference.Range(0, 100));
}

// Skipping draws in blocks must leave the stream where Bounded one by one leaves it, on the
// thirty-two and sixteen wide paths and on the eight-step one every other processor takes. Bounds
// just above 2^31 refuse almost half the draws, so blocks with a refused draw, at every offset, are
// common here; bounds near 2^20 give blocks with a draw below the bound that Bounded still
// takes, so skipping stops and resumes; counts around the block sizes leave every remainder.
TEST(Pcg32, DiscardBoundedLeavesTheStreamWhereBoundedDoes) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 1},
        {3, 3},
        {4, 4},
        {7, 5},
        {15, 15},
        {16, 16},
        {17, 17},
        {40, 31},
        {32, 32},
        {33, 33},
        {70, 63},
        {6667, 6667},
        {100000, 3},
        {1u << 20, 6000},
        {(1u << 20) + 3, 4099},
        {2147483649u, 4001},
        {3000000000u, 2050},
        {4294967295u, 1000},
    };
    for (uint32_t width : {32u, 16u, 0u}) {
        host::Pcg32::LimitSkipWidth(width);
        for (auto [bound, count] : cases) {
            for (uint64_t seed : {1u, 2u, 77u}) {
                host::Pcg32 fast(seed), slow(seed);
                fast.DiscardBounded(bound, count);
                for (uint32_t k = 0; k < count; ++k) slow.Bounded(bound - k);
                EXPECT_EQ(fast.Next(), slow.Next())
                    << bound << " " << count << " seed " << seed << " by " << width;
            }
        }
    }
    host::Pcg32::LimitSkipWidth(32);
}

// The shuffle draws are the Range(i, n) calls a shuffle makes, however early the caller
// stops looking, on the seeded source and on any other through the default.
TEST(PcgRandom, ShuffleDrawsAreTheRangeCallsOfAShuffle) {
    for (int n : {1, 2, 5, 100, 6667}) {
        for (int stopAfter : {1, 3, n}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", stop after " + std::to_string(stopAfter));
            std::vector<int> expected;
            host::PcgRandom plain(static_cast<uint64_t>(n));
            for (int i = 0; i < n; ++i) {
                const int j = plain.Range(i, n);
                if (i < stopAfter) expected.push_back(j);
            }
            const int next = plain.Range(0, 1 << 30);

            host::PcgRandom seeded(static_cast<uint64_t>(n));
            testing::ScriptedRandom scripted(static_cast<uint64_t>(n));
            for (host::Random* random :
                 {static_cast<host::Random*>(&seeded), static_cast<host::Random*>(&scripted)}) {
                std::vector<int> seen;
                random->ShuffleDraws(n, [&](int i, int j) {
                    EXPECT_EQ(i, static_cast<int>(seen.size()));
                    seen.push_back(j);
                    return i + 1 < stopAfter;
                });
                EXPECT_EQ(seen, expected);
                EXPECT_EQ(random->Range(0, 1 << 30), next);
            }
        }
    }
}
