// The host-visible shell of every edition: record, identity, program name,
// base answers, lifetime. Driven through the host library only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_under_test.h"

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;
using lumeno_test::PoisonedBuffer;

namespace {

// All three editions must report this one ID, since the record test compares it in each run.
constexpr VstInt32 kLumenoUniqueId = 5329484;

// The fixture holds no state: GetParam() names the edition, and each test creates the instances it
// needs.
class ShellTest : public ::testing::TestWithParam<Edition> {};

// A short deterministic stereo signal.
std::vector<float> testSignal(int frames, unsigned seed)
{
    // The same seed gives the same samples, so two instances can be fed identical input and
    // compared exactly.
    std::vector<float> samples(static_cast<std::size_t>(frames));
    unsigned state = seed;
    for (float& s : samples) {
        // Unsigned arithmetic wraps modulo 2^32 here, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits become a signed value that float holds exactly, then scale to [-0.5,
        // 0.5): a shifted state of 0 gives -0.5, and 1 << 23 gives 0.
        s = static_cast<float>(static_cast<int>(state >> 8) - (1 << 23)) / static_cast<float>(1 << 23) * 0.5f;
    }
    return samples;
}

// Processes one block through processReplacing with separate buffers.
std::vector<float> processBlock(const vsthost::Plugin& plugin, std::vector<float> left, std::vector<float> right)
{
    // The left length sets the frame count, so right must be at least as long.
    const int frames = static_cast<int>(left.size());
    std::vector<float> outL(left.size()), outR(right.size());
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.processReplacing(in, out, frames);
    // The result is one vector, left then right: with 300 frames, right sample i sits at index 300
    // + i.
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

TEST_P(ShellTest, RecordCarriesTheConfiguration)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    const AEffect& e = *plugin->effect();
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.numPrograms, 1);
    EXPECT_EQ(e.numParams, GetParam().numParams);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.uniqueID, kLumenoUniqueId);
    // Equality, not a bit test: an edition that sets one more flag fails here.
    EXPECT_EQ(e.flags, effFlagsCanReplacing);
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_EQ(e.reserved1, 0);
    EXPECT_EQ(e.reserved2, 0);
    EXPECT_NE(e.dispatcher, nullptr);
    EXPECT_NE(e.setParameter, nullptr);
    EXPECT_NE(e.getParameter, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    // Hosts treat a process pointer equal to processReplacing as a broken plug-in.
    EXPECT_NE(e.process, nullptr);
    EXPECT_NE(reinterpret_cast<const void*>(e.process), reinterpret_cast<const void*>(e.processReplacing));
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
}

TEST_P(ShellTest, HostAnsweringVersionZeroGetsNoInstance)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(GetParam().path, error);
    ASSERT_TRUE(library) << vsthost::describe(error);
    // The last argument is the version the host answers when the plug-in asks during creation.
    EXPECT_EQ(vsthost::Plugin::create(library, error, 0), nullptr);
    // Read before the next create call, which is handed the same error variable.
    EXPECT_EQ(error, vsthost::LoadError::EntryReturnedNull);
    // Any other answer creates one.
    EXPECT_NE(vsthost::Plugin::create(library, error, 1), nullptr);
    EXPECT_NE(vsthost::Plugin::create(library, error, -7), nullptr);
}

TEST_P(ShellTest, CreationAsksOnlyForTheHostVersion)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(GetParam().path, error);
    ASSERT_TRUE(library);
    // Counted from after the library opens, and as a difference, so calls made in earlier tests do
    // not matter.
    const long before = vsthost::hostCallbackCount();
    auto plugin = vsthost::Plugin::create(library, error);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(vsthost::hostCallbackCount() - before, 1);
}

// The limit is the longest text the opcode allows, without its terminator.
struct IdentityCase {
    VstInt32 opcode;
    const char* text;
    std::size_t limit;
};

