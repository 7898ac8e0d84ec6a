#include "tools/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double kRate = SoundSynth::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Our own sine, exponential and logarithm, from + - * / alone. The C library chooses its
// code by processor (with or without fused multiply-add) and may differ in the last bit,
// which would change the bytes from one build machine to the next; these cannot.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLn2 = kLn2Hi + kLn2Lo;

// sin(2 pi cycles).
double SinCycles(double cycles) {
    double p = cycles - std::floor(cycles);
    double sign = 1.0;
    if (p >= 0.5) {
        p -= 0.5;
        sign = -1.0;
    }
    if (p > 0.25) p = 0.5 - p;
    const double x = p * kTwoPi;
    const double x2 = x * x;
    // Taylor to x^17 on [0, pi/2]: far below the 16-bit step.
    static constexpr double kInv[] = {1.0 / (2 * 3),   1.0 / (4 * 5),   1.0 / (6 * 7),
                                      1.0 / (8 * 9),   1.0 / (10 * 11), 1.0 / (12 * 13),
                                      1.0 / (14 * 15), 1.0 / (16 * 17)};
    double term = x, sum = x;
    for (double inv : kInv) {
        term *= -x2 * inv;
        sum += term;
    }
    return sign * sum;
}

double Exp(double x) {
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2Hi - k * kLn2Lo;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= 14; ++i) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// The natural logarithm of x > 0.
double Log(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double power = s, sum = 0.0;
    for (int i = 1; i <= 23; i += 2) {
        sum += power / i;
        power *= s2;
    }
    return 2.0 * sum + e * kLn2;
}

double Pow(double base, double exponent) { return Exp(exponent * Log(base)); }

// Key of the show: A minor for suspense, A major for the wins.
constexpr int A1 = 33, F1 = 29, G1 = 31, Bb1 = 34;
constexpr int A2 = 45, C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55;
constexpr int A3 = 57, Bb3 = 58, B3 = 59, C4 = 60, Cs4 = 61, D4 = 62, Eb4 = 63, E4 = 64, F4 = 65,
              Fs4 = 66, G4 = 67;
constexpr int A4 = 69, Bb4 = 70, B4 = 71, C5 = 72, Cs5 = 73, D5 = 74, E5 = 76, F5 = 77, Fs5 = 78,
              G5 = 79;
constexpr int A5 = 81, Cs6 = 85, E6 = 88, A6 = 93;

double Hz(int midi) { return 440.0 * Pow(2.0, (midi - 69) / 12.0); }

// splitmix64: tiny, fast and the same everywhere, unlike the standard distributions.
class Noise {
 public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Bipolar() { return Uniform() * 2.0 - 1.0; }
    double Range(double low, double high) { return low + (high - low) * Uniform(); }

 private:
    uint64_t state_;
};

// A mono buffer being written. A loop wraps what runs past its end back to the start, so
// a note's tail at the end of the bar sounds under the first beat, as it would when played
// round and round.
struct Track {
    std::vector<double> s;
    bool loop = false;

    Track(double seconds, bool looping)
        : s(static_cast<size_t>(std::lround(seconds * kRate)), 0.0), loop(looping) {}

    static long At(double seconds) { return std::lround(seconds * kRate); }
    double Seconds() const { return static_cast<double>(s.size()) / kRate; }

    void Add(long i, double v) {
        const long n = static_cast<long>(s.size());
        if (loop) {
            i %= n;
            if (i < 0) i += n;
            s[static_cast<size_t>(i)] += v;
        } else if (i >= 0 && i < n) {
            s[static_cast<size_t>(i)] += v;
        }
    }
};

// Zavalishin's trapezoidal state-variable filter: stable under fast cutoff sweeps.
class Svf {
 public:
    enum class Mode { Low, Band, High };
    explicit Svf(Mode mode = Mode::Low) : mode_(mode) {}

