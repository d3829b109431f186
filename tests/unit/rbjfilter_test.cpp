// The biquad section on its own: the identities its designs must satisfy
// and the way its history moves.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "rbjfilter.h"

namespace {

// Every design below is made at this rate. magnitudeAt takes no rate of its own and turns hertz
// into an angle with this constant, so a section designed at another rate would be measured at the
// wrong point.
constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;

// Magnitude of the section's response at a frequency, from its coefficients.
double magnitudeAt(const Rbjfiltr& f, double hz)
{
    const auto c = f.coefficients();
    // One sample of delay as a point on the unit circle: 1 at 0 Hz, -1 at 22050 Hz, half the rate.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / kRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num =
        static_cast<double>(c.b0a0) + static_cast<double>(c.b1a0) * z1 + static_cast<double>(c.b2a0) * z2;
    // The leading 1.0 stands for a0, since the stored coefficients are already divided by it.
    const std::complex<double> den = 1.0 + static_cast<double>(c.a1a0) * z1 + static_cast<double>(c.a2a0) * z2;
    return std::abs(num / den);
}

// At 0 Hz both delays equal 1, so the response is a ratio of plain sums. The result keeps its
// sign, so an inverted section gives -1 here where magnitudeAt would give 1.
double gainAtZero(const Rbjfiltr& f)
{
    const auto c = f.coefficients();
    return (static_cast<double>(c.b0a0) + c.b1a0 + c.b2a0) / (1.0 + c.a1a0 + c.a2a0);
}

// At half the rate one delay is -1 and two are 1, so only the b1 and a1 terms change sign.
double gainAtHalfRate(const Rbjfiltr& f)
{
    const auto c = f.coefficients();
    return (static_cast<double>(c.b0a0) - c.b1a0 + c.b2a0) / (1.0 - c.a1a0 + c.a2a0);
}

using Kind = Rbjfiltr::Kind;
// The loops over this list cover just the kinds named in it; a new kind has to be added by hand.
constexpr Kind kKinds[] = {Kind::LowPass, Kind::HighPass, Kind::LowShelf, Kind::HighShelf};

int codeOf(Kind kind) { return static_cast<int>(kind); }

TEST(RbjfiltrSection, NewSectionOutputsZeroWhileItsInputsMoveThroughTheHistory)
{
    Rbjfiltr f;
    const auto c = f.coefficients();
    EXPECT_EQ(c.b0a0, 0.0f);
    EXPECT_EQ(c.a2a0, 0.0f);
    for (float x : {1.0f, -3.5f, 1.0e30f, 0.25f}) {
        // Read before the call, because filter overwrites in1. On the second pass this holds 1.0,
        // which must then turn up in in2 while in1 becomes -3.5.
        const float previous = f.history().in1;
        EXPECT_EQ(f.filter(x), 0.0f);
        EXPECT_EQ(f.history().in1, x);
        EXPECT_EQ(f.history().in2, previous);
        EXPECT_EQ(f.history().ou1, 0.0f);
        EXPECT_EQ(f.history().ou2, 0.0f);
    }
}

TEST(RbjfiltrSection, EachStepShiftsTheHistoryAndReturnsTheNewOutput)
{
    for (Kind kind : kKinds) {
        Rbjfiltr f;
        // One set of arguments serves all four kinds: the gain shapes the shelves and is ignored
        // by the passes.
        f.calc_filter_coeffs(kind, 1000.0, kRate, 0.7, -12.0);
        const float inputs[] = {1.0f, 0.0f, -0.5f, 0.25f, 0.75f, -1.0f};
        for (float x : inputs) {
            const auto before = f.history();
            const float y = f.filter(x);
            const auto after = f.history();
            EXPECT_EQ(after.in1, x);
            EXPECT_EQ(after.in2, before.in1);
            EXPECT_EQ(after.ou2, before.ou1);
            // Exact equality: the value fed back on the next step must be the very float that was
            // returned.
            EXPECT_EQ(after.ou1, y) << codeOf(kind);
        }
    }
}

TEST(RbjfiltrSection, DesignReplacesCoefficientsOnly)
{
    for (Kind kind : kKinds) {
        Rbjfiltr f;
        f.calc_filter_coeffs(kind, 5000.0, kRate, 0.7, -6.0);
        // Moves the history away from its starting state, leaving 0.125 in in1 and -0.25 in in2,
        // so a design that cleared it would be noticed.
        for (float x : {0.5f, -0.25f, 0.125f})
            f.filter(x);
        const auto before = f.history();
        const auto oldCoefficients = f.coefficients();
        f.calc_filter_coeffs(kind, 300.0, kRate, 0.8, -20.0);
        const auto after = f.history();
        EXPECT_EQ(after.ou1, before.ou1);
        EXPECT_EQ(after.ou2, before.ou2);
        EXPECT_EQ(after.in1, before.in1);
        EXPECT_EQ(after.in2, before.in2);
        // Shows that the second design took effect; without this, a call that did nothing would
        // satisfy the history checks above.
        EXPECT_NE(f.coefficients().b0a0, oldCoefficients.b0a0) << codeOf(kind);
    }
}

TEST(RbjfiltrSection, UnknownKindLeavesTheCoefficients)
{
    Rbjfiltr f;
    // Starts from a real design, so that keeping the coefficients can be told apart from resetting
    // them to a new section's zeros.
    f.calc_filter_coeffs(Kind::LowShelf, 2000.0, kRate, 0.7, -10.0);
    const auto c = f.coefficients();
    for (int unknown : {-1, 4, 7}) {
        // Frequency, q and gain all differ from the first design, so falling through to some known
        // kind would change the numbers.
        f.calc_filter_coeffs(static_cast<Kind>(unknown), 9000.0, kRate, 0.9, -3.0);
        EXPECT_EQ(f.coefficients().b0a0, c.b0a0);
        EXPECT_EQ(f.coefficients().b1a0, c.b1a0);
        EXPECT_EQ(f.coefficients().b2a0, c.b2a0);
        EXPECT_EQ(f.coefficients().a1a0, c.a1a0);
        EXPECT_EQ(f.coefficients().a2a0, c.a2a0);
    }
}

const double kFrequencies[] = {15.0, 165.0, 1000.0, 4750.0, 12800.0, 16000.0, 20000.0};

// Low-pass and high-pass: b2 equals b0 and b1 is twice b0, negated for the
// high-pass, exactly; so the feed-forward sum is exactly 0 at the stop end
// (half the rate, or 0 Hz), the pass end has unity gain, and the corner the
// magnitude q.
struct PassCase {
    Kind kind;
    float middleTap;                      // b1 / b0
    // The sign of one delay at the stop end: -1 at half the rate for the low-pass, 1 at 0 Hz for
    // the high-pass.
    int stopSign;                         // b0 + stopSign b1 + b2 is the response at the stop end
    double (*passGain)(const Rbjfiltr&);  // the gain at the pass end
    double lowTolerance;                  // far below the corner's float resolution the DC gain drifts a little
};

const PassCase kPasses[] = {
    {Kind::LowPass, 2.0f, -1, gainAtZero, 1e-2},
    {Kind::HighPass, -2.0f, 1, gainAtHalfRate, 1e-4},
};

TEST(RbjfiltrPasses, FeedForwardIsSymmetricWithADoubleMiddleTap)
{
    for (const PassCase& p : kPasses)
        for (double hz : kFrequencies) {
            SCOPED_TRACE(testing::Message() << (p.kind == Kind::LowPass ? "low-pass at " : "high-pass at ") << hz);
            Rbjfiltr f;
            f.calc_filter_coeffs(p.kind, hz, kRate, 0.7, 0.0);
            const auto c = f.coefficients();
            EXPECT_EQ(c.b2a0, c.b0a0);
            EXPECT_EQ(c.b1a0, p.middleTap * c.b0a0);
            // Exact zero is a fair demand because doubling a float loses nothing: the low-pass sum
            // runs b0 - 2 b0 + b0, and neither step rounds.
            EXPECT_EQ(c.b0a0 + static_cast<float>(p.stopSign) * c.b1a0 + c.b2a0, 0.0f) << "no output at the stop end";
            // At 15 Hz the low-pass denominator 1 + a1 + a2 is only about 4.6e-6, while floats
            // between 1 and 2 are about 1.2e-7 apart, so rounding a1 alone can move the gain by
            // around a percent. At half the rate the terms add up instead of cancelling, so the
            // high-pass keeps the tight bound.
            EXPECT_NEAR(p.passGain(f), 1.0, hz < 100.0 ? p.lowTolerance : 1e-4);
            // The cookbook passes have the magnitude q at their corner.
            EXPECT_NEAR(magnitudeAt(f, hz), 0.7, 1e-3);
        }
}

TEST(RbjfiltrPasses, IgnoreTheGain)
{
    for (Kind type : {Kind::LowPass, Kind::HighPass}) {
        Rbjfiltr plain, withGain;
        plain.calc_filter_coeffs(type, 3000.0, kRate, 0.7, 0.0);
        withGain.calc_filter_coeffs(type, 3000.0, kRate, 0.7, -30.0);
        EXPECT_EQ(plain.coefficients().b0a0, withGain.coefficients().b0a0);
        EXPECT_EQ(plain.coefficients().a1a0, withGain.coefficients().a1a0);
        EXPECT_EQ(plain.coefficients().a2a0, withGain.coefficients().a2a0);
    }
}

TEST(RbjfiltrShelves, AtZeroDecibelsPassEverythingExactly)
{
    for (Kind type : {Kind::LowShelf, Kind::HighShelf})
        for (double gain : {0.0, -0.0})
            for (double hz : kFrequencies) {
                Rbjfiltr f;
                f.calc_filter_coeffs(type, hz, kRate, 0.8, gain);
                const auto c = f.coefficients();
                // With b0 equal to the implied a0 of 1 and the other pairs equal, numerator and
                // denominator are the same polynomial, so the response is 1 at every frequency,
                // not just at the ends.
                EXPECT_EQ(c.b0a0, 1.0f) << codeOf(type) << " " << hz;
                EXPECT_EQ(c.b1a0, c.a1a0) << codeOf(type) << " " << hz;
                EXPECT_EQ(c.b2a0, c.a2a0) << codeOf(type) << " " << hz;
            }
}

TEST(RbjfiltrShelves, ShelveTheirBandByTheGainAndLeaveTheOtherEnd)
{
    for (double gain : {-30.0, -30.0 / 16.0, -12.288, -3.0, 6.0})
        for (double hz : {1000.0, 5000.0}) {
            // Decibels to an amplitude ratio: -30 gives about 0.0316 and 6 about 1.995, so both
            // cuts and a boost are covered.
            const double shelved = std::pow(10.0, gain / 20.0);
            Rbjfiltr low, high;
            low.calc_filter_coeffs(Kind::LowShelf, hz, kRate, 0.8, gain);
            high.calc_filter_coeffs(Kind::HighShelf, hz, kRate, 0.8, gain);
            // Dividing by the target makes the tolerance relative. At -30 dB an absolute 1e-4
            // would let through an error of about 0.3 percent.
            EXPECT_NEAR(gainAtZero(low) / shelved, 1.0, 1e-4) << gain << " " << hz;
            EXPECT_NEAR(gainAtHalfRate(low), 1.0, 1e-5) << gain << " " << hz;
            EXPECT_NEAR(gainAtHalfRate(high) / shelved, 1.0, 1e-4) << gain << " " << hz;
            EXPECT_NEAR(gainAtZero(high), 1.0, 1e-5) << gain << " " << hz;
            // Halfway in decibels at the mid-point of the transition.
            EXPECT_NEAR(magnitudeAt(low, hz), std::sqrt(shelved), 1e-3) << gain << " " << hz;
        }
}

}  // namespace
