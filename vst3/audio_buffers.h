// The host's audio blocks: 64-bit audio through the 32-bit path (each double
// narrowed to float, the block processed as floats, the results widened
// back) and the silence flags of the outputs. The scratch blocks are made
// when the host sets processing up, never on the audio thread.
#pragma once

#include <cstdint>
#include <memory>

#include "vst3abi.h"

namespace lumeno_vst3 {

class Sample64Scratch {
public:
    // Room for blocks of up to frames, for both channels; false when the
    // memory could not be had (the scratch is then empty).
    bool reserve(vst3::int32 frames);
    vst3::int32 capacity() const { return capacity_; }
    // The two channels, capacity() floats each.
    float* const* channels() { return channels_; }

private:
    std::unique_ptr<float[]> memory_;
    float* channels_[2] = {nullptr, nullptr};
    vst3::int32 capacity_ = 0;
};

// Every sample rounded to the nearest float (as a host converting for a
// 32-bit plug-in would), and back exactly.
void narrow(const double* in, float* out, vst3::int32 frames);
void widen(const float* in, double* out, vst3::int32 frames);

// Bit c set for each channel c whose block is all zeros.
std::uint64_t silenceFlagsOf(const float* const* channels, int count, vst3::int32 frames);

}  // namespace lumeno_vst3
