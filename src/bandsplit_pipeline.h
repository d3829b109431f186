// The overlapped frame loop of the SIMD kernels, shared by the SSE2 and the
// FMA3 file; each supplies the section step and a broadcast (Arith). Internal
// to the kernel sources: each file that includes it gets its own copy
// (unnamed namespace), compiled for that file's instruction set.
//
// The low-band and the high-band chain run side by side in the two lanes of
// a register of two doubles (lane 0 low, lane 1 high), so a frame takes three
// dependent pair steps. A section's own recurrence (previous output,
// multiply, subtract, subtract, round to float) bounds how fast one section
// advances; the pairs are independent across frames, so the loop runs them
// two frames apart (in blocks of 16 frames or more; one frame apart in shorter
// ones, whose filling and draining that shortens): in the iteration that feeds
// frame j to the first pair, the second pair works on frame j-2 and the third
// on frame j-4. A pair's output takes about two frame periods to reach the
// next pair (its new input enters the first of the step's four roundings,
// and the value goes through memory), so each step is issued about when its
// input is ready. Steps issued earlier would only wait in the CPU's
// out-of-order scheduler, and a full scheduler stalls the independent work
// behind them: issued on time, nothing waits for long and the recurrences
// alone set the pace. The mix follows four (two) frames behind the third
// pair and takes two frames at once, one per lane, so that its conversions
// between float and double cost half as much.
//
// Between the pairs the values go through memory (rings of sixteen frames);
// only the outputs that the recurrences run through stay in registers.
//
// Values kept as doubles are floats widened exactly, so every product of two
// of them is exact in double and the steps round where Rbjfiltr::filter does;
// the two-frame mix does per lane what mixFrame does.
#pragma once

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "bandsplit_kernel.h"
#include "bandsplit_mix.h"

#if defined(__GNUC__)
#define LUMENO_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define LUMENO_KERNEL_INLINE inline
#endif

