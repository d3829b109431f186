// A double rounded to float as an x86 processing call rounds it, on every
// target: to nearest, and under flush-to-zero a zero (of the value's sign)
// only when the rounded result lies below the normal range.
//
// x86's FTZ judges tininess after rounding: a value that rounds up to the
// smallest normal float, 2^-126, is kept. AArch64's FZ judges it before
// rounding and gives 0 for every value below 2^-126. On AArch64 that one
// case is put back: a zero from a value at or above 2^-126 - 2^-151 (halfway
// between 2^-126 and the float below it, with the exponent unbounded; the
// tie rounds to 2^-126, whose significand is even) becomes 2^-126. Without
// FZ no such value rounds to zero, so the result is right in either state.
// Everywhere else it is the plain conversion.
#pragma once

namespace lumeno_fpenv {

#if defined(__aarch64__)

inline float roundToFloat(double value)
{
    const float rounded = static_cast<float>(value);
    constexpr double kRoundsUpToMinNormal = 0x1.ffffffp-127;  // 2^-126 - 2^-151
    constexpr float kMinNormal = 0x1p-126f;
    if (rounded == 0.0f && (value >= kRoundsUpToMinNormal || value <= -kRoundsUpToMinNormal))
        return value > 0.0 ? kMinNormal : -kMinNormal;
    return rounded;
}

#else

inline float roundToFloat(double value) { return static_cast<float>(value); }

#endif

}  // namespace lumeno_fpenv
