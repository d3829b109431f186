/*
 * Times one edition's band split in four ways: the section-by-section baseline, the filter designs
 * alone, the block kernel on a given path, and the whole engine. Each public function does its
 * setup first, enters the processing floating-point environment, then repeats one call inside the
 * benchmark loop. StoredControls supplies the edition's defaults both to the designs, as plain
 * floats, and to the mixes, as pointers to its atomics. Filter state carries over from one
 * iteration to the next while the same input block is replayed. Block sizes must not exceed
 * benchsignal::kMaxFrames, the length of the shared buffers.
 */
#include "edition_bench.h"

#include <atomic>
#include <cmath>
#include <initializer_list>

#include "bandsplit_mix.h"
#include "chain_design.h"
#include "engine.h"
#include "fpenv.h"

namespace editionbench {
namespace {

using lumeno::ControlId;
using lumeno::Edition;
using lumeno::Mix;

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kDesignRate = lumeno::Engine::kDesignRate;

// Every control at the stored value of its default. For the defaults the
// stored value is the host value (the low cut's 0.003 is its own floor).
struct StoredControls {
    std::atomic<float> values[lumeno::kNumControlIds];

    explicit StoredControls(const Edition& edition)
    {
        // Controls that the edition's table doesn't list keep this 0, so forMix() and design()
        // never read an unset value.
        for (auto& v : values)
            v.store(0.0f, kRelaxed);
        for (int i = 0; i < edition.numParameters; ++i)
            at(edition.parameters[i].control).store(edition.parameters[i].defaultValue, kRelaxed);
    }
    std::atomic<float>& at(ControlId id) { return values[static_cast<int>(id)]; }
    float load(ControlId id) const { return values[static_cast<int>(id)].load(kRelaxed); }

    // Every control the mixes read; each mix reads the ones it has.
    bandsplit::MixControls forMix()
    {
        // These point into this object, so it must outlive the returned struct; a later store
        // through at() is visible to the mix without calling forMix() again.
        return {&at(ControlId::Strength), &at(ControlId::LowGain), &at(ControlId::HighGain), &at(ControlId::Output)};
    }
    lumeno::ChainCoefficients design(const Edition& edition) const
    {
        return lumeno::designChains(edition, load(ControlId::LowCut), load(ControlId::HighCut),
                                    load(ControlId::Strength), kDesignRate);
    }
};

// The baseline: each block checks the histories, designs all six sections
// and runs every frame through six filter() calls and the mix.
template <Mix kMix>
class Literal {
public:
    // Only a reference to the edition is kept, so the edition must outlive this object.
    explicit Literal(const Edition& edition) : edition_(edition), controls_(edition) {}

    void processReplacing(float** inputs, float** outputs, int sampleFrames)
    {
        const float* in1 = inputs[0];
        const float* in2 = inputs[1];
        float* out1 = outputs[0];
        float* out2 = outputs[1];

        // This must come before the designs: designSections() carries each history into the new
        // section, so a NaN or infinity left there would survive the redesign.
        clearNonFiniteHistories();
        designSections();

        const bandsplit::MixControls mix = controls_.forMix();
        for (int frame = 0; frame < sampleFrames; ++frame) {
            const float left = *in1++;
            const float right = *in2++;
            // Sum and difference are not halved: left 0.5 and right 0.25 give mid 0.75 and side
            // 0.25. Only mid is filtered; side reaches the mix untouched.
            const float mid = left + right;
            const float side = left - right;
            // The innermost call runs first, so the sample passes sections 0, 1 and 2 in that
            // order, each fed by the one before.
            const float low = lp[2].filter(lp[1].filter(lp[0].filter(mid)));
            const float high = hp[2].filter(hp[1].filter(hp[0].filter(mid)));
            bandsplit::mixFrame<kMix>(mix, mid, side, low, high, out1++, out2++);
        }
    }

