// vst2_render MODULE OUTPUT: every case of render_cases.h through a VST2
// module, by the host library.
#include <cstdio>
#include <memory>

#include "render_cases.h"
#include "vsthost.h"

// Renders the shared noise signal through a VST2 module and writes the samples to one file. The
// module is loaded once, then each pairing of rate and setting gets its own plug-in instance,
// which is configured, resumed, fed block by block and suspended. Rates form the outer loop and
// settings the inner one; a case writes its whole left channel, then its whole right. Exit code 2
// means wrong usage, 1 a failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vst2_render MODULE OUTPUT\n");
        return 2;
    }
    vsthost::LoadError error{};
    std::shared_ptr<vsthost::Library> library = vsthost::Library::open(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", argv[1], vsthost::describe(error));
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    const render_cases::Stereo input = render_cases::testSignal();
    for (double rate : render_cases::kRates) {
        for (float setting : render_cases::kSettings) {
            // A new instance per case, so that no filter state or control value carries over from
            // the case before.
            std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::create(library, error);
            if (!plugin) {
                std::fprintf(stderr, "%s: %s\n", argv[1], vsthost::describe(error));
                return 1;
            }
            plugin->setSampleRate(static_cast<float>(rate));
            plugin->setBlockSize(render_cases::kBlock);
            if (setting >= 0.0f)
                for (VstInt32 i = 0; i < plugin->numParams(); ++i)
                    plugin->setParameter(i, setting);
            plugin->resume();
            render_cases::Stereo output{input.left, input.right};
            // 8192 frames make exactly 16 blocks of 512. A frame count that is no multiple of the
            // block would send the last block past the vectors' ends.
            for (int at = 0; at < render_cases::kFrames; at += render_cases::kBlock) {
                float* ins[] = {const_cast<float*>(input.left.data()) + at,
                                const_cast<float*>(input.right.data()) + at};
                float* outs[] = {output.left.data() + at, output.right.data() + at};
                plugin->processReplacing(ins, outs, render_cases::kBlock);
            }
            plugin->suspend();
            if (!render_cases::writeFloats(out, output.left) || !render_cases::writeFloats(out, output.right))
                return 1;
        }
    }
    // Closing flushes what is still buffered, so a write error may show up only here.
    return std::fclose(out) == 0 ? 0 : 1;
}