    void Set(double cutoff, double q) {
        cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
        const double half = cutoff / (2.0 * kRate);
        const double g = SinCycles(half) / SinCycles(half + 0.25);
        k_ = 1.0 / std::max(q, 0.1);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    double Process(double v0) {
        const double v3 = v0 - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        switch (mode_) {
            case Mode::Low:
                return v2;
            case Mode::Band:
                return v1;
            case Mode::High:
                return v0 - k_ * v1 - v2;
        }
        return v2;
    }

 private:
    Mode mode_;
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// Cutoffs are recomputed every few samples: tan() per sample buys nothing audible.
constexpr int kControlEvery = 16;

double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class Wave { Sine, Triangle, Saw, Square };

double Oscillator(Wave wave, double phase, double dt) {
    switch (wave) {
        case Wave::Sine:
            return SinCycles(phase);
        case Wave::Triangle:
            return 1.0 - 4.0 * std::abs(phase - 0.5);
        case Wave::Saw:
            return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        case Wave::Square: {
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            v -= PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
            return v;
        }
    }
    return 0.0;
}

struct Note {
    double start = 0;     // seconds
    double length = 0.5;  // held time; the release follows
    double hz = 440;
    double amp = 0.2;
    Wave wave = Wave::Sine;
    double attack = 0.005;
    double decay = 0;  // time constant of the fall while held; 0 holds steady
    double release = 0.05;
    double glideTo = 0;  // a pitch reached at the end of the held time; 0 stays
    double vibrato = 0;  // semitones
    double vibratoHz = 5.5;
    double tremolo = 0;  // 0..1
    double tremoloHz = 8;
    double cutoff = 0;  // low-pass; 0 leaves the wave open
    double cutoffEnd = 0;
    double q = 0.7;
    double detuneCents = 0;  // a second oscillator this far above; 0 for one
};

void Play(Track& track, const Note& n) {
    const long first = Track::At(n.start);
    const long count = Track::At(n.length + n.release);
    const bool filtered = n.cutoff > 0;
    const double cutoffEnd = n.cutoffEnd > 0 ? n.cutoffEnd : n.cutoff;
    const double detune = Pow(2.0, n.detuneCents / 1200.0);
    Svf filter;
    double phase = 0, phase2 = 0.37;
    // Exponential falls advance by a constant factor a sample, cheaper than exp() each time.
    const double fall = n.decay > 0 ? Exp(-1.0 / (n.decay * kRate)) : 1.0;
    double decayed = 1.0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double held = std::min(t / n.length, 1.0);
        double hz = n.hz;
        if (n.glideTo > 0) hz *= Pow(n.glideTo / n.hz, held);
        if (n.vibrato > 0) hz *= Pow(2.0, n.vibrato * SinCycles(n.vibratoHz * t) / 12.0);
        const double dt = hz / kRate;
        double v = Oscillator(n.wave, phase, dt);
        if (n.detuneCents != 0) v = 0.5 * (v + Oscillator(n.wave, phase2, dt * detune));
        phase += dt;
        phase -= std::floor(phase);
        phase2 += dt * detune;
        phase2 -= std::floor(phase2);
        if (filtered) {
            if (i % kControlEvery == 0) filter.Set(n.cutoff * Pow(cutoffEnd / n.cutoff, held), n.q);
            v = filter.Process(v);
        }
        double env = n.attack > 0 ? std::min(t / n.attack, 1.0) : 1.0;
        env *= decayed;
        decayed *= fall;
        if (t > n.length) env *= std::max(0.0, 1.0 - (t - n.length) / n.release);
        if (n.tremolo > 0) env *= 1.0 - n.tremolo * (0.5 + 0.5 * SinCycles(n.tremoloHz * t));
        track.Add(first + i, v * env * n.amp);
    }
}

void Chord(Track& track, Note base, std::initializer_list<int> notes) {
    for (int midi : notes) {
        base.hz = Hz(midi);
        Play(track, base);
    }
}

// A frequency-modulated bell: bright at the strike, mellowing as it rings.
void Bell(Track& track, double start, double hz, double amp, double decay, double ratio = 3.5,
          double index = 2.2) {
    const long first = Track::At(start);
    const long count = Track::At(decay * 5.0);
    const double fall = Exp(-1.0 / (decay * kRate));
    const double mellow = Exp(-1.0 / (decay * 0.4 * kRate));
    double level = 1.0, brightness = index;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double mod = brightness * SinCycles(hz * ratio * t);
        const double env = std::min(t / 0.002, 1.0) * level;
        track.Add(first + i, SinCycles(hz * t + mod / kTwoPi) * env * amp);
        level *= fall;
        brightness *= mellow;
    }
}

// A bass drum: a sine whose pitch drops fast from `fromHz` to `toHz`.
void Kick(Track& track, double start, double amp, double decay = 0.3, double fromHz = 150,
          double toHz = 45) {
    const long first = Track::At(start);
    const long count = Track::At(decay * 6.0);
    double phase = 0, sweep = 1.0, level = 1.0;
    const double sweepFall = Exp(-1.0 / (0.035 * kRate));
    const double fall = Exp(-1.0 / (decay * kRate));
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = toHz + (fromHz - toHz) * sweep;
        phase += hz / kRate;
        const double env = std::min(t / 0.001, 1.0) * level;
        track.Add(first + i, SinCycles(phase) * env * amp);
        sweep *= sweepFall;
        level *= fall;
    }
}

// A kettle drum: inharmonic membrane partials that sag in pitch just after the hit.
void Timpani(Track& track, double start, double hz, double amp, double decay = 0.9) {
    static constexpr double kRatios[] = {1.0, 1.504, 1.742, 2.0, 2.245};
    static constexpr double kLevels[] = {1.0, 0.55, 0.3, 0.22, 0.12};
    const long first = Track::At(start);
    const long count = Track::At(decay * 5.0);
    double phases[5] = {0, 0, 0, 0, 0};
    double levels[5], falls[5];
    for (int p = 0; p < 5; ++p) {
        levels[p] = kLevels[p];
        falls[p] = Exp(-(1.0 + p * 0.8) / (decay * kRate));
    }
    const double sagFall = Exp(-1.0 / (0.05 * kRate));
    double sag = 0.06;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int p = 0; p < 5; ++p) {
            phases[p] += hz * kRatios[p] * (1.0 + sag) / kRate;
            phases[p] -= std::floor(phases[p]);
            v += levels[p] * SinCycles(phases[p]);
            levels[p] *= falls[p];
        }
        sag *= sagFall;
        track.Add(first + i, v * std::min(t / 0.002, 1.0) * amp * 0.5);
    }
}

struct NoiseHit {
    double start = 0;
    double length = 0.1;  // total, the tail included
    double amp = 0.2;
    Svf::Mode mode = Svf::Mode::Band;
    double cutoff = 1000;
    double cutoffEnd = 0;
    double q = 1.0;
    double attack = 0.001;
    double decay = 0.05;  // time constant; 0 keeps the level until the fade
    double fade = 0.01;   // a linear fade over the last part
};

void Hit(Track& track, Noise& noise, const NoiseHit& h) {
    const long first = Track::At(h.start);
    const long count = Track::At(h.length);
    const double cutoffEnd = h.cutoffEnd > 0 ? h.cutoffEnd : h.cutoff;
    Svf filter(h.mode);
    const double fall = h.decay > 0 ? Exp(-1.0 / (h.decay * kRate)) : 1.0;
    double level = 1.0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (i % kControlEvery == 0)
            filter.Set(h.cutoff * Pow(cutoffEnd / h.cutoff, t / h.length), h.q);
        double env = h.attack > 0 ? std::min(t / h.attack, 1.0) : 1.0;
        env *= level;
        level *= fall;
        const double toEnd = h.length - t;
        if (h.fade > 0 && toEnd < h.fade) env *= toEnd / h.fade;
        track.Add(first + i, filter.Process(noise.Bipolar()) * env * h.amp);
    }
}

