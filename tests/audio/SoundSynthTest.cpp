/*
 * Judges the synthesiser by the bytes it writes. Clips renders the whole set once and shares it
 * between tests, and Parse turns a clip back into samples after checking its header. The tests
 * then measure those samples for level, length, loop seams and pitch, and compare raw bytes where
 * output must be repeatable. Nothing is compared with stored recordings, so a changed sound passes
 * as long as it stays within these limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "tools/SoundSynth.h"

namespace {

// Every clip of the default seed, made once for the whole file.
const std::map<std::string, host::Bytes>& Clips() {
    // Built on the first call and kept until the program ends. Since the map is keyed by name, a
    // repeated name would shrink it, which the count of 22 below relies on.
    static const std::map<std::string, host::Bytes> clips = [] {
        std::map<std::string, host::Bytes> out;
        for (auto& clip : SoundSynth().MakeAll()) out[clip.name] = std::move(clip.wav);
        return out;
    }();
    return clips;
}

// Reads a little-endian number of up to four bytes: 0x44 0xAC gives 0x44 + 0xAC00 = 44100. It does
// not check bounds, so the caller must.
uint32_t Le(const host::Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// When ok is false, problem says why. Samples are scaled by 1/32768, so they lie from -1 up to
// just under 1.
struct Wav {
    bool ok = false;
    std::string problem;
    std::vector<double> samples;
    double Seconds() const { return static_cast<double>(samples.size()) / 44100.0; }
};

// Reads the canonical 44-byte header form the game ships, checking every field.
Wav Parse(const host::Bytes& b) {
    Wav w;
    auto tag = [&](size_t at, const char* t) { return std::memcmp(b.data() + at, t, 4) == 0; };
    // Has to come first, because the tag and number reads below touch bytes up to 43. The comma
    // form sets the problem and then returns w with ok still false.
    if (b.size() < 44) return w.problem = "too short", w;
    if (!tag(0, "RIFF") || !tag(8, "WAVE") || !tag(12, "fmt ") || !tag(36, "data"))
        return w.problem = "not a RIFF WAVE with fmt and data", w;
    // The RIFF size leaves out the 8 bytes of its own tag and size field.
    if (Le(b, 4, 4) != b.size() - 8) return w.problem = "RIFF size", w;
    if (Le(b, 16, 4) != 16 || Le(b, 20, 2) != 1) return w.problem = "not PCM", w;
    // The rates must agree with each other: 44100 samples of 2 bytes make 88200 bytes a second.
    if (Le(b, 22, 2) != 1 || Le(b, 24, 4) != 44100 || Le(b, 28, 4) != 88200 || Le(b, 32, 2) != 2 ||
        Le(b, 34, 2) != 16)
        return w.problem = "not 16-bit mono 44.1 kHz", w;
    if (Le(b, 40, 4) != b.size() - 44) return w.problem = "data size", w;
    // The cast to int16_t restores the sign, so bytes FF FF become -1 rather than 65535.
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        w.samples.push_back(static_cast<int16_t>(Le(b, i, 2)) / 32768.0);
    w.ok = !w.samples.empty();
    if (!w.ok) w.problem = "no samples";
    return w;
}

// A rough pitch meter: a plain tone crosses zero twice per cycle, so 200 crossings a second mean
// about 100 Hz. The times are in seconds, and the window must lie within the clip, since the count
// is divided by the full window even if samples run out.
double ZeroCrossingsPerSecond(const std::vector<double>& s, double from, double to) {
    const size_t a = static_cast<size_t>(from * 44100), b = static_cast<size_t>(to * 44100);
    int n = 0;
    for (size_t i = a + 1; i < b && i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n / (to - from);
}

}  // namespace

TEST(SoundSynth, EveryClipIsSoundAudioOfASensibleLength) {
    struct Range {
        double low, high;
    };
    // Clips not listed here are held to the wider limits in the loop below, one for beds and one
    // for the rest.
    const std::map<std::string, Range> lengths = {
        {"pods", {0.02, 0.2}},           {"TouchSound", {0.2, 1.0}},
        {"chooseAnswer", {0.5, 2.0}},    {"GameStart", {3.0, 4.0}},
        {"claps", {2.5, 6.0}},           {"finalWin", {4.0, 8.0}},
        {"RightAnswer", {1.0, 3.0}},     {"WrongAnswer", {1.0, 3.0}},
        {"time_up", {1.0, 3.0}},         {"FireworkBurst", {0.5, 1.5}},
        {"FireworkCrackle", {0.6, 1.6}},
    };
    ASSERT_EQ(SoundSynth::ClipNames().size(), 20u);
    ASSERT_EQ(SoundSynth::EffectClipNames().size(), 2u);
    ASSERT_EQ(Clips().size(), 22u) << "clip names are not unique";
    for (const auto& [name, bytes] : Clips()) {
        const Wav w = Parse(bytes);
        ASSERT_TRUE(w.ok) << name << ": " << w.problem;
        double peak = 0, energy = 0;
        int clipped = 0;
        for (double v : w.samples) {
            peak = std::max(peak, std::abs(v));
            energy += v * v;
            // At 16 bits this counts sample values of 32736 and above, on either side of zero.
            clipped += std::abs(v) > 0.999;
        }
        const double rms = std::sqrt(energy / static_cast<double>(w.samples.size()));
        EXPECT_GT(rms, 0.03) << name << " is nearly silent";
        EXPECT_GT(peak, 0.5) << name;
        EXPECT_EQ(clipped, 0) << name << " clips";
        if (auto it = lengths.find(name); it != lengths.end()) {
            EXPECT_GE(w.Seconds(), it->second.low) << name;
            EXPECT_LE(w.Seconds(), it->second.high) << name;
        } else if (SoundSynth::IsLoop(name)) {
            EXPECT_GE(w.Seconds(), 3.0) << name << " is too short a loop";
            EXPECT_LE(w.Seconds(), 10.0) << name;
        } else {
            EXPECT_GE(w.Seconds(), 0.5) << name;
            EXPECT_LE(w.Seconds(), 5.0) << name;
        }
    }
}

TEST(SoundSynth, BedsLoopWithoutASeamAndOneShotsEndInSilence) {
    int loops = 0;
    for (const auto& [name, bytes] : Clips()) {
        const Wav w = Parse(bytes);
        ASSERT_TRUE(w.ok) << name;
        const auto& s = w.samples;
        if (SoundSynth::IsLoop(name)) {
            ++loops;
            // Round the loop, the jump from the last sample to the first is no bigger than
            // the steps the music takes anyway.
            double largest = 0;
            for (size_t i = 1; i < s.size(); ++i)
                largest = std::max(largest, std::abs(s[i] - s[i - 1]));
            EXPECT_LE(std::abs(s.front() - s.back()), largest) << name;
            // The sum is zero only when both ends are exactly zero, as they would be after a fade
            // in and out.
            EXPECT_GT(std::abs(s.back()) + std::abs(s.front()), 0.0)
                << name << " fades like a one-shot";
        } else {
            EXPECT_LT(std::abs(s.front()), 0.01) << name << " starts with a click";
            // Stricter than the start: the last sample may be at most 32 steps of 32768 away from
            // zero.
            EXPECT_LT(std::abs(s.back()), 0.001) << name << " is cut off";
        }
    }
    EXPECT_EQ(loops, 5);  // the four ladder beds and the second-chance bed
}

TEST(SoundSynth, TheClipsDifferAndFitTheirMoments) {
    // Starting b just after a visits each pair once, 231 comparisons for 22 clips.
    for (auto a = Clips().begin(); a != Clips().end(); ++a)
        for (auto b = std::next(a); b != Clips().end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first;

    // The wrong answer falls: its pitch, read as zero crossings, ends far lower than it began.
    const Wav wrong = Parse(Clips().at("WrongAnswer"));
    // Comparing two windows of the same clip avoids fixing a pitch: the first half second must
    // cross zero more than three times as often as the later one.
    EXPECT_GT(ZeroCrossingsPerSecond(wrong.samples, 0.0, 0.5),
              3 * ZeroCrossingsPerSecond(wrong.samples, 1.1, 1.6));
    // The right answer is bright: its bells ring far above the wrong answer's slide.
    const Wav right = Parse(Clips().at("RightAnswer"));
    EXPECT_GT(ZeroCrossingsPerSecond(right.samples, 0.0, 0.5),
              3 * ZeroCrossingsPerSecond(wrong.samples, 0.0, 0.5));
    // The beds quicken up the ladder.
    double previous = 1e9;
    for (const char* bed : {"Question1_5", "Question6_10", "Question11", "Question15"}) {
        // With the beat count fixed, a shorter bed is a faster one: 4 s would be 120 beats a
        // minute, 3 s would be 160.
        const double seconds = Parse(Clips().at(bed)).Seconds();  // eight beats each
        EXPECT_LT(seconds, previous) << bed;
        previous = seconds;
    }
}

TEST(SoundSynth, TheSameSeedMakesTheSameBytes) {
    // A separate object, so equal bytes show that a clip depends on its name and seed and not on
    // which clips were made before it.
    const SoundSynth again;
    for (const char* name : {"claps", "Question15", "GameStart", "ZalHelp"})
        EXPECT_EQ(again.MakeWav(name), Clips().at(name)) << name;
    // The seed drives the noise: applause from another seed differs, at the same length.
    const auto other = SoundSynth(7).MakeWav("claps");
    ASSERT_TRUE(other);
    EXPECT_NE(*other, Clips().at("claps"));
    EXPECT_EQ(other->size(), Clips().at("claps").size());
    EXPECT_EQ(SoundSynth(7).MakeWav("claps"), other);
    // An unknown name yields an empty optional instead of a silent clip.
    EXPECT_FALSE(again.MakeWav("Question16"));
    EXPECT_TRUE(again.Render("").empty());
}

TEST(SoundSynth, EncodeWavWritesRoundedClampedSamples) {
    const host::Bytes wav = SoundSynth::EncodeWav({0.0f, 0.5f, -1.0f, 2.0f, -3.0f});
    const Wav w = Parse(wav);
    ASSERT_TRUE(w.ok) << w.problem;
    ASSERT_EQ(w.samples.size(), 5u);
    // Full scale is 32767 both ways: 0.5 gives 16383.5 and rounds to 16384, while 2.0 and -3.0 are
    // clamped to 1 and -1 first. So -1.0 becomes -32767, not -32768.
    const int16_t expected[] = {0, 16384, -32767, 32767, -32767};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<int16_t>(Le(wav, 44 + 2 * i, 2)), expected[i]) << i;
    // No samples still gives a complete header with nothing after it.
    EXPECT_EQ(SoundSynth::EncodeWav({}).size(), 44u);
}
