// Audio through each edition's CLAP build against the VST2 build of the same
// edition and platform in our VST2 host, bit for bit: in blocks of any size
// at any host rate, in place, with parameter events at their sample offsets
// (which a VST2 host gets by splitting the block there and calling
// setParameter between the pieces), and the blocks a CLAP host may send
// that carry no audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "block_render.h"
#include "clap_editions.h"
#include "plugin_under_test.h"
#include "test_signal.h"

using lumeno_clap_test::allEditions;
using lumeno_clap_test::ClapEditionTest;
using lumeno_test::ControlChange;
using lumeno_test::Stereo;

namespace {

// A parameter event as a host schedules it: at a frame of the whole signal.
struct Event {
    std::size_t frame;
    clap::clap_id id;
    double value;
};

// The VST2 build, fresh, as a VST2 host runs it.
std::unique_ptr<vsthost::Plugin> vst2Instance(int edition)
{
    auto plugin = lumeno_test::createInstance(lumeno_test::edition(edition));
    if (plugin) {
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(4096);
        plugin->resume();
    }
    return plugin;
}

// What a VST2 host sends for these events: each value taken into 0 .. 1 and
// held as a float; NaN sends nothing.
std::vector<ControlChange> asVst2(const std::vector<Event>& events)
{
    std::vector<ControlChange> changes;
    for (const Event& e : events)
        if (e.value == e.value)
            changes.push_back(
                {e.frame, static_cast<int>(e.id), static_cast<float>(std::min(1.0, std::max(0.0, e.value)))});
    return changes;
}

class Processing : public ClapEditionTest {
protected:
    void SetUp() override
    {
        ClapEditionTest::SetUp();
        ASSERT_TRUE(instance->start());
    }
    // The signal in blocks of `block`; each event goes into its block's list
    // at its offset, one scheduled past the signal's end into the last
    // block. In place when asked.
    Stereo render(Stereo input, std::size_t block, const std::vector<Event>& events = {}, bool inPlace = false)
    {
        Stereo out(input.frames());
        for (std::size_t start = 0; start < input.frames(); start += block) {
            const std::size_t count = std::min(block, input.frames() - start);
            const bool last = start + count == input.frames();
            claphost::EventList list;
            for (const Event& e : events)
                if (e.frame >= start && (e.frame < start + count || last))
                    list.add(static_cast<std::uint32_t>(e.frame - start), e.id, e.value);
            float* inL = input.left.data() + start;
            float* inR = input.right.data() + start;
            float* outL = inPlace ? inL : out.left.data() + start;
            float* outR = inPlace ? inR : out.right.data() + start;
            EXPECT_EQ(instance->process(inL, inR, outL, outR, static_cast<std::uint32_t>(count), &list),
                      clap::kProcessContinue);
        }
        return inPlace ? input : out;
    }
};

TEST_P(Processing, DefaultsInBlocksOfAnySizeAtAnyRateEqualVst2)
{
    const Stereo input = lumeno_test::everyPath(9000);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    const Stereo expected = lumeno_test::renderInBlocks(*vst2, input, 1000);
    // The designs run at 44100 Hz whatever the host's rate.
    struct Run {
        std::size_t block;
        double rate;
    };
    for (const Run run :
         {Run{1, 44100.0}, Run{63, 48000.0}, Run{1000, 96000.0}, Run{4096, 22050.0}, Run{9000, 192000.0}}) {
        auto fresh = newInstance();
        ASSERT_TRUE(fresh && fresh->start(run.rate, 9000));
        std::swap(instance, fresh);
        EXPECT_TRUE(render(input, run.block) == expected) << "blocks of " << run.block << " at " << run.rate;
        std::swap(instance, fresh);
    }
}

TEST_P(Processing, InPlaceEqualsVst2)
{
    const Stereo input = lumeno_test::everyPath(5000);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    EXPECT_TRUE(render(input, 512, {}, true) == lumeno_test::renderInBlocks(*vst2, input, 512));
}

// Events at the start, inside and at the edges of blocks, two controls at
// one offset, two events for one control at one offset and in one block, a
// double that is no float, values outside 0 to 1 and a NaN.
std::vector<Event> schedule(int numParams)
{
    const auto last = static_cast<clap::clap_id>(numParams - 1);
    return {
        {0, 0, 0.5},
        {0, last, 0.9},
        {100, 1, 0.3},
        {511, 0, 0.07},
        {512, last, 0.25},
        {700, 0, 0.2},
        {700, 0, 0.4},
        {700, 1, 0.95},
        {900, 0, 0.6},
        {1300, 2, 0.1},
        {1535, last, 0},
        {2000, 0, 1.0},
        {2001, 1, 0.0},
        {2600, 2, 1.5},
        {3000, 0, -0.25},
        {3071, 1, 0.55},
        {3072, 2, 0.45},
        {3100, 2, 0.1 + 0.2},
        {3200, 1, std::numeric_limits<double>::quiet_NaN()},
    };
}

TEST_P(Processing, EventsTakeEffectAtTheirSampleOffsetsAsVst2SetParameterWould)
{
    const Stereo input = lumeno_test::everyPath(4000);
    const std::vector<Event> events = schedule(GetParam().numParams);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    const Stereo expected = lumeno_test::renderWithChanges(*vst2, input, asVst2(events), {512});
    EXPECT_TRUE(render(input, 512, events) == expected);
    for (int i = 0; i < GetParam().numParams; ++i)
        EXPECT_EQ(instance->value(static_cast<clap::clap_id>(i)), static_cast<double>(vst2->getParameter(i)))
            << "parameter " << i << " after the blocks";

    // Not at block starts: the same events applied before each block would
    // sound different, or the offsets would not matter here.
    auto blockStart = vst2Instance(GetParam().number);
    std::vector<ControlChange> rounded = asVst2(events);
    for (ControlChange& c : rounded)
        c.frame = c.frame / 512 * 512;
    EXPECT_FALSE(lumeno_test::renderWithChanges(*blockStart, input, rounded, {512}) == expected);
}

TEST_P(Processing, EventPastTheBlockHoldsFromTheNextOne)
{
    const Stereo input = lumeno_test::everyPath(2048);
    const auto last = static_cast<clap::clap_id>(GetParam().numParams - 1);
    claphost::EventList late;
    late.add(1024, last, 0.3);  // exactly the block's length
    late.add(5000, 0, 0.6);     // far past it
    Stereo in = input, first(1024), second(1024);
    ASSERT_EQ(instance->process(in.left.data(), in.right.data(), first.left.data(), first.right.data(), 1024, &late),
              clap::kProcessContinue);
    ASSERT_EQ(
        instance->process(in.left.data() + 1024, in.right.data() + 1024, second.left.data(), second.right.data(), 1024),
        clap::kProcessContinue);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    const Stereo expected =
        lumeno_test::renderWithChanges(*vst2, input, {{1024, static_cast<int>(last), 0.3f}, {1024, 0, 0.6f}}, {1024});
    lumeno_test::append(first, second);
    EXPECT_TRUE(first == expected);
}

// Whatever the address fields hold (Qtractor zero-fills them), an event for
// one of our ids applies; other spaces, other types and short records are
// passed over.
TEST_P(Processing, AppliesEveryValueEventForItsIdsAndSkipsEverythingElse)
{
    const Stereo input = lumeno_test::everyPath(3000);
    claphost::EventList list;
    clap::EventParamValue zeroFilled{};
    zeroFilled.header.size = sizeof zeroFilled;
    zeroFilled.header.time = 10;
    zeroFilled.header.type = clap::kEventParamValue;
    zeroFilled.header.flags = clap::kEventIsLive;
    zeroFilled.param_id = 0;
    zeroFilled.value = 0.5;
    list.add(zeroFilled);
    clap::EventParamValue odd = claphost::paramEvent(20, 1, 0.75);
    odd.note_id = 17;
    odd.port_index = 3;
    odd.channel = 9;
    odd.key = 60;
    odd.cookie = &odd;
    list.add(odd);
    // Would set parameter 0 to 1 if read.
    clap::EventParamValue skipped = claphost::paramEvent(30, 0, 1.0);
    skipped.header.space_id = 1;
    list.add(skipped);
    skipped.header.space_id = 0;
    skipped.header.type = clap::kEventParamMod;
    list.add(skipped);
    for (std::uint16_t type :
         {clap::kEventNoteOn, clap::kEventTransport, clap::kEventMidi, std::uint16_t{13}, std::uint16_t{0xFFFF}}) {
        skipped.header.type = type;
        list.add(skipped);
    }
    skipped.header.type = clap::kEventParamValue;
    skipped.header.size = sizeof(clap::EventHeader);
    list.addRaw(&skipped, sizeof(clap::EventHeader));
    list.add(40, static_cast<clap::clap_id>(GetParam().numParams), 1.0);
    list.add(50, 0x80000000u, 1.0);

    Stereo in = input, out(3000);
    ASSERT_EQ(instance->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 3000, &list),
              clap::kProcessContinue);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    EXPECT_TRUE(out == lumeno_test::renderWithChanges(*vst2, input, {{10, 0, 0.5f}, {20, 1, 0.75f}}, {3000}));
}

