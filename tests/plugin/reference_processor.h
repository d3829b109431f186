// A second formulation of the band-split processing, written for the tests
// from the processing rules alone: each chain runs stage by stage over the
// whole block (the plug-in runs frame by frame), with the same rounding
// points. Its designs call the same maths library as the plug-in (sin, cos,
// pow, sqrt), so agreement in the last bit rests on sharing that library.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace reference {

struct Controls {
    float lowCut = 0.003f;  // stored values, as the plug-in keeps them
    float highCut = 0.8f;
    float strength = 0.8f;
    float lowGain = 1.0f;
    float highGain = 1.0f;
    float output = 0.5f;
};

struct Section {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void run(std::vector<float>& signal)
    {
        for (float& x : signal) {
            double acc = static_cast<double>(b0) * x + static_cast<double>(b1) * x1;
            acc += static_cast<double>(b2) * x2;
            acc -= static_cast<double>(a1) * y1;
            acc -= static_cast<double>(a2) * y2;
            const auto y = static_cast<float>(acc);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    void restartIfNotFinite()
    {
        if (!(std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2)))
            x1 = x2 = y1 = y2 = 0.0f;
    }
};

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;  // 2 times the double nearest pi, exactly

inline double limited(double hz) { return hz > 0.49 * kRate ? 0.49 * kRate : hz; }

// Low-pass or high-pass at q 0.7: raw coefficients in double, one rounding.
inline void designPass(Section& s, bool highPass, double hz)
{
    const double w = kTwoPi * limited(hz) / kRate;
    const double sn = std::sin(w), cs = std::cos(w);
    const double alpha = sn / 1.4;
    const double feed = highPass ? (1.0 + cs) / 2.0 : (1.0 - cs) / 2.0;
    const double middle = highPass ? -(1.0 + cs) : 1.0 - cs;
    const double a0 = 1.0 + alpha;
    s.b0 = static_cast<float>(feed / a0);
    s.b1 = static_cast<float>(middle / a0);
    s.b2 = static_cast<float>(feed / a0);
    s.a1 = static_cast<float>(-2.0 * cs / a0);
    s.a2 = static_cast<float>((1.0 - alpha) / a0);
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
    const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const double b0 = f(A * ((p - sign * (m * cs)) + beta * sn));
    const double b1 = f(highShelf ? (-2.0 * A) * (m + p * cs) : (A + A) * (m - p * cs));
    const double b2 = f(A * ((p - sign * (m * cs)) - beta * sn));
    const double a0 = f((p + sign * (m * cs)) + beta * sn);
    const double a1 = f(highShelf ? 2.0 * (m - p * cs) : -2.0 * (m + p * cs));
    const double a2 = f((p + sign * (m * cs)) - beta * sn);
    s.b0 = static_cast<float>(b0 / a0);
    s.b1 = static_cast<float>(b1 / a0);
    s.b2 = static_cast<float>(b2 / a0);
    s.a1 = static_cast<float>(a1 / a0);
    s.a2 = static_cast<float>(a2 / a0);
}

// The six designs of one block.
struct Chains {
    std::array<Section, 3> low{};
    std::array<Section, 3> high{};
};

inline Chains designChains(int edition, const Controls& c)
{
    Chains chains;
    const double lo = c.lowCut, hi = c.highCut;
    const double offsets[3] = {0.0, 150.0, 250.0};
    if (edition == 3) {
        double db = -30.0 * std::pow(static_cast<double>(c.strength), 4.0);
        if (db < -120.0)
            db = -120.0;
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
        return std::abs(s * (static_cast<double>(c.lowGain) * low + static_cast<double>(c.highGain) * high) + (1.0 - s)) *
               2.0 * c.output;
    default:
        return std::abs(static_cast<double>(c.highGain) * high + static_cast<double>(c.lowGain) * low) * c.output;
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
            mid[i] = left[i] + right[i];
            side[i] = left[i] - right[i];
        }
        std::vector<float> low = mid, high = mid;
        for (auto& s : low_)
            s.run(low);
        for (auto& s : high_)
            s.run(high);
        for (std::size_t i = 0; i < mid.size(); ++i)
            mix(c, mid[i], side[i], low[i], high[i], outLeft[i], outRight[i]);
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

    void mix(const Controls& c, float mid, float side, float low, float high, float& left, float& right) const
    {
        const double s = c.strength, gl = c.lowGain, gh = c.highGain, out = c.output;
        float yn;
        switch (edition_) {
        case 1:
            yn = static_cast<float>((static_cast<double>(high) + low) * s + (1.0 - s) * mid);
            left = static_cast<float>((static_cast<double>(yn) + side) / 2.0);
            right = static_cast<float>((static_cast<double>(yn) - side) / 2.0);
            break;
        case 2:
            yn = static_cast<float>((low * gl + high * gh) * s + mid * (1.0 - s));
            left = static_cast<float>((static_cast<double>(yn) + side) * out);
            right = static_cast<float>((static_cast<double>(yn) - side) * out);
            break;
        default:
            yn = static_cast<float>(gh * high + gl * low);
            left = static_cast<float>((static_cast<double>(yn) + side) / 2.0 * out);
            right = static_cast<float>((static_cast<double>(yn) - side) / 2.0 * out);
            break;
        }
    }

    int edition_;
    std::array<Section, 3> low_{};
    std::array<Section, 3> high_{};
};

}  // namespace reference
