// The plug-in computes in its own floating-point environment, whatever the
// host's. A host that flushes subnormals, rounds another way or lowers the
// x87 precision (which the maths library's sin, cos and pow, and so the
// filter designs, depend on) gets the same samples and display texts, bit
// for bit, as a host in the default environment, and gets its own state back
// from every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host_fp_state.h"
#include "plugin_under_test.h"
#include "test_signal.h"

namespace {

using lumeno_test::bitsOf;

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;

using lumeno_fpenv_test::describe;
using lumeno_fpenv_test::FpState;
using lumeno_fpenv_test::Host;
using lumeno_fpenv_test::HostState;
using lumeno_fpenv_test::isDefaultState;
using lumeno_fpenv_test::kDefaultState;
using lumeno_fpenv_test::kFlushingState;
using lumeno_fpenv_test::kHostileStates;
using lumeno_fpenv_test::readFpState;
using lumeno_fpenv_test::withInexactRaised;

// Everything one scenario gives back to the host, compared bit for bit.
struct Observation {
    std::vector<std::uint32_t> values;  // getParameter, then every output sample
    std::vector<std::string> texts;     // the display texts
};

// Host values that design every section away from its defaults, with long
// display texts and a shelf gain (edition 3) that is not a round number.
const float kHostValues[] = {0.37f, 0.61f, 0.83f, 0.29f, 0.93f, 0.71f};

// A noise block of the given scale: first subnormal ones, from silent
// histories, where flushing to zero changes inputs, histories and outputs,
// then a normal-level one.
std::vector<float> input(int frames, unsigned seed, float scale)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    lumeno_test::Lcg rng(seed);
    for (float& s : samples)
        s = rng.bipolar() * scale;
    return samples;
}

Observation runScenario(const Edition& edition, Host& host)
{
    Observation seen;
    auto plugin = host.call([&] { return createInstance(edition); });
    if (!plugin)
        return seen;
    for (VstInt32 i = 0; i < edition.numParams; ++i)
        host.call([&] { plugin->setParameter(i, kHostValues[i]); });
    for (VstInt32 i = 0; i < edition.numParams; ++i) {
        seen.values.push_back(bitsOf(host.call([&] { return plugin->getParameter(i); })));
        seen.texts.push_back(host.call([&] { return plugin->parameterDisplay(i); }));
    }

    const int frames = 256;
    for (float scale : {1e-41f, 3e-38f, 0.5f}) {
        auto left = input(frames, 11, scale), right = input(frames, 12, -scale);
        std::vector<float> outL(frames), outR(frames);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outL.data(), outR.data()};
        host.call([&] { plugin->processReplacing(in, out, frames); });
        for (std::size_t f = 0; f < outL.size(); ++f) {
            seen.values.push_back(bitsOf(outL[f]));
            seen.values.push_back(bitsOf(outR[f]));
        }
        // The deprecated accumulating entry, onto outputs that already hold a block.
        host.call([&] { plugin->processAccumulating(in, out, frames); });
        for (std::size_t f = 0; f < outL.size(); ++f) {
            seen.values.push_back(bitsOf(outL[f]));
            seen.values.push_back(bitsOf(outR[f]));
        }
    }
    host.call([&] { plugin.reset(); });
    return seen;
}

class HostFpEnvTest : public ::testing::TestWithParam<std::tuple<Edition, HostState>> {};

TEST_P(HostFpEnvTest, ComputesAsInTheDefaultStateAndRestoresTheHost)
{
    const Edition& edition = std::get<0>(GetParam());
    const HostState& env = std::get<1>(GetParam());
    ASSERT_TRUE(isDefaultState(readFpState())) << describe(readFpState());

    Host plainHost(kDefaultState);
    const Observation expected = runScenario(edition, plainHost);
    ASSERT_FALSE(expected.values.empty());

    Host hostileHost(withInexactRaised(env.state));
    const Observation seen = runScenario(edition, hostileHost);

    EXPECT_EQ(seen.texts, expected.texts);
    ASSERT_EQ(seen.values.size(), expected.values.size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = seen.values.size(); i-- > 0;)
        if (seen.values[i] != expected.values[i]) {
            ++differing;
            first = i;
        }
    EXPECT_EQ(differing, 0u) << "first at " << first << " of " << seen.values.size() << " (parameters, then samples)";
    EXPECT_EQ(hostileHost.take(), "");
}

