// The choice of kernel, and the portable kernel.
#include "bandsplit_kernel.h"

#include <cstdint>

#include "bandsplit_mix.h"

#if defined(LUMENO_KERNEL_X86)
#include <emmintrin.h>
#endif

namespace bandsplit {
namespace {

// Every value in Sections is a float widened, so the narrowing is exact.
float narrow(double widened) { return static_cast<float>(widened); }

Rbjfiltr sectionAt(const Sections& s, Chain chain, int place)
{
    return Rbjfiltr(coefficients(s, chain, place), history(s, chain, place));
}

// Frame by frame, section by section, with the scalar step.
template <Mix kMix>
void processPortable(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                     float* outLeft, float* outRight, int frames)
{
    Rbjfiltr low[3] = {sectionAt(sections, Chain::Low, 0), sectionAt(sections, Chain::Low, 1),
                       sectionAt(sections, Chain::Low, 2)};
    Rbjfiltr high[3] = {sectionAt(sections, Chain::High, 0), sectionAt(sections, Chain::High, 1),
                        sectionAt(sections, Chain::High, 2)};
    for (int i = 0; i < frames; ++i) {
        const float left = inLeft[i];
        const float right = inRight[i];
        const float mid = left + right;
        const float side = left - right;
        const float lowBand = low[2].filter(low[1].filter(low[0].filter(mid)));
        const float highBand = high[2].filter(high[1].filter(high[0].filter(mid)));
        mixFrame<kMix>(controls, mid, side, lowBand, highBand, outLeft + i, outRight + i);
    }
    for (int place = 0; place < 3; ++place) {
        setHistory(sections, Chain::Low, place, low[place].history());
        setHistory(sections, Chain::High, place, high[place].history());
    }
}

// The SIMD kernels read a frame's inputs a few frames before they write its
// outputs. That is the same as frame by frame when an output buffer is an
// input buffer or apart from it, not when the two overlap shifted.
bool overlapsShifted(const float* out, const float* in, int frames)
{
    // out - in, as a distance in bytes, in (-bytes, bytes) and not 0.
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(frames) * sizeof(float);
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in);
    return distance != 0 && distance + (bytes - 1) < 2 * bytes - 1;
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

void setCoefficients(Sections& s, Chain chain, int place, const Coefficients& c)
{
    const int lane = static_cast<int>(chain);
    s.b0a0[place][lane] = c.b0a0;
    s.b1a0[place][lane] = c.b1a0;
    s.b2a0[place][lane] = c.b2a0;
    s.a1a0[place][lane] = c.a1a0;
    s.a2a0[place][lane] = c.a2a0;
}

void setHistory(Sections& s, Chain chain, int place, const History& h)
{
    const int lane = static_cast<int>(chain);
    s.ou1[place][lane] = h.ou1;
    s.ou2[place][lane] = h.ou2;
    s.in1[place][lane] = h.in1;
    s.in2[place][lane] = h.in2;
}

Coefficients coefficients(const Sections& s, Chain chain, int place)
{
    const int lane = static_cast<int>(chain);
    return {narrow(s.b0a0[place][lane]), narrow(s.b1a0[place][lane]), narrow(s.b2a0[place][lane]),
            narrow(s.a1a0[place][lane]), narrow(s.a2a0[place][lane])};
}

History history(const Sections& s, Chain chain, int place)
{
    const int lane = static_cast<int>(chain);
    return {narrow(s.ou1[place][lane]), narrow(s.ou2[place][lane]), narrow(s.in1[place][lane]),
            narrow(s.in2[place][lane])};
}

// x - x is 0 for every finite x and NaN for an infinity or a NaN, so a
// section's four differences add up to 0 exactly when its history is finite.
void clearNonFiniteHistories(Sections& s)
{
    for (int place = 0; place < 3; ++place) {
#if defined(LUMENO_KERNEL_X86)
        const __m128d ou1 = _mm_loadu_pd(s.ou1[place]);
        const __m128d ou2 = _mm_loadu_pd(s.ou2[place]);
        const __m128d in1 = _mm_loadu_pd(s.in1[place]);
        const __m128d in2 = _mm_loadu_pd(s.in2[place]);
        const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_sub_pd(ou1, ou1), _mm_sub_pd(ou2, ou2)),
                                       _mm_add_pd(_mm_sub_pd(in1, in1), _mm_sub_pd(in2, in2)));
        const __m128d finite = _mm_cmpeq_pd(sum, _mm_setzero_pd());  // all ones in a finite lane
        if (_mm_movemask_pd(finite) != 3) {
            _mm_storeu_pd(s.ou1[place], _mm_and_pd(ou1, finite));
            _mm_storeu_pd(s.ou2[place], _mm_and_pd(ou2, finite));
            _mm_storeu_pd(s.in1[place], _mm_and_pd(in1, finite));
            _mm_storeu_pd(s.in2[place], _mm_and_pd(in2, finite));
        }
#else
        for (int lane = 0; lane < 2; ++lane) {
            double& ou1 = s.ou1[place][lane];
            double& ou2 = s.ou2[place][lane];
            double& in1 = s.in1[place][lane];
            double& in2 = s.in2[place][lane];
            if ((ou1 - ou1) + (ou2 - ou2) + (in1 - in1) + (in2 - in2) != 0.0)
                ou1 = ou2 = in1 = in2 = 0.0;
        }
#endif
    }
}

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

template <Mix kMix>
void process(Path path, Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
             float* outLeft, float* outRight, int frames)
{
    if (frames <= 0)
        return;
    if (overlapsShifted(outLeft, inLeft, frames) || overlapsShifted(outLeft, inRight, frames) ||
        overlapsShifted(outRight, inLeft, frames) || overlapsShifted(outRight, inRight, frames))
        path = Path::Portable;
#if defined(LUMENO_KERNEL_X86)
    if (path == Path::Fma && kRunsFma) {
        detail::processFma<kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
    if (path == Path::Sse2 && kRunsSse2) {
        detail::processSse2<kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
#else
    static_cast<void>(path);  // the portable kernel is the only one compiled in
#endif
    processPortable<kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void process<Mix::CrossFade>(Path, Sections&, const MixControls&, const float*, const float*, float*, float*,
                                      int);
template void process<Mix::WeightedCrossFade>(Path, Sections&, const MixControls&, const float*, const float*, float*,
                                              float*, int);
template void process<Mix::Shelves>(Path, Sections&, const MixControls&, const float*, const float*, float*, float*,
                                    int);

}  // namespace bandsplit
