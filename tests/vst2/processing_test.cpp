// Audio through every edition as a host sends it: bit for bit against a
// second formulation, the worked cases the processing rules give, block and
// buffer independence, what a listener hears, stability and recovery.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"
#include "second_formulation.h"

using lumeno_test::allEditions;
using lumeno_test::allFinite;
using lumeno_test::append;
using lumeno_test::createInstance;
using lumeno_test::Edition;
using lumeno_test::noise;
using lumeno_test::processBlock;
using lumeno_test::render;
using lumeno_test::renderInBlocks;
using lumeno_test::Stereo;

namespace {

// Sends known signals through each edition and judges the output against the reference processor,
// against values worked out by hand, or against another instance that got the same input in a
// different way. Filter histories live in the instance and carry on from one render to the next,
// so renders that must match start from new instances, while the recovery and stability tests
// reuse one on purpose. Levels in dB come from levelChangeDb, which creates an instance with
// default controls for each sine. Controls are set between blocks and count from the next block
// on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sets the host values; returns the stored controls they become.
reference::Controls applyControls(const vsthost::Plugin& plugin, const Edition& edition,
                                  const reference::Controls& host)
{
    const lumeno_test::Indices& at = edition.index;
    const std::pair<int, float> settings[] = {{at.lowCut, host.lowCut},     {at.highCut, host.highCut},
                                              {at.strength, host.strength}, {at.lowGain, host.lowGain},
                                              {at.highGain, host.highGain}, {at.output, host.output}};
    // An index of -1 marks a control the edition lacks. It is not sent to the plug-in, but its
    // value still goes through stored() into the returned controls.
    for (const auto& [index, value] : settings)
        if (index >= 0)
            plugin.setParameter(index, value);
    return reference::stored(host);
}

class ProcessingTest : public ::testing::TestWithParam<Edition> {
protected:
    int edition() const { return GetParam().number; }
    int strengthIndex() const { return GetParam().index.strength; }
};

TEST_P(ProcessingTest, AgreesBitForBitWithTheSecondFormulation)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    // Lives as long as the plug-in instance and gets the same blocks in the same order, so both
    // carry their histories across each change of controls. A new processor per setting would lose
    // that match.
    reference::Processor ref(edition());

    // Host values, changed between blocks.
    const reference::Controls settings[] = {
        {0.0f, 0.8f, 0.8f, 1.0f, 1.0f, 0.5f},  {0.25f, 0.5f, 1.0f, 0.5f, 1.5f, 0.25f},
        {0.5f, 1.0f, 0.0f, 2.0f, 0.0f, 1.0f},  {0.1f, 0.25f, 0.5f, 1.0f, 1.0f, 0.5f},
        {0.7f, 1.5f, 0.3f, 0.75f, 0.9f, 0.8f},  // above 1: the high-band designs meet their limit
    };
    // The positive sizes add up to 1844 frames, so the five settings use 9220 of the 20000 frames
    // of noise. More settings or larger blocks need a longer input.
    const int blockSizes[] = {1, 7, 64, 0, 513, -5, 1000, 3, 256};

    Stereo input = noise(20000, 99);
    std::size_t position = 0;
    int step = 0;
    for (const reference::Controls& host : settings) {
        const reference::Controls c = applyControls(*plugin, GetParam(), host);
        for (int frames : blockSizes) {
            SCOPED_TRACE(testing::Message() << "step " << step++ << ", block of " << frames);
            const Stereo got = processBlock(*plugin, input, position, frames);
            // Sized from the plug-in's result, so the two can be compared as a whole for the zero
            // and negative counts too.
            Stereo want(got.frames());
            ref.process(c, input.left.data() + position, input.right.data() + position, want.left.data(),
                        want.right.data(), frames);
            // Looks up the first differing frame only for the message. The assertion below then
            // ends the test, since the histories would carry the difference into later blocks.
            if (!(got == want))
                for (std::size_t i = 0; i < got.frames(); ++i)
                    if (got.left[i] != want.left[i] || got.right[i] != want.right[i]) {
                        ADD_FAILURE() << "frame " << i << ": " << got.left[i] << " vs " << want.left[i] << ", "
                                      << got.right[i] << " vs " << want.right[i];
                        break;
                    }
            ASSERT_TRUE(got == want);
            // Blocks of 0 and -5 use up no input. Without this condition the unsigned sum would
            // wrap and step back, in the first setting from 585 to 580.
            if (frames > 0)
                position += static_cast<std::size_t>(frames);
        }
    }
}

