/*
 * Synthesises the parts of a short piece of music, each kept to its own frequency range or stereo
 * position, and adds them up to a stereo mix. Each generator returns a mono signal in double
 * precision, shaped by gate() and brought to a fixed peak by normalise(). makeDemoMix() finds one
 * scale for all of them, converts them to float, and sums those float parts, so that the parts and
 * the mix belong together. Nothing depends on the clock or on a random seed from outside, so equal
 * arguments give the same music.
 */
#include "parts.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rises over `attack` seconds and falls over `release` seconds at the ends of
// [start, end) with half cosines, so that notes start and stop without clicks
// that would spread their spectrum.
double gate(double t, double start, double end, double attack, double release)
{
    if (t < start || t >= end)
        return 0.0;
    // Halfway through the attack the cosine is 0 and the level 0.5. The attack is tested first, so
    // it wins if the two ramps overlap.
    if (t < start + attack)
        return 0.5 - 0.5 * std::cos(kPi * (t - start) / attack);
    if (t > end - release)
        return 0.5 - 0.5 * std::cos(kPi * (end - t) / release);
    return 1.0;
}

void normalise(std::vector<double>& signal, double peak)
{
    double largest = 0.0;
    for (double x : signal)
        largest = std::max(largest, std::fabs(x));
    // A silent signal stays as it is, since scaling it would divide by zero.
    if (largest > 0.0)
        for (double& x : signal)
            x *= peak / largest;
}

// A sung line of eighth-length notes from 220 Hz up: every harmonic with
// vibrato stays within 150 Hz to 4 kHz.
std::vector<double> voice(int rate, std::size_t frames)
{
    const double notes[] = {220.00, 246.94, 261.63, 293.66, 329.63, 293.66, 261.63, 246.94};
    const double noteLength = 0.5, vibratoRate = 5.5, vibratoDepth = 0.02;
    std::vector<double> out(frames, 0.0);
    double phase = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        const auto note = static_cast<std::size_t>(t / noteLength);
        const double f0 = notes[note % 8];
        const double start = double(note) * noteLength;
        // The note sounds from 0.02 s to 0.48 s of its half second, so the pitch changes in
        // silence.
        const double level = gate(t, start + 0.02, start + noteLength - 0.02, 0.04, 0.06);
        // With vibrato the frequency changes from sample to sample, so the phase is summed up step
        // by step. Computing it as frequency times t would make it jump whenever the frequency
        // moves.
        phase += 2.0 * kPi * f0 * (1.0 + vibratoDepth * std::sin(2.0 * kPi * vibratoRate * t)) / rate;
        double sum = 0.0;
        // The limit allows for the vibrato's highest point: at 220 Hz the top harmonic is the
        // 17th, as 17 * 224.4 is 3815 Hz and the 18th would reach 4039 Hz.
        for (int k = 1; k * f0 * (1.0 + vibratoDepth) < 4000.0; ++k)
            sum += std::sin(k * phase) / k;
        out[n] = level * sum;
    }
    normalise(out, 0.35);
    return out;
}

// Plucked arpeggio, sixteenth notes, harmonics up to 3.5 kHz.
std::vector<double> guitar(int rate, std::size_t frames)
{
    const double notes[] = {196.00, 246.94, 293.66, 392.00, 293.66, 246.94};
    const double step = 0.25;
    std::vector<double> out(frames, 0.0);
    for (std::size_t pluck = 0; double(pluck) * step < double(frames) / rate; ++pluck) {
        const double f = notes[pluck % 6], start = double(pluck) * step;
        const auto first = static_cast<std::size_t>(start * rate);
        // `first` is rounded down and may lie a fraction of a sample before the pluck; t is then
        // negative and gate() returns 0.
        for (std::size_t n = first; n < frames; ++n) {
            const double t = double(n) / rate - start;
            if (t > 1.5)
                break;
            double sum = 0.0;
            // The highest note, 392 Hz, has its eighth harmonic at 3136 Hz, so with these notes
            // the count of 8 is what ends the loop. Higher harmonics start weaker and die away
            // faster: the fourth decays twice as fast as the first.
            for (int k = 1; k <= 8 && k * f < 3500.0; ++k)
                sum +=
                    std::pow(0.7, k - 1) * std::exp(-t * std::sqrt(double(k)) / 0.35) * std::sin(2.0 * kPi * k * f * t);
            // Added, not assigned: a pluck rings for 1.5 s while a new one starts every 0.25 s, so
            // several overlap.
            out[n] += gate(t, 0.0, 1.5, 0.003, 0.05) * sum;
        }
    }
    normalise(out, 0.25);
    return out;
}

