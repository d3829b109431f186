// What each edition's golden holds: a fixed seeded signal through
// non-default controls that change once, in uneven blocks; how to render it
// through a built module and through the second formulation; and the file.
#pragma once

#include <string>
#include <vector>

#include "test_signal.h"

namespace golden {

// Host values by control, set before the phase's first block.
struct Controls {
    float lowCut, highCut, strength, lowGain, highGain, output;
};

struct Phase {
    Controls controls;
    std::vector<int> blocks;  // frame counts, zero and negative ones included
};

struct Case {
    int edition;
    std::size_t frames;
    unsigned seed;
    std::vector<Phase> phases;  // the phases' blocks add up to frames
};

Case goldenCase(int edition);
lumeno_test::Stereo goldenInput(const Case& c);

// Through the built VST2 module at path, as a host drives it; false (and
// why) when it does not load.
bool renderModule(const Case& c, const std::string& path, lumeno_test::Stereo& out, std::string& error);
// Through the second formulation; subnormal tells whether its flush rules
// changed any value (a subnormal number came up somewhere).
lumeno_test::Stereo renderSecondFormulation(const Case& c, bool& subnormal);

// The golden file: a header of comments, then "frame left right" a line.
std::string fileName(int edition);
std::string goldenText(const Case& c, const lumeno_test::Stereo& samples);
bool parseGolden(const std::string& text, lumeno_test::Stereo& samples);

}  // namespace golden
