// Lumeno: centre suppression. Mid (L + R) is replaced by a low band and a
// high band, each a cascade of three biquad sections; side (L - R) passes
// untouched, and left and right are rebuilt from the two.
#pragma once

#include <atomic>

#include <cstdint>

#include "../vst2/audioeffect.h"
#include "bandsplit_kernel.h"
#include "edition.h"
#include "rbjfilter.h"

#if LUMENO_EDITION == 1
enum { kLowFreq = 0, kHighFreq = 1, kStrength = 2, kNumParams = 3 };
#else
enum { kLowFreq = 0, kLowGain = 1, kHighFreq = 2, kHighGain = 3, kStrength = 4, kOutput = 5, kNumParams = 6 };
#endif

// A control shared between the host's parameter thread and the audio thread:
// single relaxed 32-bit loads and stores, no ordering between controls.
using Control = std::atomic<float>;
static_assert(sizeof(Control) == 4 && Control::is_always_lock_free, "controls are plain 32-bit accesses");

class Lumeno : public AudioEffectX {
public:
    explicit Lumeno(audioMasterCallback audioMaster);
    ~Lumeno() override;

    // Audio thread: no lock, no allocation, nothing that blocks.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Any host thread.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void setProgramName(char* name) override;
    void getProgramName(char* name) override;

    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

    static constexpr VstInt32 kUniqueID = 5329484;

private:
    Control* controlAt(VstInt32 index);  // null outside the edition's indices
    void clearNonFiniteHistories();
    void designSections();
    bandsplit::MixControls mixControls() const;

    // What the six designs last read, controls as bit patterns: equal bits
    // give equal coefficients, and a NaN equals only the same NaN.
    struct DesignInputs {
        std::uint32_t lowFreq, highFreq, strength;
        int sampleRate;
        bool operator==(const DesignInputs& o) const
        {
            return lowFreq == o.lowFreq && highFreq == o.highFreq && strength == o.strength &&
                   sampleRate == o.sampleRate;
        }
    };

    Control fLowFreq;
    Control fHighFreq;
    Control fStrength;
#if LUMENO_EDITION != 1
    Control fLowGain;
    Control fHighGain;
    Control fOutput;
#endif
    // What the host last gave the low cut: it reads this back, so a saved
    // project restores the same low cut instead of its square.
    Control fLowFreqHostValue;

    // The sections are designed here; the block kernels run them from
    // sections, which holds their coefficients and histories as the kernels
    // compute with them (so lp1..hp3 keep only the coefficients).
    Rbjfiltr lp1, lp2, lp3;  // the low-band chain
    Rbjfiltr hp1, hp2, hp3;  // the high-band chain
    bandsplit::Sections sections;

    int sampleRate;
    char programName[kVstMaxProgNameLen + 1];

    bandsplit::Path kernelPath;  // the fastest this CPU runs
    DesignInputs designedFor;
    bool designed;  // false until the first design step
};