TEST_P(ProcessingTest, StrengthZeroLeavesTheMixAsItCame)
{
    // Editions 1 and 2 cross-fade to the untouched mid; edition 3's shelves
    // are at 0 dB and pass their input on.
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    plugin->setParameter(strengthIndex(), 0.0f);
    if (edition() == 3) {
        // Left 1 and right 0 make a mid of 0.5 and a side of 0.5. Edition 3 halves the side at its
        // default output, which gives 0.5 + 0.25 on the left and 0.5 - 0.25 on the right.
        const Stereo first = render(*plugin, Stereo(1, 1.0f, 0.0f));
        EXPECT_EQ(first.left[0], 0.75f);
        EXPECT_EQ(first.right[0], 0.25f);
        // Shelves at 0 dB still calculate and may round, so these long renders get a tolerance of
        // 1e-6 instead of equality. The centre keeps its 0.3, and a side of 0.4 comes out as 0.2.
        const Stereo centre = render(*plugin, Stereo(500, 0.3f, 0.3f));
        const Stereo side = render(*plugin, Stereo(500, 0.4f, -0.4f));
        for (std::size_t i = 0; i < 500; ++i) {
            EXPECT_NEAR(centre.left[i], 0.3f, 1e-6f) << i;
            EXPECT_NEAR(centre.right[i], 0.3f, 1e-6f) << i;
            EXPECT_NEAR(side.left[i], 0.2f, 1e-6f) << i;
            EXPECT_NEAR(side.right[i], -0.2f, 1e-6f) << i;
        }
        return;
    }
    // The mid is 0.375 and the side 0.125, both exact in binary. They add up to exactly 0.5 and
    // subtract to exactly 0.25, so equality can be asked for.
    const Stereo out = render(*plugin, Stereo(2000, 0.5f, 0.25f));
    for (std::size_t i = 0; i < out.frames(); ++i) {
        ASSERT_EQ(out.left[i], 0.5f) << i;
        ASSERT_EQ(out.right[i], 0.25f) << i;
    }
    if (edition() == 2) {
        // Index 5 is the output control of the six-control editions. Its default 0.5 is 0 dB, so
        // 1.0 doubles both channels: 0.5 becomes 1.0 and 0.25 becomes 0.5.
        plugin->setParameter(5, 1.0f);
        const Stereo louder = render(*plugin, Stereo(100, 0.5f, 0.25f));
        EXPECT_EQ(louder.left[99], 1.0f);
        EXPECT_EQ(louder.right[99], 0.5f);
    }
}

TEST_P(ProcessingTest, SideOnlySignalPassesTheFiltersBy)
{
    for (float output : {0.5f, 1.0f, 0.3f}) {
        auto plugin = createInstance(GetParam());
        ASSERT_TRUE(plugin);
        // Edition 1 has three controls and no index 5, so there all three passes expect the input
        // back unchanged.
        if (edition() != 1)
            plugin->setParameter(5, output);
        plugin->setParameter(strengthIndex(), 0.37f);
        Stereo input = noise(3000, 5);
        // With the right channel the exact negative of the left, the mid is zero. The filters then
        // have nothing to act on, and the strength of 0.37 must not show in the result.
        for (std::size_t i = 0; i < input.frames(); ++i)
            input.right[i] = -input.left[i];
        const Stereo out = render(*plugin, input);
        for (std::size_t i = 0; i < out.frames(); ++i) {
            const double l = input.left[i];
            // At an output of 0.3, edition 2 gives 0.6 times the input and edition 3 gives 0.3
            // times. The product is formed in double and rounded to float once, which matters
            // because the comparison is exact.
            const float expected = edition() == 1   ? input.left[i]
                                   : edition() == 2 ? static_cast<float>(2.0 * l * output)
                                                    : static_cast<float>(l * output);
            ASSERT_EQ(out.left[i], expected) << i;
            ASSERT_EQ(out.right[i], -expected) << i;
        }
    }
}

// However the host cuts a signal into blocks, the output equals that of one
// unbroken block: each block designs the same coefficients and the histories
// carry on.
struct Cutting {
    const char* what;
    std::size_t frames;
    unsigned seed;
    float level;
    std::vector<int> blocks;  // then the rest in one block
};

