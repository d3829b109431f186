// The tests' one source of audio: a seeded stereo signal that comes out the
// same, bit for bit, on every platform and compiler (the goldens are made
// from it: a change here means re-blessing them), and its comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumeno_test {

// Two channels of the same length.
struct Stereo {
    std::vector<float> left, right;

    explicit Stereo(std::size_t frames = 0, float l = 0.0f, float r = 0.0f) : left(frames, l), right(frames, r) {}
    std::size_t frames() const { return left.size(); }
    // Bit patterns, not values: a NaN equals the same NaN, -0 differs from +0.
    bool operator==(const Stereo& o) const;
    bool operator!=(const Stereo& o) const { return !(*this == o); }
};

// "" when both hold the same bits, else where and how they first differ.
std::string firstDifference(const Stereo& expected, const Stereo& actual);

bool bitsEqual(const std::vector<float>& a, const std::vector<float>& b);
std::uint32_t bitsOf(float value);
float floatOf(std::uint32_t bits);
bool allFinite(const Stereo& s);
void append(Stereo& to, const Stereo& from);

// A 32-bit linear congruential generator: integer arithmetic only, so the
// same numbers everywhere (the standard distributions are not specified to
// the bit).
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // Uniform in -1 .. 1: the top 24 bits as a fraction, exact in float.
    float bipolar() { return static_cast<float>(static_cast<int>(next() >> 8) - (1 << 23)) / 8388608.0f; }
    // Uniform in 0 .. 1.
    float unipolar() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    // Uniform in [0, 1) and [lo, hi), in double: all 32 bits as a fraction.
    double uniform() { return static_cast<double>(next()) / 4294967296.0; }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // 0 .. n - 1, from the high bits (the low bits of a power-of-two LCG
    // repeat with a short period).
    int below(int n) { return static_cast<int>((static_cast<std::uint64_t>(next()) * static_cast<unsigned>(n)) >> 32); }

private:
    std::uint32_t state_;
};

// Seeded noise within -level .. level on the left; the right is 0.6 x left
// plus 0.4 x noise of its own, so both mid and side carry signal.
Stereo noise(std::size_t frames, std::uint32_t seed, float level = 0.5f);

// Fifths of different character: noise in both channels, the same noise in
// the centre, then in antiphase, then silence with an impulse that decays
// through subnormal numbers: every path through the engine.
Stereo everyPath(std::size_t frames);

// Segments of different character, drawn from rng: noise at levels from
// -60 dB to +20 dB, silence (filters decay into subnormal numbers), noise at
// subnormal levels, and tones from the lowest to the highest frequencies;
// with nonFinite, a few infinities and NaNs of either sign among them.
Stereo varied(Lcg& rng, std::size_t frames, bool nonFinite = false);

}  // namespace lumeno_test
