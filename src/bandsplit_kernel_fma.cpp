// The FMA3 kernel: the overlapped frame loop with the section step in fused
// multiply-adds, in 128-bit AVX encoding. Everything below the target
// pragma is compiled for AVX and FMA3 and runs only where the CPU has both
// (process() asks first). The standard and project headers come before it,
// so that no inline function of theirs gets an out-of-line copy built for
// AVX that other files could end up calling.
//
// A fused multiply-add rounds a*b+c once. Here a and b are floats widened,
// their product is exact in double, so the fused form rounds exactly like
// the separate multiply and add of Rbjfiltr::filter. The mix keeps its
// separate operations (its products are not exact): the build never
// contracts on its own (-ffp-contract=off), only the intrinsics fuse.
#include "bandsplit_kernel.h"

#if defined(LUMENO_KERNEL_X86)

#include <immintrin.h>

#include <atomic>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx,fma")
#endif

#include "bandsplit_pipeline.h"

namespace bandsplit {
namespace {

struct FmaStep {
    // The previous output's product goes into a fused negative multiply-add
    // and the older output's is ready early: one step fewer on the
    // recurrence. Likewise the new input joins b1 x in1 in a fused step:
    // b0 x in0 + b1 x in1 is the same sum either way round.
    static LUMENO_KERNEL_INLINE __m128d step(const PairCoefficients& c, __m128d x0, __m128d x1, __m128d x2, __m128d y1,
                                             __m128d y2)
    {
        __m128d sum = _mm_fmadd_pd(c.b0, x0, _mm_mul_pd(c.b1, x1));  // the new input enters late
        sum = _mm_fmadd_pd(c.b2, x2, sum);
        const __m128d older = _mm_mul_pd(c.a2, y2);
        sum = _mm_fnmadd_pd(c.a1, y1, sum);
        sum = _mm_sub_pd(sum, older);
        return _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
    static LUMENO_KERNEL_INLINE __m128d broadcast(const double* p) { return _mm_loaddup_pd(p); }
};

}  // namespace

namespace detail {

template <Mix kMix>
void processFma(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                float* outLeft, float* outRight, int frames)
{
    runPipeline<FmaStep, kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void processFma<Mix::CrossFade>(Sections&, const MixControls&, const float*, const float*, float*, float*,
                                         int);
template void processFma<Mix::WeightedCrossFade>(Sections&, const MixControls&, const float*, const float*, float*,
                                                 float*, int);
template void processFma<Mix::Shelves>(Sections&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace detail
}  // namespace bandsplit

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
