// What the renders on another distribution's root play through each module:
// a stereo noise signal made with integer arithmetic alone (so that it is
// the same bits whichever libm the program meets), at three sample rates,
// with the defaults and two settings of every control. The output of every
// case goes, raw 32-bit floats in order, into one file per module.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace render_cases {

constexpr int kFrames = 8192;
constexpr int kBlock = 512;
constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
// Every control at this normalized value; negative: the defaults.
constexpr float kSettings[] = {-1.0f, 0.25f, 0.9f};

struct Stereo {
    std::vector<float> left, right;
};

// A centre shared by both channels plus a side of its own in each.
inline Stereo testSignal()
{
    std::uint32_t state = 0x9E3779B9u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<std::int32_t>(state)) * (1.0f / 2147483648.0f);
    };
    Stereo signal;
    for (int i = 0; i < kFrames; ++i) {
        const float centre = next();
        const float side = next();
        signal.left.push_back(0.5f * centre + 0.25f * side);
        signal.right.push_back(0.5f * centre - 0.25f * side);
    }
    return signal;
}

inline bool writeFloats(std::FILE* file, const std::vector<float>& samples)
{
    return std::fwrite(samples.data(), sizeof(float), samples.size(), file) == samples.size();
}

}  // namespace render_cases
