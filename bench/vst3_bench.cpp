/*
 * Times one edition's VST3 bundle through a host's usual sequence: open the module, create an
 * instance, start processing, then run the same block again and again. A failure in any setup step
 * marks the benchmark as skipped and returns before the timed loop.
 */
#include "vst3_bench.h"

#include <memory>
#include <string>

#include "edition_bench.h"
#include "vst3_host.h"

namespace vst3bench {
namespace {

const char* const kBundles[] = {LUMENO_VST3_BUNDLE1, LUMENO_VST3_BUNDLE2, LUMENO_VST3_BUNDLE3};
// The strength control's id: edition 1 numbers it 2, editions 2 and 3 4.
const vst3::ParamID kStrengthIds[] = {2, 4, 4};

}  // namespace

void processBlocks(benchmark::State& state, int edition, int frames, int changes)
{
    std::string error;
    auto module = vst3host::Module::open(kBundles[edition - 1], error);
    vst3::PClassInfo info{};
    if (!module || module->factory()->getClassInfo(0, &info) != vst3::kResultOk) {
        state.SkipWithError((std::string(kBundles[edition - 1]) + ": " + error).c_str());
        return;
    }
    // The factory's first class is the one created; its 16 id bytes are copied into the Uid that
    // create takes.
    vst3::Uid classId{};
    for (int i = 0; i < 16; ++i)
        classId.bytes[i] = info.cid[i];
    vst3host::HostApplication host;
    auto instance = vst3host::Instance::create(*module, classId, &host, error);
    if (!instance || !instance->startProcessing(frames)) {
        state.SkipWithError(("no instance: " + error).c_str());
        return;
    }
    // Strength moves between two values, so every piece runs at another one.
    vst3host::ParameterChanges points;
    // With 512 frames and 3 changes the offsets are 128, 256 and 384, and the values 0.6, 0.5,
    // 0.6.
    for (int c = 1; c <= changes; ++c)
        points.add(kStrengthIds[edition - 1], c * frames / (changes + 1), c % 2 ? 0.6 : 0.5);
    float* inL = const_cast<float*>(benchsignal::left());
    float* inR = const_cast<float*>(benchsignal::right());
    for (auto _ : state) {
        instance->process(inL, inR, benchsignal::outLeft(), benchsignal::outRight(), frames,
                          changes > 0 ? &points : nullptr);
        // Makes the compiler treat the output as read, so the block's writes stay.
        benchmark::ClobberMemory();
    }
    instance->close();
    benchsignal::countFrames(state, frames);
}

}  // namespace vst3bench
