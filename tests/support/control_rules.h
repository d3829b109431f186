// Each control's rule as a host sees it, worked out from the parameter rules
// (not read from the code): what a host value reads back and what the
// display then shows. The engine's tests and the VST2 modules' tests both
// hold to this one table. The low cut stores the square of the host value,
// never below the floor 0.003, and reads back what the host set; the high cut
// has the floor 0.25; the others store the host value as it comes. No control
// has a ceiling.
#pragma once

namespace lumeno_test {

enum class Control { LowCut, HighCut, Strength, LowGain, HighGain, Output };

struct RuleCase {
    Control control;
    float set;
    float readBack;
    const char* display;
};

// The float nearest the threshold 0.05477225575 lies below it and stores
// the floor; compared in float it would store 0.0029999998 (14.99999 Hz).
constexpr float kNearestLowCutThreshold = 0.05477225575f;

inline constexpr RuleCase kRuleCases[] = {
    {Control::LowCut, 0.5f, 0.5f, "1250.000"},
    {Control::LowCut, 1.0f, 1.0f, "5000.000"},
    {Control::LowCut, 0.0f, 0.0f, "15.00000"},
    {Control::LowCut, 0.05f, 0.05f, "15.00000"},
    {Control::LowCut, -2.0f, -2.0f, "15.00000"},
    {Control::LowCut, -3.0f, -3.0f, "15.00000"},
    {Control::LowCut, 0.06f, 0.06f, "18.00000"},
    {Control::LowCut, kNearestLowCutThreshold, kNearestLowCutThreshold, "15.00000"},
    {Control::LowCut, 1.5f, 1.5f, "11250.00"},  // stores 2.25
    {Control::LowCut, 2.0f, 2.0f, "20000.00"},  // stores 4
    {Control::HighCut, 0.1f, 0.25f, "5000.000"},
    {Control::HighCut, 0.25f, 0.25f, "5000.000"},
    {Control::HighCut, -1.0f, 0.25f, "5000.000"},
    {Control::HighCut, 1.0f, 1.0f, "20000.00"},
    {Control::HighCut, 1.5f, 1.5f, "30000.00"},
    {Control::HighCut, 0.8f, 0.8f, "16000.00"},
    // Fuzzing found 1e8: the "Huge!" limit 99999999 rounds to exactly 1e8 as a
    // float, so a float comparison let nine digits and a terminator overrun
    // the eight-character text.
    {Control::HighCut, 5000.0f, 5000.0f, "Huge!"},  // 1e8 Hz
    {Control::Strength, 1.0f, 1.0f, "100.0000"},
    {Control::Strength, 0.0f, 0.0f, "0.000000"},
    {Control::Strength, 1.5f, 1.5f, "150.0000"},
    {Control::Strength, -0.25f, -0.25f, "-25.0000"},
    {Control::Strength, 1e6f, 1e6f, "Huge!"},               // 1e8 percent
    {Control::Strength, 999999.0f, 999999.0f, "99999904"},  // 99999900 rounds to the float 99999904
    {Control::Strength, -100000.0f, -100000.0f, "Huge!"},   // -1e7
    {Control::LowGain, 0.5f, 0.5f, "-6.02059"},             // 20 log10 0.5 = -6.0205999...
    {Control::LowGain, 0.0f, 0.0f, "-oo"},
    {Control::LowGain, -2.0f, -2.0f, "-oo"},
    {Control::LowGain, 1.5f, 1.5f, "3.521825"},  // 20 log10 1.5 = 3.5218251...
    {Control::HighGain, 0.5f, 0.5f, "-6.02059"},
    {Control::HighGain, 0.0f, 0.0f, "-oo"},
    {Control::HighGain, -1.0f, -1.0f, "-oo"},
    {Control::HighGain, -2.0f, -2.0f, "-oo"},
    {Control::HighGain, 1.5f, 1.5f, "3.521825"},
    {Control::Output, 1.0f, 1.0f, "6.020599"},  // shown doubled: 20 log10 2
    {Control::Output, 0.0f, 0.0f, "-oo"},
    {Control::Output, 0.25f, 0.25f, "-6.02059"},
};

}  // namespace lumeno_test
