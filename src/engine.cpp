#include "engine.h"

#include <cstring>

#include "chain_design.h"
#include "float_rounding.h"
#include "fpenv.h"
#include "text.h"

namespace lumeno {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The low cut stores the square of the host value, never below its floor:
// the threshold is the square root of 0.003, compared in double.
constexpr double kLowCutThreshold = 0.05477225575;
constexpr float kLowCutFloor = 0.003f;
constexpr float kHighCutFloor = 0.25f;

// The stored value of a control set to a host value.
float storedValue(ControlId id, float hostValue)
{
    switch (id) {
    case ControlId::LowCut:
        // NaN is not below the threshold and stores its own square, NaN.
        return static_cast<double>(hostValue) < kLowCutThreshold ? kLowCutFloor : hostValue * hostValue;
    case ControlId::HighCut:
        return hostValue < kHighCutFloor ? kHighCutFloor : hostValue;
    default:
        return hostValue;
    }
}

// The display text of a stored value. Each product is one float operation:
// the exact product rounded once.
void storedText(ControlId id, float stored, char* text, std::size_t n)
{
    switch (id) {
    case ControlId::LowCut:
        float2string(stored * 5000.0f, text, n);
        break;
    case ControlId::HighCut:
        float2string(stored * 20000.0f, text, n);
        break;
    case ControlId::Strength:
        float2string(stored * 100.0f, text, n);
        break;
    case ControlId::LowGain:
    case ControlId::HighGain:
        dB2string(stored, text, n);
        break;
    case ControlId::Output:
        dB2string(stored + stored, text, n);  // 0.5 shows as 0 dB
        break;
    }
}

// A normalized value as the host value a VST2 host would send.
bool hostValueOf(double normalized, float& hostValue)
{
    if (normalized != normalized)
        return false;
    const double inRange = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
    hostValue = lumeno_fpenv::roundToFloat(inRange);  // the float a host's control holds
    return true;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

Engine::Engine(const Edition& edition)
    : edition_(edition), sections{}, kernelPath_(bandsplit::fastestPath()), designedFor{}, designed(false)
{
    ScopedPluginFpEnv fpEnv;
    for (Control& c : controls_)
        c.store(0.0f, kRelaxed);
    fLowFreqHostValue.store(0.0f, kRelaxed);
    for (int i = 0; i < edition.numParameters; ++i)
        setParameter(i, edition.parameters[i].defaultValue);
}

const ParameterInfo* Engine::parameter(int index) const
{
    return index >= 0 && index < edition_.numParameters ? &edition_.parameters[index] : nullptr;
}

void Engine::setParameter(int index, float hostValue)
{
    const ParameterInfo* info = parameter(index);
    if (!info)
        return;
    ScopedPluginFpEnv fpEnv;
    if (info->control == ControlId::LowCut)
        fLowFreqHostValue.store(hostValue, kRelaxed);
    control(info->control).store(storedValue(info->control, hostValue), kRelaxed);
}

// A load and nothing else: no guard.
float Engine::getParameter(int index) const
{
    const ParameterInfo* info = parameter(index);
    if (!info)
        return 0.0f;
    if (info->control == ControlId::LowCut)
        return fLowFreqHostValue.load(kRelaxed);
    return control(info->control).load(kRelaxed);
}

bool Engine::setNormalized(int index, double value)
{
    ScopedPluginFpEnv fpEnv;
    float hostValue = 0.0f;
    if (!parameter(index) || !hostValueOf(value, hostValue))
        return false;
    setParameter(index, hostValue);
    return true;
}

// Widened in the plug-in's environment: a host that reads subnormals as zero
// would otherwise get 0 for a control it set to a subnormal value.
double Engine::normalized(int index) const
{
    ScopedPluginFpEnv fpEnv;
    double widened = static_cast<double>(getParameter(index));
    lumeno_fpenv::settle(widened);
    return widened;
}

void Engine::displayText(int index, char* text, std::size_t n) const
{
    if (const ParameterInfo* info = parameter(index)) {
        ScopedPluginFpEnv fpEnv;
        storedText(info->control, control(info->control).load(kRelaxed), text, n);
    }
}

void Engine::displayTextOf(int index, float hostValue, char* text, std::size_t n) const
{
    if (const ParameterInfo* info = parameter(index)) {
        ScopedPluginFpEnv fpEnv;
        storedText(info->control, storedValue(info->control, hostValue), text, n);
    }
}

bool Engine::displayTextOfNormalized(int index, double value, char* text, std::size_t n) const
{
    ScopedPluginFpEnv fpEnv;
    float hostValue = 0.0f;
    if (!parameter(index) || !hostValueOf(value, hostValue))
        return false;
    displayTextOf(index, hostValue, text, n);
    return true;
}

// Zeros written over the histories compute nothing: no guard.
void Engine::reset()
{
    for (int place = 0; place < 3; ++place) {
        bandsplit::setHistory(sections, bandsplit::Chain::Low, place, {});
        bandsplit::setHistory(sections, bandsplit::Chain::High, place, {});
    }
}

// The six designs depend only on the controls read here (the design rate
// is a constant); when none of them changed since the last design, the
// coefficients would come out the same bits, and the design is skipped.
void Engine::designSections()
{
    // Each control is read once: the value compared is the value designed from.
    const float lowControl = control(ControlId::LowCut).load(kRelaxed);
    const float highControl = control(ControlId::HighCut).load(kRelaxed);
    const bool shelves = edition_.shelfGain == ShelfGain::StrengthToFourth;
    // Low-pass and high-pass designs have no gain and read no strength.
    const float strengthControl = shelves ? control(ControlId::Strength).load(kRelaxed) : 0.0f;
    const DesignInputs inputs = {bitsOf(lowControl), bitsOf(highControl), bitsOf(strengthControl)};
    if (designed && inputs == designedFor)
        return;
    designedFor = inputs;
    designed = true;

    const ChainCoefficients chains =
        designChains(edition_, lowControl, highControl, strengthControl, static_cast<double>(kDesignRate));
    for (int place = 0; place < 3; ++place) {
        bandsplit::setCoefficients(sections, bandsplit::Chain::Low, place, chains.low[place]);
        bandsplit::setCoefficients(sections, bandsplit::Chain::High, place, chains.high[place]);
    }
}

bandsplit::MixControls Engine::mixControls() const
{
    const Control* strength = &control(ControlId::Strength);
    const Control* lowGain = &control(ControlId::LowGain);
    const Control* highGain = &control(ControlId::HighGain);
    const Control* output = &control(ControlId::Output);
    switch (edition_.mix) {
    case Mix::CrossFade:
        return {strength, nullptr, nullptr, nullptr};
    case Mix::WeightedCrossFade:
        return {strength, lowGain, highGain, output};
    case Mix::Shelves:
        break;
    }
    return {nullptr, lowGain, highGain, output};
}

void Engine::process(const float* const* inputs, float* const* outputs, int frames)
{
    if (frames <= 0)
        return;
    ScopedProcessingFpEnv fpEnv;
    // A NaN or infinity that reached a section's history would otherwise stay
    // there for the life of the instance; such a section restarts from silence.
    bandsplit::clearNonFiniteHistories(sections);
    designSections();

    // Per frame: mid = left + right and side = left - right as floats, the mid
    // through lp1, lp2, lp3 and through hp1, hp2, hp3, then the edition's mix,
    // which reads its controls anew for every frame.
    const bandsplit::MixControls mix = mixControls();
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    switch (edition_.mix) {
    case Mix::CrossFade:
        bandsplit::process<Mix::CrossFade>(kernelPath_, sections, mix, inLeft, inRight, outLeft, outRight, frames);
        break;
    case Mix::WeightedCrossFade:
        bandsplit::process<Mix::WeightedCrossFade>(kernelPath_, sections, mix, inLeft, inRight, outLeft, outRight,
                                                   frames);
        break;
    case Mix::Shelves:
        bandsplit::process<Mix::Shelves>(kernelPath_, sections, mix, inLeft, inRight, outLeft, outRight, frames);
        break;
    }
}

}  // namespace lumeno
