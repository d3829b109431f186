// The parameter set of every edition as a host sees it: names, labels,
// mappings (through the display texts and the read-back), indices out of
// range, and a save-and-restore through getParameter/setParameter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plugin_under_test.h"

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;
using lumeno_test::PoisonedBuffer;

namespace {

// Checks the controls of each edition through the host library: what a host reads, what it can set
// and what survives a save. Edition 1 has three controls and the others six, so expected values
// come from one table by edition and positions from another, and the two must agree. The fixture
// makes a new instance for each test. Most tests set a value, then compare both the read-back and
// the display text; the last one also compares rendered audio.
struct Control {
    const char* name;  // as the host receives it
    const char* label;
    float defaultValue;  // what getParameter reads before any set
    const char* defaultDisplay;
};

// The order is the host's parameter index. "High gai" is what remains of a nine-letter name within
// the limit of eight characters.
std::vector<Control> controlsOf(int edition)
{
    if (edition == 1)
        return {{"LowCut", "Hz", 0.003f, "15.00000"},
                {"HighCut", "Hz", 0.8f, "16000.00"},
                {"Strength", "%", 0.8f, "80.00000"}};
    return {{"Low cut", "Hz", 0.003f, "15.00000"}, {"Low gain", "dB", 1.0f, "0.000000"},
            {"High cut", "Hz", 0.8f, "16000.00"}, {"High gai", "dB", 1.0f, "0.000000"},
            {"Strength", "%", 0.8f, "80.00000"},  {"Output", "dB", 0.5f, "0.000000"}};
}

// Indices by control, per edition.
struct Indices {
    int lowCut, highCut, strength, lowGain, highGain, output;  // -1 where the edition has none
};
// Values follow the order of the fields, not of the controls: outside edition 1 the high cut is
// index 2 and the low gain index 1.
Indices indicesOf(int edition)
{
    if (edition == 1)
        return {0, 1, 2, -1, -1, -1};
    return {0, 2, 4, 1, 3, 5};
}

class ParametersTest : public ::testing::TestWithParam<Edition> {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use the plug-in
    // without checking it.
    void SetUp() override
    {
        plugin = createInstance(GetParam());
        ASSERT_TRUE(plugin);
    }
    std::string display(int index) { return plugin->parameterDisplay(index); }
    std::unique_ptr<vsthost::Plugin> plugin;
    const Indices idx = indicesOf(GetParam().number);
};

TEST_P(ParametersTest, NamesLabelsAndDefaultsAsTheHostReceivesThem)
{
    const auto controls = controlsOf(GetParam().number);
    // Fatal on a mismatch, because the loop indexes the table by the plug-in's own count.
    ASSERT_EQ(static_cast<int>(controls.size()), plugin->numParams());
    for (int i = 0; i < plugin->numParams(); ++i) {
        SCOPED_TRACE(controls[i].name);
        PoisonedBuffer name, label, text;
        EXPECT_EQ(plugin->dispatch(effGetParamName, i, 0, name.data()), 0);
        EXPECT_EQ(plugin->dispatch(effGetParamLabel, i, 0, label.data()), 0);
        EXPECT_EQ(plugin->dispatch(effGetParamDisplay, i, 0, text.data()), 0);
        EXPECT_STREQ(name.data(), controls[i].name);
        EXPECT_STREQ(label.data(), controls[i].label);
        EXPECT_STREQ(text.data(), controls[i].defaultDisplay);
        // Each text is padded with zero bytes to its limit and terminated at index 8.
        EXPECT_EQ(name.written(), 9u);
        EXPECT_EQ(label.written(), 9u);
        EXPECT_EQ(text.written(), 9u);
        EXPECT_EQ(plugin->getParameter(i), controls[i].defaultValue);
    }
}

// The display shows 5000 Hz times the stored square: 0.5 stores 0.25 and shows 1250. Squares below
// 0.003 give the floor of 15 Hz: 0.05 would store 0.0025. A negative value also gets the floor,
// although the square of -3 is 9.
TEST_P(ParametersTest, LowCutStoresTheSquareAboveItsFloorAndReadsBackWhatWasSet)
{
    struct Case {
        float set;
        const char* display;
    };
    // The float nearest the threshold 0.05477225575 lies below it and stores
    // the floor; compared in float it would store 0.0029999998 (14.99999 Hz).
    const float nearestThreshold = 0.05477225575f;
    const Case cases[] = {
        {0.5f, "1250.000"},  {1.0f, "5000.000"},   {0.0f, "15.00000"},     {0.05f, "15.00000"},
        {-3.0f, "15.00000"}, {0.06f, "18.00000"},  {nearestThreshold, "15.00000"},
        {1.5f, "11250.00"},  {2.0f, "20000.00"},  // 1.5 stores 2.25, 2 stores 4
    };
    for (const auto& c : cases) {
        plugin->setParameter(idx.lowCut, c.set);
        EXPECT_EQ(display(idx.lowCut), c.display) << c.set;
        // The read-back is the host's own value, even where the floor applies: 0.05 returns 0.05,
        // not the root of 0.003.
        EXPECT_EQ(plugin->getParameter(idx.lowCut), c.set);
    }
}

// The display is 20000 Hz times the stored value. Unlike the low cut, a value under the floor
// reads back as the floor: 0.1 returns 0.25 and shows 5000 Hz.
TEST_P(ParametersTest, HighCutHasAFloorAndNoCeiling)
{
    struct Case {
        float set;
        float readBack;
        const char* display;
    };
    const Case cases[] = {{0.1f, 0.25f, "5000.000"}, {0.25f, 0.25f, "5000.000"}, {-1.0f, 0.25f, "5000.000"},
                          {1.0f, 1.0f, "20000.00"},  {1.5f, 1.5f, "30000.00"},   {0.8f, 0.8f, "16000.00"}};
    for (const auto& c : cases) {
        plugin->setParameter(idx.highCut, c.set);
        EXPECT_EQ(plugin->getParameter(idx.highCut), c.readBack) << c.set;
        EXPECT_EQ(display(idx.highCut), c.display) << c.set;
    }
}

TEST_P(ParametersTest, StrengthGainsAndOutputStoreTheHostValueUnchanged)
{
    struct Case {
        int index;
        float set;
        const char* display;
    };
    // Strength is shown as a percentage with no limit at either end, so 1.5 gives 150 and -0.25
    // gives -25.
    std::vector<Case> cases = {{idx.strength, 1.0f, "100.0000"}, {idx.strength, 0.0f, "0.000000"},
                               {idx.strength, 1.5f, "150.0000"}, {idx.strength, -0.25f, "-25.0000"}};
    // Edition 1 has -1 for these indices, so the gain and output cases must stay out of its list.
    if (GetParam().number != 1) {
        for (int gain : {idx.lowGain, idx.highGain}) {
            // Display texts are cut to eight characters, not rounded: -6.0205999 ends in 059,
            // where rounding would give 060.
            cases.push_back({gain, 0.5f, "-6.02059"});  // 20 log10 0.5 = -6.0205999...
            cases.push_back({gain, 0.0f, "-oo"});
            cases.push_back({gain, -2.0f, "-oo"});
            cases.push_back({gain, 1.5f, "3.521825"});  // 20 log10 1.5 = 3.5218251...
        }
        // An output of 0.5 is therefore 0 dB, and 0.25 shows the level of 0.5.
        cases.push_back({idx.output, 1.0f, "6.020599"});  // shown doubled: 20 log10 2
        cases.push_back({idx.output, 0.0f, "-oo"});
        cases.push_back({idx.output, 0.25f, "-6.02059"});
    }
    for (const auto& c : cases) {
        plugin->setParameter(c.index, c.set);
        EXPECT_EQ(plugin->getParameter(c.index), c.set) << c.index;
        EXPECT_EQ(display(c.index), c.display) << c.index << " " << c.set;
    }
}

TEST_P(ParametersTest, NotANumberIsStoredAndShownAsSuch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < plugin->numParams(); ++i) {
        plugin->setParameter(i, nan);
        // NaN compares unequal to itself, so an equality check would fail here. The cut controls
        // must let NaN past their floors as well.
        EXPECT_TRUE(std::isnan(plugin->getParameter(i))) << i;
        EXPECT_EQ(display(i), "NaN") << i;
    }
}

