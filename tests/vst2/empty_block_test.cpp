// A block of no frames, or a negative count, has no sample to read or write:
// a host may pass null channel arrays, arrays of null channels or real
// buffers, and the plug-in must read no pointer at all and leave every
// buffer as it was, through either processing entry.
#include <gtest/gtest.h>

#include <limits>

#include "block_render.h"
#include "plugin_under_test.h"

using lumeno_test::Edition;
using lumeno_test::Stereo;

namespace {

// Fuzzing found the count of frames overflowing when counted down from
// INT32_MIN.
constexpr VstInt32 kMin = std::numeric_limits<VstInt32>::min();
constexpr VstInt32 kNoFrameCounts[] = {0, -1, -64, -1000, kMin + 1, kMin};

// One block of a fixed signal: a second instance given the same blocks must
// give the same bits.
Stereo signalBlock(const vsthost::Plugin& plugin)
{
    return lumeno_test::render(plugin, lumeno_test::noise(256, 0xE3B7u));
}

class EmptyBlock : public ::testing::TestWithParam<Edition> {};

// Null arrays, arrays whose channels are null and real buffers, for every
// count that has no frames, through both entries; then a real block, which
// must come out as if the empty ones had never been sent (they design
// nothing and clear nothing: the histories carry on).
TEST_P(EmptyBlock, ReadsNoPointerAndChangesNothing)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    auto untouched = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin && untouched);
    const Stereo first = signalBlock(*plugin);
    EXPECT_EQ(lumeno_test::firstDifference(first, signalBlock(*untouched)), "");

    float* nullChannels[2] = {nullptr, nullptr};
    for (VstInt32 frames : kNoFrameCounts) {
        for (bool accumulating : {false, true}) {
            SCOPED_TRACE(testing::Message() << frames << " frames" << (accumulating ? ", accumulating" : ""));
            const auto process = [&](float** in, float** out) {
                if (accumulating)
                    plugin->processAccumulating(in, out, frames);
                else
                    plugin->processReplacing(in, out, frames);
            };
            process(nullptr, nullptr);
            process(nullChannels, nullChannels);
            Stereo in(4, 1.0f, 2.0f), out(4, 7.0f, 9.0f);
            float* i[2] = {in.left.data(), in.right.data()};
            float* o[2] = {out.left.data(), out.right.data()};
            process(i, o);
            EXPECT_TRUE(out == Stereo(4, 7.0f, 9.0f));
            EXPECT_TRUE(in == Stereo(4, 1.0f, 2.0f));
        }
        plugin->setParameter(0, 0.7f);  // a design waiting for the next real block
        untouched->setParameter(0, 0.7f);
    }
    EXPECT_EQ(lumeno_test::firstDifference(signalBlock(*untouched), signalBlock(*plugin)), "");
}

INSTANTIATE_TEST_SUITE_P(AllEditions, EmptyBlock, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
