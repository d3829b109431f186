// The choice of kernel, and the portable kernel.
#include "bandsplit_kernel.h"

#include <cstdint>

#include "bandsplit_mix.h"

namespace bandsplit {
namespace {

// Rbjfiltr::filter on a Section: the same products, sum, rounding and moves.
inline float filter(Section& s, float in0)
{
    const double sum = (((static_cast<double>(s.b0a0) * in0 + static_cast<double>(s.b1a0) * s.in1) +
                         static_cast<double>(s.b2a0) * s.in2) -
                        static_cast<double>(s.a1a0) * s.ou1) -
                       static_cast<double>(s.a2a0) * s.ou2;
    const float yn = static_cast<float>(sum);  // the section's one rounding point
    s.in2 = s.in1;
    s.in1 = in0;
    s.ou2 = s.ou1;
    s.ou1 = yn;
    return yn;
}

// Frame by frame, section by section. Works on a copy of the chains, which
// the output stores cannot alias, and so stays in registers.
template <int kEdition>
void processPortable(Chains& chains, const MixControls& controls, const float* inLeft, const float* inRight,
                     float* outLeft, float* outRight, int frames)
{
    Chains c = chains;
    for (int i = 0; i < frames; ++i) {
        const float left = inLeft[i];
        const float right = inRight[i];
        const float mid = left + right;
        const float side = left - right;
        const float low = filter(c.low[2], filter(c.low[1], filter(c.low[0], mid)));
        const float high = filter(c.high[2], filter(c.high[1], filter(c.high[0], mid)));
        mixFrame<kEdition>(controls, mid, side, low, high, outLeft + i, outRight + i);
    }
    chains = c;
}

// The SIMD kernels read a frame's inputs a few frames before they write its
// outputs. That is the same as frame by frame when an output buffer is an
// input buffer or apart from it, not when the two overlap shifted.
bool overlapsShifted(const float* out, const float* in, int frames)
{
    const auto o = reinterpret_cast<std::uintptr_t>(out);
    const auto i = reinterpret_cast<std::uintptr_t>(in);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(frames) * sizeof(float);
    return o != i && o < i + bytes && i < o + bytes;
}

#if defined(LUMENO_KERNEL_X86)
bool cpuHas(bool sse2Only)
{
    __builtin_cpu_init();
    if (sse2Only)
        return __builtin_cpu_supports("sse2");
    // The check for AVX includes the operating system's saving of the
    // registers; FMA3 instructions need it as well.
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
}
#endif

}  // namespace

bool isSupported(Path path)
{
    switch (path) {
    case Path::Portable:
        return true;
#if defined(LUMENO_KERNEL_X86)
    case Path::Sse2:
        return cpuHas(true);
    case Path::Fma:
        return cpuHas(false);
#else
    case Path::Sse2:
    case Path::Fma:
        return false;
#endif
    }
    return false;
}

namespace {
// Asked once, when the library is loaded, so that process() need not ask.
const bool kRunsSse2 = isSupported(Path::Sse2);
const bool kRunsFma = isSupported(Path::Fma);
}  // namespace

Path fastestPath()
{
    if (kRunsFma)
        return Path::Fma;
    if (kRunsSse2)
        return Path::Sse2;
    return Path::Portable;
}

const char* pathName(Path path)
{
    switch (path) {
    case Path::Portable:
        return "portable";
    case Path::Sse2:
        return "sse2";
    case Path::Fma:
        return "fma";
    }
    return "?";
}

template <int kEdition>
void process(Path path, Chains& chains, const MixControls& controls, const float* inLeft, const float* inRight,
             float* outLeft, float* outRight, int frames)
{
    if (frames <= 0)
        return;
    if (overlapsShifted(outLeft, inLeft, frames) || overlapsShifted(outLeft, inRight, frames) ||
        overlapsShifted(outRight, inLeft, frames) || overlapsShifted(outRight, inRight, frames))
        path = Path::Portable;
#if defined(LUMENO_KERNEL_X86)
    if (path == Path::Fma && kRunsFma) {
        detail::processFma<kEdition>(chains, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
    if (path == Path::Sse2 && kRunsSse2) {
        detail::processSse2<kEdition>(chains, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
#endif
    processPortable<kEdition>(chains, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void process<1>(Path, Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void process<2>(Path, Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void process<3>(Path, Chains&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace bandsplit
