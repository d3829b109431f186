#include "lumeno.h"

#include <cmath>
#include <initializer_list>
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
// A deeper shelf than this puts poles closer to the unit circle than float
// coefficients can hold; strengths from 0 to 1 stay within -30 dB.
constexpr double kMinShelfGainDb = -120.0;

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
void Lumeno::clearNonFiniteHistories()
{
    for (Rbjfiltr* section : {&lp1, &lp2, &lp3, &hp1, &hp2, &hp3})
        if (!section->historyIsFinite())
            section->clearHistory();
}

void Lumeno::designSections()
{
    const double sample_rate = static_cast<double>(sampleRate);
    const double low = static_cast<double>(fLowFreq.load(kRelaxed));
    const double high = static_cast<double>(fHighFreq.load(kRelaxed));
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
    double db_gain = -30.0 * std::pow(static_cast<double>(fStrength.load(kRelaxed)), 4.0);
    if (db_gain < kMinShelfGainDb)
        db_gain = kMinShelfGainDb;
    design(lp1, Rbjfiltr::kHighShelf, low * wspf, q, db_gain);
    design(lp2, Rbjfiltr::kHighShelf, low * wspf + 150.0, q, db_gain);
    design(lp3, Rbjfiltr::kHighShelf, low * wspf + 250.0, q, db_gain);
    design(hp1, Rbjfiltr::kLowShelf, high * wspl, q, db_gain);
    design(hp2, Rbjfiltr::kLowShelf, high * wspl - 150.0, q, db_gain);
    design(hp3, Rbjfiltr::kLowShelf, high * wspl - 250.0, q, db_gain);
#endif
}

void Lumeno::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    float* in1 = inputs[0];
    float* in2 = inputs[1];
    float* out1 = outputs[0];
    float* out2 = outputs[1];

    clearNonFiniteHistories();
    designSections();

    // Both inputs of a frame are read before its outputs are written, so the
    // buffers may be the same or crossed. Every right-hand side below is
    // evaluated in double from float operands and rounded once, at the store.
    // Counting up: decrementing a count of INT32_MIN would overflow.
    for (VstInt32 frame = 0; frame < sampleFrames; ++frame) {
        const float left = *in1++;
        const float right = *in2++;
        const float mid = left + right;
        const float side = left - right;
        const float xn = mid;
        const float low = lp3.filter(lp2.filter(lp1.filter(xn)));
        const float high = hp3.filter(hp2.filter(hp1.filter(xn)));
#if LUMENO_EDITION == 1
        const double strength = fStrength.load(kRelaxed);
        const float yn = static_cast<float>((static_cast<double>(high) + low) * strength + (1.0 - strength) * mid);
        *out1++ = static_cast<float>((static_cast<double>(yn) + side) / 2.0);
        *out2++ = static_cast<float>((static_cast<double>(yn) - side) / 2.0);
#elif LUMENO_EDITION == 2
        const double strength = fStrength.load(kRelaxed);
        const double lowGain = fLowGain.load(kRelaxed);
        const double highGain = fHighGain.load(kRelaxed);
        const double output = fOutput.load(kRelaxed);
        const float yn = static_cast<float>((low * lowGain + high * highGain) * strength + mid * (1.0 - strength));
        *out1++ = static_cast<float>((static_cast<double>(yn) + side) * output);
        *out2++ = static_cast<float>((static_cast<double>(yn) - side) * output);
#else
        const double lowGain = fLowGain.load(kRelaxed);
        const double highGain = fHighGain.load(kRelaxed);
        const double output = fOutput.load(kRelaxed);
        const float yn = static_cast<float>(highGain * high + lowGain * low);
        *out1++ = static_cast<float>(((static_cast<double>(yn) + side) / 2.0) * output);
        *out2++ = static_cast<float>(((static_cast<double>(yn) - side) / 2.0) * output);
#endif
    }
}