void HiHat(Track& track, Noise& noise, double start, double amp, double decay = 0.025) {
    Hit(track, noise,
        {.start = start,
         .length = decay * 6,
         .amp = amp,
         .mode = Svf::Mode::High,
         .cutoff = 7500,
         .q = 0.8,
         .decay = decay});
}

void Crash(Track& track, Noise& noise, double start, double amp, double decay = 1.1) {
    Hit(track, noise,
        {.start = start,
         .length = decay * 4.5,
         .amp = amp,
         .mode = Svf::Mode::High,
         .cutoff = 4200,
         .cutoffEnd = 6500,
         .q = 0.6,
         .decay = decay,
         .fade = 0.3});
}

// One hand clap: three quick bursts of band-passed noise and a short ring.
void Clap(Track& track, Noise& noise, double start, double amp, double center) {
    for (int burst = 0; burst < 3; ++burst)
        Hit(track, noise,
            {.start = start + burst * 0.009,
             .length = 0.012,
             .amp = amp * 0.8,
             .cutoff = center,
             .q = 1.4,
             .decay = 0.004,
             .fade = 0.003});
    Hit(track, noise,
        {.start = start + 0.027,
         .length = 0.12,
         .amp = amp,
         .cutoff = center,
         .q = 1.8,
         .decay = 0.03});
}

// A tremolo string section: detuned saws through a soft low-pass.
Note Strings(double start, double length, double amp) {
    return {.start = start,
            .length = length,
            .amp = amp,
            .wave = Wave::Saw,
            .attack = 0.25,
            .release = 0.5,
            .vibrato = 0.08,
            .vibratoHz = 5.2,
            .cutoff = 1800,
            .q = 0.6,
            .detuneCents = 9};
}

// A brass section: a saw whose filter opens as the note speaks.
Note Brass(double start, double length, double amp) {
    return {.start = start,
            .length = length,
            .amp = amp,
            .wave = Wave::Saw,
            .attack = 0.03,
            .release = 0.25,
            .vibrato = 0.1,
            .vibratoHz = 5.0,
            .cutoff = 700,
            .cutoffEnd = 3200,
            .q = 0.9,
            .detuneCents = 6};
}

// A room around the stage: Schroeder's four combs and two all-passes. A loop runs through
// it twice and keeps the second pass, so the tail at its end carries into its start.
void Reverb(Track& track, double wet, double feedback = 0.8) {
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356};
    static constexpr int kPasses[] = {556, 441};
    std::vector<std::vector<double>> combs, passes;
    for (int len : kCombs) combs.emplace_back(static_cast<size_t>(len), 0.0);
    for (int len : kPasses) passes.emplace_back(static_cast<size_t>(len), 0.0);
    size_t ci[4] = {0, 0, 0, 0}, pi[2] = {0, 0};
    double damp[4] = {0, 0, 0, 0};
    const std::vector<double> dry = track.s;
    const int passesOver = track.loop ? 2 : 1;
    for (int pass = 0; pass < passesOver; ++pass) {
        for (size_t i = 0; i < dry.size(); ++i) {
            const double in = dry[i] * 0.25;
            double out = 0;
            for (int c = 0; c < 4; ++c) {
                double& cell = combs[c][ci[c]];
                out += cell;
                damp[c] = cell * 0.7 + damp[c] * 0.3;
                cell = in + damp[c] * feedback;
                ci[c] = (ci[c] + 1) % combs[c].size();
            }
            for (int a = 0; a < 2; ++a) {
                double& cell = passes[a][pi[a]];
                const double y = cell - out;
                cell = out + cell * 0.5;
                out = y;
                pi[a] = (pi[a] + 1) % passes[a].size();
            }
            if (pass == passesOver - 1) track.s[i] = dry[i] + wet * out;
        }
    }
}

