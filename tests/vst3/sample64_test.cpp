// 64-bit blocks and silence flags. A double block is processed as the float
// block a host would make of it (each sample rounded to float), and its
// results are exactly those floats widened, in place or not, with changes at
// their offsets. The test host checks every block's silence flags against
// the channels that came out all zeros; here the blocks that make them so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "test_signal.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using vst3host::ParameterChanges;
using namespace vst3;

namespace {

constexpr int32 kBlock = 512;

struct Doubles {
    std::vector<double> left, right;
};

// Noise, a centre tone and antiphase as doubles that are mostly no float:
// each sample has bits below float precision, so the rounding is tested.
Doubles testSignal(std::size_t frames)
{
    Doubles s{std::vector<double>(frames), std::vector<double>(frames)};
    lumeno_test::Lcg rng(0x64u);
    for (std::size_t n = 0; n < frames; ++n) {
        const double a = 0.5 * rng.bipolar() + 1e-9 * rng.bipolar();
        const double b = 0.5 * rng.bipolar() + 1e-9 * rng.bipolar();
        const std::size_t part = n * 3 / frames;
        s.left[n] = a;
        s.right[n] = part == 0 ? b : part == 1 ? a : -a;
    }
    return s;
}

lumeno_test::Stereo roundedToFloat(const Doubles& d)
{
    lumeno_test::Stereo s(d.left.size());
    for (std::size_t n = 0; n < d.left.size(); ++n) {
        s.left[n] = static_cast<float>(d.left[n]);
        s.right[n] = static_cast<float>(d.right[n]);
    }
    return s;
}

bool widenedBitForBit(const std::vector<double>& got, const std::vector<float>& expected)
{
    if (got.size() != expected.size())
        return false;
    for (std::size_t n = 0; n < got.size(); ++n) {
        const double widened = expected[n];
        if (std::memcmp(&got[n], &widened, sizeof widened) != 0)
            return false;
    }
    return true;
}

// Changes in the first block, across the third and at the last frame.
ParameterChanges* changesFor(std::size_t block, ParameterChanges& queues)
{
    if (block == 0)
        queues.add(0, 100, 0.3);
    if (block == 2) {
        queues.add(1, 0, 0.5);
        queues.add(1, 300, 0.95);
    }
    if (block == 3)
        queues.add(0, kBlock - 1, 0.6);
    return &queues;
}

using Sample64 = Vst3EditionTest;

TEST_P(Sample64, DoublesAreTheFloatPathWidenedInPlaceAndNot)
{
    EXPECT_EQ(instance->processor()->canProcessSampleSize(kSample64), kResultTrue);
    const Doubles input = testSignal(6 * kBlock);
    const std::size_t frames = input.left.size();

    // The float path, given the input rounded to float.
    lumeno_test::Stereo expected = roundedToFloat(input);
    ASSERT_TRUE(instance->startProcessing(kBlock));
    for (std::size_t b = 0; b * kBlock < frames; ++b) {
        ParameterChanges queues;
        float* l = expected.left.data() + b * kBlock;
        float* r = expected.right.data() + b * kBlock;
        ASSERT_EQ(instance->process(l, r, l, r, kBlock, changesFor(b, queues)), kResultOk);
    }

    for (bool inPlace : {false, true}) {
        auto doubles = newInstance();
        ASSERT_TRUE(doubles && doubles->startProcessing(kBlock, 44100.0, kSample64));
        Doubles in = input;
        Doubles out{std::vector<double>(frames, -1.0), std::vector<double>(frames, -1.0)};
        Doubles& result = inPlace ? in : out;
        for (std::size_t b = 0; b * kBlock < frames; ++b) {
            ParameterChanges queues;
            const std::size_t at = b * kBlock;
            ASSERT_EQ(doubles->process(in.left.data() + at, in.right.data() + at, result.left.data() + at,
                                       result.right.data() + at, kBlock, changesFor(b, queues)),
                      kResultOk);
        }
        EXPECT_TRUE(widenedBitForBit(result.left, expected.left)) << (inPlace ? "in place" : "apart");
        EXPECT_TRUE(widenedBitForBit(result.right, expected.right)) << (inPlace ? "in place" : "apart");
        if (!inPlace) {
            EXPECT_EQ(std::memcmp(in.left.data(), input.left.data(), frames * sizeof(double)), 0) << "input kept";
        }
        EXPECT_EQ(doubles->controller()->getParamNormalized(0), static_cast<double>(0.6f));
        EXPECT_EQ(doubles->close(), 0u);
    }
}

// The setup's maximum sets the room for the floats: a longer block, or a
// maximum that no memory holds, is refused.
TEST_P(Sample64, BlocksOverTheSetupsMaximumAreRefusedUntouched)
{
    ProcessSetup huge{kRealtime, kSample64, 0x7FFFFFFF, 44100.0};
    EXPECT_NE(instance->processor()->setupProcessing(huge), kResultOk);
    ASSERT_TRUE(instance->startProcessing(64, 44100.0, kSample64));
    std::vector<double> buffers[4];
    for (auto& b : buffers)
        b.assign(65, 0.25);
    EXPECT_NE(instance->process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 65),
              kResultOk);
    for (const auto& b : buffers)
        for (double s : b)
            ASSERT_EQ(s, 0.25);
    EXPECT_EQ(instance->process(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 64),
              kResultOk);
}

TEST_P(Sample64, SilenceIsFlaggedAndSoundIsNot)
{
    for (int32 size : {kSample32, kSample64}) {
        auto plugin = newInstance();
        ASSERT_TRUE(plugin && plugin->startProcessing(kBlock, 44100.0, size));
        // A burst, then silence until the tails have decayed to exact zeros:
        // flags 0 while they ring, 3 once they are silent.
        std::vector<uint64> flags;
        for (int b = 0; b < 200; ++b) {
            std::vector<double> left(kBlock, 0.0), right(kBlock, 0.0);
            if (b == 0)
                for (int32 n = 0; n < kBlock; ++n)
                    left[static_cast<std::size_t>(n)] = n % 7 == 0 ? 0.9 : -0.3;
            std::vector<double> outLeft(kBlock, -1.0), outRight(kBlock, -1.0);
            tresult result = kResultOk;
            if (size == kSample64) {
                result = plugin->process(left.data(), right.data(), outLeft.data(), outRight.data(), kBlock);
            } else {
                std::vector<float> l(left.begin(), left.end()), r(right.begin(), right.end());
                std::vector<float> ol(kBlock), orr(kBlock);
                result = plugin->process(l.data(), r.data(), ol.data(), orr.data(), kBlock);
                outLeft.assign(ol.begin(), ol.end());
                outRight.assign(orr.begin(), orr.end());
            }
            ASSERT_EQ(result, kResultOk) << "block " << b << ": silence flags other than the silent channels";
            double* outs[2] = {outLeft.data(), outRight.data()};
            flags.push_back(vst3host::silentChannels(outs, kBlock));
        }
        EXPECT_EQ(flags.front(), 0u);
        EXPECT_EQ(flags.back(), 3u) << "the tail ends in exact zeros within 2.3 s";
        EXPECT_EQ(plugin->close(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Vst3, Sample64, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace
