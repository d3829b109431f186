// A host that sets and reads parameters and asks for their texts from two
// threads while a third processes audio, on one instance of each edition.
// Under ThreadSanitizer any unsynchronised access to shared state is a
// report; in every build the output must stay finite for finite input,
// whatever finite control values arrive in the middle of a block.
//
// Each thread does a fixed amount of work and waits for no other: how the
// threads interleave, or whether they overlap at all, is up to the machine,
// and nothing asserted here depends on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"
#include "test_signal.h"

namespace {

using lumeno_test::Edition;

constexpr int kBlocks = 3000;
constexpr long kControlRounds = 20000;
constexpr VstInt32 kMaxBlock = 256;

// Finite control values over a wide range: mostly near the nominal 0..1,
// also negative, tiny (subnormal), zero and up to a million.
float controlValue(lumeno_test::Lcg& rng)
{
    const auto between = [&rng](double lo, double hi) { return static_cast<float>(rng.between(lo, hi)); };
    switch (rng.below(6)) {
    case 0:
        return between(0.0, 1.0);
    case 1:
        return between(-10.0, 10.0);
    case 2:
        return std::pow(10.0f, between(-6.0, 6.0));
    case 3: {
        static const float kEdges[] = {0.0f, -0.0f, 1.0f, 1e6f, -10.0f, 1e-40f, 0.05477225575f, 0.25f};
        return kEdges[rng.below(8)];
    }
    default:
        return between(-10.0, 1e6);
    }
}

bool terminatedWithin(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// One control thread: parameter writes and reads, each followed by a text
// request; the second thread also asks the instance's identity texts.
struct ControlTraffic {
    const vsthost::Plugin* plugin;
    unsigned seed;
    bool identity;
    long calls = 0;
    long nonFiniteReads = 0;
    long malformedTexts = 0;

    void run()
    {
        lumeno_test::Lcg rng(seed);
        const VstInt32 numParams = plugin->numParams();
        for (long round = 0; round < kControlRounds; ++round) {
            const VstInt32 index = rng.below(numParams);
            plugin->setParameter(index, controlValue(rng));
            if (!std::isfinite(plugin->getParameter(rng.below(numParams))))
                ++nonFiniteReads;

            static const VstInt32 kParameterTexts[] = {effGetParamDisplay, effGetParamName, effGetParamLabel};
            char text[kVstMaxParamStrLen + 1];
            plugin->dispatch(kParameterTexts[rng.below(3)], index, 0, text);
            malformedTexts += terminatedWithin(text, sizeof text) ? 0 : 1;

            if (identity) {
                char name[kVstMaxProgNameLen + 1];
                plugin->dispatch(effGetProgramName, 0, 0, name);
                malformedTexts += terminatedWithin(name, sizeof name) ? 0 : 1;
                char vendor[kVstMaxVendorStrLen + 1];
                plugin->dispatch(effGetVendorString, 0, 0, vendor);
                malformedTexts += terminatedWithin(vendor, sizeof vendor) ? 0 : 1;
            }
            ++calls;
        }
    }
};

class ConcurrentHost : public ::testing::TestWithParam<Edition> {};

TEST_P(ConcurrentHost, ControlTrafficDuringProcessingKeepsOutputFinite)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(kMaxBlock);
    plugin->dispatch(effOpen);
    plugin->resume();

    ControlTraffic traffic[2] = {{plugin.get(), 11u, false}, {plugin.get(), 23u, true}};
    std::thread controls[2];
    for (int t = 0; t < 2; ++t)
        controls[t] = std::thread([&, t] { traffic[t].run(); });

    // Audio thread: noise in -1..1, blocks of 0 to kMaxBlock frames, every
    // output sample checked.
    long nonFiniteSamples = 0;
    long frames = 0;
    std::thread audio([&] {
        lumeno_test::Lcg rng(5);
        for (int block = 0; block < kBlocks; ++block) {
            const int n = rng.below(kMaxBlock + 1);
            lumeno_test::Stereo in(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < in.frames(); ++i) {
                in.left[i] = rng.bipolar();
                in.right[i] = rng.bipolar();
            }
            const lumeno_test::Stereo out = lumeno_test::processBlock(*plugin, in, 0, n);
            for (std::size_t i = 0; i < out.frames(); ++i)
                nonFiniteSamples += (std::isfinite(out.left[i]) && std::isfinite(out.right[i])) ? 0 : 1;
            frames += n;
        }
    });

    audio.join();
    for (std::thread& t : controls)
        t.join();
    plugin->suspend();

    EXPECT_GT(frames, 0);
    EXPECT_EQ(nonFiniteSamples, 0) << "of " << frames << " frames";
    for (const ControlTraffic& t : traffic) {
        EXPECT_EQ(t.calls, kControlRounds);
        EXPECT_EQ(t.nonFiniteReads, 0);
        EXPECT_EQ(t.malformedTexts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, ConcurrentHost, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
