#include "editions.h"

namespace lumeno {
namespace {

using Kind = Rbjfiltr::Kind;

constexpr ParameterInfo kParameters1[] = {
    {ControlId::LowCut, "LowCut", "LowCut", "Hz", 0.003f},
    {ControlId::HighCut, "HighCut", "HighCut", "Hz", 0.8f},
    {ControlId::Strength, "Strength", "Strength", "%", 0.8f},
};

// Editions 2 and 3 share their parameters.
constexpr ParameterInfo kParameters23[] = {
    {ControlId::LowCut, "Low cut", "Low cut", "Hz", 0.003f},
    {ControlId::LowGain, "Low gain", "Low gain", "dB", 1.0f},
    {ControlId::HighCut, "High cut", "High cut", "Hz", 0.8f},
    {ControlId::HighGain, "High gain", "High gai", "dB", 1.0f},
    {ControlId::Strength, "Strength", "Strength", "%", 0.8f},
    {ControlId::Output, "Output", "Output", "dB", 0.5f},
};

// Editions 1 and 2: low-pass and high-pass chains whose corners spread
// upwards and downwards from the cut frequency.
constexpr Chains kPassChains = {
    {{Kind::LowPass, ControlId::LowCut, 5000.0, 0.0},
     {Kind::LowPass, ControlId::LowCut, 5000.0, 150.0},
     {Kind::LowPass, ControlId::LowCut, 5000.0, 250.0}},
    {{Kind::HighPass, ControlId::HighCut, 20000.0, 0.0},
     {Kind::HighPass, ControlId::HighCut, 20000.0, -150.0},
     {Kind::HighPass, ControlId::HighCut, 20000.0, -250.0}},
};

// Edition 3: the low-band chain is a high shelf, the high-band chain a low
// shelf, each on a frequency scale of its own.
constexpr Chains kShelfChains = {
    {{Kind::HighShelf, ControlId::LowCut, 12800.0, 0.0},
     {Kind::HighShelf, ControlId::LowCut, 12800.0, 150.0},
     {Kind::HighShelf, ControlId::LowCut, 12800.0, 250.0}},
    {{Kind::LowShelf, ControlId::HighCut, 7000.0, 0.0},
     {Kind::LowShelf, ControlId::HighCut, 7000.0, -150.0},
     {Kind::LowShelf, ControlId::HighCut, 7000.0, -250.0}},
};

constexpr Edition kEditions[kNumEditions] = {
    {1, kParameters1, 3, kPassChains, 0.7, ShelfGain::None, Mix::CrossFade},
    {2, kParameters23, 6, kPassChains, 0.7, ShelfGain::None, Mix::WeightedCrossFade},
    {3, kParameters23, 6, kShelfChains, 0.8, ShelfGain::StrengthToFourth, Mix::Shelves},
};

}  // namespace

const Edition* editionTable(int number)
{
    return number >= 1 && number <= kNumEditions ? &kEditions[number - 1] : nullptr;
}

}  // namespace lumeno
