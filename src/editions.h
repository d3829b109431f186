// What makes each edition what it is, as data: its parameters, the six
// section designs and the mix. The engine reads these tables and nothing
// else differs between editions.
#pragma once

#include "rbjfilter.h"

namespace lumeno {

// The controls an edition may have. Each one's host-value rule (mapping,
// floor, read-back) and display rule belong to the control, not the edition.
enum class ControlId { LowCut, HighCut, Strength, LowGain, HighGain, Output };
constexpr int kNumControlIds = 6;

struct ParameterInfo {
    ControlId control;
    const char* name;       // the full name
    const char* shortName;  // the name in eight characters, as VST2 hosts show it
    const char* label;      // the unit of the display text
    float defaultValue;     // host value, 0 to 1
};

// One section design: the design kind, the control whose stored value sets
// the frequency, and frequency = control x scale + offset (in double).
struct DesignRow {
    Rbjfiltr::Kind kind;
    ControlId control;
    double scale;
    double offset;
};

// How the shelves' gain follows the controls.
enum class ShelfGain {
    None,              // low-pass and high-pass designs have no gain
    StrengthToFourth,  // -30 dB x strength^4, never below kMinShelfGainDb
};

// How the two bands, the mid and the side make left and right.
enum class Mix {
    CrossFade,          // (high + low) x strength + (1 - strength) x mid; half level
    WeightedCrossFade,  // the bands weighted by their gains, then as CrossFade; scaled by output
    Shelves,            // high gain x high + low gain x low; half level, scaled by output
};

// The six designs: lp1, lp2, lp3 make the low band, hp1, hp2, hp3 the high.
struct Chains {
    DesignRow low[3];
    DesignRow high[3];
};

struct Edition {
    int number;
    const ParameterInfo* parameters;
    int numParameters;
    Chains chains;
    double q;
    ShelfGain shelfGain;
    Mix mix;
};

// A deeper shelf than this puts poles closer to the unit circle than float
// coefficients can hold; strengths from 0 to 1 stay within -30 dB.
constexpr double kMinShelfGainDb = -120.0;

constexpr int kNumEditions = 3;
constexpr int kMaxParameters = 6;

// The table of edition 1, 2 or 3; null for any other number.
const Edition* editionTable(int number);

}  // namespace lumeno