// Scales to the peak, and gives one-shots a clean start and end.
std::vector<float> Finish(Track& track, double peak) {
    std::vector<double>& s = track.s;
    if (track.loop) {
        double mean = 0;
        for (double v : s) mean += v;
        mean /= static_cast<double>(s.size());
        for (double& v : s) v -= mean;
    } else {
        const size_t in = std::min(s.size(), static_cast<size_t>(0.002 * kRate));
        const size_t out = std::min(s.size(), static_cast<size_t>(0.06 * kRate));
        for (size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / static_cast<double>(in);
        for (size_t i = 0; i < out; ++i)
            s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
    }
    double top = 0;
    for (double v : s) top = std::max(top, std::abs(v));
    const double gain = top > 0 ? peak / top : 0.0;
    std::vector<float> result(s.size());
    for (size_t i = 0; i < s.size(); ++i) result[i] = static_cast<float>(s[i] * gain);
    return result;
}

double Beat(double bpm) { return 60.0 / bpm; }

// ---- the beds ----

// Questions 2 to 5: an easy heartbeat of a bass under a slow pad, ticking lightly.
std::vector<float> Question1To5(Noise& noise) {
    const double b = Beat(90);
    Track t(8 * b, true);
    for (int beat = 0; beat < 8; ++beat) {
        const int root = beat < 4 ? A2 : F3 - 12;
        Play(t, {.start = beat * b,
                 .length = 0.05,
                 .hz = Hz(root),
                 .amp = 0.5,
                 .attack = 0.004,
                 .decay = 0.22,
                 .release = 0.35});
        Play(t, {.start = beat * b,
                 .length = 0.05,
                 .hz = Hz(root + 12),
                 .amp = 0.12,
                 .wave = Wave::Triangle,
                 .decay = 0.12,
                 .release = 0.2});
        HiHat(t, noise, (beat + 0.5) * b, 0.05);
    }
    Note pad{.length = 4 * b - 0.5,
             .amp = 0.08,
             .wave = Wave::Triangle,
             .attack = 0.7,
             .release = 0.9,
             .tremolo = 0.15,
             .tremoloHz = 0.75,
             .detuneCents = 7};
    pad.start = 0;
    Chord(t, pad, {A3, C4, E4});
    pad.start = 4 * b;
    Chord(t, pad, {F3, A3, C4, E4});
    Bell(t, 0, Hz(E5), 0.05, 0.5);
    Bell(t, 4 * b, Hz(C5), 0.05, 0.5);
    Reverb(t, 0.3);
    return Finish(t, 0.7);
}

// Questions 6 to 10: the pulse doubles, a kick walks in and the harmony leans on B flat.
std::vector<float> Question6To10(Noise& noise) {
    const double b = Beat(104);
    Track t(8 * b, true);
    static constexpr int kOstinato[] = {A2, A2, A3, A2, E3, A2, A3, G3};
    for (int eighth = 0; eighth < 16; ++eighth) {
        const int root = eighth < 8 ? 0 : 1;  // the second bar lifts to B flat
        Play(t, {.start = eighth * b / 2,
                 .length = 0.09,
                 .hz = Hz(kOstinato[eighth % 8] + root),
                 .amp = eighth % 2 == 0 ? 0.32 : 0.22,
                 .wave = Wave::Saw,
                 .attack = 0.003,
                 .decay = 0.12,
                 .release = 0.12,
                 .cutoff = 900,
                 .cutoffEnd = 400,
                 .q = 1.2});
        HiHat(t, noise, eighth * b / 2 + b / 4, 0.045);
    }
    for (int beat = 0; beat < 8; beat += 2) Kick(t, beat * b, 0.55, 0.22);
    Note pad = Strings(0, 4 * b - 0.4, 0.07);
    Chord(t, pad, {A3, C4, E4});
    pad.start = 4 * b;
    Chord(t, pad, {Bb3, D4, F4});
    Play(t, {.start = 0,
             .length = 8 * b - 0.6,
             .hz = Hz(E5),
             .amp = 0.03,
             .attack = 1.2,
             .release = 0.6,
             .glideTo = Hz(F5),
             .vibrato = 0.15});
    Reverb(t, 0.28);
    return Finish(t, 0.72);
}

// Questions 11 to 14: sixteenths, a heart that beats twice, trembling diminished strings.
std::vector<float> Question11To15(Noise& noise) {
    const double b = Beat(116);
    Track t(8 * b, true);
    for (int sixteenth = 0; sixteenth < 32; ++sixteenth) {
        const bool accent = sixteenth % 4 == 0;
        const int note = sixteenth < 16 ? A2 : (sixteenth < 24 ? Bb1 + 12 : B3 - 12);
        Play(t, {.start = sixteenth * b / 4,
                 .length = 0.05,
                 .hz = Hz(note),
                 .amp = accent ? 0.3 : 0.18,
                 .wave = Wave::Saw,
                 .attack = 0.002,
                 .decay = 0.07,
                 .release = 0.07,
                 .cutoff = accent ? 1300.0 : 800.0,
                 .cutoffEnd = 350,
                 .q = 1.5});
        if (sixteenth % 2 == 1) HiHat(t, noise, sixteenth * b / 4, 0.04, 0.018);
    }
    for (int beat = 0; beat < 8; beat += 2) {
        Kick(t, beat * b, 0.6, 0.2, 110, 42);
        Kick(t, beat * b + 0.22, 0.4, 0.18, 100, 40);
    }
    Timpani(t, 0, Hz(A2), 0.5);
    Note strings = Strings(0, 8 * b - 0.5, 0.065);
    strings.tremolo = 0.6;
    strings.tremoloHz = 11;
    Chord(t, strings, {A3, C4, Eb4, Fs4});
    Play(t, {.start = 4 * b,
             .length = 4 * b - 0.4,
             .hz = Hz(A5),
             .amp = 0.025,
             .attack = 1.0,
             .release = 0.4,
             .vibrato = 0.2});
    Reverb(t, 0.25);
    return Finish(t, 0.75);
}

// The last question: every beat a kick, the harmony climbing, and a riser that lands on
// the downbeat as the loop comes round.
std::vector<float> Question15(Noise& noise) {
    const double b = Beat(128);
    Track t(8 * b, true);
    static constexpr int kRoots[] = {A2, A2, Bb1 + 12, Bb1 + 12, B3 - 12, B3 - 12, C3, C3};
    for (int sixteenth = 0; sixteenth < 32; ++sixteenth) {
        const int root = kRoots[sixteenth / 4];
        const bool octave = sixteenth % 2 == 1;
        Play(t, {.start = sixteenth * b / 4,
                 .length = 0.045,
                 .hz = Hz(root + (octave ? 12 : 0)),
                 .amp = octave ? 0.2 : 0.32,
                 .wave = Wave::Saw,
                 .attack = 0.002,
                 .decay = 0.06,
                 .release = 0.06,
                 .cutoff = 1600,
                 .cutoffEnd = 400,
                 .q = 1.8});
        HiHat(t, noise, sixteenth * b / 4, sixteenth % 4 == 2 ? 0.06 : 0.03, 0.015);
    }
    for (int beat = 0; beat < 8; ++beat) Kick(t, beat * b, beat % 2 == 0 ? 0.7 : 0.5, 0.2);
    Timpani(t, 0, Hz(A2), 0.7, 1.0);
    Crash(t, noise, 0, 0.12, 0.8);
    Note strings = Strings(0, 2 * b - 0.15, 0.065);
    strings.tremolo = 0.7;
    strings.tremoloHz = 13;
    strings.release = 0.2;
    const int chords[4][3] = {{A3, C4, E4}, {Bb3, D4, F4}, {B3, D4, Fs4}, {C4, E4, G4}};
    for (int c = 0; c < 4; ++c) {
        strings.start = c * 2 * b;
        for (int midi : chords[c]) {
            strings.hz = Hz(midi + 12);
            Play(t, strings);
        }
    }
    Hit(t, noise,
        {.start = 6 * b,
         .length = 2 * b,
         .amp = 0.16,
         .cutoff = 500,
         .cutoffEnd = 7000,
         .q = 2.5,
         .attack = 2 * b,
         .decay = 0,
         .fade = 0.02});
    Reverb(t, 0.22);
    return Finish(t, 0.78);
}

// While a second chance runs: a clock ticking over a hovering pad.
std::vector<float> SecondChance(Noise& noise) {
    const double b = Beat(80);
    Track t(8 * b, true);
    for (int beat = 0; beat < 8; ++beat) {
        Play(t, {.start = beat * b,
                 .length = 0.004,
                 .hz = beat % 2 == 0 ? 2100.0 : 1600.0,
                 .amp = 0.25,
                 .attack = 0.0005,
                 .decay = 0.012,
                 .release = 0.03});
        Hit(t, noise,
            {.start = beat * b,
             .length = 0.03,
             .amp = 0.12,
             .cutoff = 3000,
             .q = 3,
             .decay = 0.006});
    }
    Note pad{.length = 8 * b - 1.2,
             .amp = 0.05,
             .attack = 1.5,
             .release = 1.2,
             .tremolo = 0.25,
             .tremoloHz = 0.5,
             .detuneCents = 12};
    Chord(t, pad, {D3, A3, D4, E4, A4});
    static constexpr int kSparkle[] = {A5, E5, D5, E5, A5, E6, D5, A4};
    for (int i = 0; i < 8; ++i) Bell(t, (i + 0.5) * b, Hz(kSparkle[i]), 0.035, 0.6, 2.0, 1.2);
    Reverb(t, 0.45, 0.84);
    return Finish(t, 0.65);
}

// ---- the one-shots ----

// The start of a game: a timpani roll, a rising call of the brass, the full chord with a
// crash, then sparkles as it dies away. 3.6 seconds.
std::vector<float> GameStart(Noise& noise) {
    Track t(3.6, false);
    for (int i = 0; i < 14; ++i) Timpani(t, i * 0.06, Hz(A2), 0.15 + 0.03 * i, 0.35);
    Note call = Brass(0.0, 0.22, 0.12);
    const std::pair<double, int> motif[] = {{0.0, A3}, {0.25, E4}, {0.5, A4}, {0.72, Cs5}};
    for (const auto& [at, midi] : motif) {
        call.start = at;
        call.hz = Hz(midi);
        Play(t, call);
    }
    Note hold = Brass(0.95, 1.5, 0.08);
    hold.release = 0.9;
    Chord(t, hold, {A2, A3, Cs4, E4, A4, Cs5});
    Kick(t, 0.95, 0.8, 0.45, 120, 38);
    Timpani(t, 0.95, Hz(A2), 0.9, 1.2);
    Crash(t, noise, 0.95, 0.25, 1.0);
    const int sparkle[] = {A5, Cs6, E6, A6};
    for (int i = 0; i < 4; ++i) Bell(t, 1.55 + 0.15 * i, Hz(sparkle[i]), 0.08, 0.5);
    Reverb(t, 0.3);
    return Finish(t, 0.9);
}

std::vector<float> RightAnswer(Noise& noise) {
    Track t(1.8, false);
    Note stab = Brass(0, 0.35, 0.09);
    stab.decay = 0.5;
    stab.release = 0.4;
    Chord(t, stab, {A4, Cs5, E5});
    const int arp[] = {A5, Cs6, E6, A6};
    for (int i = 0; i < 4; ++i) Bell(t, 0.07 * i, Hz(arp[i]), 0.16, 0.45);
    HiHat(t, noise, 0.0, 0.1, 0.08);
    Reverb(t, 0.3);
    return Finish(t, 0.9);
}

// Falling: three steps down and a long slide into the floor.
std::vector<float> WrongAnswer(Noise& noise) {
    Track t(2.0, false);
    Note step{.amp = 0.2,
              .wave = Wave::Saw,
              .attack = 0.02,
              .release = 0.08,
              .cutoff = 1100,
              .cutoffEnd = 600,
              .q = 1.1,
              .detuneCents = 8};
    const int steps[] = {D4, Cs4, C4};
    for (int i = 0; i < 3; ++i) {
        step.start = i * 0.26;
        step.length = 0.2;
        step.hz = Hz(steps[i]);
        Play(t, step);
    }
    step.start = 0.78;
    step.length = 0.9;
    step.hz = Hz(B3);
    step.glideTo = Hz(B3 - 19);
    step.vibrato = 0.4;
    step.vibratoHz = 6;
    step.cutoffEnd = 250;
    step.release = 0.25;
    Play(t, step);
    Kick(t, 0.78, 0.6, 0.5, 90, 35);
    Hit(t, noise,
        {.start = 0.78,
         .length = 0.8,
         .amp = 0.06,
         .mode = Svf::Mode::Low,
         .cutoff = 700,
         .cutoffEnd = 120,
         .q = 0.7,
         .decay = 0.3});
    Reverb(t, 0.2);
    return Finish(t, 0.9);
}

// Applause: two dozen pairs of hands, each at its own pace, swelling and thinning out.
std::vector<float> Claps(Noise& noise) {
    const double length = 4.0;
    Track t(length, false);
    for (int hands = 0; hands < 26; ++hands) {
        const double rate = noise.Range(3.2, 5.6);
        const double center = noise.Range(800, 2400);
        const double begin = noise.Range(0.0, 0.5);
        const double end = noise.Range(2.6, 3.7);
        for (double at = begin; at < end; at += (1.0 / rate) * noise.Range(0.85, 1.15)) {
            const double swell = std::min((at + 0.1) / 0.6, 1.0);
            const double thin = at > 2.4 ? std::max(0.0, 1.0 - (at - 2.4) / 1.3) : 1.0;
            Clap(t, noise, at, 0.06 * swell * thin * noise.Range(0.6, 1.0), center);
        }
    }
    Hit(t, noise,
        {.start = 0,
         .length = length,
         .amp = 0.05,
         .cutoff = 1500,
         .q = 0.5,
         .attack = 0.5,
         .decay = 0,
         .fade = 1.4});
    Reverb(t, 0.25);
    return Finish(t, 0.85);
}

std::vector<float> Click(Noise& noise) {
    Track t(0.07, false);
    Play(t, {.length = 0.002,
             .hz = 1800,
             .amp = 0.5,
             .attack = 0.0005,
             .decay = 0.008,
             .release = 0.03});
    Hit(t, noise,
        {.length = 0.02,
         .amp = 0.35,
         .mode = Svf::Mode::High,
         .cutoff = 3500,
         .decay = 0.003,
         .fade = 0.005});
    return Finish(t, 0.8);
}

std::vector<float> Touch(Noise& noise) {
    Track t(0.6, false);
    Bell(t, 0.0, Hz(E6), 0.18, 0.16, 2.0, 1.5);
    Bell(t, 0.06, Hz(A6), 0.16, 0.2, 2.0, 1.5);
    Hit(t, noise,
        {.length = 0.25, .amp = 0.05, .cutoff = 5000, .cutoffEnd = 9000, .q = 2, .decay = 0.06});
    Reverb(t, 0.25);
    return Finish(t, 0.8);
}

// Fifty-fifty: two wrong answers swept off the board, then a ding.
std::vector<float> FiftyFifty(Noise& noise) {
    Track t(1.2, false);
    for (int i = 0; i < 2; ++i) {
        const double at = i * 0.3;
        Hit(t, noise,
            {.start = at,
             .length = 0.28,
             .amp = 0.35,
             .cutoff = 5000,
             .cutoffEnd = 400,
             .q = 2.5,
             .attack = 0.04,
             .decay = 0,
             .fade = 0.12});
        Play(t, {.start = at,
                 .length = 0.22,
                 .hz = 1300,
                 .amp = 0.12,
                 .wave = Wave::Triangle,
                 .release = 0.05,
                 .glideTo = 260});
    }
    Bell(t, 0.62, Hz(E5), 0.14, 0.35);
    Bell(t, 0.62, Hz(A5), 0.1, 0.35);
    Reverb(t, 0.25);
    return Finish(t, 0.9);
}

// Calling a friend: a telephone trilling twice over a soft chord.
std::vector<float> CallFriend(Noise& noise) {
    Track t(2.6, false);
    for (int ring = 0; ring < 2; ++ring) {
        const double at = ring * 1.1;
        for (int k = 0; k < 14; ++k)
            Play(t, {.start = at + k * 0.05,
                     .length = 0.045,
                     .hz = k % 2 == 0 ? 1320.0 : 1760.0,
                     .amp = 0.12,
                     .wave = Wave::Triangle,
                     .attack = 0.002,
                     .release = 0.006});
    }
    Note pad{.length = 2.0,
             .amp = 0.04,
             .wave = Wave::Triangle,
             .attack = 0.3,
             .release = 0.5,
             .detuneCents = 8};
    Chord(t, pad, {D4, Fs4, A4});
    Hit(t, noise,
        {.length = 0.03, .amp = 0.08, .mode = Svf::Mode::High, .cutoff = 4000, .decay = 0.005});
    Reverb(t, 0.2);
    return Finish(t, 0.85);
}

// Asking the audience: a murmur in the hall and the poll's tones climbing to a result.
std::vector<float> AudiencePoll(Noise& noise) {
    Track t(3.0, false);
    for (int voice = 0; voice < 10; ++voice) {
        const double center = noise.Range(250, 900);
        double at = noise.Range(0.0, 0.2);
        while (at < 2.2) {
            const double syllable = noise.Range(0.08, 0.22);
            Hit(t, noise,
                {.start = at,
                 .length = syllable,
                 .amp = 0.06 * noise.Range(0.5, 1.0),
                 .cutoff = center * noise.Range(0.9, 1.1),
                 .q = 4,
                 .attack = syllable * 0.4,
                 .decay = 0,
                 .fade = syllable * 0.5});
            at += syllable + noise.Range(0.0, 0.1);
        }
    }
    const int steps[] = {A4, C5, D5, E5, G5, A5};
    for (int i = 0; i < 6; ++i)
        Play(t, {.start = 0.3 + i * 0.28,
                 .length = 0.06,
                 .hz = Hz(steps[i]),
                 .amp = 0.16,
                 .wave = Wave::Triangle,
                 .decay = 0.12,
                 .release = 0.15});
    Bell(t, 2.1, Hz(A5), 0.18, 0.45);
    Bell(t, 2.1, Hz(E6), 0.08, 0.45);
    Reverb(t, 0.3);
    return Finish(t, 0.85);
}

// Final answer, from question 6 on: a deep hit and strings holding their breath.
std::vector<float> AnswerAccepted(Noise& noise) {
    Track t(2.4, false);
    Kick(t, 0, 0.8, 0.5, 100, 36);
    Timpani(t, 0, Hz(A2 - 12), 0.8, 1.1);
    Note strings = Strings(0.02, 1.4, 0.06);
    strings.attack = 0.08;
    strings.tremolo = 0.5;
    strings.tremoloHz = 12;
    strings.release = 0.7;
    Chord(t, strings, {A3, B3, E4, A4});
    Hit(t, noise,
        {.length = 1.2,
         .amp = 0.06,
         .mode = Svf::Mode::High,
         .cutoff = 5000,
         .decay = 0.35,
         .fade = 0.3});
    Reverb(t, 0.3);
    return Finish(t, 0.9);
}

// Final answer on the easy questions: a light lock and a thump.
std::vector<float> ChooseAnswer(Noise& noise) {
    Track t(1.0, false);
    Kick(t, 0, 0.45, 0.15, 130, 60);
    Bell(t, 0.0, Hz(E5), 0.13, 0.3, 2.0, 1.4);
    Bell(t, 0.09, Hz(A5), 0.13, 0.35, 2.0, 1.4);
    HiHat(t, noise, 0.0, 0.08, 0.02);
    Reverb(t, 0.25);
    return Finish(t, 0.85);
}

// Out of time: three falling beeps and the buzzer.
std::vector<float> TimeUp(Noise& noise) {
    Track t(1.7, false);
    const double beeps[] = {880, 660, 440};
    for (int i = 0; i < 3; ++i)
        Play(t, {.start = i * 0.25,
                 .length = 0.17,
                 .hz = beeps[i],
                 .amp = 0.14,
                 .wave = Wave::Square,
                 .release = 0.03,
                 .cutoff = 3000});
    Play(t, {.start = 0.8,
             .length = 0.6,
             .hz = 110,
             .amp = 0.3,
             .wave = Wave::Square,
             .attack = 0.01,
             .release = 0.15,
             .cutoff = 1500,
             .cutoffEnd = 700,
             .detuneCents = 30});
    Hit(t, noise,
        {.start = 0.8, .length = 0.7, .amp = 0.05, .cutoff = 900, .q = 1, .decay = 0, .fade = 0.2});
    Reverb(t, 0.15);
    return Finish(t, 0.85);
}

std::vector<float> Win(Noise& noise) {
    Track t(3.0, false);
    Note call = Brass(0, 0.14, 0.12);
    const std::pair<double, int> motif[] = {{0.0, A4}, {0.16, Cs5}, {0.32, E5}};
    for (const auto& [at, midi] : motif) {
        call.start = at;
        call.hz = Hz(midi);
        Play(t, call);
    }
    Note hold = Brass(0.5, 1.3, 0.08);
    hold.release = 0.7;
    Chord(t, hold, {A3, E4, A4, Cs5, E5, A5});
    Kick(t, 0.5, 0.5, 0.3);
    Crash(t, noise, 0.5, 0.16, 0.9);
    for (int i = 0; i < 6; ++i) HiHat(t, noise, 0.5 + i * 0.12, 0.06);
    const int sparkle[] = {E6, Cs6, A5, E6, A6};
    for (int i = 0; i < 5; ++i) Bell(t, 0.6 + 0.1 * i, Hz(sparkle[i]), 0.06, 0.4);
    Reverb(t, 0.3);
    return Finish(t, 0.9);
}

// A safe haven: up a step, up a step, home to A major.
std::vector<float> WonSafeMoney(Noise& noise) {
    Track t(2.8, false);
    Note stab = Brass(0, 0.18, 0.07);
    stab.release = 0.1;
    const int chords[2][3] = {{F3, A3, C4}, {G3, B3, D4}};
    for (int c = 0; c < 2; ++c) {
        stab.start = c * 0.22;
        for (int midi : chords[c]) {
            stab.hz = Hz(midi + 12);
            Play(t, stab);
        }
        Timpani(t, c * 0.22, Hz(c == 0 ? F1 + 12 : G1 + 12), 0.4, 0.3);
    }
    Note hold = Brass(0.44, 1.3, 0.07);
    hold.release = 0.8;
    Chord(t, hold, {A3, Cs4, E4, A4, Cs5});
    Timpani(t, 0.44, Hz(A2), 0.7, 0.9);
    Crash(t, noise, 0.44, 0.2, 1.0);
    for (int i = 0; i < 4; ++i) Bell(t, 0.5 + 0.12 * i, Hz(A5 + (i % 2) * 7), 0.07, 0.5);
    Reverb(t, 0.3);
    return Finish(t, 0.9);
}

// The top of the ladder: a roll, the climb, the big chord with cymbals and the crowd.
std::vector<float> FinalWin(Noise& noise) {
    Track t(6.0, false);
    for (int i = 0; i < 18; ++i) Timpani(t, i * 0.055, Hz(A2), 0.12 + 0.035 * i, 0.3);
    Note stab = Brass(1.0, 0.4, 0.07);
    stab.release = 0.15;
    const int climb[2][4] = {{F3, A3, C4, F4}, {G3, B3, D4, G4}};
    for (int c = 0; c < 2; ++c) {
        stab.start = 1.0 + c * 0.45;
        for (int midi : climb[c]) {
            stab.hz = Hz(midi);
            Play(t, stab);
        }
        Kick(t, 1.0 + c * 0.45, 0.6, 0.3);
    }
    Note hold = Brass(1.9, 2.4, 0.06);
    hold.release = 1.4;
    Chord(t, hold, {A2, A3, E4, A4, Cs5, E5, A5});
    Kick(t, 1.9, 0.9, 0.5, 120, 36);
    Timpani(t, 1.9, Hz(A2), 0.9, 1.4);
    Crash(t, noise, 1.0, 0.15, 0.6);
    Crash(t, noise, 1.9, 0.3, 1.4);
    const int cascade[] = {A6, E6, Cs6, A5, E6, Cs6, A6, E6};
    for (int i = 0; i < 8; ++i) Bell(t, 2.0 + 0.14 * i, Hz(cascade[i]), 0.06, 0.5);
    for (int hands = 0; hands < 14; ++hands) {
        const double rate = noise.Range(3.5, 5.5);
        const double center = noise.Range(900, 2200);
        for (double at = 2.2 + noise.Range(0, 0.4); at < 5.2; at += 1.0 / rate)
            Clap(t, noise, at, 0.035 * std::min(1.0, (5.4 - at) / 1.2), center);
    }
    Reverb(t, 0.3);
    return Finish(t, 0.92);
}

// ---- the fireworks of a big win ----

// A shell bursting: a dull boom under a bright crack of noise, opening into a short hiss.
std::vector<float> FireworkBurst(Noise& noise) {
    Track t(1.1, false);
    Kick(t, 0.0, 0.55, 0.22, 95, 38);
    Hit(t, noise,
        {.length = 0.08,
         .amp = 0.5,
         .mode = Svf::Mode::Band,
         .cutoff = 2600,
         .cutoffEnd = 900,
         .q = 0.7,
         .decay = 0.02,
         .fade = 0.02});
    Hit(t, noise,
        {.start = 0.02,
         .length = 0.9,
         .amp = 0.12,
         .mode = Svf::Mode::High,
         .cutoff = 5200,
         .cutoffEnd = 2400,
         .q = 0.6,
         .attack = 0.01,
         .decay = 0.25,
         .fade = 0.3});
    Reverb(t, 0.3);
    return Finish(t, 0.7);
}

// Sparks burning out: a scatter of tiny crackles thinning over a second.
std::vector<float> FireworkCrackle(Noise& noise) {
    Track t(1.3, false);
    for (int i = 0; i < 70; ++i) {
        const double at = 1.0 * noise.Range(0.0, 1.0) * noise.Range(0.3, 1.0);
        Hit(t, noise,
            {.start = at,
             .length = 0.012,
             .amp = 0.22 * (1.0 - at) * noise.Range(0.5, 1.0),
             .mode = Svf::Mode::High,
             .cutoff = noise.Range(3000, 7000),
             .q = 1.2,
             .decay = 0.003,
             .fade = 0.004});
    }
    Reverb(t, 0.2);
    return Finish(t, 0.6);
}

using Maker = std::function<std::vector<float>(Noise&)>;

const std::map<std::string, Maker, std::less<>>& Makers() {
    static const std::map<std::string, Maker, std::less<>> makers = {
        {"pods", Click},
        {"claps", Claps},
        {"TouchSound", Touch},
        {"GameStart", GameStart},
        {"Question1_5", Question1To5},
        {"Question6_10", Question6To10},
        {"Question11", Question11To15},
        {"Question15", Question15},
        {"RightAnswer", RightAnswer},
        {"WrongAnswer", WrongAnswer},
        {"50x50", FiftyFifty},
        {"CallFriend", CallFriend},
        {"ZalHelp", AudiencePoll},
        {"SecondChance", SecondChance},
        {"AnswerAccepted", AnswerAccepted},
        {"chooseAnswer", ChooseAnswer},
        {"time_up", TimeUp},
        {"win", Win},
        {"wonSafeMoney", WonSafeMoney},
        {"finalWin", FinalWin},
        {"FireworkBurst", FireworkBurst},
        {"FireworkCrackle", FireworkCrackle},
    };
    return makers;
}

// Each clip draws its own noise, so adding or changing one clip leaves the others alone.
uint64_t ClipSeed(uint64_t seed, std::string_view name) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char ch : name) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    return seed ^ h;
}

