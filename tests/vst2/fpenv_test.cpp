// The plug-in computes in its own floating-point environment, whatever the
// host's. A host that flushes subnormals, rounds another way or lowers the
// x87 precision (which the maths library's sin, cos and pow, and so the
// filter designs, depend on) gets the same samples and display texts, bit
// for bit, as a host in the default environment, and gets its own state back
// from every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "plugin_under_test.h"
#include "test_signal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define LUMENO_TEST_X86 1
#endif

namespace {

using lumeno_test::bitsOf;

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;

#if defined(LUMENO_TEST_X86)

struct FpState {
    unsigned mxcsr;
    unsigned short x87Control;
};

FpState readFpState()
{
    FpState state{};
    state.mxcsr = _mm_getcsr();
    __asm__ volatile("fnstcw %0" : "=m"(state.x87Control) : : "memory");
    return state;
}

// The memory clobbers keep the compiler from moving loads and stores across
// the switch.
void writeFpState(const FpState& state)
{
    __asm__ volatile("" : : : "memory");
    _mm_setcsr(state.mxcsr);
    __asm__ volatile("fldcw %0" : : "m"(state.x87Control) : "memory");
}

// MXCSR: exceptions masked (0x1F80); FTZ 0x8000, DAZ 0x0040, rounding in
// bits 13-14. The x87 control word: exceptions masked (0x007F); precision
// in bits 8-9 (00 24-bit, 10 53-bit, 11 64-bit), rounding in bits 10-11.
constexpr FpState kDefaultState = {0x1F80, 0x037F};
constexpr unsigned kMxcsrStatusBits = 0x003F;
constexpr unsigned kMxcsrInexactFlag = 0x0020;

// What hosts have been seen to run with, or could: flushing, directed
// rounding, a lowered x87 precision (53-bit is what MSVC-built programs start
// with). The x87 cases matter on x86-64 too: on Windows the maths library's
// sin, cos and pow are x87 code on both targets.
struct HostFpEnv {
    const char* name;
    FpState state;
};

const HostFpEnv kHostEnvironments[] = {
    {"FlushToZeroDenormalsAreZero", {0x1F80 | 0x8000 | 0x0040, 0x037F}},
    {"RoundTowardZero", {0x1F80 | 0x6000, 0x037F | 0x0C00}},
    {"RoundDown", {0x1F80 | 0x2000, 0x037F | 0x0400}},
    {"X87Precision24", {0x1F80, 0x007F}},
    {"X87Precision53", {0x1F80, 0x027F}},
    {"AllAtOnce", {0x1F80 | 0x8000 | 0x0040 | 0x6000, 0x007F | 0x0C00}},
};

void PrintTo(const HostFpEnv& env, std::ostream* os) { *os << env.name; }

// Everything one scenario gives back to the host, compared bit for bit.
struct Observation {
    std::vector<std::uint32_t> values;  // getParameter, then every output sample
    std::vector<std::string> texts;     // the display texts
};

// A host whose floating-point state is env around every call into the
// plug-in. The test program itself computes in the default state.
class Host {
public:
    explicit Host(FpState env) : env_(env) {}

    template <class Call>
    auto call(Call&& f)
    {
        writeFpState(env_);
        struct Restore {
            Host& host;
            ~Restore()
            {
                const FpState back = readFpState();
                writeFpState(kDefaultState);
                host.check(back);
            }
        } restore{*this};
        return f();
    }

    int calls() const { return calls_; }
    const std::string& firstMismatch() const { return firstMismatch_; }

private:
    void check(const FpState& back)
    {
        ++calls_;
        // The control bits come back as the host set them, and a flag the
        // host had raised stays raised.
        const bool same = (back.mxcsr & ~kMxcsrStatusBits) == (env_.mxcsr & ~kMxcsrStatusBits) &&
                          (back.mxcsr & env_.mxcsr & kMxcsrStatusBits) == (env_.mxcsr & kMxcsrStatusBits) &&
                          back.x87Control == env_.x87Control;
        if (!same && firstMismatch_.empty())
            firstMismatch_ = "call " + std::to_string(calls_) + " gave back MXCSR " + hex(back.mxcsr) +
                             ", x87 control " + hex(back.x87Control);
    }
    static std::string hex(unsigned value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", value);
        return text;
    }

    FpState env_;
    int calls_ = 0;
    std::string firstMismatch_;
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

class HostFpEnvTest : public ::testing::TestWithParam<std::tuple<Edition, HostFpEnv>> {};

TEST_P(HostFpEnvTest, ComputesAsInTheDefaultStateAndRestoresTheHost)
{
    const Edition& edition = std::get<0>(GetParam());
    const HostFpEnv& env = std::get<1>(GetParam());
    ASSERT_EQ(readFpState().mxcsr & ~kMxcsrStatusBits, kDefaultState.mxcsr);
    ASSERT_EQ(readFpState().x87Control, kDefaultState.x87Control);

    Host plainHost(kDefaultState);
    const Observation expected = runScenario(edition, plainHost);
    ASSERT_FALSE(expected.values.empty());

    FpState hostile = env.state;
    hostile.mxcsr |= kMxcsrInexactFlag;
    Host hostileHost(hostile);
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
    EXPECT_EQ(hostileHost.firstMismatch(), "") << "of " << hostileHost.calls() << " calls";
}

INSTANTIATE_TEST_SUITE_P(AllEditions, HostFpEnvTest,
                         ::testing::Combine(::testing::ValuesIn(allEditions()), ::testing::ValuesIn(kHostEnvironments)),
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
    constexpr FpState kFlushingHost = {0x1F80 | 0x8000 | 0x0040, 0x037F};
    for (const SubnormalText& c : kSubnormalTexts) {
        SCOPED_TRACE("edition " + std::to_string(c.edition) + ", parameter " + std::to_string(c.index));
        for (const FpState& state : {kDefaultState, kFlushingHost}) {
            Host host(state);
            auto plugin = host.call([&] { return createInstance(lumeno_test::edition(c.edition)); });
            ASSERT_TRUE(plugin);
            host.call([&] { plugin->setParameter(c.index, 1e-40f); });
            EXPECT_EQ(host.call([&] { return plugin->parameterDisplay(c.index); }), c.expected);
            EXPECT_EQ(bitsOf(host.call([&] { return plugin->getParameter(c.index); })), bitsOf(1e-40f));
            host.call([&] { plugin.reset(); });
            EXPECT_EQ(host.firstMismatch(), "");
        }
    }
}

#else

TEST(HostFpEnvTest, NeedsAnX86Target) { GTEST_SKIP() << "the host states tested here are MXCSR and x87 states"; }

#endif

}  // namespace
