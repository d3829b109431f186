/*
 * Generates stereo test signals and compares them by bit pattern. The generators draw from an Lcg,
 * so the order and number of draws are part of the signal: an added or swapped draw changes what
 * follows. noise and everyPath seed their own generator, while varied advances the caller's, so
 * successive calls continue one sequence.
 */
#include "test_signal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace lumeno_test {

bool bitsEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    // An empty vector's data() may be null, which memcmp must not get.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    // Copying the bytes avoids the aliasing violation of a pointer cast and keeps NaN payloads and
    // the sign of zero.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool Stereo::operator==(const Stereo& o) const { return bitsEqual(left, o.left) && bitsEqual(right, o.right); }

std::string firstDifference(const Stereo& expected, const Stereo& actual)
{
    // Lengths come first, since the loop below indexes both signals by the expected frame count.
    if (expected.frames() != actual.frames())
        return std::to_string(actual.frames()) + " frames, expected " + std::to_string(expected.frames());
    for (std::size_t n = 0; n < expected.frames(); ++n) {
        const float e[2] = {expected.left[n], expected.right[n]};
        const float a[2] = {actual.left[n], actual.right[n]};
        if (std::memcmp(e, a, sizeof e) != 0) {
            char text[160];
            // Nine significant digits tell any two different finite floats apart.
            std::snprintf(text, sizeof text, "frame %lu: %.9g %.9g, expected %.9g %.9g", static_cast<unsigned long>(n),
                          static_cast<double>(a[0]), static_cast<double>(a[1]), static_cast<double>(e[0]),
                          static_cast<double>(e[1]));
            return text;
        }
    }
    return "";
}

bool allFinite(const Stereo& s)
{
    for (std::size_t i = 0; i < s.frames(); ++i)
        if (!std::isfinite(s.left[i]) || !std::isfinite(s.right[i]))
            return false;
    return true;
}

void append(Stereo& to, const Stereo& from)
{
    to.left.insert(to.left.end(), from.left.begin(), from.left.end());
    to.right.insert(to.right.end(), from.right.begin(), from.right.end());
}

Stereo noise(std::size_t frames, std::uint32_t seed, float level)
{
    Lcg rng(seed);
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = level * rng.bipolar();
        // The left sample is already scaled by level, so only the fresh draw is multiplied by it
        // here.
        s.right[i] = 0.6f * s.left[i] + 0.4f * (level * rng.bipolar());
    }
    return s;
}

Stereo everyPath(std::size_t frames)
{
    Stereo s(frames);
    Lcg rng(0x5633u);
    for (std::size_t n = 0; n < frames; ++n) {
        // Both values are drawn on every frame, even where unused, so the noise at a frame does
        // not depend on its part.
        const float a = 0.5f * rng.bipolar();
        const float b = 0.5f * rng.bipolar();
        // Integer division gives parts 0 to 4: of 10 frames, frame 7 is in part 3 and frame 8 in
        // part 4.
        const std::size_t part = n * 5 / frames;
        s.left[n] = part < 3 ? a : 0.0f;
        s.right[n] = part == 0 ? b : part == 1 ? a : part == 2 ? -a : 0.0f;
        // The impulse is on the left only; with 10 frames it falls on frame 8.
        if (n == frames * 4 / 5)
            s.left[n] = 1.0f;
    }
    return s;
}

Stereo varied(Lcg& rng, std::size_t frames, bool nonFinite)
{
    Stereo s(frames);
    std::size_t i = 0;
    while (i < frames) {
        // A segment lasts 1 to 3000 frames, and the last is cut off at the end of the signal.
        const int length = 1 + rng.below(3000);
        const int kind = rng.below(5);
        const double level = std::pow(10.0, rng.between(-3.0, 1.0));
        const double tone = rng.between(0.0001, 0.5);
        for (int n = 0; n < length && i < frames; ++n, ++i) {
            switch (kind) {
            case 0:
            case 1:
                s.left[i] = static_cast<float>(level * rng.between(-1.0, 1.0));
                s.right[i] = static_cast<float>(level * rng.between(-1.0, 1.0));
                break;
            case 2:  // silence
                break;
            case 3:
                // Scaled in double and then narrowed, these stay below the smallest normal float,
                // about 1.18e-38.
                s.left[i] = static_cast<float>(1e-40 * rng.between(-1.0, 1.0));
                s.right[i] = static_cast<float>(1e-41 * rng.between(-1.0, 1.0));
                break;
            default:
                s.left[i] = static_cast<float>(level * std::sin(tone * n));
                s.right[i] = static_cast<float>(level * std::sin(tone * n * 1.01 + 0.3));
                break;
            }
        }
    }
    if (nonFinite && frames > 0) {
        const float specials[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
        for (std::size_t k = 0; k < frames / 5000 + 1; ++k) {
            // One draw picks channel and frame: 7 is odd, so it means right[3]. Positions can
            // repeat, so fewer samples than rounds may change.
            const auto at = static_cast<std::size_t>(rng.below(static_cast<int>(2 * frames)));
            (at % 2 == 0 ? s.left : s.right)[at / 2] = specials[rng.below(4)];
        }
    }
    return s;
}

}  // namespace lumeno_test