TEST_P(ParametersTest, IndicesOutsideTheEditionChangeNothingAndWriteNothing)
{
    // The texts are taken before the bad calls and compared after them, which shows a write that
    // landed on a neighbouring control.
    std::vector<std::string> before;
    for (int i = 0; i < plugin->numParams(); ++i)
        before.push_back(display(i));
    // The values just outside both ends catch an off-by-one check; the extremes catch index
    // arithmetic that overflows.
    for (VstInt32 bad : {-1, plugin->numParams(), plugin->numParams() + 1, 100, std::numeric_limits<VstInt32>::min(),
                         std::numeric_limits<VstInt32>::max()}) {
        SCOPED_TRACE(bad);
        plugin->setParameter(bad, 0.9f);
        EXPECT_EQ(plugin->getParameter(bad), 0.0f);
        for (VstInt32 opcode : {VstInt32{effGetParamName}, VstInt32{effGetParamLabel}, VstInt32{effGetParamDisplay}}) {
            PoisonedBuffer buffer;
            plugin->dispatch(opcode, bad, 0, buffer.data());
            EXPECT_TRUE(buffer.untouched()) << "opcode " << opcode;
        }
    }
    for (int i = 0; i < plugin->numParams(); ++i)
        EXPECT_EQ(display(i), before[static_cast<std::size_t>(i)]);
}