// Organ chords, one a second, harmonics up to the fourth.
std::vector<double> organ(int rate, std::size_t frames)
{
    const double chords[4][3] = {
        {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
    std::vector<double> out(frames, 0.0);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        const auto chord = static_cast<std::size_t>(t);
        // The phases below follow absolute time and jump where the chord changes; the level is
        // zero there, which hides the jump.
        const double level = gate(t, double(chord) + 0.01, double(chord) + 0.99, 0.04, 0.06);
        double sum = 0.0;
        for (double f : chords[chord % 4])
            for (int k = 1; k <= 4; ++k)
                sum += std::sin(2.0 * kPi * k * f * t) / double(1 << (k - 1));
        // A tremolo of 10 % at 4 Hz.
        out[n] = level * sum * (1.0 + 0.1 * std::sin(2.0 * kPi * 4.0 * t));
    }
    normalise(out, 0.2);
    return out;
}

// Plain sines between 43 and 74 Hz.
std::vector<double> bass(int rate, std::size_t frames)
{
    const double notes[] = {55.00, 55.00, 65.41, 73.42, 43.65, 43.65, 49.00, 49.00};
    const double noteLength = 0.5;
    std::vector<double> out(frames, 0.0);
    double phase = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        const auto note = static_cast<std::size_t>(t / noteLength);
        const double start = double(note) * noteLength;
        // Carried on from note to note, so the sine has no break when the pitch changes.
        phase += 2.0 * kPi * notes[note % 8] / rate;
        out[n] = gate(t, start, start + noteLength, 0.015, 0.04) * std::exp(-(t - start) / 0.6) * std::sin(phase);
    }
    normalise(out, 0.3);
    return out;
}

// Noise made of 160 sines at random frequencies from 13 to 18 kHz, struck
// every eighth note; the 2 ms attack spreads it by well under 1 kHz, so all
// of it lies above 12 kHz.
std::vector<double> hiHat(int rate, std::size_t frames)
{
    std::mt19937 random(20240611u);
    // Maps the generator's 32 bits to [0, 1) by hand. The C++ standard fixes the output of mt19937
    // but not that of its distributions, which may differ between libraries.
    const auto uniform = [&random] { return double(random()) / 4294967296.0; };
    std::vector<double> noise(frames, 0.0);
    for (int i = 0; i < 160; ++i) {
        const double f = 13000.0 + 5000.0 * uniform();
        std::complex<double> z = std::polar(1.0, 2.0 * kPi * uniform());
        // Turning z by this fixed angle for each sample yields the sine without a call to sin().
        // The rate must be above 36 kHz, or the highest sines, near 18 kHz, would fold down to
        // lower frequencies.
        const std::complex<double> w = std::polar(1.0, 2.0 * kPi * f / rate);
        for (double& x : noise) {
            x += z.imag();
            z *= w;
        }
    }
    const double step = 0.25;
    std::vector<double> out(frames, 0.0);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        const auto hit = static_cast<std::size_t>(t / step);
        const double since = t - double(hit) * step;
        // Every second hit is softer.
        const double accent = hit % 2 ? 0.6 : 1.0;
        out[n] = accent * gate(since, 0.0, step, 0.002, 0.02) * std::exp(-since / 0.035) * noise[n];
    }
    normalise(out, 0.08);
    return out;
}

std::vector<float> asFloat(const std::vector<double>& signal, double scale)
{
    std::vector<float> out(signal.size());
    for (std::size_t n = 0; n < signal.size(); ++n)
        out[n] = static_cast<float>(signal[n] * scale);  // the samples of the demo files
    return out;
}

}  // namespace

DemoMix makeDemoMix(int sampleRate, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    const auto v = voice(sampleRate, frames), g = guitar(sampleRate, frames), o = organ(sampleRate, frames),
               b = bass(sampleRate, frames), h = hiHat(sampleRate, frames);

    // Leave headroom in the mix.
    double peak = 0.0;
    // Left carries the guitar and right the organ, as in the parts below; the other three are in
    // both channels.
    for (std::size_t n = 0; n < frames; ++n)
        peak = std::max({peak, std::fabs(v[n] + g[n] + b[n] + h[n]), std::fabs(v[n] + o[n] + b[n] + h[n])});
    // The mix is only ever turned down: a peak of 0.96 gives a scale of 0.9375. Using one factor
    // for every part keeps their balance.
    const double scale = peak > 0.9 ? 0.9 / peak : 1.0;

    DemoMix mix;
    mix.sampleRate = sampleRate;
    mix.parts = {
        {"centre voice", "150 Hz to 4 kHz", asFloat(v, scale), asFloat(v, scale)},
        {"side instruments", "hard left and right", asFloat(g, scale), asFloat(o, scale)},
        {"centre bass", "below 100 Hz", asFloat(b, scale), asFloat(b, scale)},
        {"centre hi-hat", "above 12 kHz", asFloat(h, scale), asFloat(h, scale)},
    };
    mix.left.assign(frames, 0.0f);
    mix.right.assign(frames, 0.0f);
    for (const DemoPart& part : mix.parts)
        for (std::size_t n = 0; n < frames; ++n) {
            // Summed from the finished float parts, so the mix is their sum to within float
            // rounding.
            mix.left[n] += part.left[n];
            mix.right[n] += part.right[n];
        }
    return mix;
}

}  // namespace render
