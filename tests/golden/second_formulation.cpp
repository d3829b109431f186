#include "second_formulation.h"

#include <cmath>
#include <initializer_list>

namespace golden {
namespace {

constexpr double kSampleRate = 44100.0;  // every design, whatever the host runs at

// The behaviour we chose where the rules leave room: no design at or past
// 0.49 of the rate, no shelf deeper than -120 dB. Neither binds for
// controls from 0 to 1.
constexpr double kHighestDesignFraction = 0.49;
constexpr double kDeepestShelfDb = -120.0;

// The low cut's threshold is a double constant and the comparison is made
// in double; below it the low cut stores its floor.
constexpr double kLowCutThreshold = 0.05477225575;

float toFloat(double x) { return static_cast<float>(x); }

bool subnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

double designFrequency(double frequency)
{
    const double highest = kHighestDesignFraction * kSampleRate;
    return frequency > highest ? highest : frequency;
}

}  // namespace

SecondFormulation::SecondFormulation(int edition) : edition_(edition) {}

void SecondFormulation::setParameter(int index, float v)
{
    // Edition 1: 0 low cut, 1 high cut, 2 strength. Editions 2 and 3: 0 low
    // cut, 1 low gain, 2 high cut, 3 high gain, 4 strength, 5 output.
    enum { LowCut, HighCut, Strength, LowGain, HighGain, Output, None };
    static const int kEdition1[] = {LowCut, HighCut, Strength};
    static const int kEditions23[] = {LowCut, LowGain, HighCut, HighGain, Strength, Output};
    const int count = edition_ == 1 ? 3 : 6;
    const int control = index < 0 || index >= count ? None : (edition_ == 1 ? kEdition1 : kEditions23)[index];
    switch (control) {
    case LowCut:
        fLowFreq = static_cast<double>(v) < kLowCutThreshold ? 0.003f : v * v;
        break;
    case HighCut:
        fHighFreq = v < 0.25f ? 0.25f : v;
        break;
    case Strength:
        fStrength = v;
        break;
    case LowGain:
        fLowGain = v;
        break;
    case HighGain:
        fHighGain = v;
        break;
    case Output:
        fOutput = v;
        break;
    default:
        break;
    }
}

// The Audio EQ Cookbook designs with the rounding points of the rules:
// low-pass and high-pass round each normalised coefficient once; the
// shelves round each raw coefficient, then each quotient.
void SecondFormulation::design(Section& s, Shape shape, double frequency, double sample_rate, double q, double db_gain)
{
    const double temp_pi = 3.141592653589793;
    const double omega = 2.0 * temp_pi * frequency / sample_rate;  // ((2 pi) f) / rate
    const double tsin = std::sin(omega);
    const double tcos = std::cos(omega);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    if (shape == Shape::LowPass || shape == Shape::HighPass) {
        const double alpha = tsin / (2.0 * q);
        const double sign = shape == Shape::LowPass ? -1.0 : 1.0;  // 1 - cos or 1 + cos
        const double k = 1.0 + sign * tcos;
        b0 = k / 2.0;
        b1 = shape == Shape::LowPass ? k : -k;
        b2 = k / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * tcos;
        a2 = 1.0 - alpha;
    } else {
        const double A = std::pow(10.0, db_gain / 40.0);
        const double beta = std::sqrt(A) / q;
        const double Ap1 = A + 1.0, Am1 = A - 1.0;
        if (shape == Shape::LowShelf) {
            b0 = toFloat(A * ((Ap1 - Am1 * tcos) + beta * tsin));
            b1 = toFloat((A + A) * (Am1 - Ap1 * tcos));
            b2 = toFloat(A * ((Ap1 - Am1 * tcos) - beta * tsin));
            a0 = toFloat((Ap1 + Am1 * tcos) + beta * tsin);
            a1 = toFloat(-2.0 * (Am1 + Ap1 * tcos));
            a2 = toFloat((Ap1 + Am1 * tcos) - beta * tsin);
        } else {
            b0 = toFloat(A * ((Ap1 + Am1 * tcos) + beta * tsin));
            b1 = toFloat((-2.0 * A) * (Am1 + Ap1 * tcos));
            b2 = toFloat(A * ((Ap1 + Am1 * tcos) - beta * tsin));
            a0 = toFloat((Ap1 - Am1 * tcos) + beta * tsin);
            a1 = toFloat(2.0 * (Am1 - Ap1 * tcos));
            a2 = toFloat((Ap1 - Am1 * tcos) - beta * tsin);
        }
    }
    s.b0a0 = toFloat(b0 / a0);
    s.b1a0 = toFloat(b1 / a0);
    s.b2a0 = toFloat(b2 / a0);
    s.a1a0 = toFloat(a1 / a0);
    s.a2a0 = toFloat(a2 / a0);
}

// y = b0/a0 x + b1/a0 x1 + b2/a0 x2 - a1/a0 y1 - a2/a0 y2, in double from
// float operands, left to right, rounded once.
float SecondFormulation::step(Section& s, float in0)
{
    const double b0x = static_cast<double>(s.b0a0) * static_cast<double>(in0);
    const double b1x = static_cast<double>(s.b1a0) * static_cast<double>(s.in1);
    const double b2x = static_cast<double>(s.b2a0) * static_cast<double>(s.in2);
    const double a1y = static_cast<double>(s.a1a0) * static_cast<double>(s.ou1);
    const double a2y = static_cast<double>(s.a2a0) * static_cast<double>(s.ou2);
    const float yn = toFloat((((b0x + b1x) + b2x) - a1y) - a2y);
    s.in2 = s.in1;
    s.in1 = in0;
    s.ou2 = s.ou1;
    s.ou1 = yn;
    sawSubnormal_ = sawSubnormal_ || subnormal(yn);
    return yn;
}

void SecondFormulation::designAll()
{
    const double low = static_cast<double>(fLowFreq);
    const double high = static_cast<double>(fHighFreq);
    const double spread[3] = {0.0, 150.0, 250.0};
    if (edition_ == 3) {
        // High shelves on the low band, low shelves on the high band, both
        // cutting by -30 dB x strength^4.
        double db_gain = -30.0 * std::pow(static_cast<double>(fStrength), 4.0);
        if (db_gain < kDeepestShelfDb)
            db_gain = kDeepestShelfDb;
        design(lp[0], Shape::HighShelf, designFrequency(low * 12800.0), kSampleRate, 0.8, db_gain);
        design(hp[0], Shape::LowShelf, designFrequency(high * 7000.0), kSampleRate, 0.8, db_gain);
        for (int k = 1; k < 3; ++k) {
            design(lp[k], Shape::HighShelf, designFrequency(low * 12800.0 + spread[k]), kSampleRate, 0.8, db_gain);
            design(hp[k], Shape::LowShelf, designFrequency(high * 7000.0 - spread[k]), kSampleRate, 0.8, db_gain);
        }
        return;
    }
    design(lp[0], Shape::LowPass, designFrequency(low * 5000.0), kSampleRate, 0.7, 0.0);
    design(hp[0], Shape::HighPass, designFrequency(high * 20000.0), kSampleRate, 0.7, 0.0);
    for (int k = 1; k < 3; ++k) {
        design(lp[k], Shape::LowPass, designFrequency(low * 5000.0 + spread[k]), kSampleRate, 0.7, 0.0);
        design(hp[k], Shape::HighPass, designFrequency(high * 20000.0 - spread[k]), kSampleRate, 0.7, 0.0);
    }
}

void SecondFormulation::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames)
{
    if (frames <= 0)
        return;
    // A section whose history is not all finite starts the block from silence.
    for (Section* chain : {lp, hp})
        for (int k = 0; k < 3; ++k) {
            Section& s = chain[k];
            if (!(std::isfinite(s.ou1) && std::isfinite(s.ou2) && std::isfinite(s.in1) && std::isfinite(s.in2)))
                s.ou1 = s.ou2 = s.in1 = s.in2 = 0.0f;
        }
    designAll();

    for (int n = 0; n < frames; ++n) {
        const float left = inLeft[n];
        const float right = inRight[n];
        const float mid = left + right;  // float sums: rounded once each
        const float side = left - right;
        const float low = step(lp[2], step(lp[1], step(lp[0], mid)));
        const float high = step(hp[2], step(hp[1], step(hp[0], mid)));
        const double s = fStrength, lg = fLowGain, hg = fHighGain, out = fOutput;
        const double dlow = low, dhigh = high, dmid = mid, dside = side;
        float l = 0, r = 0;
        if (edition_ == 1) {
            const double yn = toFloat((dhigh + dlow) * s + (1.0 - s) * dmid);
            l = toFloat((yn + dside) / 2.0);
            r = toFloat((yn - dside) / 2.0);
        } else if (edition_ == 2) {
            const double yn = toFloat((dlow * lg + dhigh * hg) * s + dmid * (1.0 - s));
            l = toFloat((yn + dside) * out);
            r = toFloat((yn - dside) * out);
        } else {
            const double yn = toFloat(hg * dhigh + lg * dlow);
            l = toFloat(((yn + dside) / 2.0) * out);
            r = toFloat(((yn - dside) / 2.0) * out);
        }
        sawSubnormal_ = sawSubnormal_ || subnormal(low) || subnormal(high) || subnormal(l) || subnormal(r);
        outLeft[n] = l;
        outRight[n] = r;
    }
}

}  // namespace golden
