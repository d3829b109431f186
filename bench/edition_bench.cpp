// Compiled once per edition (LUMENO_EDITION), each copy in a namespace of
// its own, so that the three editions' Rbjfiltr classes do not meet.
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "edition_bench.h"

#define LUMENO_BENCH_CAT2(a, b) a##b
#define LUMENO_BENCH_CAT(a, b) LUMENO_BENCH_CAT2(a, b)
#define LUMENO_BENCH_NS LUMENO_BENCH_CAT(edition, LUMENO_EDITION)

namespace LUMENO_BENCH_NS {

#include "rbjfilter.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The processing as the plug-in first had it, kept here as the baseline:
// its members, its design step and its frame loop, unchanged.
class Literal {
public:
    Literal()
    {
        fLowFreq.store(0.003f, kRelaxed);
        fHighFreq.store(0.8f, kRelaxed);
        fStrength.store(0.8f, kRelaxed);
#if LUMENO_EDITION != 1
        fLowGain.store(1.0f, kRelaxed);
        fHighGain.store(1.0f, kRelaxed);
        fOutput.store(0.5f, kRelaxed);
#endif
    }

    void processReplacing(float** inputs, float** outputs, int sampleFrames)
    {
        float* in1 = inputs[0];
        float* in2 = inputs[1];
        float* out1 = outputs[0];
        float* out2 = outputs[1];

        clearNonFiniteHistories();
        designSections();

        for (int frame = 0; frame < sampleFrames; ++frame) {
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

    void clearNonFiniteHistories()
    {
        for (Rbjfiltr* section : {&lp1, &lp2, &lp3, &hp1, &hp2, &hp3})
            if (!section->historyIsFinite())
                section->clearHistory();
    }

    void designSections()
    {
        const double sample_rate = static_cast<double>(sampleRate);
        const double low = static_cast<double>(fLowFreq.load(kRelaxed));
        const double high = static_cast<double>(fHighFreq.load(kRelaxed));
        auto design = [sample_rate](Rbjfiltr& section, int type, double frequency, double q, double db_gain) {
            const double limit = 0.49 * sample_rate;
            section.calc_filter_coeffs(type, frequency > limit ? limit : frequency, sample_rate, q, db_gain);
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
        const int wspf = 12800;
        const int wspl = 7000;
        double db_gain = -30.0 * std::pow(static_cast<double>(fStrength.load(kRelaxed)), 4.0);
        if (db_gain < -120.0)
            db_gain = -120.0;
        design(lp1, Rbjfiltr::kHighShelf, low * wspf, q, db_gain);
        design(lp2, Rbjfiltr::kHighShelf, low * wspf + 150.0, q, db_gain);
        design(lp3, Rbjfiltr::kHighShelf, low * wspf + 250.0, q, db_gain);
        design(hp1, Rbjfiltr::kLowShelf, high * wspl, q, db_gain);
        design(hp2, Rbjfiltr::kLowShelf, high * wspl - 150.0, q, db_gain);
        design(hp3, Rbjfiltr::kLowShelf, high * wspl - 250.0, q, db_gain);
#endif
    }

    bandsplit::Sections sections() const
    {
        bandsplit::Sections s{};
        const Rbjfiltr* const low[3] = {&lp1, &lp2, &lp3};
        const Rbjfiltr* const high[3] = {&hp1, &hp2, &hp3};
        for (int k = 0; k < 3; ++k) {
            set(s, bandsplit::Chain::Low, k, *low[k]);
            set(s, bandsplit::Chain::High, k, *high[k]);
        }
        return s;
    }

    bandsplit::MixControls mixControls() const
    {
#if LUMENO_EDITION == 1
        return {&fStrength, nullptr, nullptr, nullptr};
#elif LUMENO_EDITION == 2
        return {&fStrength, &fLowGain, &fHighGain, &fOutput};
#else
        return {nullptr, &fLowGain, &fHighGain, &fOutput};
#endif
    }

private:
    static void set(bandsplit::Sections& s, bandsplit::Chain chain, int place, const Rbjfiltr& f)
    {
        const auto c = f.coefficients();
        const auto h = f.history();
        bandsplit::setCoefficients(s, chain, place, {c.b0a0, c.b1a0, c.b2a0, c.a1a0, c.a2a0});
        bandsplit::setHistory(s, chain, place, {h.ou1, h.ou2, h.in1, h.in2});
    }

    std::atomic<float> fLowFreq, fHighFreq, fStrength;
#if LUMENO_EDITION != 1
    std::atomic<float> fLowGain, fHighGain, fOutput;
#endif
    Rbjfiltr lp1, lp2, lp3;
    Rbjfiltr hp1, hp2, hp3;
    int sampleRate = 44100;
};

}  // namespace

void literalBlocks(benchmark::State& state, int frames)
{
    Literal literal;
    float* inputs[2] = {const_cast<float*>(benchsignal::left()), const_cast<float*>(benchsignal::right())};
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    for (auto _ : state) {
        literal.processReplacing(inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, frames);
}

void designs(benchmark::State& state)
{
    Literal literal;
    for (auto _ : state) {
        literal.designSections();
        benchmark::ClobberMemory();
    }
}

void kernelBlocks(benchmark::State& state, bandsplit::Path path, int frames)
{
    if (!bandsplit::isSupported(path)) {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    Literal literal;
    literal.designSections();
    bandsplit::Sections sections = literal.sections();
    const bandsplit::MixControls controls = literal.mixControls();
    for (auto _ : state) {
        bandsplit::process<LUMENO_EDITION>(path, sections, controls, benchsignal::left(), benchsignal::right(),
                                           benchsignal::outLeft(), benchsignal::outRight(), frames);
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, frames);
}

}  // namespace LUMENO_BENCH_NS