    void designSections()
    {
        const lumeno::ChainCoefficients chains = controls_.design(edition_);
        for (int k = 0; k < 3; ++k) {
            // Passing the old history on keeps the filter running across the block boundary
            // instead of restarting it with each design.
            lp[k] = Rbjfiltr(chains.low[k], lp[k].history());
            hp[k] = Rbjfiltr(chains.high[k], hp[k].history());
        }
    }

private:
    void clearNonFiniteHistories()
    {
        for (Rbjfiltr* section : {&lp[0], &lp[1], &lp[2], &hp[0], &hp[1], &hp[2]}) {
            const Rbjfiltr::History h = section->history();
            // One non-finite value is enough to reset the section, since feedback would keep it
            // circulating. The other sections keep their histories.
            if (!(std::isfinite(h.ou1) && std::isfinite(h.ou2) && std::isfinite(h.in1) && std::isfinite(h.in2)))
                *section = Rbjfiltr(section->coefficients(), {});
        }
    }

    const Edition& edition_;
    StoredControls controls_;
    Rbjfiltr lp[3];
    Rbjfiltr hp[3];
};

template <Mix kMix>
void runLiteral(benchmark::State& state, const Edition& edition, int frames)
{
    Literal<kMix> literal(edition);
    // The casts only satisfy the float** signature; processReplacing reads the inputs and never
    // writes them.
    float* inputs[2] = {const_cast<float*>(benchsignal::left()), const_cast<float*>(benchsignal::right())};
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    ScopedProcessingFpEnv env;
    for (auto _ : state) {
        literal.processReplacing(inputs, outputs, frames);
        // Makes the compiler treat the output buffers as observed, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, frames);
}

template <Mix kMix>
void runKernel(benchmark::State& state, const Edition& edition, bandsplit::Path path, int frames)
{
    StoredControls controls(edition);
    bandsplit::Sections sections{};
    const lumeno::ChainCoefficients chains = controls.design(edition);
    for (int k = 0; k < 3; ++k) {
        // Designed once, before the timed loop, so that the loop measures filtering and mixing
        // alone.
        bandsplit::setCoefficients(sections, bandsplit::Chain::Low, k, chains.low[k]);
        bandsplit::setCoefficients(sections, bandsplit::Chain::High, k, chains.high[k]);
    }
    const bandsplit::MixControls mix = controls.forMix();
    ScopedProcessingFpEnv env;
    for (auto _ : state) {
        bandsplit::process<kMix>(path, sections, mix, benchsignal::left(), benchsignal::right(), benchsignal::outLeft(),
                                 benchsignal::outRight(), frames);
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, frames);
}

}  // namespace

void literalBlocks(benchmark::State& state, const Edition& edition, int frames)
{
    // Turns the runtime mix into a template argument once, before timing starts.
    switch (edition.mix) {
    case Mix::CrossFade:
        return runLiteral<Mix::CrossFade>(state, edition, frames);
    case Mix::WeightedCrossFade:
        return runLiteral<Mix::WeightedCrossFade>(state, edition, frames);
    case Mix::Shelves:
        return runLiteral<Mix::Shelves>(state, edition, frames);
    }
}

void designs(benchmark::State& state, const Edition& edition)
{
    const StoredControls controls(edition);
    ScopedProcessingFpEnv env;
    for (auto _ : state) {
        lumeno::ChainCoefficients chains = controls.design(edition);
        // Nothing else reads the result, so without this the compiler could discard the design
        // work being timed.
        benchmark::DoNotOptimize(chains);
    }
}

void kernelBlocks(benchmark::State& state, const Edition& edition, bandsplit::Path path, int frames)
{
    // Checked before any kernel code runs, because executing instructions the CPU lacks would end
    // the whole program; this way only the one benchmark is skipped.
    if (!bandsplit::isSupported(path)) {
        state.SkipWithError("this CPU does not run the path");
        return;
    }
    switch (edition.mix) {
    case Mix::CrossFade:
        return runKernel<Mix::CrossFade>(state, edition, path, frames);
    case Mix::WeightedCrossFade:
        return runKernel<Mix::WeightedCrossFade>(state, edition, path, frames);
    case Mix::Shelves:
        return runKernel<Mix::Shelves>(state, edition, path, frames);
    }
}

void engineBlocks(benchmark::State& state, const Edition& edition, int frames)
{
    // Built outside the loop, so construction isn't timed and later iterations meet an engine that
    // has already run.
    lumeno::Engine engine(edition);
    const float* inputs[2] = {benchsignal::left(), benchsignal::right()};
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    ScopedProcessingFpEnv env;
    for (auto _ : state) {
        engine.process(inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    // With 0 frames this adds no counters, leaving only the time per call.
    benchsignal::countFrames(state, frames);
}

}  // namespace editionbench
