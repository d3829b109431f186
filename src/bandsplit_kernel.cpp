// The choice of kernel, and the portable kernel.
#include "bandsplit_kernel.h"

#include <cstdint>

#include "bandsplit_mix.h"

#if defined(LUMENO_KERNEL_X86)
#include <emmintrin.h>
#endif

namespace bandsplit {
namespace {

// One section in floats, as Rbjfiltr holds it.
struct Section {
    float b0a0, b1a0, b2a0, a1a0, a2a0;
    float ou1, ou2, in1, in2;
};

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

// Every value in Sections is a float widened, so the narrowing is exact.
float narrow(double widened) { return static_cast<float>(widened); }

Section sectionAt(const Sections& s, int place, int lane)
{
    return {narrow(s.b0a0[place][lane]), narrow(s.b1a0[place][lane]), narrow(s.b2a0[place][lane]),
            narrow(s.a1a0[place][lane]), narrow(s.a2a0[place][lane]), narrow(s.ou1[place][lane]),
            narrow(s.ou2[place][lane]),  narrow(s.in1[place][lane]),  narrow(s.in2[place][lane])};
}

// Frame by frame, section by section, on float copies of the sections.
template <int kEdition>
void processPortable(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                     float* outLeft, float* outRight, int frames)
{
    Section low[3] = {sectionAt(sections, 0, 0), sectionAt(sections, 1, 0), sectionAt(sections, 2, 0)};
    Section high[3] = {sectionAt(sections, 0, 1), sectionAt(sections, 1, 1), sectionAt(sections, 2, 1)};
    for (int i = 0; i < frames; ++i) {
        const float left = inLeft[i];
        const float right = inRight[i];
        const float mid = left + right;
        const float side = left - right;
        const float lowBand = filter(low[2], filter(low[1], filter(low[0], mid)));
        const float highBand = filter(high[2], filter(high[1], filter(high[0], mid)));
        mixFrame<kEdition>(controls, mid, side, lowBand, highBand, outLeft + i, outRight + i);
    }
    for (int place = 0; place < 3; ++place) {
        setHistory(sections, Chain::Low, place, {low[place].ou1, low[place].ou2, low[place].in1, low[place].in2});
        setHistory(sections, Chain::High, place,
                   {high[place].ou1, high[place].ou2, high[place].in1, high[place].in2});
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

template <int kEdition>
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
        detail::processFma<kEdition>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
    if (path == Path::Sse2 && kRunsSse2) {
        detail::processSse2<kEdition>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
        return;
    }
#endif
    processPortable<kEdition>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void process<1>(Path, Sections&, const MixControls&, const float*, const float*, float*, float*, int);
template void process<2>(Path, Sections&, const MixControls&, const float*, const float*, float*, float*, int);
template void process<3>(Path, Sections&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace bandsplit
