#include "parts.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Below this a level reads as silence rather than minus infinity.
constexpr double kFloorDb = -200.0;

double decibels(double powerRatio)
{
    return powerRatio > 0.0 ? std::max(kFloorDb, 10.0 * std::log10(powerRatio)) : kFloorDb;
}

}  // namespace

double energy(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0.0;
    for (float x : left)
        sum += double(x) * x;
    for (float x : right)
        sum += double(x) * x;
    return sum;
}

double levelChangeDb(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                     const std::vector<float>& outLeft, const std::vector<float>& outRight)
{
    return decibels(energy(outLeft, outRight) / energy(inLeft, inRight));
}

std::vector<double> logSpacedFrequencies(double low, double high, int count)
{
    std::vector<double> frequencies;
    for (int i = 0; i < count; ++i)
        frequencies.push_back(low * std::pow(high / low, double(i) / (count - 1)));
    return frequencies;
}

std::vector<double> magnitudeDb(const std::vector<float>& response, double height,
                                const std::vector<double>& frequencies, int sampleRate)
{
    std::vector<double> gains;
    for (double f : frequencies) {
        // e^(-i w n) by repeated rotation; over 2^16 steps its rounding error
        // stays near 1e-11, far below what a plot shows.
        const std::complex<double> rotation = std::polar(1.0, -2.0 * kPi * f / sampleRate);
        std::complex<double> phasor = 1.0, sum = 0.0;
        for (float h : response) {
            sum += double(h) * phasor;
            phasor *= rotation;
        }
        gains.push_back(decibels(std::norm(sum) / (height * height)));
    }
    return gains;
}

}  // namespace render
