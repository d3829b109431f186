// The parameter set of every edition as a host sees it: names, labels,
// mappings (through the display texts and the read-back), indices out of
// range, and a save-and-restore through getParameter/setParameter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "block_render.h"
#include "control_rules.h"
#include "plugin_under_test.h"

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;
using lumeno_test::PoisonedBuffer;

namespace {

// Holds every edition to literal expectations for its parameters, working on the fresh instance
// that SetUp makes for each test. controlsOf gives the expected names, labels and defaults by
// edition number, while indexOf translates the shared rule table into an edition's own indices.
// Texts are received in poisoned buffers, so a test sees how many bytes were written as well as
// which ones. The save-and-restore test goes on to compare rendered audio and moves the fixture's
// plugin away, after which the display helper may no longer be called.
struct Control {
    const char* name;  // as the host receives it
    const char* label;
    float defaultValue;  // what getParameter reads before any set
    const char* defaultDisplay;
};

std::vector<Control> controlsOf(int edition)
{
    if (edition == 1)
        return {{"LowCut", "Hz", 0.003f, "15.00000"},
                {"HighCut", "Hz", 0.8f, "16000.00"},
                {"Strength", "%", 0.8f, "80.00000"}};
    // Editions 2 and 3 share this list, and an entry's position is its parameter index. A text
    // holds at most eight characters: "Low gain" just fits, while the high one loses its ninth.
    return {{"Low cut", "Hz", 0.003f, "15.00000"}, {"Low gain", "dB", 1.0f, "0.000000"},
            {"High cut", "Hz", 0.8f, "16000.00"},  {"High gai", "dB", 1.0f, "0.000000"},
            {"Strength", "%", 0.8f, "80.00000"},   {"Output", "dB", 0.5f, "0.000000"}};
}

class ParametersTest : public ::testing::TestWithParam<Edition> {
protected:
    void SetUp() override
    {
        plugin = createInstance(GetParam());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // plugin without checking it again.
        ASSERT_TRUE(plugin);
    }
    std::string display(int index) { return plugin->parameterDisplay(index); }
    std::unique_ptr<vsthost::Plugin> plugin;
    const lumeno_test::Indices& idx = GetParam().index;
};

TEST_P(ParametersTest, NamesLabelsAndDefaultsAsTheHostReceivesThem)
{
    const auto controls = controlsOf(GetParam().number);
    // Has to stop the test on a mismatch, because the loop runs to numParams() and uses the same
    // index into controls.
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
        // Compared exactly: the default has to be the very float the literal gives, not one close
        // to it.
        EXPECT_EQ(plugin->getParameter(i), controls[i].defaultValue);
    }
}

// Where a control of the rules' table sits in the edition (-1: not there).
int indexOf(const lumeno_test::Indices& at, lumeno_test::Control control)
{
    const int indices[] = {at.lowCut, at.highCut, at.strength, at.lowGain, at.highGain, at.output};  // Control's order
    // The enumerator's value is the subscript, so a Control added without an entry in the array
    // would read past its end.
    return indices[static_cast<int>(control)];
}

TEST_P(ParametersTest, EachControlReadsBackAndShowsWhatItsRuleGives)
{
    for (const lumeno_test::RuleCase& c : lumeno_test::kRuleCases) {
        const int index = indexOf(idx, c.control);
        if (index < 0)
            continue;  // edition 1 has no gains and no output
        SCOPED_TRACE(testing::Message() << "index " << index << " set to " << c.set);
        plugin->setParameter(index, c.set);
        EXPECT_EQ(plugin->getParameter(index), c.readBack);
        PoisonedBuffer text;
        plugin->dispatch(effGetParamDisplay, index, 0, text.data());
        EXPECT_STREQ(text.data(), c.display);
        EXPECT_EQ(text.written(), std::size_t{kVstMaxParamStrLen + 1});
    }
}

TEST_P(ParametersTest, NotANumberIsStoredAndShownAsSuch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < plugin->numParams(); ++i) {
        plugin->setParameter(i, nan);
        // NaN is unequal to itself, so an equality check against the value set would fail even
        // when it was stored correctly.
        EXPECT_TRUE(std::isnan(plugin->getParameter(i))) << i;
        EXPECT_EQ(display(i), "NaN") << i;
    }
}

TEST_P(ParametersTest, IndicesOutsideTheEditionChangeNothingAndWriteNothing)
{
    // Taken before the first bad index is used, so a write that strays onto a real control shows
    // in the comparison at the end.
    std::vector<std::string> before;
    for (int i = 0; i < plugin->numParams(); ++i)
        before.push_back(display(i));
    // For edition 1, with three controls, the list is -1, 3, 4, 100 and the two extremes of
    // VstInt32. Index 3 is the first one past the end and catches a bound that is off by one.
    for (VstInt32 bad : {-1, plugin->numParams(), plugin->numParams() + 1, 100, std::numeric_limits<VstInt32>::min(),
                         std::numeric_limits<VstInt32>::max()}) {
        SCOPED_TRACE(bad);
        plugin->setParameter(bad, 0.9f);
        // Reads 0 although 0.9 was just sent to the same index, so the value was not kept
        // anywhere.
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

// A fixed seeded signal through an instance in blocks of 512.
lumeno_test::Stereo render(const vsthost::Plugin& plugin)
{
    // The 2048 frames make four blocks. The seed is the same on each call, so renders of different
    // instances can be compared.
    return lumeno_test::renderInBlocks(plugin, lumeno_test::noise(2048, 12345), 512);
}

TEST_P(ParametersTest, SavedAndRestoredInstancesKeepEveryControl)
{
    // Non-default values for every control, the low cut above its threshold.
    const float values[] = {0.2f, 0.7f, 0.6f, 1.2f, 0.35f, 0.9f};
    // The values go by index, not by control: 0.6 is the strength in edition 1 but the high cut in
    // the other two.
    for (int i = 0; i < plugin->numParams(); ++i)
        plugin->setParameter(i, values[i]);

    std::vector<std::string> displays;
    for (int i = 0; i < plugin->numParams(); ++i)
        displays.push_back(display(i));
    const auto expected = render(*plugin);

    std::unique_ptr<vsthost::Plugin> current = std::move(plugin);
    // Each round copies from the instance restored in the round before, so an error that
    // getParameter and setParameter add on each trip would build up over four trips.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto restored = createInstance(GetParam());
        ASSERT_TRUE(restored);
        for (int i = 0; i < current->numParams(); ++i)
            restored->setParameter(i, current->getParameter(i));
        for (int i = 0; i < restored->numParams(); ++i)
            EXPECT_EQ(restored->parameterDisplay(i), displays[static_cast<std::size_t>(i)]) << i;
        // The sound is checked on a third instance, so the restored one enters the next round
        // without having processed audio.
        auto fresh = createInstance(GetParam());
        for (int i = 0; i < fresh->numParams(); ++i)
            fresh->setParameter(i, restored->getParameter(i));
        EXPECT_TRUE(render(*fresh) == expected);
        current = std::move(restored);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, ParametersTest, ::testing::ValuesIn(allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
