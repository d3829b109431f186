/*
 * Writes a plug-in state byte by byte, so the result depends on neither the machine's byte order
 * nor struct padding.
 */
#include "state_record.h"

#include "test_signal.h"

namespace lumeno_test {

std::vector<std::uint8_t> stateRecord(int edition, const std::vector<float>& values, std::uint32_t version)
{
    std::vector<std::uint8_t> out = {'L', 'M', 'V', '3'};
    // Lowest byte first: 1 becomes 1, 0, 0, 0.
    auto put = [&out](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(version);
    put(static_cast<std::uint32_t>(edition));
    put(static_cast<std::uint32_t>(values.size()));
    for (float v : values)
        put(bitsOf(v));
    return out;
}

}  // namespace lumeno_test
