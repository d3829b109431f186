// The tests' second formulation of the band-split processing, written from
// the processing rules alone (docs/processing.md): each chain runs stage by
// stage over the whole block (the plug-in runs frame by frame), with the
// same rounding points. Its designs call the same maths library as the
// plug-in (sin, cos, pow, sqrt), so agreement in the last bit rests on
// sharing that library.
// The comparison tests, the kernel tests (section by section) and the
// goldens all hold the plug-in against it.
//
// It computes in the test program's IEEE environment and applies the
// processing's flush rules itself, in software: a float operand below the
// normal range reads as a zero of its sign, and a result rounded to float
// that lies below the normal range after rounding (x86's rule for judging
// tininess) becomes a zero of its sign.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <vector>

namespace reference {

// The rules' constants, named once; each has a test of its own.
constexpr double kRate = 44100.0;                    // every design, whatever the host's rate
constexpr double kMaxDesignFraction = 0.49;          // design frequencies stop at this fraction of kRate
constexpr double kMinShelfGainDb = -120.0;           // edition 3's shelf gain stops here
constexpr double kTwoPi = 6.283185307179586;         // 2 times the double nearest pi, exactly
constexpr double kLowCutFloorBelow = 0.05477225575;  // a low cut host value below this stores the floor
constexpr float kLowCutFloor = 0.003f;
constexpr float kHighCutFloor = 0.25f;

// How many values the flush rules have changed on this thread. A result
// computed while it stays put does not depend on how an environment treats
// subnormal numbers (the goldens must not).
inline thread_local unsigned long flushes = 0;

// A float as the processing reads it.
inline float operand(float x)
{
    if (!(std::fabs(x) < FLT_MIN) || x == 0.0f)
        return x;
    ++flushes;
    return std::signbit(x) ? -0.0f : 0.0f;
}

// A double rounded to float as the processing rounds it. Scaled by 2^64 the
// rounding happens in the normal range, with the precision (24 bits) that an
// unbounded exponent would give; the scaling and its undoing are exact.
inline float rounded(double x)
{
    if (std::fabs(x) < 0x1p-100) {
        const float scaled = static_cast<float>(x * 0x1p64);  // the one rounding
        if (std::fabs(scaled) < 0x1p-62f) {                   // below FLT_MIN after rounding
            flushes += x != 0.0;
            return std::signbit(x) ? -0.0f : 0.0f;
        }
        return scaled * 0x1p-64f;
    }
    return static_cast<float>(x);
}

// A float sum or difference: double carries more than twice float's bits, so
// the double result rounded once is the float result.
inline float sum(float a, float b) { return rounded(static_cast<double>(operand(a)) + operand(b)); }
inline float difference(float a, float b) { return rounded(static_cast<double>(operand(a)) - operand(b)); }

struct Controls {
    float lowCut = 0.003f;  // stored values, as the plug-in keeps them
    float highCut = 0.8f;
    float strength = 0.8f;
    float lowGain = 1.0f;
    float highGain = 1.0f;
    float output = 0.5f;
};

// The stored controls that host values give (the same fields, each a host
// value): the low cut keeps the square of its value or its floor, the high
// cut never goes below its floor, the others keep the value.
inline Controls stored(const Controls& host)
{
    Controls c = host;
    c.lowCut = static_cast<double>(host.lowCut) < kLowCutFloorBelow ? kLowCutFloor : host.lowCut * host.lowCut;
    c.highCut = host.highCut < kHighCutFloor ? kHighCutFloor : host.highCut;
    return c;
}

struct Section {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // One sample: five products of floats (exact in double), summed left to
    // right in double, rounded to float once.
    float step(float in)
    {
        const double x = operand(in);
        double acc = static_cast<double>(operand(b0)) * x + static_cast<double>(operand(b1)) * operand(x1);
        acc += static_cast<double>(operand(b2)) * operand(x2);
        acc -= static_cast<double>(operand(a1)) * operand(y1);
        acc -= static_cast<double>(operand(a2)) * operand(y2);
        const float y = rounded(acc);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return y;
    }
    void run(std::vector<float>& signal)
    {
        for (float& x : signal)
            x = step(x);
    }
    void restartIfNotFinite()
    {
        if (!(std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2)))
            x1 = x2 = y1 = y2 = 0.0f;
    }
};

