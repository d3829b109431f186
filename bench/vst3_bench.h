// The VST3 build's process, as a host calls it: blocks whose parameter
// changes split them into several engine calls.
#pragma once

#include <benchmark/benchmark.h>

namespace vst3bench {
// Blocks of `frames` frames through the edition's bundle, each carrying
// `changes` points for the strength control at evenly spaced offsets.
void processBlocks(benchmark::State& state, int edition, int frames, int changes);
}  // namespace vst3bench
