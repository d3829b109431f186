// The parts of the demo: its test mix, what it measures in the rendered
// audio, and the picture of the responses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace render {

// The test mix, made from nothing but arithmetic: a centre voice,
// instruments panned hard left and right, a centre bass and a centre hi-hat.
struct DemoPart {
    std::string name;     // "centre voice"
    std::string content;  // "150 Hz to 4 kHz"
    std::vector<float> left, right;
};

struct DemoMix {
    int sampleRate = 44100;
    std::vector<DemoPart> parts;     // the mix is their sum
    std::vector<float> left, right;  // the mix
};

// The same mix on every run and every machine with IEEE doubles: the noise
// comes from a fixed seed.
DemoMix makeDemoMix(int sampleRate, double seconds);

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

// Pictures through gnuplot: a data file, the script that draws it, and the
// PNG, side by side in one folder so the user can draw it again.
struct Curve {
    std::string title;
    std::vector<double> db;  // one value per frequency
    std::string colour;      // "#rrggbb"
    bool dashed = false;
    int width = 2;  // line width; a wider line stays visible under one drawn on top
};

// Writes folder/NAME.dat and folder/NAME.gp and runs gnuplot in the folder to
// draw folder/NAME.png: level in dB over a log frequency axis. Returns false,
// with the reason in `why`, when gnuplot is not installed; throws
// Failure(kExitRenderFailed) when it fails, Failure(kExitOutput) when a file
// cannot be written.
bool plotResponses(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                   const std::vector<double>& frequencies, const std::vector<Curve>& curves, std::string& why);

}  // namespace render