inline double limited(double hz) { return hz > kMaxDesignFraction * kRate ? kMaxDesignFraction * kRate : hz; }

// Low-pass or high-pass at q 0.7: raw coefficients in double, one rounding.
inline void designPass(Section& s, bool highPass, double hz)
{
    const double w = kTwoPi * limited(hz) / kRate;
    const double sn = std::sin(w), cs = std::cos(w);
    const double alpha = sn / 1.4;
    const double feed = highPass ? (1.0 + cs) / 2.0 : (1.0 - cs) / 2.0;
    const double middle = highPass ? -(1.0 + cs) : 1.0 - cs;
    const double a0 = 1.0 + alpha;
    s.b0 = rounded(feed / a0);
    s.b1 = rounded(middle / a0);
    s.b2 = rounded(feed / a0);
    s.a1 = rounded(-2.0 * cs / a0);
    s.a2 = rounded((1.0 - alpha) / a0);
}

// Low or high shelf at q 0.8: raw coefficients rounded to float, then each
// quotient rounded again.
inline void designShelf(Section& s, bool highShelf, double hz, double db)
{
    const double w = kTwoPi * limited(hz) / kRate;
    const double sn = std::sin(w), cs = std::cos(w);
    const double A = std::pow(10.0, db / 40.0);
    const double beta = std::sqrt(A) / 0.8;
    const double sign = highShelf ? -1.0 : 1.0;  // a high shelf swaps the signs of the cosine terms
    const double p = A + 1.0, m = A - 1.0;
    const auto f = [](double v) { return static_cast<double>(rounded(v)); };
    const double b0 = f(A * ((p - sign * (m * cs)) + beta * sn));
    const double b1 = f(highShelf ? (-2.0 * A) * (m + p * cs) : (A + A) * (m - p * cs));
    const double b2 = f(A * ((p - sign * (m * cs)) - beta * sn));
    const double a0 = f((p + sign * (m * cs)) + beta * sn);
    const double a1 = f(highShelf ? 2.0 * (m - p * cs) : -2.0 * (m + p * cs));
    const double a2 = f((p + sign * (m * cs)) - beta * sn);
    s.b0 = rounded(b0 / a0);
    s.b1 = rounded(b1 / a0);
    s.b2 = rounded(b2 / a0);
    s.a1 = rounded(a1 / a0);
    s.a2 = rounded(a2 / a0);
}

// The six designs of one block.
struct Chains {
    std::array<Section, 3> low{};
    std::array<Section, 3> high{};
};

// Edition 3's shelf gain in dB: -30 x strength^4, no deeper than the floor.
inline double shelfGainDb(float strength)
{
    const double db = -30.0 * std::pow(static_cast<double>(operand(strength)), 4.0);
    return db < kMinShelfGainDb ? kMinShelfGainDb : db;
}

inline Chains designChains(int edition, const Controls& c)
{
    Chains chains;
    const double lo = operand(c.lowCut), hi = operand(c.highCut);
    const double offsets[3] = {0.0, 150.0, 250.0};
    if (edition == 3) {
        const double db = shelfGainDb(c.strength);
        for (int k = 0; k < 3; ++k) {
            designShelf(chains.low[k], true, lo * 12800.0 + offsets[k], db);
            designShelf(chains.high[k], false, hi * 7000.0 - offsets[k], db);
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            designPass(chains.low[k], false, lo * 5000.0 + offsets[k]);
            designPass(chains.high[k], true, hi * 20000.0 - offsets[k]);
        }
    }
    return chains;
}

