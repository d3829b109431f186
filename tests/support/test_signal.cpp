#include "test_signal.h"

#include <cmath>
#include <cstring>

namespace lumeno_test {

bool bitsEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    // An empty vector's data() may be null, which memcmp must not get.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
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
        s.right[i] = 0.6f * s.left[i] + 0.4f * (level * rng.bipolar());
    }
    return s;
}

Stereo everyPath(std::size_t frames, std::uint32_t seed)
{
    Stereo s(frames);
    Lcg rng(seed);
    for (std::size_t n = 0; n < frames; ++n) {
        const float a = 0.5f * rng.bipolar();
        const float b = 0.5f * rng.bipolar();
        const std::size_t part = n * 5 / frames;
        s.left[n] = part < 3 ? a : 0.0f;
        s.right[n] = part == 0 ? b : part == 1 ? a : part == 2 ? -a : 0.0f;
        if (n == frames * 4 / 5)
            s.left[n] = 1.0f;
    }
    return s;
}

}  // namespace lumeno_test
