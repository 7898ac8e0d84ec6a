/*
 * Runs particle effects without a screen, advancing them in steps of 1/60 s so that a test decides
 * exactly how much time has passed. Most effects here share one set of timings and differ in kind
 * and seed; they are started, stepped and then judged by their live particles. The last test steps
 * a whole element tree instead, to see which effects it reaches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "host/animator.h"
#include "host/screen.h"

namespace {

using Kind = host::ParticleEffect::Kind;

// Names follow the child count (fx0, fx1 and so on), so several effects added under one root stay
// distinct.
host::ParticleEffect& Effect(host::Element& root, Kind kind, uint32_t seed) {
    auto& p = root.Add<host::ParticleEffect>("fx" + std::to_string(root.Children().size()));
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    p.kind = kind;
    p.seed = seed;
    p.rate = 60;
    p.duration = 1;
    p.lifetime = 1.5f;
    return p;
}

void Step(host::ParticleEffect& p, int frames) {
    for (int i = 0; i < frames; ++i) p.Simulate(1.0f / 60);
}

// Floats are compared exactly, with no tolerance: a replay from the same seed has to give the same
// values in the same order.
bool Same(const std::vector<host::ParticleEffect::Particle>& a,
          const std::vector<host::ParticleEffect::Particle>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].vx != b[i].vx ||
            a[i].angle != b[i].angle || a[i].life != b[i].life || !(a[i].color == b[i].color))
            return false;
    return true;
}

TEST(ParticleEffect, ASeedGivesTheSameBurstEveryTime) {
    for (Kind kind : {Kind::Money, Kind::Firework, Kind::Snow, Kind::Confetti, Kind::Sparkle}) {
        host::Element root("Root");
        auto& a = Effect(root, kind, 42);
        auto& b = Effect(root, kind, 42);
        auto& c = Effect(root, kind, 43);
        a.Play();
        b.Play();
        c.Play();
        Step(a, 30);
        Step(b, 30);
        Step(c, 30);
        ASSERT_FALSE(a.Particles().empty()) << static_cast<int>(kind);
        EXPECT_TRUE(Same(a.Particles(), b.Particles())) << static_cast<int>(kind);
        EXPECT_FALSE(Same(a.Particles(), c.Particles())) << static_cast<int>(kind);
        // Playing again replays the same sequence.
        std::vector<host::ParticleEffect::Particle> first = a.Particles();
        a.Clear();
        a.Play();
        Step(a, 30);
        EXPECT_TRUE(Same(a.Particles(), first)) << static_cast<int>(kind);
    }
}

TEST(ParticleEffect, EmitsForItsDurationThenDiesOut) {
    host::Element root("Root");
    auto& p = Effect(root, Kind::Confetti, 5);
    p.Play();
    Step(p, 30);
    EXPECT_TRUE(p.IsEmitting());
    EXPECT_NEAR(static_cast<double>(p.Particles().size()), 30.0, 1.0)
        << "rate 60 for half a second";
    // That makes 61 frames in all, one past the 1 s duration, which leaves room for rounding in
    // the summed 1/60 steps.
    Step(p, 31);
    EXPECT_FALSE(p.IsEmitting());
    EXPECT_TRUE(p.IsPlaying()) << "live particles finish";
    // 200 frames are about 3.3 s, well beyond the 1.5 s lifetime set for the particles.
    Step(p, 200);
    EXPECT_FALSE(p.IsPlaying());

    p.duration = 0;  // until stopped
    p.Play();
    Step(p, 300);
    EXPECT_TRUE(p.IsEmitting());
    p.Stop();
    Step(p, 200);
    EXPECT_FALSE(p.IsPlaying());
}

TEST(ParticleEffect, EachKindMovesItsOwnWay) {
    host::Element root("Root");
    auto& snow = Effect(root, Kind::Snow, 1);
    auto& sparkle = Effect(root, Kind::Sparkle, 1);
    auto& firework = Effect(root, Kind::Firework, 1);
    auto& money = Effect(root, Kind::Money, 1);
    for (auto* p : {&snow, &sparkle, &firework, &money}) p->Play();
    for (auto* p : {&snow, &sparkle, &firework, &money}) Step(*p, 40);

    // y grows downward, so a positive vy is a fall.
    for (auto& q : snow.Particles()) EXPECT_GT(q.vy, 0) << "snow falls";
    for (auto& q : money.Particles()) EXPECT_GT(q.vy, 0) << "notes flutter down";
    for (auto& q : sparkle.Particles()) {
        EXPECT_GE(q.x, 0);
        EXPECT_LE(q.x, 1080);
        EXPECT_GE(q.y, -50);
        EXPECT_LE(q.y, 1920);
    }
    // Fireworks go off in bursts: sparks of a burst share a centre and fly out all around.
    ASSERT_GE(firework.Particles().size(), 24u);
    int right = 0, left = 0;
    // A vx of exactly 0 counts as left. Each side needs at least 7 of the 24 sparks, so a burst
    // thrown to one side fails while an uneven split still passes.
    for (size_t i = 0; i < 24; ++i) (firework.Particles()[i].vx > 0 ? right : left)++;
    EXPECT_GT(right, 6);
    EXPECT_GT(left, 6);
}

TEST(ParticleEffect, OnlyShownEffectsAreSimulatedByTheTree) {
    host::Element root("Root");
    auto& shown = Effect(root, Kind::Sparkle, 3);
    auto& panel = root.Add<host::Element>("panel");
    panel.SetActive(false);
    auto& hidden = panel.Add<host::ParticleEffect>("hiddenFx");
    shown.Play();
    // Started like the shown one, so its empty list comes from the inactive parent and not from an
    // effect that was never played.
    hidden.Play();
    for (int i = 0; i < 20; ++i) host::AnimateTree(root, 1.0f / 60);
    EXPECT_FALSE(shown.Particles().empty());
    EXPECT_TRUE(hidden.Particles().empty());
}

}  // namespace
