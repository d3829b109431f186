// One biquad section in direct form I, designed by the Audio EQ Cookbook
// formulas. Designs compute in double and round to float where marked; the
// per-sample step computes in double from float operands and rounds once.
#pragma once

#include <cmath>

#include "float_rounding.h"

class Rbjfiltr {
public:
    // The design kinds. Low-pass and high-pass take no gain; the shelves
    // round each raw coefficient to float before the division by a0.
    enum class Kind { LowPass, HighPass, LowShelf, HighShelf };

    struct Coefficients {
        float b0a0, b1a0, b2a0, a1a0, a2a0;
    };
    struct History {
        float ou1, ou2, in1, in2;
    };

    Rbjfiltr() = default;
    Rbjfiltr(const Coefficients& c, const History& h)
        : b0a0(c.b0a0),
          b1a0(c.b1a0),
          b2a0(c.b2a0),
          a1a0(c.a1a0),
          a2a0(c.a2a0),
          ou1(h.ou1),
          ou2(h.ou2),
          in1(h.in1),
          in2(h.in2)
    {
    }

    // y[n] = b0/a0 x[n] + b1/a0 x[n-1] + b2/a0 x[n-2] - a1/a0 y[n-1] - a2/a0 y[n-2]
    // Each product of two floats is exact in double; the sum runs left to
    // right in double and is rounded to float once.
    float filter(float in0)
    {
        const double sum =
            (((static_cast<double>(b0a0) * in0 + static_cast<double>(b1a0) * in1) + static_cast<double>(b2a0) * in2) -
             static_cast<double>(a1a0) * ou1) -
            static_cast<double>(a2a0) * ou2;
        const float yn = lumeno_fpenv::roundToFloat(sum);  // the section's one rounding point
        in2 = in1;
        in1 = in0;
        ou2 = ou1;
        ou1 = yn;
        return yn;
    }

    // Replaces the five coefficients; the history carries on. A value
    // outside the four kinds leaves the coefficients as they were.
    void calc_filter_coeffs(Kind type, double frequency, double sample_rate, double q, double db_gain)
    {
        if (type != Kind::LowPass && type != Kind::HighPass && type != Kind::LowShelf && type != Kind::HighShelf)
            return;
        const double temp_pi = 3.141592653589793;
        const double omega = (2.0 * temp_pi * frequency) / sample_rate;
        const double tsin = std::sin(omega);
        const double tcos = std::cos(omega);

        double b0, b1, b2, a0, a1, a2;
        if (type == Kind::LowPass || type == Kind::HighPass) {
            const double alpha = tsin / (2.0 * q);
            if (type == Kind::LowPass) {
                b0 = (1.0 - tcos) / 2.0;
                b1 = 1.0 - tcos;
                b2 = (1.0 - tcos) / 2.0;
            } else {
                b0 = (1.0 + tcos) / 2.0;
                b1 = -(1.0 + tcos);
                b2 = (1.0 + tcos) / 2.0;
            }
            a0 = 1.0 + alpha;
            a1 = -2.0 * tcos;
            a2 = 1.0 - alpha;
        } else {
            const double A = std::pow(10.0, db_gain / 40.0);
            const double beta = std::sqrt(A) / q;
            // Each raw coefficient is rounded to float before the division by a0.
            if (type == Kind::LowShelf) {
                b0 = roundedToFloat(A * (((A + 1.0) - (A - 1.0) * tcos) + beta * tsin));
                b1 = roundedToFloat((A + A) * ((A - 1.0) - (A + 1.0) * tcos));
                b2 = roundedToFloat(A * (((A + 1.0) - (A - 1.0) * tcos) - beta * tsin));
                a0 = roundedToFloat(((A + 1.0) + (A - 1.0) * tcos) + beta * tsin);
                a1 = roundedToFloat(-2.0 * ((A - 1.0) + (A + 1.0) * tcos));
                a2 = roundedToFloat(((A + 1.0) + (A - 1.0) * tcos) - beta * tsin);
            } else {
                b0 = roundedToFloat(A * (((A + 1.0) + (A - 1.0) * tcos) + beta * tsin));
                b1 = roundedToFloat((-2.0 * A) * ((A - 1.0) + (A + 1.0) * tcos));
                b2 = roundedToFloat(A * (((A + 1.0) + (A - 1.0) * tcos) - beta * tsin));
                a0 = roundedToFloat(((A + 1.0) - (A - 1.0) * tcos) + beta * tsin);
                a1 = roundedToFloat(2.0 * ((A - 1.0) - (A + 1.0) * tcos));
                a2 = roundedToFloat(((A + 1.0) - (A - 1.0) * tcos) - beta * tsin);
            }
        }
        // Normalized by a0 in double, each quotient rounded to float once.
        b0a0 = lumeno_fpenv::roundToFloat(b0 / a0);
        b1a0 = lumeno_fpenv::roundToFloat(b1 / a0);
        b2a0 = lumeno_fpenv::roundToFloat(b2 / a0);
        a1a0 = lumeno_fpenv::roundToFloat(a1 / a0);
        a2a0 = lumeno_fpenv::roundToFloat(a2 / a0);
    }

    Coefficients coefficients() const { return {b0a0, b1a0, b2a0, a1a0, a2a0}; }
    History history() const { return {ou1, ou2, in1, in2}; }

private:
    // The value rounded to float (as the processing rounds it) and held as a
    // double again, for the rest of the design's double arithmetic.
    static double roundedToFloat(double raw) { return static_cast<double>(lumeno_fpenv::roundToFloat(raw)); }

    float b0a0 = 0.0f;
    float b1a0 = 0.0f;
    float b2a0 = 0.0f;
    float a1a0 = 0.0f;
    float a2a0 = 0.0f;
    float ou1 = 0.0f;
    float ou2 = 0.0f;
    float in1 = 0.0f;
    float in2 = 0.0f;
};
