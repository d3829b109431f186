// The built modules, driven as a host drives them, with whatever kernel this
// CPU gets. With the controls fixed between the points where they change,
// the output cannot depend on how the host cuts the signal into blocks:
// every block of a stretch designs the same coefficients (or reuses them),
// and the histories carry on.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"
#include "test_signal.h"

namespace {

using lumeno_test::ControlChange;
using lumeno_test::Edition;
using lumeno_test::firstDifference;
using lumeno_test::Lcg;
using lumeno_test::processBlock;
using lumeno_test::renderInBlocks;
using lumeno_test::renderWithChanges;
using lumeno_test::Stereo;

class BlockPartition : public ::testing::TestWithParam<Edition> {};

TEST_P(BlockPartition, OutputDoesNotDependOnTheBlockSizes)
{
    const Edition& edition = GetParam();
    Lcg rng(static_cast<std::uint32_t>(edition.number) + 77);
    constexpr int kFrames = 12000;
    const Stereo signal = lumeno_test::varied(rng, kFrames);

    std::vector<ControlChange> changes;
    for (int frame = 0; frame < kFrames; frame += 1000 + rng.below(2000))
        for (int index = 0; index < edition.numParams; ++index)
            if (rng.below(2) == 0)
                changes.push_back({static_cast<std::size_t>(frame), index, static_cast<float>(rng.uniform())});
    // One block per stretch of fixed controls, against blocks of every size
    // (0 and 1 included) that end at the same points and in between.
    std::vector<int> stretches;
    for (const ControlChange& c : changes)
        if (c.frame > 0 && (stretches.empty() || stretches.back() != static_cast<int>(c.frame)))
            stretches.push_back(static_cast<int>(c.frame));
    stretches.push_back(kFrames);
    const int sizes[] = {0, 1, 2, 3, 5, 8, 13, 16, 17, 64, 100, 512, 1000};
    std::vector<int> blocks;
    int at = 0;
    for (int end : stretches) {
        while (at < end) {
            const int next = std::min(end, at + sizes[rng.below(13)]);
            blocks.push_back(next - at);
            at = next;
        }
    }

    auto whole = lumeno_test::createInstance(edition);
    auto pieces = lumeno_test::createInstance(edition);
    ASSERT_TRUE(whole && pieces);
    const Stereo expected = renderWithChanges(*whole, signal, changes, {kFrames});
    const Stereo actual = renderWithChanges(*pieces, signal, changes, blocks);
    EXPECT_EQ(firstDifference(expected, actual), "");
}

// A control moved and moved back between blocks, with a block of 0 frames
// designed in between, leaves no trace: the designs follow the control's
// bits, not the fact that it was written.
TEST_P(BlockPartition, ControlMovedAndRestoredLeavesNoTrace)
{
    const Edition& edition = GetParam();
    Lcg rng(static_cast<std::uint32_t>(edition.number) + 91);
    const Stereo signal = lumeno_test::varied(rng, 4000);
    auto steady = lumeno_test::createInstance(edition);
    auto moved = lumeno_test::createInstance(edition);
    ASSERT_TRUE(steady && moved);
    const Stereo expected = renderInBlocks(*steady, signal, {2000, 2000});

    Stereo out = processBlock(*moved, signal, 0, 2000);
    for (int index = 0; index < edition.numParams; ++index) {
        const float before = moved->getParameter(index);
        moved->setParameter(index, std::numeric_limits<float>::quiet_NaN());
        processBlock(*moved, signal, 0, 0);
        moved->setParameter(index, 0.37f);
        processBlock(*moved, signal, 0, 0);
        moved->setParameter(index, before);
    }
    lumeno_test::append(out, processBlock(*moved, signal, 2000, 2000));
    EXPECT_EQ(firstDifference(expected, out), "");
}

// A control written after a block has designed reaches the next block's
// design, as if it had been set before the first block: nothing of the last
// design is kept when a control it read has changed.
TEST_P(BlockPartition, ChangedControlReachesTheNextBlock)
{
    const Edition& edition = GetParam();
    Lcg rng(static_cast<std::uint32_t>(edition.number) + 5);
    const Stereo signal = lumeno_test::varied(rng, 3000);
    for (int index = 0; index < edition.numParams; ++index) {
        SCOPED_TRACE("parameter " + std::to_string(index));
        auto late = lumeno_test::createInstance(edition);
        auto early = lumeno_test::createInstance(edition);
        ASSERT_TRUE(late && early);
        float* none[2] = {nullptr, nullptr};
        late->processReplacing(none, none, 0);
        late->setParameter(index, 0.37f);
        early->setParameter(index, 0.37f);
        EXPECT_EQ(firstDifference(lumeno_test::render(*early, signal), lumeno_test::render(*late, signal)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, BlockPartition, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
