// Audio through each edition's VST3 build against the VST2 build of the same
// edition and platform in our VST2 host, bit for bit: in blocks of any size,
// in place, with parameter changes from the host's queues at their sample
// offsets (which a VST2 host gets by splitting the block there and calling
// setParameter between the pieces), and the blocks a VST3 host may send that
// carry no audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"
#include "test_signal.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using vst3host::ParameterChanges;
using namespace vst3;

namespace {

using lumeno_test::Stereo;

// A change as a host schedules it: at a frame of the whole signal.
struct Change {
    std::size_t frame;
    ParamID id;
    double value;
};

class Vst2Reference {
public:
    explicit Vst2Reference(int edition) : plugin(lumeno_test::createInstance(lumeno_test::edition(edition)))
    {
        if (!plugin)
            return;
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(4096);
        plugin->resume();
    }
    // The signal in blocks of `block`, cut again at every change, each
    // change given to setParameter before the frame it is scheduled at.
    Stereo render(const Stereo& input, std::size_t block, const std::vector<Change>& changes = {})
    {
        std::vector<lumeno_test::ControlChange> atFrames;
        for (const Change& c : changes)
            atFrames.push_back({c.frame, static_cast<int>(c.id), static_cast<float>(c.value)});
        std::stable_sort(atFrames.begin(), atFrames.end(),
                         [](const auto& a, const auto& b) { return a.frame < b.frame; });
        return lumeno_test::renderWithChanges(*plugin, input, atFrames, {static_cast<int>(block)});
    }
    std::unique_ptr<vsthost::Plugin> plugin;
};

class Processing : public Vst3EditionTest {
protected:
    void SetUp() override
    {
        Vst3EditionTest::SetUp();
        ASSERT_TRUE(instance->startProcessing(4096));
    }
    // The signal in blocks of `block`; each change goes into its block's
    // queue at its offset, a change scheduled past the signal's end into the
    // last block. In place when asked.
    Stereo render(Stereo input, std::size_t block, const std::vector<Change>& changes = {}, bool inPlace = false)
    {
        Stereo out(input.frames());
        for (std::size_t start = 0; start < input.frames(); start += block) {
            const std::size_t count = std::min(block, input.frames() - start);
            ParameterChanges queues;
            for (const Change& c : changes) {
                const bool last = start + count == input.frames();
                if (c.frame >= start && (c.frame < start + count || last))
                    queues.add(c.id, static_cast<int32>(c.frame - start), c.value);
            }
            float* inL = input.left.data() + start;
            float* inR = input.right.data() + start;
            float* outL = inPlace ? inL : out.left.data() + start;
            float* outR = inPlace ? inR : out.right.data() + start;
            EXPECT_EQ(instance->process(inL, inR, outL, outR, static_cast<int32>(count), &queues), kResultOk);
        }
        return inPlace ? input : out;
    }
};

TEST_P(Processing, DefaultControlsInBlocksOfAnySizeAtAnyRateEqualVst2)
{
    const Stereo input = lumeno_test::everyPath(9000);
    // The designs run at 44100 Hz whatever the host's rate.
    struct Run {
        std::size_t block;
        SampleRate rate;
    };
    for (const Run run : {Run{1, 44100.0}, Run{63, 48000.0}, Run{1000, 96000.0}, Run{4096, 22050.0}}) {
        Vst2Reference vst2(GetParam().number);
        ASSERT_TRUE(vst2.plugin);
        const Stereo expected = vst2.render(input, 1000);
        auto fresh = newInstance();
        ASSERT_TRUE(fresh && fresh->startProcessing(4096, run.rate));
        std::swap(instance, fresh);
        EXPECT_TRUE(render(input, run.block) == expected) << "blocks of " << run.block << " at " << run.rate;
        std::swap(instance, fresh);
        EXPECT_EQ(fresh->close(), 0u);
    }
}

TEST_P(Processing, InPlaceEqualsVst2)
{
    const Stereo input = lumeno_test::everyPath(5000);
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    EXPECT_TRUE(render(input, 512, {}, true) == vst2.render(input, 512));
}

// Changes at the start, inside and at the edges of blocks, two controls
// at one offset, two changes of one control in one block, a double that is
// no float, and values outside 0 to 1.
std::vector<Change> schedule(int numParams)
{
    const auto last = static_cast<ParamID>(numParams - 1);
    return {
        {0, 0, 0.5},    {0, last, 0.9},   {100, 1, 0.3},   {511, 0, 0.07},    {512, last, 0.25}, {700, 0, 0.2},
        {700, 1, 0.95}, {900, 0, 0.6},    {1300, 2, 0.1},  {1535, last, 0.0}, {2000, 0, 1.0},    {2001, 1, 0.0},
        {2600, 2, 1.5}, {3000, 0, -0.25}, {3071, 1, 0.55}, {3072, 2, 0.45},
    };
}

TEST_P(Processing, ChangesTakeEffectAtTheirSampleOffsetsAsVst2SetParameterWould)
{
    const Stereo input = lumeno_test::everyPath(4000);
    std::vector<Change> changes = schedule(GetParam().numParams);
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    // What a VST2 host sends: the value clamped to 0 .. 1, as a float.
    std::vector<Change> asVst2 = changes;
    for (Change& c : asVst2)
        c.value = std::min(1.0, std::max(0.0, c.value));
    const Stereo expected = vst2.render(input, 512, asVst2);
    EXPECT_TRUE(render(input, 512, changes) == expected);
    for (int32 i = 0; i < GetParam().numParams; ++i)
        EXPECT_EQ(instance->controller()->getParamNormalized(static_cast<ParamID>(i)),
                  static_cast<double>(vst2.plugin->getParameter(i)))
            << "parameter " << i << " after the blocks";

    // Not at block start: the same changes applied before each block
    // would sound different, or the offsets would not matter here.
    Vst2Reference blockStart(GetParam().number);
    std::vector<Change> rounded = asVst2;
    for (Change& c : rounded)
        c.frame = c.frame / 512 * 512;
    EXPECT_FALSE(blockStart.render(input, 512, rounded) == expected);
}

TEST_P(Processing, ChangePastTheBlockHoldsFromTheNextOne)
{
    const Stereo input = lumeno_test::everyPath(2048);
    ParameterChanges late;
    late.add(0, 5000, 0.6);  // past this 1024-frame block
    late.add(static_cast<ParamID>(GetParam().numParams - 1), 1024, 0.3);
    Stereo first(1024), second(1024);
    Stereo in = input;
    ASSERT_EQ(instance->process(in.left.data(), in.right.data(), first.left.data(), first.right.data(), 1024, &late),
              kResultOk);
    ASSERT_EQ(
        instance->process(in.left.data() + 1024, in.right.data() + 1024, second.left.data(), second.right.data(), 1024),
        kResultOk);
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    const Stereo expected =
        vst2.render(input, 1024, {{1024, 0, 0.6}, {1024, static_cast<ParamID>(GetParam().numParams - 1), 0.3}});
    Stereo got = first;
    lumeno_test::append(got, second);
    EXPECT_TRUE(got == expected);
}

TEST_P(Processing, ABlockWithoutAudioDeliversItsChangesOnly)
{
    ParameterChanges changes;
    changes.add(0, 0, 0.5);
    changes.add(1, 0, 0.625);
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 0;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(instance->processor()->process(data), kResultOk);
    EXPECT_EQ(instance->controller()->getParamNormalized(0), 0.5);
    EXPECT_EQ(instance->controller()->getParamNormalized(1), 0.625);

    const Stereo input = lumeno_test::everyPath(3000);
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    EXPECT_TRUE(render(input, 700) == vst2.render(input, 700, {{0, 0, 0.5}, {0, 1, 0.625}}));
}

TEST_P(Processing, RefusesUnknownSampleSizesAndHostileBlocksWithoutTouchingAnything)
{
    const float poison = -12345.0f;
    std::vector<float> buffers[4];
    for (auto& b : buffers)
        b.assign(256, poison);
    ParameterChanges changes;
    changes.add(0, 0, 0.5);
    vst3host::StereoBlock block(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(), 256,
                                &changes);
    ProcessData& data = block.data;
    data.symbolicSampleSize = 2;  // no such sample size
    const double before = instance->controller()->getParamNormalized(0);
    EXPECT_NE(instance->processor()->process(data), kResultOk);
    data.symbolicSampleSize = kSample32;
    data.numSamples = -1;
    EXPECT_NE(instance->processor()->process(data), kResultOk);
    EXPECT_EQ(instance->controller()->getParamNormalized(0), before);
    for (const auto& b : buffers)
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [&](float s) { return s == poison; }));

    // Outputs but no input (a host may switch the input bus off): silence,
    // flagged as such.
    data.numSamples = 256;
    data.numInputs = 0;
    data.inputs = nullptr;
    ASSERT_EQ(instance->processor()->process(data), kResultOk);
    EXPECT_TRUE(std::all_of(buffers[2].begin(), buffers[2].end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(block.outBus.silenceFlags, 3u);
    EXPECT_EQ(instance->controller()->getParamNormalized(0), 0.5);
    // A bus of one channel, or null channel pointers: no audio either.
    float* nothing[2] = {nullptr, nullptr};
    block.outBus.channelBuffers32 = nothing;
    data.inputs = &block.inBus;
    data.numInputs = 1;
    EXPECT_EQ(instance->processor()->process(data), kResultOk);
    block.outBus.channelBuffers32 = block.outputs;
    block.inBus.numChannels = 1;
    buffers[2].assign(256, poison);
    EXPECT_EQ(instance->processor()->process(data), kResultOk);
    EXPECT_TRUE(std::all_of(buffers[2].begin(), buffers[2].end(), [](float s) { return s == 0.0f; }));
}

TEST_P(Processing, ControllerChangesBetweenBlocksEqualVst2)
{
    const Stereo input = lumeno_test::everyPath(3000);
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    const Stereo expected = vst2.render(input, 1000, {{1000, 0, 0.4}, {2000, 1, 0.9}});
    Stereo out(3000);
    Stereo in = input;
    for (std::size_t start = 0; start < 3000; start += 1000) {
        if (start == 1000) {
            ASSERT_EQ(instance->controller()->setParamNormalized(0, 0.4f), kResultOk);
        }
        if (start == 2000) {
            ASSERT_EQ(instance->controller()->setParamNormalized(1, 0.9f), kResultOk);
        }
        ASSERT_EQ(instance->process(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                                    out.right.data() + start, 1000),
                  kResultOk);
    }
    EXPECT_TRUE(out == expected);
}

TEST_P(Processing, ChangesForOtherIdsAreIgnored)
{
    const Stereo input = lumeno_test::everyPath(2000);
    std::vector<Change> foreign = {
        {0, static_cast<ParamID>(GetParam().numParams), 0.5}, {10, 0x7FFFFFFF, 0.5}, {20, kNoParamId, 0.5}};
    Vst2Reference vst2(GetParam().number);
    ASSERT_TRUE(vst2.plugin);
    EXPECT_TRUE(render(input, 500, foreign) == vst2.render(input, 500));
}

TEST_P(Processing, ActivationStartsFromSilence)
{
    const Stereo input = lumeno_test::everyPath(4000);
    Stereo first(input.frames());
    Stereo in = input;
    ASSERT_EQ(instance->process(in.left.data(), in.right.data(), first.left.data(), first.right.data(), 2000),
              kResultOk);
    ASSERT_EQ(instance->processor()->setProcessing(0), kResultOk);
    ASSERT_EQ(instance->component()->setActive(0), kResultOk);
    ASSERT_EQ(instance->component()->setActive(1), kResultOk);
    ASSERT_EQ(instance->processor()->setProcessing(1), kResultOk);
    Vst2Reference fresh(GetParam().number);
    ASSERT_TRUE(fresh.plugin);
    const Stereo tail = [&] {
        Stereo t(2000);
        std::copy(input.left.begin() + 2000, input.left.end(), t.left.begin());
        std::copy(input.right.begin() + 2000, input.right.end(), t.right.begin());
        return t;
    }();
    EXPECT_TRUE(render(tail, 1000) == fresh.render(tail, 1000));
}

INSTANTIATE_TEST_SUITE_P(Vst3, Processing, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace
