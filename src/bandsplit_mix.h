// The mix of one frame, shared by every kernel. Internal to the kernel
// sources: each file that includes it gets its own copy (unnamed namespace),
// compiled for that file's instruction set, so no out-of-line copy built for
// one instruction set can stand in for another's.
#pragma once

#include <atomic>

#include "bandsplit_kernel.h"
#include "float_rounding.h"

namespace bandsplit {
namespace {

// mid, side, low and high are floats, passed widened to double (exactly).
// Every right-hand side is evaluated in double and rounded to float once, at
// the store (roundToFloat: as x86 rounds under flush-to-zero); the controls
// are read here, once for this frame.
template <Mix kMix>
inline void mixFrame(const MixControls& controls, double mid, double side, double low, double high, float* left,
                     float* right)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    if constexpr (kMix == Mix::CrossFade) {
        const double strength = controls.strength->load(relaxed);
        const float yn = lumeno_fpenv::roundToFloat((high + low) * strength + (1.0 - strength) * mid);
        *left = lumeno_fpenv::roundToFloat((static_cast<double>(yn) + side) / 2.0);
        *right = lumeno_fpenv::roundToFloat((static_cast<double>(yn) - side) / 2.0);
    } else if constexpr (kMix == Mix::WeightedCrossFade) {
        const double strength = controls.strength->load(relaxed);
        const double lowGain = controls.lowGain->load(relaxed);
        const double highGain = controls.highGain->load(relaxed);
        const double output = controls.output->load(relaxed);
        const float yn =
            lumeno_fpenv::roundToFloat((low * lowGain + high * highGain) * strength + mid * (1.0 - strength));
        *left = lumeno_fpenv::roundToFloat((static_cast<double>(yn) + side) * output);
        *right = lumeno_fpenv::roundToFloat((static_cast<double>(yn) - side) * output);
    } else {
        const double lowGain = controls.lowGain->load(relaxed);
        const double highGain = controls.highGain->load(relaxed);
        const double output = controls.output->load(relaxed);
        const float yn = lumeno_fpenv::roundToFloat(highGain * high + lowGain * low);
        *left = lumeno_fpenv::roundToFloat(((static_cast<double>(yn) + side) / 2.0) * output);
        *right = lumeno_fpenv::roundToFloat(((static_cast<double>(yn) - side) / 2.0) * output);
    }
}

}  // namespace
}  // namespace bandsplit
