// The benchmarks that drive an edition's table directly, without a plug-in
// module: the first-written processing (the baseline of the literal ratio),
// the six designs, the block kernel on a chosen path and the engine.
#pragma once

#include <benchmark/benchmark.h>

#include "bandsplit_kernel.h"
#include "editions.h"

namespace editionbench {
// The processing as it was written first: six Rbjfiltr sections, one
// filter() call per section and sample, the history check and all six
// designs every block.
void literalBlocks(benchmark::State& state, const lumeno::Edition& edition, int frames);
// The six designs of a block, on their own.
void designs(benchmark::State& state, const lumeno::Edition& edition);
// The block kernel called directly on the chosen path, designs left out.
void kernelBlocks(benchmark::State& state, const lumeno::Edition& edition, bandsplit::Path path, int frames);
// Engine::process on the fastest path: the kernel with the history check,
// the design check and (with frames 0) the early return alone.
void engineBlocks(benchmark::State& state, const lumeno::Edition& edition, int frames);
}  // namespace editionbench

namespace benchsignal {
// Seeded noise at -6 dBFS, left and right independent, kMaxFrames each, and
// two output buffers. The four lie at different offsets modulo 4 KiB, so
// that no store to an output is taken for a store to the input read next
// (which would make the timings depend on where the buffers happen to lie).
constexpr int kMaxFrames = 4096;
const float* left();
const float* right();
float* outLeft();
float* outRight();
// Frames per second and nanoseconds per frame, as counters of a benchmark
// that processes `frames` frames per iteration.
void countFrames(benchmark::State& state, int frames);
}  // namespace benchsignal
