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
    // The older output's product is ready early; the previous output's goes
    // into a fused negative multiply-add, one step fewer on the recurrence.
    static LUMENO_KERNEL_INLINE __m128d step(const PairCoefficients& c, __m128d x0, const PairHistory& h)
    {
        __m128d sum = _mm_mul_pd(c.b0, x0);
        sum = _mm_fmadd_pd(c.b1, h.x1, sum);
        sum = _mm_fmadd_pd(c.b2, h.x2, sum);
        const __m128d older = _mm_mul_pd(c.a2, h.y2);
        sum = _mm_fnmadd_pd(c.a1, h.y1, sum);
        sum = _mm_sub_pd(sum, older);
        return _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
};

}  // namespace

namespace detail {

template <int kEdition>
void processFma(Chains& chains, const MixControls& controls, const float* inLeft, const float* inRight,
                float* outLeft, float* outRight, int frames)
{
    runPipeline<FmaStep, kEdition>(chains, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void processFma<1>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void processFma<2>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void processFma<3>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace detail
}  // namespace bandsplit

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
