// The tests' one block loop: a signal through a plug-in instance's
// processReplacing as a host sends it, in blocks the test chooses.
#pragma once

#include <vector>

#include "test_signal.h"
#include "vsthost.h"

namespace lumeno_test {

// One block: frames [first, first + frames) of input, separate output
// buffers. A count of zero or less processes nothing and gives no frames.
Stereo processBlock(const vsthost::Plugin& plugin, const Stereo& input, std::size_t first, int frames);

// The whole input in blocks of the given sizes, in order (zero and negative
// counts included: they take no frames), then whatever is left in one block.
Stereo renderInBlocks(const vsthost::Plugin& plugin, const Stereo& input, const std::vector<int>& blocks);

// The whole input in blocks of `block` frames, the last one shorter.
Stereo renderInBlocks(const vsthost::Plugin& plugin, const Stereo& input, int block);

// A control a host sets between blocks: before the block that starts at
// `frame` (or the first one after it).
struct ControlChange {
    std::size_t frame;
    int index;
    float value;
};

// The whole input in blocks of the given sizes, taken in turn and repeated
// (one at least must be more than zero), each block ending early at the
// next change's frame; the changes, in frame order, are made between blocks.
Stereo renderWithChanges(const vsthost::Plugin& plugin, const Stereo& input, const std::vector<ControlChange>& changes,
                         const std::vector<int>& blocks);

// The whole input as one block.
inline Stereo render(const vsthost::Plugin& plugin, const Stereo& input)
{
    return processBlock(plugin, input, 0, static_cast<int>(input.frames()));
}

}  // namespace lumeno_test
