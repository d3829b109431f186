// The SSE2 kernel: the overlapped frame loop with the section step in SSE2.
// SSE2 is part of every x86-64 CPU, and 32-bit builds require it already.
#include "bandsplit_kernel.h"

#if defined(LUMENO_KERNEL_X86)

#include "bandsplit_pipeline.h"

namespace bandsplit {
namespace {

struct Sse2Step {
    // Rbjfiltr::filter for both lanes: five exact products, the sum left to
    // right, one rounding to float; the result comes back widened.
    static LUMENO_KERNEL_INLINE __m128d step(const PairCoefficients& c, __m128d x0, const PairHistory& h)
    {
        __m128d sum = _mm_mul_pd(c.b0, x0);
        sum = _mm_add_pd(sum, _mm_mul_pd(c.b1, h.x1));
        sum = _mm_add_pd(sum, _mm_mul_pd(c.b2, h.x2));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c.a1, h.y1));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c.a2, h.y2));
        return _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
};

}  // namespace

namespace detail {

template <int kEdition>
void processSse2(Chains& chains, const MixControls& controls, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, int frames)
{
    runPipeline<Sse2Step, kEdition>(chains, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void processSse2<1>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void processSse2<2>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);
template void processSse2<3>(Chains&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace detail
}  // namespace bandsplit

#endif
