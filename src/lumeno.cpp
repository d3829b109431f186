#include "lumeno.h"

#include <cmath>
#include <cstring>
#include <new>

#include "../vst2/vsttext.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The low cut stores the square of the host value, never below its floor:
// the threshold is the square root of 0.003, compared in double.
constexpr double kLowCutThreshold = 0.05477225575;
constexpr float kLowCutFloor = 0.003f;
constexpr float kHighCutFloor = 0.25f;

// Stored controls above 1 are accepted, and a section designed at or past
// half the sample rate can turn unstable. Designs stop just below it; no
// control from 0 to 1 reaches the limit (at most 20000 Hz at 44100 Hz).
constexpr double kMaxDesignFraction = 0.49;
#if LUMENO_EDITION == 3
// A deeper shelf than this puts poles closer to the unit circle than float
// coefficients can hold; strengths from 0 to 1 stay within -30 dB.
constexpr double kMinShelfGainDb = -120.0;
#endif

double limitFrequency(double frequency, double sample_rate)
{
    const double limit = kMaxDesignFraction * sample_rate;
    return frequency > limit ? limit : frequency;  // NaN passes through
}

enum class Mapping { LowCut, HighCut, Plain };
enum class Display { LowCutHertz, HighCutHertz, Percent, Gain, Output };

struct ParameterInfo {
    const char* name;
    const char* label;
    Mapping mapping;
    Display display;
};

#if LUMENO_EDITION == 1
constexpr ParameterInfo kParameters[kNumParams] = {
    {"LowCut", "Hz", Mapping::LowCut, Display::LowCutHertz},
    {"HighCut", "Hz", Mapping::HighCut, Display::HighCutHertz},
    {"Strength", "%", Mapping::Plain, Display::Percent},
};
#else
constexpr ParameterInfo kParameters[kNumParams] = {
    {"Low cut", "Hz", Mapping::LowCut, Display::LowCutHertz},
    {"Low gain", "dB", Mapping::Plain, Display::Gain},
    {"High cut", "Hz", Mapping::HighCut, Display::HighCutHertz},
    {"High gain", "dB", Mapping::Plain, Display::Gain},  // reaches the host as "High gai"
    {"Strength", "%", Mapping::Plain, Display::Percent},
    {"Output", "dB", Mapping::Plain, Display::Output},
};
#endif

bool isValidIndex(VstInt32 index) { return index >= 0 && index < kNumParams; }

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bandsplit::Coefficients coefficientsOf(const Rbjfiltr& section)
{
    const Rbjfiltr::Coefficients c = section.coefficients();
    return {c.b0a0, c.b1a0, c.b2a0, c.a1a0, c.a2a0};
}

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) Lumeno(audioMaster);
}

Lumeno::Lumeno(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kNumParams)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueID);
    canProcessReplacing(true);

    fLowFreq.store(0.003f, kRelaxed);
    fHighFreq.store(0.8f, kRelaxed);
    fStrength.store(0.8f, kRelaxed);
#if LUMENO_EDITION != 1
    fLowGain.store(1.0f, kRelaxed);
    fHighGain.store(1.0f, kRelaxed);
    fOutput.store(0.5f, kRelaxed);
#endif
    fLowFreqHostValue.store(0.003f, kRelaxed);

    sampleRate = static_cast<int>(getSampleRate());  // truncation; the base's default 44100
    vst_strncpy(programName, "Default", kVstMaxProgNameLen);

    kernelPath = bandsplit::fastestPath();
    sections = {};  // cleared, like the six Rbjfiltr
    designedFor = {};
    designed = false;
}

Lumeno::~Lumeno() = default;

Control* Lumeno::controlAt(VstInt32 index)
{
#if LUMENO_EDITION == 1
    Control* const fields[kNumParams] = {&fLowFreq, &fHighFreq, &fStrength};
#else
    Control* const fields[kNumParams] = {&fLowFreq, &fLowGain, &fHighFreq, &fHighGain, &fStrength, &fOutput};
#endif
    return isValidIndex(index) ? fields[index] : nullptr;
}

void Lumeno::setParameter(VstInt32 index, float value)
{
    Control* field = controlAt(index);
    if (!field)
        return;
    switch (kParameters[index].mapping) {
    case Mapping::LowCut:
        fLowFreqHostValue.store(value, kRelaxed);
        // NaN is not below the threshold and stores its own square, NaN.
        field->store(static_cast<double>(value) < kLowCutThreshold ? kLowCutFloor : value * value, kRelaxed);
        break;
    case Mapping::HighCut:
        field->store(value < kHighCutFloor ? kHighCutFloor : value, kRelaxed);
        break;
    case Mapping::Plain:
        field->store(value, kRelaxed);
        break;
    }
}

float Lumeno::getParameter(VstInt32 index)
{
    Control* field = controlAt(index);
    if (!field)
        return 0.0f;
    if (kParameters[index].mapping == Mapping::LowCut)
        return fLowFreqHostValue.load(kRelaxed);
    return field->load(kRelaxed);
}

void Lumeno::getParameterName(VstInt32 index, char* text)
{
    if (isValidIndex(index))
        vst_strncpy(text, kParameters[index].name, kVstMaxParamStrLen);
}

void Lumeno::getParameterLabel(VstInt32 index, char* label)
{
    if (isValidIndex(index))
        vst_strncpy(label, kParameters[index].label, kVstMaxParamStrLen);
}

