/*
 * Feeds a stereo signal through a plug-in instance block by block and joins the outputs. The
 * render functions all go through processBlock and differ only in where they cut the input. The
 * instance keeps its state between calls, so the order of blocks matters.
 */
#include "block_render.h"

#include <algorithm>

namespace lumeno_test {

Stereo processBlock(const vsthost::Plugin& plugin, const Stereo& input, std::size_t first, int frames)
{
    // The count is clamped for the buffers only; the plug-in still receives the zero or negative
    // count itself.
    Stereo out(frames > 0 ? static_cast<std::size_t>(frames) : 0);
    // The plug-in reads the inputs only; the host interface has no const.
    float* in[2] = {const_cast<float*>(input.left.data()) + first, const_cast<float*>(input.right.data()) + first};
    float* o[2] = {out.left.data(), out.right.data()};
    plugin.processReplacing(in, o, frames);
    return out;
}

// The sizes are not clipped to the input, so together they must not exceed its length.
Stereo renderInBlocks(const vsthost::Plugin& plugin, const Stereo& input, const std::vector<int>& blocks)
{
    Stereo out;
    std::size_t position = 0;
    for (int frames : blocks) {
        append(out, processBlock(plugin, input, position, frames));
        if (frames > 0)
            position += static_cast<std::size_t>(frames);
    }
    if (position < input.frames())
        append(out, processBlock(plugin, input, position, static_cast<int>(input.frames() - position)));
    return out;
}

// block must be above zero, or position would never advance. With 1000 frames and 300: 300, 300,
// 300, 100.
Stereo renderInBlocks(const vsthost::Plugin& plugin, const Stereo& input, int block)
{
    Stereo out;
    for (std::size_t position = 0; position < input.frames(); position += static_cast<std::size_t>(block)) {
        const auto frames = std::min(input.frames() - position, static_cast<std::size_t>(block));
        append(out, processBlock(plugin, input, position, static_cast<int>(frames)));
    }
    return out;
}

Stereo renderWithChanges(const vsthost::Plugin& plugin, const Stereo& input, const std::vector<ControlChange>& changes,
                         const std::vector<int>& blocks)
{
    Stereo out;
    std::size_t next = 0;
    for (std::size_t position = 0, block = 0; position < input.frames(); ++block) {
        for (; next < changes.size() && changes[next].frame <= position; ++next)
            plugin.setParameter(changes[next].index, changes[next].value);
        std::size_t end =
            std::min(input.frames(), position + static_cast<std::size_t>(std::max(0, blocks[block % blocks.size()])));
        // With blocks of 64 and a change at frame 100, the blocks are 0-64, 64-100, then 100-164
        // with the new value. The loop above leaves only changes beyond position, so end cannot
        // move backwards.
        if (next < changes.size())
            end = std::min(end, changes[next].frame);
        append(out, processBlock(plugin, input, position, static_cast<int>(end - position)));
        position = end;
    }
    return out;
}

}  // namespace lumeno_test
