/*
 * Pushes stereo audio through a plug-in block by block. The constructor configures and starts the
 * instance, run() works on the object's own input and output buffers, and the destructor stops the
 * instance. renderBuffers() keeps one such object for the whole signal, so what the plug-in
 * remembers carries over from block to block.
 */
#include "blockrender.h"

#include <algorithm>

namespace render {

BlockRenderer::BlockRenderer(std::shared_ptr<vsthost::Plugin> plugin, int sampleRate, int blockSize,
                             const std::vector<ParameterSetting>& settings)
    : plugin_(std::move(plugin)), blockSize_(blockSize)
{
    // Plug-ins that announce no replacing routine get the accumulating one
    // on zeroed outputs.
    const AEffect* effect = plugin_->effect();
    // A plug-in that sets the flag but leaves the pointer null also takes the accumulating path.
    replacing_ = (effect->flags & effFlagsCanReplacing) && effect->processReplacing;
    for (int c = 0; c < 2; ++c) {
        inputs_[c].assign(static_cast<std::size_t>(blockSize), 0.0f);
        outputs_[c].assign(static_cast<std::size_t>(blockSize), 0.0f);
    }
    // Sample rates of audio files are integers well inside float's exact range.
    plugin_->setSampleRate(static_cast<float>(sampleRate));
    plugin_->setBlockSize(blockSize);
    for (const ParameterSetting& s : settings)
        plugin_->setParameter(s.index, s.value);
    plugin_->resume();
    plugin_->dispatch(effStartProcess);
}

BlockRenderer::~BlockRenderer()
{
    plugin_->dispatch(effStopProcess);
    plugin_->suspend();
}

void BlockRenderer::run(int frames)
{
    float* in[2] = {inputs_[0].data(), inputs_[1].data()};
    float* out[2] = {outputs_[0].data(), outputs_[1].data()};
    if (replacing_) {
        plugin_->processReplacing(in, out, frames);
    } else {
        // The accumulating routine adds to what the buffers hold, so the previous block's result
        // must go first.
        std::fill(outputs_[0].begin(), outputs_[0].end(), 0.0f);
        std::fill(outputs_[1].begin(), outputs_[1].end(), 0.0f);
        plugin_->processAccumulating(in, out, frames);
    }
}

void renderBuffers(const EffectLibrary& library, int sampleRate, int blockSize,
                   const std::vector<ParameterSetting>& settings, const std::vector<float>& left,
                   const std::vector<float>& right, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    BlockRenderer renderer(library.instance(), sampleRate, blockSize, settings);
    const std::size_t frames = left.size();
    // Cleared before the inputs are read, so the outputs must not be the same vectors as left or
    // right.
    outLeft.assign(frames, 0.0f);
    outRight.assign(frames, 0.0f);
    // blockSize must be positive, or start would never advance. 1000 frames in blocks of 512 take
    // two passes, of 512 and 488.
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(blockSize)) {
        const auto n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), frames - start));
        std::copy_n(left.begin() + static_cast<std::ptrdiff_t>(start), n, renderer.input(0));
        std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(start), n, renderer.input(1));
        renderer.run(n);
        std::copy_n(renderer.output(0), n, outLeft.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy_n(renderer.output(1), n, outRight.begin() + static_cast<std::ptrdiff_t>(start));
    }
}

}  // namespace render