TEST_P(ProcessingTest, ResultDoesNotDependOnHowTheHostCutsBlocks)
{
    // The positive sizes of the first case add up to 3068, leaving 2932 of its 6000 frames for the
    // final block. The other two cases cut up their whole signal: 64 blocks of 64 are 4096 frames.
    const Cutting cases[] = {
        {"uneven blocks, empty and negative ones among them", 6000, 17, 0.5f, {1, 0, 31, 1024, -1, 0, 7, 2000, 5}},
        // A loud signal leaves large but finite histories: the check for
        // non-finite ones at every block start must leave them be.
        {"a loud signal in blocks of 64", 4096, 59, 1.0e4f, std::vector<int>(64, 64)},
        {"a frame at a time", 300, 19, 0.5f, std::vector<int>(300, 1)},
    };
    for (const Cutting& c : cases) {
        SCOPED_TRACE(c.what);
        auto whole = createInstance(GetParam());
        auto split = createInstance(GetParam());
        ASSERT_TRUE(whole && split);
        const Stereo input = noise(c.frames, c.seed, c.level);
        EXPECT_TRUE(renderInBlocks(*split, input, c.blocks) == render(*whole, input));
    }
}

TEST_P(ProcessingTest, InPlaceAndCrossedBuffersGiveTheSameResult)
{
    const Stereo input = noise(3000, 23);
    auto separate = createInstance(GetParam());
    ASSERT_TRUE(separate);
    const Stereo expected = render(*separate, input);

    auto inPlace = createInstance(GetParam());
    Stereo buffers = input;
    float* io[2] = {buffers.left.data(), buffers.right.data()};
    // The same pointers serve as input and output, so an input sample is gone once its output is
    // written. Code that went back to an earlier input would differ from the run with separate
    // buffers.
    inPlace->processReplacing(io, io, static_cast<int>(buffers.frames()));
    EXPECT_TRUE(buffers == expected);

    // Left output into the right input's buffer and the other way round.
    auto crossed = createInstance(GetParam());
    Stereo swapped = input;
    float* in[2] = {swapped.left.data(), swapped.right.data()};
    // Here the left output overwrites the right input, so both inputs of a frame have to be read
    // before either output is written. In-place buffers alone would not show a wrong order.
    float* out[2] = {swapped.right.data(), swapped.left.data()};
    crossed->processReplacing(in, out, static_cast<int>(swapped.frames()));
    // The left output was written to the right buffer, so the expected channels are compared
    // crosswise.
    EXPECT_TRUE(lumeno_test::bitsEqual(swapped.right, expected.left));
    EXPECT_TRUE(lumeno_test::bitsEqual(swapped.left, expected.right));
}

// Level change in dB of a steady sine, measured after the filters settle.
double levelChangeDb(int editionNumber, double hz, bool centre)
{
    auto plugin = createInstance(lumeno_test::edition(editionNumber));
    const std::size_t frames = 44100;
    Stereo input(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<float>(0.25 * std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / 44100.0));
        input.left[i] = v;
        // Equal channels make a signal that is all mid, opposite ones a signal that is all side.
        input.right[i] = centre ? v : -v;
    }
    const Stereo out = render(*plugin, input);
    double inEnergy = 0, outEnergy = 0;
    // Skips the first half second, in which the filters settle. The remaining 22050 frames hold
    // whole cycles of each frequency the tests use, five of them at 10 Hz, so no partial cycle
    // tilts the energies.
    for (std::size_t i = frames / 2; i < frames; ++i) {
        inEnergy +=
            static_cast<double>(input.left[i]) * input.left[i] + static_cast<double>(input.right[i]) * input.right[i];
        outEnergy += static_cast<double>(out.left[i]) * out.left[i] + static_cast<double>(out.right[i]) * out.right[i];
    }
    // Energies take a factor of 10 where amplitudes take 20: half the amplitude is a quarter of
    // the energy, and both ways give -6.02 dB.
    return 10.0 * std::log10(outEnergy / inEnergy);
}

