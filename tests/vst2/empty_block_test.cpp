// A block of no frames, or a negative count, has no sample to read or write:
// a host may pass null channel arrays, or arrays of null channels, and the
// plug-in must read no pointer at all, through either processing entry.
#include <gtest/gtest.h>

#include <limits>

#include "block_render.h"
#include "plugin_under_test.h"

using lumeno_test::Edition;

namespace {

constexpr VstInt32 kNoFrameCounts[] = {0, -1, -64, std::numeric_limits<VstInt32>::min()};

// One block of a fixed signal: a second instance given the same blocks must
// give the same bits.
lumeno_test::Stereo signalBlock(const vsthost::Plugin& plugin)
{
    return lumeno_test::render(plugin, lumeno_test::noise(256, 0xE3B7u));
}

class EmptyBlock : public ::testing::TestWithParam<Edition> {};

// Null arrays, and arrays whose channels are null, for every count that has
// no frames; then a real block, which must come out as if the empty ones had
// never been sent (they design nothing and clear nothing).
TEST_P(EmptyBlock, ReadsNoPointerAndChangesNothing)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    auto untouched = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin && untouched);
    const lumeno_test::Stereo first = signalBlock(*plugin);
    EXPECT_EQ(lumeno_test::firstDifference(first, signalBlock(*untouched)), "");

    float* nullChannels[2] = {nullptr, nullptr};
    for (VstInt32 frames : kNoFrameCounts) {
        SCOPED_TRACE(frames);
        plugin->processReplacing(nullptr, nullptr, frames);
        plugin->processAccumulating(nullptr, nullptr, frames);
        plugin->processReplacing(nullChannels, nullChannels, frames);
        plugin->processAccumulating(nullChannels, nullChannels, frames);
        plugin->setParameter(0, 0.7f);  // a design waiting for the next real block
        untouched->setParameter(0, 0.7f);
    }
    EXPECT_EQ(lumeno_test::firstDifference(signalBlock(*untouched), signalBlock(*plugin)), "");
}

INSTANTIATE_TEST_SUITE_P(AllEditions, EmptyBlock, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
