// The demo's test mix, made from nothing but arithmetic: a centre voice,
// instruments panned hard left and right, a centre bass and a centre hi-hat.
#pragma once

#include <string>
#include <vector>

namespace render {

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

}  // namespace render