TEST_P(ShellTest, IdentityStringsAreExactBytesWithinTheirLimits)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    const IdentityCase cases[] = {
        {effGetEffectName, "Lumeno", 32},
        {effGetProductString, "Lumeno", 64},
        {effGetVendorString, "Quorrel", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PoisonedBuffer buffer;
        EXPECT_EQ(plugin->dispatch(c.opcode, 0, 0, buffer.data()), 1);
        const std::size_t length = std::strlen(c.text);
        EXPECT_EQ(std::string(buffer.data(), length), c.text);
        // The padding is checked as well as the terminator: for "Lumeno" with limit 32, bytes 6 to
        // 32 must be zero.
        for (std::size_t i = length; i <= c.limit; ++i)
            EXPECT_EQ(buffer.bytes[i], '\0') << "byte " << i;
        // written() ends at the last byte that is not poison, so zero padding counts: limit 32
        // gives 33.
        EXPECT_EQ(buffer.written(), c.limit + 1) << "nothing is written past the terminator";
        EXPECT_EQ(static_cast<unsigned char>(buffer.bytes[c.limit + 1]), PoisonedBuffer::kPoison);
    }
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 1000);
}

TEST_P(ShellTest, ProgramNameIsCutAtTwentyFourAndPadded)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);

    char longName[] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
    // Setting and getting the name both answer 0 although they act, so the effect shows only in
    // the buffer.
    EXPECT_EQ(plugin->dispatch(effSetProgramName, 0, 0, longName), 0);
    PoisonedBuffer buffer;
    EXPECT_EQ(plugin->dispatch(effGetProgramName, 0, 0, buffer.data()), 0);
    // The 24 characters kept are a to x; the terminator at byte 24 makes 25 bytes written.
    EXPECT_EQ(std::string(buffer.data(), 24), std::string(longName, 24));
    EXPECT_EQ(buffer.bytes[24], '\0');
    EXPECT_EQ(buffer.written(), 25u);

    char empty[] = "";
    plugin->dispatch(effSetProgramName, 0, 0, empty);
    PoisonedBuffer emptyBuffer;
    plugin->dispatch(effGetProgramName, 0, 0, emptyBuffer.data());
    // The whole buffer is compared: an empty name must still write 25 zero bytes and leave the
    // other 231 poisoned. Commas in the lambda need to stay inside parentheses, because the macro
    // would split its arguments at a bare one.
    EXPECT_EQ(emptyBuffer.bytes, [] {
        std::vector<char> expected(256, static_cast<char>(PoisonedBuffer::kPoison));
        std::fill(expected.begin(), expected.begin() + 25, '\0');
        return expected;
    }());
}

TEST_P(ShellTest, InitialProgramNameIsAShortTerminatedText)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    PoisonedBuffer buffer;
    plugin->dispatch(effGetProgramName, 0, 0, buffer.data());
    // The initial name is padded like one the host sets, so 25 bytes are written however short the
    // text is.
    EXPECT_EQ(buffer.written(), 25u);
    EXPECT_LE(std::strlen(buffer.data()), 24u);
}

TEST_P(ShellTest, BaseAnswersTheRequestsThePlugInLeavesToIt)
{
    auto plugin = createInstance(GetParam());
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
    EXPECT_EQ(plugin->dispatch(effIdentify), kEffectIdentify);
    for (VstInt32 i = 0; i < GetParam().numParams; ++i)
        EXPECT_EQ(plugin->dispatch(effCanBeAutomated, i), 1);

    char midi[] = "receiveVstMidiEvent";
    char bypass[] = "bypass";
    // Zero is the "don't know" answer of effCanDo, as distinct from -1 for a plain no.
    EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, midi), 0);
    EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, bypass), 0);

    // Requests with a host buffer that the plug-in does not support leave it untouched.
    for (VstInt32 opcode : {effString2Parameter, effGetParameterProperties, effGetProgramNameIndexed,
                            effGetInputProperties, effGetOutputProperties, effGetChunk}) {
        SCOPED_TRACE(opcode);
        PoisonedBuffer buffer;
        EXPECT_EQ(plugin->dispatch(opcode, 0, 0, buffer.data()), 0);
        EXPECT_TRUE(buffer.untouched());
    }
    // The casts give the braced list a single element type, which the range-for needs beside the
    // plain integers. Numbers outside the opcode range, such as -1, must also answer 0.
    for (VstInt32 opcode : {VstInt32{effEditGetRect}, VstInt32{effGetTailSize}, VstInt32{effSetBypass}, 9, 80, 1000, -1})
        EXPECT_EQ(plugin->dispatch(opcode), 0) << "opcode " << opcode;
}

