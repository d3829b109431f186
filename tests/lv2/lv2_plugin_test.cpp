// The built LV2 libraries driven through LV2_Descriptor as hosts drive
// them, against the VST2 build driven through our host library: the same
// signal and the same host values must give the same samples, bit for bit,
// whatever the blocks and however the host arranges its buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "block_render.h"
#include "lv2_library.h"
#include "plugin_under_test.h"
#include "test_signal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define LUMENO_TEST_X86 1
#endif

namespace {

using lumeno_test::Lv2Library;

constexpr std::uint32_t kFirstControl = 4;
constexpr double kRate = 44100.0;

using lumeno_test::ControlChange;
using lumeno_test::firstDifference;
using lumeno_test::Stereo;

// The VST2 build in blocks of 1000, each change made at its frame.
Stereo renderVst2(int edition, const Stereo& in, const std::vector<ControlChange>& changes)
{
    auto plugin = lumeno_test::createInstance(lumeno_test::edition(edition));
    if (!plugin)
        return Stereo(in.frames());
    plugin->setSampleRate(static_cast<float>(kRate));
    plugin->setBlockSize(1000);
    plugin->resume();
    return lumeno_test::renderWithChanges(*plugin, in, changes, {1000});
}

// How a host hands the plug-in its buffers.
enum class Buffers { Separate, InPlace, Crossed };

// One LV2 instance and the host's side of it: a float per control port.
class Lv2Instance {
public:
    Lv2Instance(const LV2_Descriptor* d, int numControls, double rate = kRate) : d_(d), controls_(numControls)
    {
        const LV2_Feature* const features[] = {nullptr};
        handle_ = d_->instantiate(d_, rate, "/nonexistent/", features);
    }
    ~Lv2Instance()
    {
        if (handle_)
            d_->cleanup(handle_);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool ok() const { return handle_ != nullptr; }
    void connectControls()
    {
        for (std::size_t i = 0; i < controls_.size(); ++i)
            d_->connect_port(handle_, kFirstControl + static_cast<std::uint32_t>(i), &controls_[i]);
    }
    float& control(int index) { return controls_[static_cast<std::size_t>(index)]; }
    void activate() { d_->activate(handle_); }
    void runNothing()
    {
        for (std::uint32_t p = 0; p < 4; ++p)
            d_->connect_port(handle_, p, nullptr);
        d_->run(handle_, 0);
    }

    // Runs in blocks of the given sizes, cycled (at least one not 0), with the changes written
    // into the control ports before the block that starts at their frame.
    Stereo render(const Stereo& in, const std::vector<std::size_t>& blocks, Buffers buffers,
                  const std::vector<ControlChange>& changes = {})
    {
        Stereo out(in.frames());
        std::size_t next = 0;
        for (std::size_t first = 0, block = 0; first < in.frames(); ++block) {
            while (next < changes.size() && changes[next].frame <= first) {
                control(changes[next].index) = changes[next].value;
                ++next;
            }
            std::size_t count = std::min(blocks[block % blocks.size()], in.frames() - first);
            if (next < changes.size())
                count = std::min(count, changes[next].frame - first);
            std::vector<float> a(in.left.begin() + first, in.left.begin() + first + count);
            std::vector<float> b(in.right.begin() + first, in.right.begin() + first + count);
            std::vector<float> c(count), d(count);
            // Crossed: the left input's buffer receives the right output.
            float* ports[4] = {a.data(), b.data(), c.data(), d.data()};
            if (buffers == Buffers::InPlace) {
                ports[2] = a.data();
                ports[3] = b.data();
            } else if (buffers == Buffers::Crossed) {
                ports[2] = b.data();
                ports[3] = a.data();
            }
            for (std::uint32_t p = 0; p < 4; ++p)
                d_->connect_port(handle_, p, ports[p]);
            d_->run(handle_, static_cast<std::uint32_t>(count));
            std::copy(ports[2], ports[2] + count, out.left.begin() + first);
            std::copy(ports[3], ports[3] + count, out.right.begin() + first);
            first += count;
        }
        return out;
    }

private:
    const LV2_Descriptor* d_;
    LV2_Handle handle_ = nullptr;
    std::vector<float> controls_;
};

class Lv2PluginTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_NE(library.descriptor(), nullptr) << lumeno_test::lv2LibraryPath(edition()); }
    int edition() const { return GetParam(); }
    int numControls() const { return lumeno_test::edition(edition()).numParams; }
    const LV2_Descriptor* descriptor() const { return library.descriptor(); }

    // Every control away from its default, as the host tests set them.
    std::vector<ControlChange> settings() const
    {
        const float values[] = {0.5f, 0.75f, 0.625f, 0.375f, 0.9375f, 0.625f};
        std::vector<ControlChange> changes;
        for (int i = 0; i < numControls(); ++i)
            changes.push_back({0, i, values[i]});
        return changes;
    }

    // An activated instance whose control ports hold the VST2 defaults.
    std::unique_ptr<Lv2Instance> instance(double rate = kRate)
    {
        auto made = std::make_unique<Lv2Instance>(descriptor(), numControls(), rate);
        auto vst2 = lumeno_test::createInstance(lumeno_test::edition(edition()));
        for (int i = 0; i < numControls() && vst2; ++i)
            made->control(i) = vst2->getParameter(i);
        made->connectControls();
        made->activate();
        return made;
    }

    Lv2Library library{lumeno_test::lv2LibraryPath(edition())};
};

