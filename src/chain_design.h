// The six section designs of an edition, from the stored controls at a
// design rate: what every processing call designs, and what the bench and
// the tests design from the same tables.
#pragma once

#include "editions.h"
#include "rbjfilter.h"

namespace lumeno {

struct ChainCoefficients {
    Rbjfiltr::Coefficients low[3];   // lp1, lp2, lp3
    Rbjfiltr::Coefficients high[3];  // hp1, hp2, hp3
};

// Stored controls above 1 are accepted, and a section designed at or past
// half the sample rate can turn unstable. Designs stop just below it; no
// control from 0 to 1 reaches the limit (at most 20000 Hz at 44100 Hz).
constexpr double kMaxDesignFraction = 0.49;

// strength is read only by editions whose shelves have a gain.
ChainCoefficients designChains(const Edition& edition, float lowCut, float highCut, float strength, double designRate);

}  // namespace lumeno
