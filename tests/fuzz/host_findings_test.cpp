// Host calls that once broke the plug-in, kept as plain tests of every
// build: the fuzz targets found them, these pin them down by name.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "plugin_under_test.h"

namespace {

using lumeno_test::Edition;
using lumeno_test::PoisonedBuffer;

class HostFindings : public ::testing::TestWithParam<Edition> {
protected:
    VstInt32 highCutIndex() const { return GetParam().number == 1 ? 1 : 2; }
    VstInt32 strengthIndex() const { return GetParam().number == 1 ? 2 : 4; }
};

// A display number of 1e8 has nine digits. The "Huge!" limit 99999999
// rounds to exactly 1e8 as a float, so a float comparison let it through,
// and the nine digits and terminator overran the eight-character text.
TEST_P(HostFindings, DisplayNumbersBeyondEightDigitsReadHuge)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin);
    struct Case {
        VstInt32 index;
        float hostValue;
        const char* text;
    };
    const Case cases[] = {
        {strengthIndex(), 1e6f, "Huge!"},         // 1e8 percent
        {highCutIndex(), 5000.0f, "Huge!"},       // 1e8 Hz
        {strengthIndex(), 999999.0f, "99999904"},  // 99999900 rounds to the float 99999904
        {strengthIndex(), -100000.0f, "Huge!"},   // -1e7
    };
    for (const Case& c : cases) {
        plugin->setParameter(c.index, c.hostValue);
        PoisonedBuffer text;
        plugin->dispatch(effGetParamDisplay, c.index, 0, text.data());
        const std::string shown(text.data(), strnlen(text.data(), text.bytes.size()));
        EXPECT_EQ(shown, c.text) << "host value " << c.hostValue << " at index " << c.index;
        EXPECT_EQ(text.written(), std::size_t{kVstMaxParamStrLen + 1});
    }
}

// Counting frames down from INT32_MIN overflowed; a block of no frames or a
// negative count must leave every buffer as it was.
TEST_P(HostFindings, BlocksOfNoOrNegativeFramesTouchNoSample)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin);
    const float kUntouched = 0.375f;
    for (VstInt32 frames : {0, -1, std::numeric_limits<VstInt32>::min() + 1, std::numeric_limits<VstInt32>::min()}) {
        float samples[4][4];
        for (auto& channel : samples)
            for (float& s : channel)
                s = kUntouched;
        float* inputs[2] = {samples[0], samples[1]};
        float* outputs[2] = {samples[2], samples[3]};
        plugin->processReplacing(inputs, outputs, frames);
        plugin->processAccumulating(inputs, outputs, frames);
        for (const auto& channel : samples)
            for (float s : channel)
                EXPECT_EQ(s, kUntouched) << frames << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, HostFindings, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
