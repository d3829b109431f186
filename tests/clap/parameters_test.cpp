// The parameters as a CLAP host sees them: ids and values are the VST2
// indices and host values, texts the VST2 build's display text with its
// unit, and changes made with flush land as VST2's setParameter would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "clap_editions.h"
#include "plugin_under_test.h"
#include "test_signal.h"

using lumeno_clap_test::allEditions;
using lumeno_clap_test::ClapEditionTest;

namespace {

using Parameters = ClapEditionTest;

// The order is that of the parameter index, since the info test compares by position; each list
// needs as many names as the edition has parameters.
std::vector<std::string> expectedNames(int edition)
{
    if (edition == 1)
        return {"LowCut", "HighCut", "Strength"};
    return {"Low cut", "Low gain", "High cut", "High gain", "Strength", "Output"};
}

// What a VST2 host shows for the control at this host value: the display
// text and the label, side by side.
std::string vst2Text(const vsthost::Plugin& vst2, int index, float hostValue)
{
    // The display is of the current value, so the control has to be set first. The plug-in passed
    // in is left at hostValue, although the reference is const.
    vst2.setParameter(index, hostValue);
    return vst2.parameterDisplay(index) + " " + vst2.parameterLabel(index);
}

TEST_P(Parameters, InfoIsTheVst2ParameterListWithItsDefaults)
{
    const clap::PluginParams* params = instance->params();
    ASSERT_NE(params, nullptr);
    const clap::Plugin* plugin = instance->plugin();
    // The VST2 build of the same edition is the yardstick. Nothing may be set on it here, as its
    // current values are read as the defaults.
    auto vst2 = lumeno_test::createInstance(lumeno_test::edition(GetParam().number));
    ASSERT_TRUE(vst2);
    ASSERT_EQ(params->count(plugin), static_cast<std::uint32_t>(vst2->numParams()));
    const std::vector<std::string> names = expectedNames(GetParam().number);
    for (std::uint32_t i = 0; i < params->count(plugin); ++i) {
        clap::ParamInfo info;
        // Filled with a non-zero pattern, so that a field get_info forgets to write, such as the
        // null cookie or the empty module text, does not pass by luck.
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.flags, clap::kParamIsAutomatable) << "plain global values only";
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_EQ(std::string(info.name), names[i]);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        // VST2 holds a float; widening it to double is exact, so plain equality is right.
        EXPECT_EQ(info.default_value, static_cast<double>(vst2->getParameter(static_cast<VstInt32>(i))));
        double value = -1.0;
        ASSERT_TRUE(params->get_value(plugin, i, &value));
        EXPECT_EQ(value, info.default_value);
    }
    clap::ParamInfo info{};
    EXPECT_FALSE(params->get_info(plugin, params->count(plugin), &info));
    EXPECT_FALSE(params->get_info(plugin, 0, nullptr));
    double value = 0.0;
    EXPECT_FALSE(params->get_value(plugin, params->count(plugin), &value));
    EXPECT_FALSE(params->get_value(plugin, 0xFFFFFFFFu, &value));
    EXPECT_FALSE(params->get_value(plugin, 0, nullptr));
}

TEST_P(Parameters, TextsAreTheVst2DisplayWithItsUnit)
{
    const clap::PluginParams* params = instance->params();
    const clap::Plugin* plugin = instance->plugin();
    auto vst2 = lumeno_test::createInstance(lumeno_test::edition(GetParam().number));
    ASSERT_TRUE(vst2);
    // Below, inside and above 0 to 1 (taken to the nearer end, as a VST2
    // host's control holds them), a subnormal, and a double between floats.
    const double values[] = {0.0, 0.003, 0.1, 0.25, 0.5, 0.8, 1.0, 1e-40, -0.5, 1.5, 0.30000000000000004};
    for (std::uint32_t i = 0; i < params->count(plugin); ++i) {
        for (double v : values) {
            // Does for VST2 what the plug-in has to do itself: -0.5 becomes 0, 1.5 becomes 1, and
            // 0.30000000000000004 rounds to the same float as 0.3f.
            const float hostValue = static_cast<float>(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v);
            char text[256];
            ASSERT_TRUE(params->value_to_text(plugin, i, v, text, sizeof text)) << i << " at " << v;
            EXPECT_EQ(std::string(text), vst2Text(*vst2, static_cast<int>(i), hostValue)) << i << " at " << v;
        }
    }
    // The text is of the value asked about, not of the control's own.
    char text[256];
    ASSERT_TRUE(params->value_to_text(plugin, 0, 1.0, text, sizeof text));
    EXPECT_EQ(std::string(text), vst2Text(*vst2, 0, 1.0f));
    // The last text asked for was that of 1.0, so a value_to_text that worked by setting the
    // control would leave 1.0 here.
    EXPECT_NE(instance->value(0), 1.0);
}

