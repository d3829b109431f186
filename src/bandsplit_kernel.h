// The per-frame work of one block of the band split: the mid through the
// low-band and the high-band chain, three sections each, and the edition's
// mix of the two bands with the mid and the side.
//
// There are several implementations and they compute the same floats, bit
// for bit: a portable one (one section step after the other, frame by frame),
// one for SSE2 and one for FMA3, the last two chosen at run time by what the
// CPU offers. The code is the same for every edition; the edition's mix is
// the template argument.
#pragma once

#include <atomic>

#include "editions.h"
#include "rbjfilter.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LUMENO_KERNEL_X86 1  // the SSE2 and FMA3 kernels are compiled in
#endif

namespace bandsplit {

using lumeno::Mix;
using Coefficients = Rbjfiltr::Coefficients;
using History = Rbjfiltr::History;

enum class Chain { Low = 0, High = 1 };  // lp1..lp3 and hp1..hp3

// The six sections as the kernels keep them from block to block: at each
// place in the chains (0 to 2) the low-band and the high-band section side by
// side ([place][0] low, [place][1] high), every value a float widened to
// double, so that a block starts and ends without conversions. A zero-
// initialized Sections is six cleared sections. It asks for no alignment
// beyond a double's (the kernels load it unaligned), so nothing depends on
// where the plug-in instance that holds it is placed.
struct Sections {
    double b0a0[3][2], b1a0[3][2], b2a0[3][2], a1a0[3][2], a2a0[3][2];
    double ou1[3][2], ou2[3][2], in1[3][2], in2[3][2];
};

// Each float is widened as the calling environment reads it: inside a
// processing call (ScopedProcessingFpEnv) a subnormal one becomes a zero of
// its sign, which is how every kernel reads it there.
void setCoefficients(Sections& sections, Chain chain, int place, const Coefficients& c);
void setHistory(Sections& sections, Chain chain, int place, const History& h);
Coefficients coefficients(const Sections& sections, Chain chain, int place);
History history(const Sections& sections, Chain chain, int place);

// Every section whose four history values are not all finite gets them
// zeroed, the others are left as they are.
void clearNonFiniteHistories(Sections& sections);

// The controls the mix reads, every frame, each once per frame, in frame
// order: a change made during a block reaches the frames after it. A mix
// leaves the ones it does not read null: CrossFade reads strength,
// WeightedCrossFade all four, Shelves the gains and the output.
struct MixControls {
    const std::atomic<float>* strength;
    const std::atomic<float>* lowGain;
    const std::atomic<float>* highGain;
    const std::atomic<float>* output;
};

enum class Path {
    Portable,  // plain C++; the reference the others are held against
    Sse2,      // the two chains in the two lanes of an SSE2 register, sections overlapped across frames
    Fma,       // the same with fused multiply-adds where they round exactly like the separate steps
};

// Whether the path is compiled in and the CPU running this can execute it.
bool isSupported(Path path);
// The fastest supported path (the CPU is asked once, at load).
Path fastestPath();
const char* pathName(Path path);

// Runs frames frames (none when frames is not positive) through the chains
// and the mix, advancing the sections' histories. Each frame's inputs are
// read before its outputs are written, so an output channel may be the same buffer as an
// input channel. An unsupported path runs as the portable one, and so does a
// block whose output and input buffers overlap without being the same.
template <Mix kMix>
void process(Path path, Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
             float* outLeft, float* outRight, int frames);

namespace detail {
// The SIMD kernels, one per file and instruction set; process() chooses.
template <Mix kMix>
void processSse2(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, int frames);
template <Mix kMix>
void processFma(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                float* outLeft, float* outRight, int frames);
}  // namespace detail

}  // namespace bandsplit