namespace bandsplit {
namespace {

constexpr int kRing = 16;  // frame f is kept in slot f & 15

// How far apart the stages run: each pair kStagger frames behind the pair
// before it, and iterations j .. j+3 mix frames j-kMixDelay .. j-kMixDelay+3.
template <int kStaggerFrames>
struct Schedule {
    static constexpr int kStagger = kStaggerFrames;
    static constexpr int kMixDelay = 4 * kStaggerFrames;
    // The mix of a frame follows the third pair's step on it; a frame's
    // values stay in their slots until the last stage has read them.
    static_assert(kMixDelay % 4 == 0 && kMixDelay >= 2 * kStagger, "the mix follows the third pair");
    static_assert(kMixDelay + 4 <= kRing && kStagger + 3 <= kRing, "rings hold every frame until it is read");
};
// Two frames apart where the steady state matters; a block shorter than
// kLongBlock spends more of its time filling and draining the pipeline,
// which one frame apart is shorter.
using LongBlocks = Schedule<2>;
using ShortBlocks = Schedule<1>;
constexpr int kLongBlock = 16;

LUMENO_KERNEL_INLINE int slotOf(int frame) { return frame & (kRing - 1); }

// ou1 and ou2 of both sections of a pair, widened: the recurrence runs
// through them.
struct PairOutputs {
    __m128d y1, y2;
};

// A control of the mix as last read: its bits and its value widened.
struct CachedControl {
    std::uint32_t bits;
    __m128d value;
};
struct CachedStrength {
    std::uint32_t bits;
    __m128d value, oneMinus;
};

struct alignas(16) Pipeline {
    const Sections* sections;  // the coefficients are read from here
    PairOutputs y[3];
    // The inputs of each pair by frame. Frames -1 and -2 are the sections'
    // in1 and in2 as the block starts; a pair reads its frames f, f-1 and f-2
    // while the pair before it writes frame f+1.
    __m128d x[3][kRing];
    // Per frame, for the mix: mid and side widened, the outputs of lp3 and
    // hp3. Each is written by one store as wide as the loads that read it
    // back, so that a load can take its value from a store still in flight.
    alignas(16) double mid[kRing];
    alignas(16) double side[kRing];
    alignas(16) double lowHigh[kRing][2];
    CachedStrength strength;
    CachedControl lowGain, highGain, output;
};

LUMENO_KERNEL_INLINE float floatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

LUMENO_KERNEL_INLINE std::uint32_t readBits(const std::atomic<float>* control)
{
    const float f = control->load(std::memory_order_relaxed);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The control for frames f and f+1, one read each, widened: lane 0 for frame
// f. While its bits stay those of the last read, the widened value is reused.
LUMENO_KERNEL_INLINE __m128d readPair(const std::atomic<float>* control, CachedControl& cache)
{
    const std::uint32_t first = readBits(control);
    const std::uint32_t second = readBits(control);
    if (__builtin_expect(first == cache.bits && second == cache.bits, 1))
        return cache.value;
    const double secondValue = floatOf(second);
    cache = {second, _mm_set1_pd(secondValue)};
    return _mm_set_pd(secondValue, static_cast<double>(floatOf(first)));
}

// Strength and 1 - strength for frames f and f+1, the same way.
LUMENO_KERNEL_INLINE void readStrengthPair(const std::atomic<float>* control, CachedStrength& cache, __m128d& strength,
                                           __m128d& oneMinusStrength)
{
    const std::uint32_t first = readBits(control);
    const std::uint32_t second = readBits(control);
    if (__builtin_expect(first == cache.bits && second == cache.bits, 1)) {
        strength = cache.value;
        oneMinusStrength = cache.oneMinus;
        return;
    }
    const double secondValue = floatOf(second);
    strength = _mm_set_pd(secondValue, static_cast<double>(floatOf(first)));
    oneMinusStrength = _mm_sub_pd(_mm_set1_pd(1.0), strength);
    cache = {second, _mm_set1_pd(secondValue), _mm_set1_pd(1.0 - secondValue)};
}

// The coefficients of the pair at a place, widened.
struct PairCoefficients {
    __m128d b0, b1, b2, a1, a2;
};

LUMENO_KERNEL_INLINE PairCoefficients coefficientsAt(const Sections& s, int place)
{
    return {_mm_loadu_pd(s.b0a0[place]), _mm_loadu_pd(s.b1a0[place]), _mm_loadu_pd(s.b2a0[place]),
            _mm_loadu_pd(s.a1a0[place]), _mm_loadu_pd(s.a2a0[place])};
}

template <class Arith>
LUMENO_KERNEL_INLINE __m128d advance(PairOutputs& y, const PairCoefficients& c, const __m128d* x, int slot)
{
    const __m128d y0 = Arith::step(c, x[slot], x[(slot - 1) & (kRing - 1)], x[(slot - 2) & (kRing - 1)], y.y1, y.y2);
    y.y2 = y.y1;
    y.y1 = y0;
    return y0;
}

// The steps of the three pairs on frame f, whose slot is s: each reads its
// inputs from its own ring and writes its output where the next one reads.
template <class Arith>
LUMENO_KERNEL_INLINE void thirdPair(Pipeline& p, int s)
{
    _mm_store_pd(p.lowHigh[s], advance<Arith>(p.y[2], coefficientsAt(*p.sections, 2), p.x[2], s));
}
template <class Arith>
LUMENO_KERNEL_INLINE void secondPair(Pipeline& p, int s)
{
    p.x[2][s] = advance<Arith>(p.y[1], coefficientsAt(*p.sections, 1), p.x[1], s);
}
template <class Arith>
LUMENO_KERNEL_INLINE void firstPair(Pipeline& p, int s)
{
    p.x[1][s] = advance<Arith>(p.y[0], coefficientsAt(*p.sections, 0), p.x[0], s);
}

// The three pair steps of iteration j: the third pair on frame j-2S, the
// second on j-S, the first on j (S is kStagger); s is slotOf(j). With
// kEdges, a pair whose frame lies outside the block sits the iteration out.
template <class Arith, class Sched, bool kEdges>
LUMENO_KERNEL_INLINE void filterIteration(Pipeline& p, int j, int s, int frames)
{
    constexpr int kStagger = Sched::kStagger;
    constexpr int k2 = 2 * kStagger;
    if (!kEdges || (j >= k2 && j - k2 < frames))
        thirdPair<Arith>(p, (s - k2) & (kRing - 1));
    if (!kEdges || (j >= kStagger && j - kStagger < frames))
        secondPair<Arith>(p, (s - kStagger) & (kRing - 1));
    if (!kEdges || j < frames)
        firstPair<Arith>(p, s);
}

// Mid and side of one frame, as float sums, widened.
LUMENO_KERNEL_INLINE void inputFrame(Pipeline& p, const float* inLeft, const float* inRight, int f, int s)
{
    const float left = inLeft[f];
    const float right = inRight[f];
    const float mid = left + right;
    const float side = left - right;
    p.mid[s] = mid;
    p.side[s] = side;
    p.x[0][s] = _mm_set1_pd(mid);
}

// The same for frames f and f+1 (s even): the float sums of two lanes.
template <class Arith>
LUMENO_KERNEL_INLINE void inputPair(Pipeline& p, const float* inLeft, const float* inRight, int f, int s)
{
    const __m128 left = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inLeft + f)));
    const __m128 right = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inRight + f)));
    _mm_store_pd(&p.mid[s], _mm_cvtps_pd(_mm_add_ps(left, right)));
    _mm_store_pd(&p.side[s], _mm_cvtps_pd(_mm_sub_ps(left, right)));
    p.x[0][s] = Arith::broadcast(&p.mid[s]);
    p.x[0][s + 1] = Arith::broadcast(&p.mid[s + 1]);
}