TEST_P(Parameters, TextRequestsThatCannotBeAnsweredWriteNothing)
{
    const clap::PluginParams* params = instance->params();
    const clap::Plugin* plugin = instance->plugin();
    char full[256];
    ASSERT_TRUE(params->value_to_text(plugin, 0, 0.5, full, sizeof full));
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(full));
    // Room for the text and its terminator and no more: a text of 6 characters needs 7 bytes. The
    // first case below offers one byte less and has to be refused.
    lumeno_test::PoisonedBuffer exact(length + 1);
    EXPECT_TRUE(params->value_to_text(plugin, 0, 0.5, exact.data(), length + 1));
    EXPECT_STREQ(exact.data(), full);
    struct Case {
        const char* what;
        clap::clap_id id;
        double value;
        std::uint32_t capacity;
    };
    const Case cases[] = {
        {"one byte short", 0, 0.5, length},
        {"no room", 0, 0.5, 0},
        {"NaN", 0, std::numeric_limits<double>::quiet_NaN(), 256},
        {"an id past the list", params->count(plugin), 0.5, 256},
        {"an id far away", 0x7FFFFFFF, 0.5, 256},
    };
    for (const Case& c : cases) {
        // Always 256 bytes, whatever capacity is claimed, so a write past the claimed end still
        // falls inside the buffer.
        lumeno_test::PoisonedBuffer buffer(256);
        EXPECT_FALSE(params->value_to_text(plugin, c.id, c.value, buffer.data(), c.capacity)) << c.what;
        EXPECT_TRUE(buffer.untouched()) << c.what;
    }
    EXPECT_FALSE(params->value_to_text(plugin, 0, 0.5, nullptr, 256));
}

// What a host shows, typed back in, with or without its unit, is the value
// that shows that text again.
TEST_P(Parameters, TextsTypedBackGiveTheValuesThatShowThem)
{
    const clap::PluginParams* params = instance->params();
    const clap::Plugin* plugin = instance->plugin();
    for (std::uint32_t i = 0; i < params->count(plugin); ++i) {
        for (double v : {0.0, 0.003, 0.25, 0.5, 0.8, 1.0}) {
            char shown[256];
            ASSERT_TRUE(params->value_to_text(plugin, i, v, shown, sizeof shown));
            std::string number(shown);
            // Cuts at the first space to drop the unit, so "200 Hz" gives "200"; a text without a
            // space stays whole.
            number.resize(number.find(' ') == std::string::npos ? number.size() : number.find(' '));
            for (const std::string& typed : {std::string(shown), number}) {
                double read = -1.0;
                ASSERT_TRUE(params->text_to_value(plugin, i, typed.c_str(), &read)) << i << ": " << typed;
                EXPECT_GE(read, 0.0);
                EXPECT_LE(read, 1.0);
                char again[256];
                // Texts are compared and not values, because a rounded text stands for a range of
                // values and need not give back the v it came from.
                ASSERT_TRUE(params->value_to_text(plugin, i, read, again, sizeof again));
                EXPECT_STREQ(again, shown) << i << ": " << typed;
            }
        }
    }
    // No valid host value, so a refused call that still wrote one would fail the last check.
    double value = 123.0;
    for (const char* typed : {"", "abc", "Hz", "1..2"})
        EXPECT_FALSE(params->text_to_value(plugin, 0, typed, &value)) << typed;
    EXPECT_FALSE(params->text_to_value(plugin, params->count(plugin), "0.5", &value));
    EXPECT_FALSE(params->text_to_value(plugin, 0, nullptr, &value));
    EXPECT_FALSE(params->text_to_value(plugin, 0, "0.5", nullptr));
    EXPECT_EQ(value, 123.0);
}

TEST_P(Parameters, FlushAppliesValuesAsVst2SetParameterWould)
{
    const clap::PluginParams* params = instance->params();
    const clap::Plugin* plugin = instance->plugin();
    auto vst2 = lumeno_test::createInstance(lumeno_test::edition(GetParam().number));
    ASSERT_TRUE(vst2);
    // In edition 1 last is 2, so -3.0 and 0.125 below go to the same control and the later one has
    // to win. In the other editions last is 5 and the two stay apart.
    const auto last = static_cast<clap::clap_id>(GetParam().numParams - 1);
    claphost::EventList events;
    events.add(0, 0, 0.30000000000000004);  // no float: the host's control holds the nearest
    // This and the -3.0 lie outside 0 to 1 and have to land on the nearer end, 1 and 0.
    events.add(0, 1, 1.75);
    events.add(0, last, -3.0);
    events.add(0, 2, 0.125);
    events.add(0, 2, std::numeric_limits<double>::quiet_NaN());  // names no value: ignored
    events.add(0, last + 1, 0.5);
    events.add(0, 0xFFFFFFFFu, 0.5);
    // An event's type has meaning only within its space, so this 0.9 must not reach control 0 even
    // though its id and value are valid.
    clap::EventParamValue foreign = claphost::paramEvent(0, 0, 0.9);
    foreign.header.space_id = 7;
    events.add(foreign);
    params->flush(plugin, events.input(), nullptr);
    // The same changes in the same order, each already brought to the float from 0 to 1 that the
    // plug-in should hold.
    vst2->setParameter(0, 0.3f);
    vst2->setParameter(1, 1.0f);
    vst2->setParameter(static_cast<VstInt32>(last), 0.0f);
    vst2->setParameter(2, 0.125f);
    for (clap::clap_id i = 0; i <= last; ++i)
        EXPECT_EQ(instance->value(i), static_cast<double>(vst2->getParameter(static_cast<VstInt32>(i)))) << i;
    // An empty list, or none at all, changes nothing.
    claphost::EventList none;
    params->flush(plugin, none.input(), nullptr);
    params->flush(plugin, nullptr, nullptr);
    // Index 2 exists in every edition and was set above, so a flush that disturbed it would show.
    EXPECT_EQ(instance->value(2), static_cast<double>(vst2->getParameter(2)));
}

INSTANTIATE_TEST_SUITE_P(Clap, Parameters, testing::ValuesIn(allEditions()), lumeno_clap_test::editionName);

}  // namespace