// Writes into a buffer sized up front: the header's fields and the samples, little-endian.
class ByteWriter {
 public:
    explicit ByteWriter(size_t size) : out_(size, 0) {}
    void Le(uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out_[at_++] = static_cast<uint8_t>((value >> (8 * i)) & 0xff);
    }
    void Tag(const char* tag) {
        for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<uint8_t>(tag[i]);
    }
    host::Bytes Take() { return std::move(out_); }

 private:
    host::Bytes out_;
    size_t at_ = 0;
};

}  // namespace

const std::vector<std::string>& SoundSynth::ClipNames() {
    static const std::vector<std::string> names = {
        "pods",         "claps",      "TouchSound", "GameStart",    "Question1_5",
        "Question6_10", "Question11", "Question15", "RightAnswer",  "WrongAnswer",
        "50x50",        "CallFriend", "ZalHelp",    "SecondChance", "AnswerAccepted",
        "chooseAnswer", "time_up",    "win",        "wonSafeMoney", "finalWin"};
    return names;
}

bool SoundSynth::IsLoop(std::string_view name) {
    return name == "Question1_5" || name == "Question6_10" || name == "Question11" ||
           name == "Question15" || name == "SecondChance";
}

std::vector<float> SoundSynth::Render(std::string_view name) const {
    auto it = Makers().find(name);
    if (it == Makers().end()) return {};
    Noise noise(ClipSeed(seed_, name));
    return it->second(noise);
}

