// Lumeno's engine: centre suppression with no plug-in format in sight. Mid
// (L + R) is replaced by a low band and a high band, each a cascade of three
// biquad sections; side (L - R) passes untouched, and left and right are
// rebuilt from the two. Every format layer drives one Engine per instance.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bandsplit_kernel.h"
#include "editions.h"

namespace lumeno {

// A control shared between the host's parameter thread and the audio thread:
// single relaxed 32-bit loads and stores, no ordering between controls.
using Control = std::atomic<float>;
static_assert(sizeof(Control) == 4 && Control::is_always_lock_free, "controls are plain 32-bit accesses");

class Engine {
public:
    // The designs compute at this rate whatever the host runs at.
    static constexpr int kDesignRate = 44100;
    // Display texts are at most this many characters (plus a terminator).
    static constexpr std::size_t kTextLength = 8;

    // Every control at its default host value, every section cleared.
    explicit Engine(const Edition& edition);

    const Edition& edition() const { return edition_; }
    int numParameters() const { return edition_.numParameters; }
    // Null outside 0 .. numParameters() - 1.
    const ParameterInfo* parameter(int index) const;

    // Every call below computes in the floating-point environment it needs
    // (fpenv.h), whatever the caller's, and gives the caller's back: the
    // format layers call straight through.

    // Any thread. A host value is what the host's generic control holds,
    // nominally 0 to 1; indices outside the edition's are ignored (and read 0).
    void setParameter(int index, float hostValue);
    float getParameter(int index) const;

    // The same for formats whose host values are doubles, 0 to 1 by
    // definition (VST3's normalized values): a value outside is taken to the
    // nearer end and rounded once to the float a host's control holds; NaN,
    // which names no value, is refused (false) and changes nothing, as is an
    // index outside the edition's.
    bool setNormalized(int index, double value);
    double normalized(int index) const;

    // Any thread. The display text of the control as it is now, or as it would
    // be at hostValue; at most n characters, terminated at text[n] (n + 1
    // bytes written). Nothing is written for an index outside the edition's.
    void displayText(int index, char* text, std::size_t n) const;
    void displayTextOf(int index, float hostValue, char* text, std::size_t n) const;
    // False, and nothing written, for NaN or an index outside the edition's.
    bool displayTextOfNormalized(int index, double value, char* text, std::size_t n) const;

    // Audio thread: no lock, no allocation, nothing that blocks. Two input and
    // two output channels; an output may be the same buffer as an input. A
    // block of no frames reads no pointer at all. Subnormals flush
    // (ScopedProcessingFpEnv): that is part of the results.
    void process(const float* const* inputs, float* const* outputs, int frames);

    // Audio thread, between blocks: every section's history back to silence.
    void reset();

private:
    Control& control(ControlId id) { return controls_[static_cast<int>(id)]; }
    const Control& control(ControlId id) const { return controls_[static_cast<int>(id)]; }
    void designSections();
    bandsplit::MixControls mixControls() const;

    // What the six designs last read, controls as bit patterns: equal bits
    // give equal coefficients, and a NaN equals only the same NaN.
    struct DesignInputs {
        std::uint32_t lowFreq, highFreq, strength;
        bool operator==(const DesignInputs& o) const
        {
            return lowFreq == o.lowFreq && highFreq == o.highFreq && strength == o.strength;
        }
    };

    const Edition& edition_;

    // The stored controls by ControlId (fLowFreq, fHighFreq, fStrength,
    // fLowGain, fHighGain, fOutput); an edition uses those it has.
    Control controls_[kNumControlIds];
    // What the host last gave the low cut: it reads this back, so a saved
    // project restores the same low cut instead of its square.
    Control fLowFreqHostValue;

    bandsplit::Sections sections;       // the six sections, coefficients and histories
    const bandsplit::Path kernelPath_;  // the fastest this CPU offers
    DesignInputs designedFor;
    bool designed;  // false until the first design step
};

}  // namespace lumeno
