#include <gtest/gtest.h>

#include <map>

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
