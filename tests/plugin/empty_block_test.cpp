// A block of no frames, or a negative count, has no sample to read or write:
// a host may pass null channel arrays, or arrays of null channels, and the
// plug-in must read no pointer at all, through either processing entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "plugin_under_test.h"

using lumeno_test::Edition;

namespace {

constexpr VstInt32 kNoFrameCounts[] = {0, -1, -64, std::numeric_limits<VstInt32>::min()};

// One block of a fixed signal as bit patterns: a second instance given the
// same blocks must give the same bits.
std::vector<std::uint32_t> signalBlock(const vsthost::Plugin& plugin)
{
    constexpr int kFrames = 256;
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].resize(kFrames);
        out[c].resize(kFrames);
        for (int i = 0; i < kFrames; ++i)
            in[c][static_cast<std::size_t>(i)] = static_cast<float>((i * (2 * c + 5)) % 23 - 11) / 16.0f;
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    plugin.processReplacing(inputs, outputs, kFrames);
    std::vector<std::uint32_t> bits(2 * kFrames);
    std::memcpy(bits.data(), out[0].data(), kFrames * sizeof(float));
    std::memcpy(bits.data() + kFrames, out[1].data(), kFrames * sizeof(float));
    return bits;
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
    const std::vector<std::uint32_t> first = signalBlock(*plugin);
    EXPECT_EQ(signalBlock(*untouched), first);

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
    EXPECT_EQ(signalBlock(*plugin), signalBlock(*untouched));
}

INSTANTIATE_TEST_SUITE_P(AllEditions, EmptyBlock, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