// Process a fixed seeded signal; used to compare instances.
std::vector<float> render(const vsthost::Plugin& plugin)
{
    // Four blocks of 512; the length must stay a multiple of the block size.
    const int frames = 2048;
    std::vector<float> left(frames), right(frames), outL(frames), outR(frames);
    unsigned state = 12345;
    for (int i = 0; i < frames; ++i) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each run.
        // Sixteen bits of the state are scaled to the range from -0.5 up to, but not including,
        // 0.5.
        state = state * 1103515245u + 12345u;
        left[static_cast<std::size_t>(i)] = static_cast<float>((state >> 9) & 0xFFFF) / 65536.0f - 0.5f;
        right[static_cast<std::size_t>(i)] = 0.7f * left[static_cast<std::size_t>(i)] +
                                             0.1f * std::sin(static_cast<float>(i) * 0.05f);
    }
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int done = 0; done < frames; done += 512) {
        float* inBlock[2] = {in[0] + done, in[1] + done};
        float* outBlock[2] = {out[0] + done, out[1] + done};
        plugin.processReplacing(inBlock, outBlock, 512);
    }
    // The right channel is appended to the left, so that one vector comparison covers both.
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

TEST_P(ParametersTest, SavedAndRestoredInstancesKeepEveryControl)
{
    // Non-default values for every control, the low cut above its threshold.
    const float values[] = {0.2f, 0.7f, 0.6f, 1.2f, 0.35f, 0.9f};
    // An edition with three controls takes just the first three values. The low cut of 0.2 stores
    // 0.04, which is 200 Hz and well above the floor.
    for (int i = 0; i < plugin->numParams(); ++i)
        plugin->setParameter(i, values[i]);

    std::vector<std::string> displays;
    for (int i = 0; i < plugin->numParams(); ++i)
        displays.push_back(display(i));
    const auto expected = render(*plugin);

    // The fixture's pointer is empty from here on, so display() must not be called again in this
    // test.
    std::unique_ptr<vsthost::Plugin> current = std::move(plugin);
    // Each round saves from the instance restored in the round before, so a small error in the
    // read-back would add up over four generations.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto restored = createInstance(GetParam());
        ASSERT_TRUE(restored);
        for (int i = 0; i < current->numParams(); ++i)
            restored->setParameter(i, current->getParameter(i));
        for (int i = 0; i < restored->numParams(); ++i)
            EXPECT_EQ(restored->parameterDisplay(i), displays[static_cast<std::size_t>(i)]) << i;
        // The audio comes from another new instance, because the expected signal was also rendered
        // by one that had processed nothing before. The restored instance stays unprocessed and is
        // handed to the next round.
        auto fresh = createInstance(GetParam());
        for (int i = 0; i < fresh->numParams(); ++i)
            fresh->setParameter(i, restored->getParameter(i));
        EXPECT_EQ(render(*fresh), expected);
        current = std::move(restored);
    }
}

// Runs each test once per edition and puts the edition's name in the test name.
INSTANTIATE_TEST_SUITE_P(AllEditions, ParametersTest, ::testing::ValuesIn(allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
