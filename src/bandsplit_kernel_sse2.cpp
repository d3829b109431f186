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
    static LUMENO_KERNEL_INLINE __m128d step(const PairCoefficients& c, __m128d x0, __m128d x1, __m128d x2, __m128d y1,
                                             __m128d y2)
    {
        __m128d sum = _mm_mul_pd(c.b0, x0);
        sum = _mm_add_pd(sum, _mm_mul_pd(c.b1, x1));
        sum = _mm_add_pd(sum, _mm_mul_pd(c.b2, x2));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c.a1, y1));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c.a2, y2));
        return _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
    static LUMENO_KERNEL_INLINE __m128d broadcast(const double* p) { return _mm_load1_pd(p); }
};

}  // namespace

namespace detail {

template <Mix kMix>
void processSse2(Sections& sections, const MixControls& controls, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, int frames)
{
    runPipeline<Sse2Step, kMix>(sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

template void processSse2<Mix::CrossFade>(Sections&, const MixControls&, const float*, const float*, float*, float*,
                                          int);
template void processSse2<Mix::WeightedCrossFade>(Sections&, const MixControls&, const float*, const float*, float*,
                                                  float*, int);
template void processSse2<Mix::Shelves>(Sections&, const MixControls&, const float*, const float*, float*, float*, int);

}  // namespace detail
}  // namespace bandsplit

#endif