TEST_P(ProcessingTest, CentreLevelsFollowTheChainsTransferFunctions)
{
    // Measured from the output of steady sines, predicted from the designs'
    // frequency responses: two formulations of what a listener hears.
    const reference::Controls defaults;
    std::printf("edition %d, default controls, centre:", edition());
    for (double hz : {10.0, 20.0, 100.0, 1000.0, 5000.0, 18000.0, 20000.0}) {
        const double measured = levelChangeDb(edition(), hz, true);
        // The prediction uses default-constructed controls while the measured instance has had
        // none set, so the reference's defaults must stay in step with the plug-in's.
        const double predicted = 20.0 * std::log10(reference::centreGain(edition(), defaults, hz));
        std::printf(" %g Hz %+.2f dB", hz, measured);
        EXPECT_NEAR(measured, predicted, 0.1) << hz << " Hz";
    }
    std::printf(", side 1 kHz %+.2f dB\n", levelChangeDb(edition(), 1000.0, false));
}

TEST_P(ProcessingTest, DefaultsTakeTheVoiceOutAndKeepTheEnds)
{
    // 1000 Hz lies well between the default cuts of 15 and 16000 Hz. The bass tone at 20 Hz is
    // close to the lower one, and the air tone at 18000 Hz is above the upper one.
    const double voice = levelChangeDb(edition(), 1000.0, true);
    const double bass = levelChangeDb(edition(), 20.0, true);
    const double air = levelChangeDb(edition(), 18000.0, true);
    const double side = levelChangeDb(edition(), 1000.0, false);
    // Strength 0.8 leaves a fifth of the mid in editions 1 and 2 (-14 dB);
    // edition 3's shelves cut it by far more.
    EXPECT_LT(voice, -13.0);
    EXPECT_GT(bass, voice + 3.0);
    EXPECT_GT(air, voice + 3.0);
    if (edition() == 3)
        EXPECT_NEAR(side, 20.0 * std::log10(0.5), 0.01) << "side at half level";
    else
        EXPECT_NEAR(side, 0.0, 0.01) << "side untouched";
}

TEST_P(ProcessingTest, ControlsFarAboveOneKeepEverySectionStable)
{
    const Stereo input = noise(8000, 31);
    const int count = GetParam().numParams;
    for (float value : {1.5f, 2.0f, 10.0f, 1.0e6f}) {
        // Each value needs one instance per control and one for all together: 16 instances in
        // edition 1, which has three controls, and 28 in an edition with six.
        for (int index = -1; index < count; ++index) {  // -1: every control at once
            auto plugin = createInstance(GetParam());
            ASSERT_TRUE(plugin);
            for (int i = 0; i < count; ++i)
                if (index == -1 || i == index)
                    plugin->setParameter(i, value);
            Stereo out = render(*plugin, input);
            // Carries on from the histories of the first render, so a section that grows slowly
            // has 16000 frames in which to leave the finite range.
            append(out, render(*plugin, input));
            EXPECT_TRUE(allFinite(out)) << "control " << index << " at " << value;
        }
    }
}

TEST_P(ProcessingTest, RecoversFromANonFiniteSampleAtTheNextBlock)
{
    for (float bad : {kNaN, kInf, -kInf}) {
        for (int channel : {0, 1}) {
            SCOPED_TRACE(testing::Message() << bad << " in channel " << channel);
            auto plugin = createInstance(GetParam());
            ASSERT_TRUE(plugin);
            Stereo input = noise(512, 41);
            (channel == 0 ? input.left : input.right)[100] = bad;
            // The result is dropped, since this block may stay non-finite from frame 100 on. Only
            // the next block has to be finite, once the histories have been checked at its start.
            render(*plugin, input);
            const Stereo after = render(*plugin, noise(2048, 43));
            EXPECT_TRUE(allFinite(after));
        }
    }
}

TEST_P(ProcessingTest, RecoversFromANotANumberControlOnceItIsFiniteAgain)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    const int index = edition() == 3 ? strengthIndex() : 0;  // edition 3's strength sets the designs
    plugin->setParameter(index, kNaN);
    const Stereo during = render(*plugin, noise(256, 47));
    // Shows that the NaN does reach the sound. If it did not, the finite output after the control
    // is set to 0.5 would prove nothing about recovery.
    EXPECT_FALSE(allFinite(during));
    plugin->setParameter(index, 0.5f);
    EXPECT_TRUE(allFinite(render(*plugin, noise(2048, 53))));
}

INSTANTIATE_TEST_SUITE_P(AllEditions, ProcessingTest, ::testing::ValuesIn(allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
