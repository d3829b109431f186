// A second formulation of Lumeno's processing, written from the processing
// rules and the behaviour we chose, not from the engine's code: the
// cookbook designs at 44100 Hz with their rounding points, the direct form I
// step, and each edition's mix, all as plain scalar code. It vouches for the
// goldens before they are written.
#pragma once

namespace golden {

class SecondFormulation {
public:
    explicit SecondFormulation(int edition);

    // A host value (0 to 1 nominally) for the parameter at index, numbered
    // as the edition numbers its parameters.
    void setParameter(int index, float hostValue);

    // One block, as the host's processReplacing gets it.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames);

    // Whether any history or output was subnormal: the goldens must not
    // depend on how a floating-point environment treats such numbers.
    bool sawSubnormal() const { return sawSubnormal_; }

private:
    struct Section {
        float b0a0 = 0, b1a0 = 0, b2a0 = 0, a1a0 = 0, a2a0 = 0;
        float ou1 = 0, ou2 = 0, in1 = 0, in2 = 0;
    };
    enum class Shape { LowPass, HighPass, LowShelf, HighShelf };

    static void design(Section& s, Shape shape, double frequency, double sample_rate, double q, double db_gain);
    float step(Section& s, float in0);
    void designAll();

    int edition_;
    // The stored controls, after each control's mapping from the host value.
    float fLowFreq = 0.003f, fHighFreq = 0.8f, fStrength = 0.8f;
    float fLowGain = 1.0f, fHighGain = 1.0f, fOutput = 0.5f;
    Section lp[3], hp[3];
    bool sawSubnormal_ = false;
};

}  // namespace golden