TEST_P(ShellTest, HostSampleRateDoesNotReachTheDesigns)
{
    auto reference = createInstance(GetParam());
    auto changed = createInstance(GetParam());
    ASSERT_TRUE(reference && changed);
    // The rate is changed both before and after effOpen, so neither path may alter the
    // coefficients.
    changed->setSampleRate(96000.0f);
    changed->setBlockSize(64);
    changed->dispatch(effOpen);
    changed->setSampleRate(22050.0f);
    const auto left = testSignal(300, 1), right = testSignal(300, 2);
    // The comparison is exact, without tolerance: a design that followed the host's rate would
    // change the samples.
    EXPECT_EQ(processBlock(*changed, left, right), processBlock(*reference, left, right));
}

TEST_P(ShellTest, InstancesAreIndependent)
{
    auto first = createInstance(GetParam());
    auto second = createInstance(GetParam());
    ASSERT_TRUE(first && second);
    char name[] = "first";
    first->dispatch(effSetProgramName, 0, 0, name);
    // The last parameter is strength in edition 1 and output in editions 2 and 3. The value 0.1
    // must differ from its default, or the inequality below could not show independence.
    first->setParameter(GetParam().numParams - 1, 0.1f);
    EXPECT_EQ(second->programName(), "Default");
    EXPECT_NE(second->getParameter(GetParam().numParams - 1), first->getParameter(GetParam().numParams - 1));

    auto third = createInstance(GetParam());
    auto fourth = createInstance(GetParam());
    const auto left = testSignal(256, 3), right = testSignal(256, 4);
    const auto firstBlock = processBlock(*third, left, right);
    // The fourth instance runs only after this, so filter histories shared between instances would
    // make its first block differ from the third's.
    processBlock(*third, right, left);  // the histories of the third move on
    EXPECT_EQ(processBlock(*fourth, left, right), firstBlock);
}

TEST_P(ShellTest, SuspendAndResumeKeepTheFilterState)
{
    auto plain = createInstance(GetParam());
    auto toggled = createInstance(GetParam());
    ASSERT_TRUE(plain && toggled);
    const auto left = testSignal(200, 5), right = testSignal(200, 6);
    // Both instances get the same first block, which leaves their filters with equal, non-zero
    // histories to carry on from.
    processBlock(*plain, left, right);
    processBlock(*toggled, left, right);
    toggled->suspend();
    toggled->resume();
    // A second resume without a suspend between must not clear the histories either.
    toggled->resume();
    // If suspend or resume reset the filters, this block would start from silence in one instance
    // only and the outputs would differ.
    EXPECT_EQ(processBlock(*toggled, right, left), processBlock(*plain, right, left));
}

TEST_P(ShellTest, DeprecatedProcessAddsIntoTheOutputs)
{
    auto replacing = createInstance(GetParam());
    auto accumulating = createInstance(GetParam());
    ASSERT_TRUE(replacing && accumulating);
    auto left = testSignal(300, 7), right = testSignal(300, 8);  // longer than one scratch chunk
    const auto expected = processBlock(*replacing, left, right);

    // The outputs start at different non-zero values, so overwriting instead of adding, or mixing
    // up the channels, shows in the sums.
    std::vector<float> outL(300, 1.0f), outR(300, -2.0f);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    accumulating->processAccumulating(in, out, 300);
    for (std::size_t i = 0; i < 300; ++i) {
        // The expected value is one float addition, as in the plug-in, so exact equality holds;
        // the right channel starts at expected[300].
        EXPECT_EQ(outL[i], 1.0f + expected[i]) << i;
        EXPECT_EQ(outR[i], -2.0f + expected[300 + i]) << i;
    }
}

// Each test runs once per edition, with the edition's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(AllEditions, ShellTest, ::testing::ValuesIn(allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
