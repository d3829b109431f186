/*
 * Turns each row of the edition's tables into one section's coefficients: a cut control is scaled
 * and offset to a frequency, capped, then designed with the q and shelf gain that all six share.
 */
#include "chain_design.h"

#include <cmath>

namespace lumeno {
namespace {

double limitFrequency(double frequency, double sample_rate)
{
    const double limit = kMaxDesignFraction * sample_rate;
    // Only the top is bounded: at 48000 Hz, 30000 becomes 23520, while zero or negative values
    // pass unchanged.
    return frequency > limit ? limit : frequency;  // NaN passes through
}

}  // namespace

ChainCoefficients designChains(const Edition& edition, float lowCut, float highCut, float strength, double designRate)
{
    double db_gain = 0.0;
    if (edition.shelfGain == ShelfGain::StrengthToFourth) {
        // Before the floor, strength 0.5 gives -30 * 0.0625 = -1.875 dB and 1 gives -30 dB.
        db_gain = -30.0 * std::pow(static_cast<double>(strength), 4.0);
        if (db_gain < kMinShelfGainDb)
            db_gain = kMinShelfGainDb;
    }
    auto design = [&](const DesignRow& row) {
        // Any control other than LowCut reads highCut.
        const double value = static_cast<double>(row.control == ControlId::LowCut ? lowCut : highCut);
        Rbjfiltr section;
        section.calc_filter_coeffs(row.kind, limitFrequency(value * row.scale + row.offset, designRate), designRate,
                                   edition.q, db_gain);
        return section.coefficients();
    };
    ChainCoefficients chains;
    for (int place = 0; place < 3; ++place) {
        chains.low[place] = design(edition.chains.low[place]);
        chains.high[place] = design(edition.chains.high[place]);
    }
    return chains;
}

}  // namespace lumeno