LUMENO_KERNEL_INLINE void storePair(float* out, __m128d value)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(value)));
}

// mixFrame for frames f and f+1 (s = slotOf(f), even), one frame per lane,
// each control read once per frame.
template <Mix kMix>
LUMENO_KERNEL_INLINE void mixPair(Pipeline& p, const MixControls& controls, float* outLeft, float* outRight, int f,
                                  int s)
{
    const __m128d first = _mm_load_pd(p.lowHigh[s]);
    const __m128d second = _mm_load_pd(p.lowHigh[s + 1]);
    const __m128d low = _mm_unpacklo_pd(first, second);
    const __m128d high = _mm_unpackhi_pd(first, second);
    const __m128d mid = _mm_load_pd(&p.mid[s]);
    const __m128d side = _mm_load_pd(&p.side[s]);
    const __m128d half = _mm_set1_pd(0.5);  // halving, exact like the division by 2
    __m128d yn;
    if constexpr (kMix == Mix::CrossFade) {
        __m128d strength, oneMinusStrength;
        readStrengthPair(controls.strength, p.strength, strength, oneMinusStrength);
        yn = _mm_add_pd(_mm_mul_pd(_mm_add_pd(high, low), strength), _mm_mul_pd(oneMinusStrength, mid));
        yn = _mm_cvtps_pd(_mm_cvtpd_ps(yn));  // yn is a float
        storePair(outLeft + f, _mm_mul_pd(_mm_add_pd(yn, side), half));
        storePair(outRight + f, _mm_mul_pd(_mm_sub_pd(yn, side), half));
    } else if constexpr (kMix == Mix::WeightedCrossFade) {
        __m128d strength, oneMinusStrength;
        readStrengthPair(controls.strength, p.strength, strength, oneMinusStrength);
        const __m128d lowGain = readPair(controls.lowGain, p.lowGain);
        const __m128d highGain = readPair(controls.highGain, p.highGain);
        const __m128d output = readPair(controls.output, p.output);
        yn = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(low, lowGain), _mm_mul_pd(high, highGain)), strength),
                        _mm_mul_pd(mid, oneMinusStrength));
        yn = _mm_cvtps_pd(_mm_cvtpd_ps(yn));
        storePair(outLeft + f, _mm_mul_pd(_mm_add_pd(yn, side), output));
        storePair(outRight + f, _mm_mul_pd(_mm_sub_pd(yn, side), output));
    } else {
        const __m128d lowGain = readPair(controls.lowGain, p.lowGain);
        const __m128d highGain = readPair(controls.highGain, p.highGain);
        const __m128d output = readPair(controls.output, p.output);
        yn = _mm_add_pd(_mm_mul_pd(highGain, high), _mm_mul_pd(lowGain, low));
        yn = _mm_cvtps_pd(_mm_cvtpd_ps(yn));
        storePair(outLeft + f, _mm_mul_pd(_mm_mul_pd(_mm_add_pd(yn, side), half), output));
        storePair(outRight + f, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(yn, side), half), output));
    }
}