// A host may send a block of no frames, with or without buffers, to deliver
// events: they apply, and no buffer is read or written.
TEST_P(Processing, BlocksWithoutFramesDeliverTheirEventsOnly)
{
    claphost::EventList events;
    events.add(0, 0, 0.5);
    events.add(7, 1, 0.625);  // past a block of no frames: still due
    clap::Process empty{};
    empty.steady_time = -1;
    empty.in_events = events.input();
    ASSERT_EQ(instance->plugin()->process(instance->plugin(), &empty), clap::kProcessContinue);
    EXPECT_EQ(instance->value(0), 0.5);
    EXPECT_EQ(instance->value(1), 0.625);

    const Stereo input = lumeno_test::everyPath(3000);
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    vst2->setParameter(0, 0.5f);
    vst2->setParameter(1, 0.625f);
    const Stereo expected = lumeno_test::renderInBlocks(*vst2, input, 700);
    // Zero-frame blocks with buffers between the real ones change nothing.
    Stereo in = input, out(3000);
    const float poison = -7.0f;
    for (std::size_t start = 0; start < 3000; start += 700) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(700, 3000 - start));
        float sentinel[2] = {poison, poison};
        ASSERT_EQ(instance->process(sentinel, sentinel + 1, sentinel, sentinel + 1, 0), clap::kProcessContinue);
        EXPECT_EQ(sentinel[0], poison);
        ASSERT_EQ(instance->process(in.left.data() + start, in.right.data() + start, out.left.data() + start,
                                    out.right.data() + start, count),
                  clap::kProcessContinue);
    }
    EXPECT_TRUE(out == expected);
}