TEST_P(Lv2PluginTest, OneDescriptorWithTheEditionsUri)
{
    EXPECT_STREQ(descriptor()->URI, ("urn:quorrel:lumeno:edition" + std::to_string(edition())).c_str());
    EXPECT_EQ(library.entry()(1), nullptr);
    EXPECT_EQ(library.entry()(UINT32_MAX), nullptr);
    EXPECT_EQ(descriptor()->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
    ASSERT_NE(descriptor()->activate, nullptr) << "filter histories are reset on activate";
}

TEST_P(Lv2PluginTest, RendersLikeTheVst2BuildInEveryBufferArrangement)
{
    const Stereo in = lumeno_test::everyPath(12000);
    const Stereo expected = renderVst2(edition(), in, settings());
    const struct {
        const char* what;
        std::vector<std::size_t> blocks;
        Buffers buffers;
    } cases[] = {
        {"separate buffers, blocks of 512", {512}, Buffers::Separate},
        {"in place, blocks of 1, 7, 0, 1024, 4096", {1, 7, 0, 1024, 4096}, Buffers::InPlace},
        {"crossed, blocks of 333 and 0", {333, 0}, Buffers::Crossed},
        {"one block", {12000}, Buffers::Separate},
    };
    for (const auto& c : cases) {
        auto lv2 = instance();
        ASSERT_TRUE(lv2->ok());
        const Stereo got = lv2->render(in, c.blocks, c.buffers, settings());
        EXPECT_EQ(firstDifference(expected, got), "") << c.what;
    }
}

// Controls take effect at the block in which the host changed them, and
// every float class reaches the engine as it would through VST2.
TEST_P(Lv2PluginTest, ControlChangesBetweenBlocksMatchVst2)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ControlChange> changes = settings();
    const std::size_t at[] = {1500, 3001, 4500, 6000, 7777, 9000, 10500};
    const float values[] = {0.0f, 1.0f, -0.25f, 2.0f, 1e-40f, nan, inf};
    for (std::size_t n = 0; n < std::size(at); ++n)
        changes.push_back({at[n], static_cast<int>(n) % numControls(), values[n]});
    // Back to sensible values, so the end shows the instance recovered.
    for (int i = 0; i < numControls(); ++i)
        changes.push_back({11000, i, 0.5f});
    const Stereo in = lumeno_test::everyPath(12000);
    const Stereo expected = renderVst2(edition(), in, changes);
    auto lv2 = instance();
    EXPECT_EQ(firstDifference(expected, lv2->render(in, {500}, Buffers::InPlace, changes)), "");
}

TEST_P(Lv2PluginTest, UnconnectedControlsStayAtTheirDefaults)
{
    const Stereo in = lumeno_test::everyPath(6000);
    Lv2Instance lv2(descriptor(), numControls());
    ASSERT_TRUE(lv2.ok());
    lv2.activate();
    EXPECT_EQ(firstDifference(renderVst2(edition(), in, {}), lv2.render(in, {1000}, Buffers::Separate)), "");
}

TEST_P(Lv2PluginTest, ActivateClearsTheHistoriesAndNothingElse)
{
    // Its first fifth, noise only, so that it ends with the histories far from silence.
    Stereo in = lumeno_test::everyPath(6000);
    in.left.resize(1200);
    in.right.resize(1200);
    auto lv2 = instance();
    const Stereo first = lv2->render(in, {1024}, Buffers::Separate, settings());
    // Without activate the second pass starts from the first one's tail...
    const Stereo continued = lv2->render(in, {1024}, Buffers::Separate);
    ASSERT_NE(firstDifference(first, continued), "") << "the signal must leave a history behind";
    // ...with it, from silence, with the controls as they were.
    lv2->activate();
    EXPECT_EQ(firstDifference(first, lv2->render(in, {1024}, Buffers::Separate)), "");
}

// A host may run no frames, with the audio ports not connected yet; the
// controls still take effect from then on.
TEST_P(Lv2PluginTest, RunOfNoFramesReadsNoBuffer)
{
    const Stereo in = lumeno_test::everyPath(3000);
    const Stereo expected = instance()->render(in, {1000}, Buffers::Separate, settings());
    auto lv2 = instance();
    for (const ControlChange& c : settings())
        lv2->control(c.index) = c.value;
    lv2->runNothing();
    lv2->runNothing();
    EXPECT_EQ(firstDifference(expected, lv2->render(in, {1000}, Buffers::Separate)), "");
}

// The designs run at 44100 Hz whatever rate the host instantiates at.
TEST_P(Lv2PluginTest, TheHostsRateDoesNotChangeTheSound)
{
    const Stereo in = lumeno_test::everyPath(6000);
    const Stereo expected = renderVst2(edition(), in, settings());
    for (double rate : {22050.0, 48000.0, 96000.0, 192000.0}) {
        auto lv2 = instance(rate);
        EXPECT_EQ(firstDifference(expected, lv2->render(in, {1000}, Buffers::Separate, settings())), "") << rate;
    }
}

#if defined(LUMENO_TEST_X86)
// A host that flushes subnormals and rounds towards zero gets the samples of
// a host in the default environment, and its own state back from every call.
TEST_P(Lv2PluginTest, ComputesInItsOwnFloatingPointEnvironment)
{
    const Stereo in = lumeno_test::everyPath(6000);
    const Stereo expected = renderVst2(edition(), in, settings());
    // Exceptions masked, flush-to-zero, denormals-are-zero, round towards zero.
    constexpr unsigned kHostMxcsr = 0x1F80 | 0x8000 | 0x0040 | 0x6000;
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(kHostMxcsr);
    auto lv2 = instance();
    const Stereo got = lv2->render(in, {1000}, Buffers::Separate, settings());
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & ~0x3Fu, kHostMxcsr) << "the host's control bits come back";
    EXPECT_EQ(firstDifference(expected, got), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Editions, Lv2PluginTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return lumeno_test::editionName(info.param); });

}  // namespace