void Lumeno::getParameterDisplay(VstInt32 index, char* text)
{
    Control* field = controlAt(index);
    if (!field)
        return;
    const float stored = field->load(kRelaxed);
    // Each product is one float operation: the exact product rounded once.
    switch (kParameters[index].display) {
    case Display::LowCutHertz:
        float2string(stored * 5000.0f, text, kVstMaxParamStrLen);
        break;
    case Display::HighCutHertz:
        float2string(stored * 20000.0f, text, kVstMaxParamStrLen);
        break;
    case Display::Percent:
        float2string(stored * 100.0f, text, kVstMaxParamStrLen);
        break;
    case Display::Gain:
        dB2string(stored, text, kVstMaxParamStrLen);
        break;
    case Display::Output:
        dB2string(stored + stored, text, kVstMaxParamStrLen);
        break;
    }
}

void Lumeno::setProgramName(char* name) { vst_strncpy(programName, name, kVstMaxProgNameLen); }
void Lumeno::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen); }

bool Lumeno::getEffectName(char* name)
{
    vst_strncpy(name, "Lumeno", kVstMaxEffectNameLen);
    return true;
}

bool Lumeno::getVendorString(char* text)
{
    vst_strncpy(text, "Quorrel", kVstMaxVendorStrLen);
    return true;
}

bool Lumeno::getProductString(char* text)
{
    vst_strncpy(text, "Lumeno", kVstMaxProductStrLen);
    return true;
}

VstInt32 Lumeno::getVendorVersion() { return 1000; }

// A NaN or infinity that reached a section's history would otherwise stay
// there for the life of the instance; such a section restarts from silence.
void Lumeno::clearNonFiniteHistories() { bandsplit::clearNonFiniteHistories(sections); }

// The six designs depend only on the controls read here and the sample
// rate; when none of them changed since the last design, the coefficients
// would come out the same bits, and the design is skipped.
void Lumeno::designSections()
{
    // Each control is read once: the value compared is the value designed from.
    const float lowControl = fLowFreq.load(kRelaxed);
    const float highControl = fHighFreq.load(kRelaxed);
#if LUMENO_EDITION == 3
    const float strengthControl = fStrength.load(kRelaxed);
#else
    const float strengthControl = 0.0f;  // low-pass and high-pass designs have no gain
#endif
    const DesignInputs inputs = {bitsOf(lowControl), bitsOf(highControl), bitsOf(strengthControl), sampleRate};
    if (designed && inputs == designedFor)
        return;
    designedFor = inputs;
    designed = true;

    const double sample_rate = static_cast<double>(sampleRate);
    const double low = static_cast<double>(lowControl);
    const double high = static_cast<double>(highControl);
    auto design = [sample_rate](Rbjfiltr& section, int type, double frequency, double q, double db_gain) {
        section.calc_filter_coeffs(type, limitFrequency(frequency, sample_rate), sample_rate, q, db_gain);
    };
#if LUMENO_EDITION == 1 || LUMENO_EDITION == 2
    constexpr double q = 0.7;
    design(lp1, Rbjfiltr::kLowPass, low * 5000.0, q, 0.0);
    design(lp2, Rbjfiltr::kLowPass, low * 5000.0 + 150.0, q, 0.0);
    design(lp3, Rbjfiltr::kLowPass, low * 5000.0 + 250.0, q, 0.0);
    design(hp1, Rbjfiltr::kHighPass, high * 20000.0, q, 0.0);
    design(hp2, Rbjfiltr::kHighPass, high * 20000.0 - 150.0, q, 0.0);
    design(hp3, Rbjfiltr::kHighPass, high * 20000.0 - 250.0, q, 0.0);
#else
    constexpr double q = 0.8;
    const int wspf = 12800;  // the low-band chain's frequency scale
    const int wspl = 7000;   // the high-band chain's frequency scale
    double db_gain = -30.0 * std::pow(static_cast<double>(strengthControl), 4.0);
    if (db_gain < kMinShelfGainDb)
        db_gain = kMinShelfGainDb;
    design(lp1, Rbjfiltr::kHighShelf, low * wspf, q, db_gain);
    design(lp2, Rbjfiltr::kHighShelf, low * wspf + 150.0, q, db_gain);
    design(lp3, Rbjfiltr::kHighShelf, low * wspf + 250.0, q, db_gain);
    design(hp1, Rbjfiltr::kLowShelf, high * wspl, q, db_gain);
    design(hp2, Rbjfiltr::kLowShelf, high * wspl - 150.0, q, db_gain);
    design(hp3, Rbjfiltr::kLowShelf, high * wspl - 250.0, q, db_gain);
#endif
    const Rbjfiltr* const lowChain[3] = {&lp1, &lp2, &lp3};
    const Rbjfiltr* const highChain[3] = {&hp1, &hp2, &hp3};
    for (int place = 0; place < 3; ++place) {
        bandsplit::setCoefficients(sections, bandsplit::Chain::Low, place, coefficientsOf(*lowChain[place]));
        bandsplit::setCoefficients(sections, bandsplit::Chain::High, place, coefficientsOf(*highChain[place]));
    }
}

bandsplit::MixControls Lumeno::mixControls() const
{
#if LUMENO_EDITION == 1
    return {&fStrength, nullptr, nullptr, nullptr};
#elif LUMENO_EDITION == 2
    return {&fStrength, &fLowGain, &fHighGain, &fOutput};
#else
    return {nullptr, &fLowGain, &fHighGain, &fOutput};
#endif
}

void Lumeno::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    clearNonFiniteHistories();
    designSections();

    // Per frame: mid = left + right and side = left - right as floats, the mid
    // through lp1, lp2, lp3 and through hp1, hp2, hp3, then the edition's mix,
    // which reads its controls anew for every frame. Both inputs of a frame are
    // read before its outputs are written, so the buffers may be the same or
    // crossed.
    bandsplit::process<LUMENO_EDITION>(kernelPath, sections, mixControls(), inputs[0], inputs[1], outputs[0],
                                       outputs[1], sampleFrames);
}