INSTANTIATE_TEST_SUITE_P(AllEditions, HostFpEnvTest,
                         ::testing::Combine(::testing::ValuesIn(allEditions()), ::testing::ValuesIn(kHostileStates)),
                         [](const auto& info) {
                             return lumeno_test::editionName(std::get<0>(info.param).number) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A control set to a subnormal host value: its text comes from the value
// itself (parameter calls keep IEEE subnormals), not from the zero that the
// processing would read, even for a host that flushes. 1e-40 is the float
// 0x1.16c2p-134; 20 log10 of it is -800.00006 and of twice it -793.97943.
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
    for (const SubnormalText& c : kSubnormalTexts) {
        SCOPED_TRACE("edition " + std::to_string(c.edition) + ", parameter " + std::to_string(c.index));
        for (const FpState& state : {kDefaultState, kFlushingState}) {
            Host host(state);
            auto plugin = host.call([&] { return createInstance(lumeno_test::edition(c.edition)); });
            ASSERT_TRUE(plugin);
            host.call([&] { plugin->setParameter(c.index, 1e-40f); });
            EXPECT_EQ(host.call([&] { return plugin->parameterDisplay(c.index); }), c.expected);
            EXPECT_EQ(bitsOf(host.call([&] { return plugin->getParameter(c.index); })), bitsOf(1e-40f));
            host.call([&] { plugin.reset(); });
            EXPECT_EQ(host.take(), "");
        }
    }
}

// Two cases at the edge of the floating-point rules, through the built
// module on every target, the host at its default state.

// One block of frames with the same left and right sample, through edition
// number's defaults with the parameters given: the outputs' bit patterns.
std::vector<std::uint32_t> constantBlock(int number, const std::vector<std::pair<VstInt32, float>>& parameters,
                                         float left, float right)
{
    auto plugin = createInstance(lumeno_test::edition(number));
    if (!plugin)
        return {};
    for (const auto& [index, value] : parameters)
        plugin->setParameter(index, value);
    constexpr int kFrames = 16;  // the first frames one by one, the later ones in pairs
    std::vector<float> inL(kFrames, left), inR(kFrames, right), outL(kFrames), outR(kFrames);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin->processReplacing(in, out, kFrames);
    std::vector<std::uint32_t> bits;
    for (int f = 0; f < kFrames; ++f) {
        bits.push_back(bitsOf(outL[static_cast<std::size_t>(f)]));
        bits.push_back(bitsOf(outR[static_cast<std::size_t>(f)]));
    }
    return bits;
}

// The mix's last rounding, just below the normal range. With right = -left
// the mid is 0, so edition 2 gives side x output, rounded once: side =
// 2^-125 (1 + 2^-23) and output = 0.5 - 2^-24 = 2^-1 (1 - 2^-23) make
// 2^-126 (1 - 2^-46), which is below 2^-126 but rounds to 2^-126 itself.
// Flush-to-zero that judges after rounding (x86's) keeps it; AArch64's FZ,
// which judges before, would give 0, and the ARM build puts it back.
TEST(FlushBoundary, AResultThatRoundsUpToTheSmallestNormalFloatIsKept)
{
    const float left = 0x1.000002p-126f;
    const std::vector<std::uint32_t> bits = constantBlock(2, {{5, 0.5f - 0x1p-24f}}, left, -left);
    ASSERT_FALSE(bits.empty());
    for (std::size_t i = 0; i < bits.size(); i += 2) {
        EXPECT_EQ(bits[i], 0x00800000u) << "frame " << i / 2 << ", left";
        EXPECT_EQ(bits[i + 1], 0x80800000u) << "frame " << i / 2 << ", right";
    }
}

// A NaN the processing makes itself (an infinity in both channels: the side
// is inf - inf) is the CPU's default NaN, which differs by its sign bit:
// x86's is 0xFFC00000, AArch64's 0x7FC00000. This is the one way in which
// the targets' outputs differ.
#if defined(__aarch64__)
constexpr std::uint32_t kDefaultNaN = 0x7FC00000u;
#else
constexpr std::uint32_t kDefaultNaN = 0xFFC00000u;
#endif

// A NaN that comes in, by contrast, passes through as it came, sign and
// payload, on every target.
TEST(IncomingNaN, PassesThroughUnchanged)
{
    for (std::uint32_t nan : {0x7FC12345u, 0xFFC54321u}) {
        const float in = lumeno_test::floatOf(nan);
        for (const Edition& edition : allEditions()) {
            const std::vector<std::uint32_t> bits = constantBlock(edition.number, {}, in, in);
            ASSERT_FALSE(bits.empty());
            for (std::size_t i = 0; i < bits.size(); ++i)
                EXPECT_EQ(bits[i], nan) << "edition " << edition.number << ", sample " << i;
        }
    }
}

TEST(GeneratedNaN, IsTheTargetsDefaultNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const Edition& edition : allEditions()) {
        const std::vector<std::uint32_t> bits = constantBlock(edition.number, {}, inf, inf);
        ASSERT_FALSE(bits.empty());
        for (std::size_t i = 0; i < bits.size(); ++i)
            EXPECT_EQ(bits[i], kDefaultNaN) << "edition " << edition.number << ", sample " << i;
    }
}

}  // namespace
