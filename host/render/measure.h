// What the demo measures in the rendered audio.
#pragma once

#include <vector>

namespace render {

// Sum of squares of both channels.
double energy(const std::vector<float>& left, const std::vector<float>& right);

// The level change from input to output in dB, from the energy of both
// channels of each.
double levelChangeDb(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                     const std::vector<float>& outLeft, const std::vector<float>& outRight);

// `count` frequencies from low to high, equally spaced on a log scale.
std::vector<double> logSpacedFrequencies(double low, double high, int count);

// The gain in dB at each frequency of a system whose response to an impulse
// of `height` is `response`: the discrete-time Fourier transform of the
// response, taken at each frequency, divided by the height.
std::vector<double> magnitudeDb(const std::vector<float>& response, double height,
                                const std::vector<double>& frequencies, int sampleRate);

}  // namespace render
