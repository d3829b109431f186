// What each edition's bench file (edition_bench.cpp, compiled once per
// edition into a namespace of its own) offers the bench's main.
#pragma once

#include <benchmark/benchmark.h>

#include "bandsplit_kernel.h"

#define LUMENO_BENCH_EDITION_API(ns)                                                                   \
    namespace ns {                                                                                     \
    /* The processing as it was written first: six Rbjfiltr members, one filter() call per section  \
       and sample, all six designs every block. */                                                    \
    void literalBlocks(benchmark::State& state, int frames);                                           \
    /* The six designs of a block, on their own. */                                                   \
    void designs(benchmark::State& state);                                                             \
    /* The block kernel called directly on the chosen path, designs left out. */                      \
    void kernelBlocks(benchmark::State& state, bandsplit::Path path, int frames);                     \
    }

LUMENO_BENCH_EDITION_API(edition1)
LUMENO_BENCH_EDITION_API(edition2)
LUMENO_BENCH_EDITION_API(edition3)

#undef LUMENO_BENCH_EDITION_API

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
