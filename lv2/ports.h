// The port numbers of every edition: the stereo audio ports first, then one
// control input per engine parameter in the engine's (VST2) order. A control
// port holds the VST2 host value, so every format feeds the engine the same
// floats.
#pragma once

#include <cstdint>

namespace lumeno_lv2 {

enum AudioPort : std::uint32_t { kInLeft, kInRight, kOutLeft, kOutRight, kNumAudioPorts };

constexpr std::uint32_t kFirstControlPort = kNumAudioPorts;

}  // namespace lumeno_lv2
