// A control set to a subnormal host value: its text comes from the value
// itself (parameter calls keep IEEE subnormals), not from the zero that the
// processing would read, even for a host that flushes. 1e-40 is the float
// 0x1.16c2p-134; 20 log10 of it is -800.00006 and of twice it -793.97943.
#include <gtest/gtest.h>

#include <string>

#include "host_fp_state.h"
#include "plugin_under_test.h"
#include "test_signal.h"

namespace lumeno_fpenv_test {
namespace {

using lumeno_test::bitsOf;

struct SubnormalText {
    int edition;
    VstInt32 index;
    const char* expected;
};

const SubnormalText kSubnormalTexts[] = {
    {2, 1, "-800.000"},  // low gain
    {2, 3, "-800.000"},  // high gain
    {2, 5, "-793.979"},  // output, shown as twice its value
    {3, 1, "-800.000"}, {3, 3, "-800.000"}, {3, 5, "-793.979"},
};

TEST(SubnormalControlText, IsTheTextOfTheSubnormalValue)
{
    constexpr FpState kFlushingHost = {0x1F80 | 0x8000 | 0x0040, 0x037F};
    for (const SubnormalText& c : kSubnormalTexts) {
        SCOPED_TRACE("edition " + std::to_string(c.edition) + ", parameter " + std::to_string(c.index));
        for (const FpState& state : {kDefaultState, kFlushingHost}) {
            Host host(state);
            auto plugin = host.call([&] { return lumeno_test::createInstance(lumeno_test::edition(c.edition)); });
            ASSERT_TRUE(plugin);
            host.call([&] { plugin->setParameter(c.index, 1e-40f); });
            EXPECT_EQ(host.call([&] { return plugin->parameterDisplay(c.index); }), c.expected);
            EXPECT_EQ(bitsOf(host.call([&] { return plugin->getParameter(c.index); })), bitsOf(1e-40f));
            host.call([&] { plugin.reset(); });
            EXPECT_EQ(host.take(), "");
        }
    }
}

}  // namespace
}  // namespace lumeno_fpenv_test