std::optional<host::Bytes> SoundSynth::MakeWav(std::string_view name) const {
    std::vector<float> samples = Render(name);
    if (samples.empty()) return std::nullopt;
    return EncodeWav(samples);
}

const std::vector<std::string>& SoundSynth::EffectClipNames() {
    static const std::vector<std::string> names = {"FireworkBurst", "FireworkCrackle"};
    return names;
}

std::vector<SoundSynth::Clip> SoundSynth::MakeAll() const {
    std::vector<Clip> clips;
    for (const std::string& name : ClipNames()) clips.push_back({name, *MakeWav(name)});
    for (const std::string& name : EffectClipNames()) clips.push_back({name, *MakeWav(name)});
    return clips;
}

host::Bytes SoundSynth::EncodeWav(const std::vector<float>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    ByteWriter out(44 + dataBytes);
    out.Tag("RIFF");
    out.Le(36 + dataBytes, 4);
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.Le(16, 4);  // the PCM format block
    out.Le(1, 2);   // PCM
    out.Le(1, 2);   // mono
    out.Le(static_cast<uint32_t>(sampleRate), 4);
    out.Le(static_cast<uint32_t>(sampleRate) * 2, 4);  // bytes a second
    out.Le(2, 2);                                      // bytes a frame
    out.Le(16, 2);                                     // bits a sample
    out.Tag("data");
    out.Le(dataBytes, 4);
    for (float v : samples) {
        const double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
        const auto pcm = static_cast<int16_t>(std::lround(clamped * 32767.0));
        out.Le(static_cast<uint16_t>(pcm), 2);
    }
    return out.Take();
}