// The steady-state gain of a centre (left equal to right) sine at hz, from
// the chains' transfer functions: left out over left in.
inline double centreGain(int edition, const Controls& c, double hz)
{
    const Chains chains = designChains(edition, c);
    const std::complex<double> z1 = std::polar(1.0, -kTwoPi * hz / kRate);
    const auto response = [&](const std::array<Section, 3>& chain) {
        std::complex<double> h = 1.0;
        for (const Section& s : chain)
            h *= (static_cast<double>(s.b0) + static_cast<double>(s.b1) * z1 + static_cast<double>(s.b2) * z1 * z1) /
                 (1.0 + static_cast<double>(s.a1) * z1 + static_cast<double>(s.a2) * z1 * z1);
        return h;
    };
    const std::complex<double> low = response(chains.low), high = response(chains.high);
    const double s = c.strength;
    // With mid = 2 x left and no side, left out is yn / 2 (editions 1 and 3
    // halve; edition 2 scales by the output control, 0.5 by default).
    switch (edition) {
    case 1:
        return std::abs(s * (low + high) + (1.0 - s));
    case 2:
        return std::abs(s * (static_cast<double>(c.lowGain) * low + static_cast<double>(c.highGain) * high) +
                        (1.0 - s)) *
               2.0 * c.output;
    default:
        return std::abs(static_cast<double>(c.highGain) * high + static_cast<double>(c.lowGain) * low) * c.output;
    }
}

// The controls one frame's mix reads (each read once for the frame).
struct MixControls {
    float strength, lowGain, highGain, output;
};

// One frame's mix: the bands (and, cross-fading, the mid) combined in double
// and rounded to float as yn; left and right rebuilt from yn and the side in
// double, each rounded to float once.
inline void mix(int edition, const MixControls& c, float mid, float side, float low, float high, float& left,
                float& right)
{
    const double m = operand(mid), sd = operand(side), lo = operand(low), hi = operand(high);
    const double strength = operand(c.strength), gl = operand(c.lowGain), gh = operand(c.highGain);
    const double out = operand(c.output);
    if (edition == 1) {
        const double y = rounded((hi + lo) * strength + (1.0 - strength) * m);
        left = rounded((y + sd) / 2.0);
        right = rounded((y - sd) / 2.0);
    } else if (edition == 2) {
        const double bands = lo * gl + hi * gh;
        const double y = rounded(bands * strength + m * (1.0 - strength));
        left = rounded((y + sd) * out);
        right = rounded((y - sd) * out);
    } else {
        const double y = rounded(gh * hi + gl * lo);
        left = rounded((y + sd) / 2.0 * out);
        right = rounded((y - sd) / 2.0 * out);
    }
}

class Processor {
public:
    explicit Processor(int edition) : edition_(edition) {}

    // One block: returns left then right.
    void process(const Controls& c, const float* left, const float* right, float* outLeft, float* outRight, int frames)
    {
        for (auto& s : low_)
            s.restartIfNotFinite();
        for (auto& s : high_)
            s.restartIfNotFinite();
        design(c);
        if (frames <= 0)
            return;
        std::vector<float> mid(static_cast<std::size_t>(frames)), side(mid.size());
        for (std::size_t i = 0; i < mid.size(); ++i) {
            mid[i] = sum(left[i], right[i]);
            side[i] = difference(left[i], right[i]);
        }
        std::vector<float> low = mid, high = mid;
        for (auto& s : low_)
            s.run(low);
        for (auto& s : high_)
            s.run(high);
        const MixControls m = {c.strength, c.lowGain, c.highGain, c.output};
        for (std::size_t i = 0; i < mid.size(); ++i)
            mix(edition_, m, mid[i], side[i], low[i], high[i], outLeft[i], outRight[i]);
    }

private:
    // New coefficients, the histories carried on.
    void design(const Controls& c)
    {
        const Chains fresh = designChains(edition_, c);
        for (int k = 0; k < 3; ++k) {
            copyCoefficients(low_[k], fresh.low[k]);
            copyCoefficients(high_[k], fresh.high[k]);
        }
    }
    static void copyCoefficients(Section& to, const Section& from)
    {
        to.b0 = from.b0;
        to.b1 = from.b1;
        to.b2 = from.b2;
        to.a1 = from.a1;
        to.a2 = from.a2;
    }

    int edition_;
    std::array<Section, 3> low_{};
    std::array<Section, 3> high_{};
};

}  // namespace reference