// An iteration near the start or the end of the block: each pair checks its
// frame, the input goes frame by frame, and the mix waits.
template <class Arith, class Sched>
LUMENO_KERNEL_INLINE void edgeIteration(Pipeline& p, const float* inLeft, const float* inRight, int j, int frames)
{
    const int s = slotOf(j);
    if (j < frames)
        inputFrame(p, inLeft, inRight, j, s);
    filterIteration<Arith, Sched, true>(p, j, s, frames);
}

// Iterations j .. j+3, every stage inside the block, the mix on frames
// j-kMixDelay .. j-kMixDelay+3; kSlot is slotOf(j), a multiple of 4, so
// every slot is a constant.
template <class Arith, class Sched, Mix kMix, int kSlot>
LUMENO_KERNEL_INLINE void fourIterations(Pipeline& p, const MixControls& controls, const float* inLeft,
                                         const float* inRight, float* outLeft, float* outRight, int j)
{
    constexpr int kMixDelay = Sched::kMixDelay;
    constexpr int older = (kSlot - kMixDelay) & (kRing - 1);  // slotOf(j - kMixDelay)
    inputPair<Arith>(p, inLeft, inRight, j, kSlot);
    filterIteration<Arith, Sched, false>(p, j, kSlot, 0);
    filterIteration<Arith, Sched, false>(p, j + 1, kSlot + 1, 0);
    mixPair<kMix>(p, controls, outLeft, outRight, j - kMixDelay, older);
    inputPair<Arith>(p, inLeft, inRight, j + 2, kSlot + 2);
    filterIteration<Arith, Sched, false>(p, j + 2, kSlot + 2, 0);
    filterIteration<Arith, Sched, false>(p, j + 3, kSlot + 3, 0);
    mixPair<kMix>(p, controls, outLeft, outRight, j - kMixDelay + 2, older + 2);
}

template <class Arith, class Sched, Mix kMix>
LUMENO_KERNEL_INLINE void fourIterationsAt(Pipeline& p, const MixControls& controls, const float* inLeft,
                                           const float* inRight, float* outLeft, float* outRight, int j)
{
    static_assert(kRing == 16, "one case per multiple of 4 below kRing");
    switch (slotOf(j)) {
    case 0:
        return fourIterations<Arith, Sched, kMix, 0>(p, controls, inLeft, inRight, outLeft, outRight, j);
    case 4:
        return fourIterations<Arith, Sched, kMix, 4>(p, controls, inLeft, inRight, outLeft, outRight, j);
    case 8:
        return fourIterations<Arith, Sched, kMix, 8>(p, controls, inLeft, inRight, outLeft, outRight, j);
    default:
        return fourIterations<Arith, Sched, kMix, 12>(p, controls, inLeft, inRight, outLeft, outRight, j);
    }
}

