// The saved state the VST3 and CLAP builds write, by its layout: "LMV3",
// the format version, the edition, the number of controls, then each host
// value's bits, every field four bytes little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace lumeno_test {

std::vector<std::uint8_t> stateRecord(int edition, const std::vector<float>& values, std::uint32_t version = 1);

}  // namespace lumeno_test
