// Drives one plug-in instance block by block, as an offline host does.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "effect.h"
#include "vsthost.h"

namespace render {

class BlockRenderer {
public:
    // Prepares the instance: sample rate, block size, the settings, then
    // resume and start of processing.
    BlockRenderer(std::shared_ptr<vsthost::Plugin> plugin, int sampleRate, int blockSize,
                  const std::vector<ParameterSetting>& settings);
    // Stops processing and suspends the instance.
    ~BlockRenderer();
    BlockRenderer(const BlockRenderer&) = delete;
    BlockRenderer& operator=(const BlockRenderer&) = delete;

    int blockSize() const { return blockSize_; }
    // The block's input, channel 0 left and 1 right, blockSize() samples each:
    // the caller fills them, run() processes, output() holds the result.
    float* input(int channel) { return inputs_[channel].data(); }
    const float* output(int channel) const { return outputs_[channel].data(); }
    void run(int frames);

private:
    std::shared_ptr<vsthost::Plugin> plugin_;
    int blockSize_;
    bool replacing_;
    std::vector<float> inputs_[2];
    std::vector<float> outputs_[2];
};

// Renders whole stereo buffers of equal length through a fresh instance, in
// blocks of blockSize frames; the last block holds what is left.
void renderBuffers(const EffectLibrary& library, int sampleRate, int blockSize,
                   const std::vector<ParameterSetting>& settings, const std::vector<float>& left,
                   const std::vector<float>& right, std::vector<float>& outLeft, std::vector<float>& outRight);

}  // namespace render
