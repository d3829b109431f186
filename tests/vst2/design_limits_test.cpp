// The limits the designs stop at, each named once in the second formulation
// (second_formulation.h) and tested here through the built modules: a
// frequency past kMaxDesignFraction x kRate designs at that limit, and
// edition 3's shelf gain stops at kMinShelfGainDb. Past a limit, any two
// host values give the same output, and it is the second formulation's at
// the limit; a value just short of it gives another output, also the second
// formulation's. The host's own rate is 96 kHz, which the designs ignore.
#include <gtest/gtest.h>

#include <string>

#include "block_render.h"
#include "plugin_under_test.h"
#include "second_formulation.h"

namespace {

enum class Control { LowCut, HighCut, Strength };

struct LimitCase {
    const char* name;
    int edition;
    Control control;
    float past, farPast;  // host values whose designs meet the limit
    float short_;         // a host value whose designs do not
};

// The frequencies are control x scale + offset, the offsets 0, +-150 and
// +-250 Hz; the low cut's control is the square of its host value; the limit
// is 0.49 x 44100 = 21609 Hz. Edition 3's gain is -30 dB x strength^4.
const LimitCase kLimitCases[] = {
    // 2.5^2 x 5000 = 31250 Hz; 2^2 x 5000 + 250 = 20250 Hz.
    {"edition1_low_cut", 1, Control::LowCut, 2.5f, 1000.0f, 2.0f},
    // 1.5 x 20000 - 250 = 29750 Hz; 1 x 20000 = 20000 Hz.
    {"edition1_high_cut", 1, Control::HighCut, 1.5f, 1.0e6f, 1.0f},
    {"edition2_low_cut", 2, Control::LowCut, 2.5f, 1000.0f, 2.0f},
    {"edition2_high_cut", 2, Control::HighCut, 1.5f, 1.0e6f, 1.0f},
    // 1.5^2 x 12800 = 28800 Hz; 1.1^2 x 12800 + 250 = 15738 Hz.
    {"edition3_low_cut", 3, Control::LowCut, 1.5f, 1000.0f, 1.1f},
    // 4 x 7000 - 250 = 27750 Hz; 3 x 7000 = 21000 Hz.
    {"edition3_high_cut", 3, Control::HighCut, 4.0f, 1.0e6f, 3.0f},
    // -30 x 1.5^4 = -151.9 dB; -30 x 1.4^4 = -115.2 dB.
    {"edition3_shelf_gain", 3, Control::Strength, 1.5f, 10.0f, 1.4f},
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

int indexOf(int edition, Control control)
{
    switch (control) {
    case Control::LowCut:
        return 0;
    case Control::HighCut:
        return edition == 1 ? 1 : 2;
    case Control::Strength:
        return edition == 1 ? 2 : 4;
    }
    return 0;
}

using lumeno_test::Stereo;

Stereo throughPlugin(const lumeno_test::Edition& edition, Control control, float hostValue, const Stereo& in)
{
    auto plugin = lumeno_test::createInstance(edition);
    if (!plugin)
        return Stereo();
    plugin->setSampleRate(96000.0f);
    plugin->resume();
    plugin->setParameter(indexOf(edition.number, control), hostValue);
    return lumeno_test::render(*plugin, in);
}

Stereo throughReference(int edition, Control control, float hostValue, const Stereo& in)
{
    reference::Controls host;
    if (control == Control::LowCut)
        host.lowCut = hostValue;
    else if (control == Control::HighCut)
        host.highCut = hostValue;
    else
        host.strength = hostValue;
    const reference::Controls c = reference::stored(host);  // the defaults store themselves
    reference::Processor processor(edition);
    Stereo out(in.frames());
    processor.process(c, in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                      static_cast<int>(in.frames()));
    return out;
}

class DesignLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DesignLimit, DesignsStopThereAndOnlyThere)
{
    const LimitCase& c = GetParam();
    const lumeno_test::Edition& edition = lumeno_test::edition(c.edition);
    const Stereo in = lumeno_test::noise(3000, 2024);
    const Stereo past = throughPlugin(edition, c.control, c.past, in);
    const Stereo farPast = throughPlugin(edition, c.control, c.farPast, in);
    const Stereo short_ = throughPlugin(edition, c.control, c.short_, in);
    ASSERT_EQ(past.frames(), in.frames());
    EXPECT_EQ(lumeno_test::firstDifference(past, farPast), "") << "past the limit the host value makes no difference";
    EXPECT_EQ(lumeno_test::firstDifference(throughReference(c.edition, c.control, c.past, in), past), "")
        << "designed at the limit";
    EXPECT_EQ(lumeno_test::firstDifference(throughReference(c.edition, c.control, c.short_, in), short_), "");
    EXPECT_NE(lumeno_test::firstDifference(past, short_), "")
        << "short of the limit the designs are the host value's own";
}

INSTANTIATE_TEST_SUITE_P(Limits, DesignLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
