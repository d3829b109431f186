// What the plug-in-format stack alignment tests share: the block a session
// plays and how its answers are written down, so that the transcript at one
// stack offset compares with the one on an aligned stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumeno_test {

// Two channels of frames samples: saws of two periods, so that the channels
// have some content in common and differ in the rest.
inline void fillSessionSignal(std::vector<float>& left, std::vector<float>& right, std::size_t frames)
{
    left.resize(frames);
    right.resize(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        left[n] = static_cast<float>(n % 17) / 17.0f - 0.5f;
        right[n] = static_cast<float>(n % 29) / 29.0f - 0.5f;
    }
}

// One word that changes with any bit of any output sample.
inline std::uint32_t outputBits(const std::vector<float>& left, const std::vector<float>& right)
{
    std::uint32_t sum = 0;
    for (std::size_t n = 0; n < left.size(); ++n) {
        std::uint32_t l, r;
        std::memcpy(&l, &left[n], 4);
        std::memcpy(&r, &right[n], 4);
        sum = sum * 31 + l * 7 + r;
    }
    return sum;
}

// A saved state as a transcript line.
inline std::string stateLine(const std::vector<std::uint8_t>& bytes)
{
    std::string line = "state ";
    for (std::uint8_t b : bytes)
        line += std::to_string(b) + ",";
    return line;
}

}  // namespace lumeno_test