TEST_P(Processing, OutputsWithoutInputsGetSilence)
{
    std::vector<float> left(256, 3.0f), right(256, 3.0f);
    claphost::EventList events;
    events.add(100, 0, 0.5);
    claphost::StereoBlock block(nullptr, nullptr, left.data(), right.data(), 256, &events);
    block.process.audio_inputs_count = 0;
    block.process.audio_inputs = nullptr;
    ASSERT_EQ(instance->plugin()->process(instance->plugin(), &block.process), clap::kProcessContinue);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(instance->value(0), 0.5);
    // A port of one channel is no stereo input either; null outputs get
    // nothing written and the events still apply.
    block.process.audio_inputs = &block.inPort;
    block.process.audio_inputs_count = 1;
    block.inPort.channel_count = 1;
    left.assign(256, 3.0f);
    ASSERT_EQ(instance->plugin()->process(instance->plugin(), &block.process), clap::kProcessContinue);
    EXPECT_EQ(left[0], 0.0f);
    block.process.audio_outputs = nullptr;
    block.process.audio_outputs_count = 0;
    claphost::EventList more;
    more.add(0, 0, 0.25);
    block.process.in_events = more.input();
    ASSERT_EQ(instance->plugin()->process(instance->plugin(), &block.process), clap::kProcessContinue);
    EXPECT_EQ(instance->value(0), 0.25);
}

TEST_P(Processing, ActivateAndResetStartFromSilence)
{
    const Stereo input = lumeno_test::everyPath(4000);
    Stereo head(2000), tail(2000);
    std::copy(input.left.begin(), input.left.begin() + 2000, head.left.begin());
    std::copy(input.right.begin(), input.right.begin() + 2000, head.right.begin());
    std::copy(input.left.begin() + 2000, input.left.end(), tail.left.begin());
    std::copy(input.right.begin() + 2000, input.right.end(), tail.right.begin());
    auto vst2 = vst2Instance(GetParam().number);
    ASSERT_TRUE(vst2);
    const Stereo fresh = lumeno_test::renderInBlocks(*vst2, tail, 1000);

    render(head, 1000);
    instance->stop();
    ASSERT_TRUE(instance->start(48000.0, 1000));
    EXPECT_TRUE(render(tail, 1000) == fresh) << "after deactivate and activate";

    render(head, 1000);
    instance->plugin()->reset(instance->plugin());
    EXPECT_TRUE(render(tail, 1000) == fresh) << "after reset";
    // Without either the histories carry over.
    render(head, 1000);
    EXPECT_FALSE(render(tail, 1000) == fresh);
}

INSTANTIATE_TEST_SUITE_P(Clap, Processing, testing::ValuesIn(allEditions()), lumeno_clap_test::editionName);

}  // namespace
