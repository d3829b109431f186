// vst3_render BUNDLE OUTPUT: every case of render_cases.h through a VST3
// bundle's module, by the VST3 test host; the controls are set as a host
// automates them, by the first block's parameter changes.
#include <cstdio>
#include <memory>
#include <string>

#include "render_cases.h"
#include "vst3_host.h"

// Renders the shared noise signal through the first class of a VST3 bundle and writes raw floats
// in the same case order as the VST2 renderer, left channel before right. One module, host object
// and input signal serve the whole run, while each case has its own instance, parameter changes
// and buffers. An instance must close without leftover references before its samples are written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vst3_render BUNDLE OUTPUT\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<vst3host::Module> module = vst3host::Module::open(argv[1], error);
    vst3::PClassInfo info{};
    if (!module || module->factory()->getClassInfo(0, &info) != vst3::kResultOk) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The class information holds the identifier as 16 plain bytes; creating an instance takes it
    // as a Uid.
    vst3::Uid classId{};
    for (int i = 0; i < 16; ++i)
        classId.bytes[i] = info.cid[i];
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    // Declared outside the loops, so that it outlives the instances that are given its address.
    vst3host::HostApplication host;
    const render_cases::Stereo input = render_cases::testSignal();
    for (double rate : render_cases::kRates) {
        for (float setting : render_cases::kSettings) {
            std::unique_ptr<vst3host::Instance> instance = vst3host::Instance::create(*module, classId, &host, error);
            if (!instance || !instance->startProcessing(render_cases::kBlock, rate)) {
                std::fprintf(stderr, "%s: %s\n", argv[1], instance ? "processing refused" : error.c_str());
                return 1;
            }
            vst3host::ParameterChanges changes;
            if (setting >= 0.0f) {
                for (vst3::int32 i = 0; i < instance->controller()->getParameterCount(); ++i) {
                    // A VST3 parameter's id need not equal its index, so the id is looked up
                    // before a change is queued for it.
                    vst3::ParameterInfo parameter{};
                    instance->controller()->getParameterInfo(i, parameter);
                    changes.add(parameter.id, 0, setting);
                }
            }
            render_cases::Stereo output{input.left, input.right};
            // The input is copied for each case, so the shared signal stays the same whatever
            // happens to these buffers.
            render_cases::Stereo source{input.left, input.right};
            for (int at = 0; at < render_cases::kFrames; at += render_cases::kBlock) {
                // The changes go with the block at frame 0 alone; the 15 blocks after it get null
                // and run on the values already set.
                instance->process(source.left.data() + at, source.right.data() + at, output.left.data() + at,
                                  output.right.data() + at, render_cases::kBlock, at == 0 ? &changes : nullptr);
            }
            if (instance->close() != 0) {
                std::fprintf(stderr, "%s: an instance kept references\n", argv[1]);
                return 1;
            }
            if (!render_cases::writeFloats(out, output.left) || !render_cases::writeFloats(out, output.right))
                return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
