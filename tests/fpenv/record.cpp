/*
 * Turns results into raw bits, which keep a zero's sign and a NaN's payload, and supplies the
 * fixed control values and input blocks.
 */
#include <cstring>

#include "entries.h"
#include "test_signal.h"

namespace lumeno_fpenv_test {

void Record::add(float value) { values.push_back(lumeno_test::bitsOf(value)); }

void Record::add(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    values.push_back(bits);
}

void Record::add(const std::vector<float>& samples)
{
    for (float s : samples)
        add(s);
}

int numParams(int edition) { return edition == 1 ? 3 : 6; }

const float kHostValues[6] = {0.37f, 0.61f, 0.83f, 0.29f, 0.93f, 0.71f};

const std::vector<Block>& blocks()
{
    // Made once, with seeds 11 to 13. The smallest normal float is about 1.18e-38, so 1e-41 lies
    // below it and 3e-38 just above.
    static const std::vector<Block> made = [] {
        std::vector<Block> b;
        std::uint32_t seed = 11;
        for (float level : {1e-41f, 3e-38f, 0.5f}) {
            const lumeno_test::Stereo s = lumeno_test::noise(256, seed++, level);
            b.push_back({s.left, s.right});
        }
        return b;
    }();
    return made;
}

}  // namespace lumeno_fpenv_test
