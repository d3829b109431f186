// The overlapped frame loop of the SIMD kernels, shared by the SSE2 and the
// FMA3 file; each supplies the section step (Arith::step). Internal to the
// kernel sources: each file that includes it gets its own copy (unnamed
// namespace), compiled for that file's instruction set.
//
// The low-band and the high-band chain run side by side in the two lanes of
// a register of two doubles (lane 0 low, lane 1 high), so the three section
// pairs of a frame are three dependent steps. A section's own recurrence
// (previous output, multiply, subtract, subtract, round to float) bounds how
// fast one section advances; the pairs are independent across frames, so the
// loop runs them a frame apart: in the iteration that feeds frame i to the
// first pair, the second pair works on frame i-1, the third on frame i-2 and
// the mix on frame i-3, and none of them waits for another in that iteration.
//
// Values kept as doubles are floats widened exactly, so every product of two
// of them is exact in double and the steps round where Rbjfiltr::filter does.
#pragma once

#include <emmintrin.h>

#include "bandsplit_kernel.h"
#include "bandsplit_mix.h"

#if defined(__GNUC__)
#define LUMENO_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define LUMENO_KERNEL_INLINE inline
#endif

namespace bandsplit {
namespace {

struct PairCoefficients {
    __m128d b0, b1, b2, a1, a2;
};

// in1, in2, ou1, ou2 of both sections of a pair, widened.
struct PairHistory {
    __m128d x1, x2, y1, y2;
};

LUMENO_KERNEL_INLINE __m128d pairOf(float low, float high) { return _mm_set_pd(high, low); }
LUMENO_KERNEL_INLINE double lowLane(__m128d v) { return _mm_cvtsd_f64(v); }
LUMENO_KERNEL_INLINE double highLane(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

LUMENO_KERNEL_INLINE PairCoefficients loadCoefficients(const Section& low, const Section& high)
{
    return {pairOf(low.b0a0, high.b0a0), pairOf(low.b1a0, high.b1a0), pairOf(low.b2a0, high.b2a0),
            pairOf(low.a1a0, high.a1a0), pairOf(low.a2a0, high.a2a0)};
}

LUMENO_KERNEL_INLINE PairHistory loadHistory(const Section& low, const Section& high)
{
    return {pairOf(low.in1, high.in1), pairOf(low.in2, high.in2), pairOf(low.ou1, high.ou1),
            pairOf(low.ou2, high.ou2)};
}

// Back to the sections' floats: each lane holds a float widened, so the
// narrowing is exact.
LUMENO_KERNEL_INLINE void storeHistory(const PairHistory& h, Section& low, Section& high)
{
    low.in1 = static_cast<float>(lowLane(h.x1));
    low.in2 = static_cast<float>(lowLane(h.x2));
    low.ou1 = static_cast<float>(lowLane(h.y1));
    low.ou2 = static_cast<float>(lowLane(h.y2));
    high.in1 = static_cast<float>(highLane(h.x1));
    high.in2 = static_cast<float>(highLane(h.x2));
    high.ou1 = static_cast<float>(highLane(h.y1));
    high.ou2 = static_cast<float>(highLane(h.y2));
}

template <class Arith>
LUMENO_KERNEL_INLINE void advance(PairHistory& h, const PairCoefficients& c, __m128d x0)
{
    const __m128d y0 = Arith::step(c, x0, h);
    h.x2 = h.x1;
    h.x1 = x0;
    h.y2 = h.y1;
    h.y1 = y0;
}

// The mid and the side of the three frames the mix has not reached yet.
struct Delay {
    double mid1, mid2, mid3;
    double side1, side2, side3;
};

constexpr int kMixStage = 3;  // the mix works on frame i - 3 in iteration i

// One iteration. With kEdges, a stage whose frame lies outside the block
// sits the iteration out: the first and the last three iterations of a block.
template <class Arith, int kEdition, bool kEdges>
LUMENO_KERNEL_INLINE void iterate(int i, int frames, PairHistory& h1, PairHistory& h2, PairHistory& h3,
                                  const PairCoefficients& c1, const PairCoefficients& c2,
                                  const PairCoefficients& c3, Delay& d, const MixControls& controls,
                                  const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    // Stage s works on frame i - s; the reads come before the updates, so
    // each pair takes the output its predecessor made in the last iteration.
    if (!kEdges || i >= kMixStage)
        mixFrame<kEdition>(controls, d.mid3, d.side3, lowLane(h3.y1), highLane(h3.y1), outLeft + (i - kMixStage),
                           outRight + (i - kMixStage));
    if (!kEdges || (i >= 2 && i - 2 < frames))
        advance<Arith>(h3, c3, h2.y1);
    if (!kEdges || (i >= 1 && i - 1 < frames))
        advance<Arith>(h2, c2, h1.y1);
    double mid = 0.0;
    double side = 0.0;
    if (!kEdges || i < frames) {
        const float left = inLeft[i];
        const float right = inRight[i];
        const float midSample = left + right;  // float sums, as the mid and the side are
        const float sideSample = left - right;
        mid = midSample;
        side = sideSample;
        advance<Arith>(h1, c1, _mm_set1_pd(mid));
    }
    d.mid3 = d.mid2;
    d.mid2 = d.mid1;
    d.mid1 = mid;
    d.side3 = d.side2;
    d.side2 = d.side1;
    d.side1 = side;
}

template <class Arith, int kEdition>
LUMENO_KERNEL_INLINE void runPipeline(Chains& chains, const MixControls& controls, const float* inLeft,
                                      const float* inRight, float* outLeft, float* outRight, int frames)
{
    const PairCoefficients c1 = loadCoefficients(chains.low[0], chains.high[0]);
    const PairCoefficients c2 = loadCoefficients(chains.low[1], chains.high[1]);
    const PairCoefficients c3 = loadCoefficients(chains.low[2], chains.high[2]);
    PairHistory h1 = loadHistory(chains.low[0], chains.high[0]);
    PairHistory h2 = loadHistory(chains.low[1], chains.high[1]);
    PairHistory h3 = loadHistory(chains.low[2], chains.high[2]);
    Delay d = {};

    int i = 0;
    const int head = frames < kMixStage ? frames : kMixStage;
    for (; i < head; ++i)
        iterate<Arith, kEdition, true>(i, frames, h1, h2, h3, c1, c2, c3, d, controls, inLeft, inRight, outLeft,
                                       outRight);
    for (; i < frames; ++i)
        iterate<Arith, kEdition, false>(i, frames, h1, h2, h3, c1, c2, c3, d, controls, inLeft, inRight, outLeft,
                                        outRight);
    for (; i < frames + kMixStage; ++i)
        iterate<Arith, kEdition, true>(i, frames, h1, h2, h3, c1, c2, c3, d, controls, inLeft, inRight, outLeft,
                                       outRight);

    storeHistory(h1, chains.low[0], chains.high[0]);
    storeHistory(h2, chains.low[1], chains.high[1]);
    storeHistory(h3, chains.low[2], chains.high[2]);
}

}  // namespace
}  // namespace bandsplit