template <class Arith, class Sched, Mix kMix>
LUMENO_KERNEL_INLINE void runSchedule(Sections& sections, const MixControls& controls, const float* inLeft,
                                      const float* inRight, float* outLeft, float* outRight, int frames)
{
    constexpr int kStagger = Sched::kStagger;
    constexpr int kMixDelay = Sched::kMixDelay;
    Pipeline p;
    p.sections = &sections;
    for (int k = 0; k < 3; ++k) {
        p.y[k] = {_mm_loadu_pd(sections.ou1[k]), _mm_loadu_pd(sections.ou2[k])};
        p.x[k][slotOf(-1)] = _mm_loadu_pd(sections.in1[k]);
        p.x[k][slotOf(-2)] = _mm_loadu_pd(sections.in2[k]);
    }
    // Bits 0 are +0.0: the cached values start as its widening.
    p.strength = {0u, _mm_setzero_pd(), _mm_set1_pd(1.0)};
    p.lowGain = p.highGain = p.output = {0u, _mm_setzero_pd()};

    // The first kMixDelay iterations fill the pipeline; from then on each
    // four iterations also mix four earlier frames. The pairs then drain
    // (2S iterations with no new input), and the frames not mixed yet are
    // mixed last.
    int j = 0;
    if (frames >= kMixDelay) {
        for (; j < kMixDelay; j += 2) {  // the later pairs join as their first frame arrives
            inputPair<Arith>(p, inLeft, inRight, j, j);
            filterIteration<Arith, Sched, true>(p, j, j, frames);
            filterIteration<Arith, Sched, true>(p, j + 1, j + 1, frames);
        }
    }
    for (; j <= frames - 4 && j >= kMixDelay; j += 4)
        fourIterationsAt<Arith, Sched, kMix>(p, controls, inLeft, inRight, outLeft, outRight, j);
    int mixed = j >= kMixDelay ? j - kMixDelay : 0;
    const int pairsEnd = j >= kMixDelay ? j : 0;  // the frames before it came in two at a time
    for (; j < frames + 2 * kStagger; ++j) {
        edgeIteration<Arith, Sched>(p, inLeft, inRight, j, frames);
        // As the pipeline drains, the frames that the third pair passed an
        // iteration ago are mixed, two at a time and in frame order.
        if (mixed + 2 <= pairsEnd && mixed + 2 <= j - 2 * kStagger) {
            mixPair<kMix>(p, controls, outLeft, outRight, mixed, slotOf(mixed));
            mixed += 2;
        }
    }
    for (; mixed < pairsEnd; mixed += 2)
        mixPair<kMix>(p, controls, outLeft, outRight, mixed, slotOf(mixed));
    for (; mixed < frames; ++mixed) {
        const int m = slotOf(mixed);
        mixFrame<kMix>(controls, p.mid[m], p.side[m], p.lowHigh[m][0], p.lowHigh[m][1], outLeft + mixed,
                       outRight + mixed);
    }

    for (int k = 0; k < 3; ++k) {
        _mm_storeu_pd(sections.ou1[k], p.y[k].y1);
        _mm_storeu_pd(sections.ou2[k], p.y[k].y2);
        _mm_storeu_pd(sections.in1[k], p.x[k][slotOf(frames - 1)]);
        _mm_storeu_pd(sections.in2[k], p.x[k][slotOf(frames - 2)]);
    }
}

template <class Arith, Mix kMix>
LUMENO_KERNEL_INLINE void runPipeline(Sections& sections, const MixControls& controls, const float* inLeft,
                                      const float* inRight, float* outLeft, float* outRight, int frames)
{
    if (frames >= kLongBlock)
        runSchedule<Arith, LongBlocks, kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
    else
        runSchedule<Arith, ShortBlocks, kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

}  // namespace
}  // namespace bandsplit
