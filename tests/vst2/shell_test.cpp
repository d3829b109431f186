// The host-visible shell of every edition: record, identity, program name,
// base answers, lifetime. Driven through the host library only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"

using lumeno_test::allEditions;
using lumeno_test::createInstance;
using lumeno_test::Edition;
using lumeno_test::noise;
using lumeno_test::PoisonedBuffer;
using lumeno_test::render;
using lumeno_test::Stereo;

namespace {

// Checks the effect record and the dispatcher's answers as a host receives them, with no view of
// the plug-in's inside. Buffers are poisoned before a call, which shows exactly how many bytes an
// answer wrote and that an unsupported request wrote none. The two creation tests open the library
// themselves, because they choose the host's version answer or count its callbacks. The sound
// tests give two instances the same input and compare their outputs, so any block sent to one has
// to be sent to the other as well.
constexpr VstInt32 kLumenoUniqueId = 5329484;

class ShellTest : public ::testing::TestWithParam<Edition> {};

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
    // Tests for equality, not for one bit: a further flag, such as one for an editor or for
    // chunks, fails here.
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
    // Agrees with the flags above, which do not announce double-precision processing.
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
}

TEST_P(ShellTest, HostAnsweringVersionZeroGetsNoInstance)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(GetParam().path, error);
    ASSERT_TRUE(library) << vsthost::describe(error);
    // The last argument is the version the host answers with. On 0 the entry point returns null,
    // and the error code tells this apart from a library that could not be loaded.
    EXPECT_EQ(vsthost::Plugin::create(library, error, 0), nullptr);
    EXPECT_EQ(error, vsthost::LoadError::EntryReturnedNull);
    // Any other answer creates one.
    EXPECT_NE(vsthost::Plugin::create(library, error, 1), nullptr);
    // A negative answer still creates an instance, so only zero may be refused, not everything
    // below one.
    EXPECT_NE(vsthost::Plugin::create(library, error, -7), nullptr);
}

TEST_P(ShellTest, CreationAsksOnlyForTheHostVersion)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(GetParam().path, error);
    ASSERT_TRUE(library);
    // The counter runs on across instances, so the test takes a difference. It is read after the
    // library is open, which leaves only the calls made during creation.
    const long before = vsthost::hostCallbackCount();
    auto plugin = vsthost::Plugin::create(library, error);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(vsthost::hostCallbackCount() - before, 1);
}

struct IdentityCase {
    VstInt32 opcode;
    const char* text;
    // The most characters the text may have, and also the index of the last zero byte, so limit +
    // 1 bytes are written.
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
        // "Lumeno" has six characters, so with a limit of 32 the bytes 6 to 32 must be zero. That
        // makes 33 bytes written, and byte 33 still holds the poison.
        for (std::size_t i = length; i <= c.limit; ++i)
            EXPECT_EQ(buffer.bytes[i], '\0') << "byte " << i;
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
    EXPECT_EQ(plugin->dispatch(effSetProgramName, 0, 0, longName), 0);
    PoisonedBuffer buffer;
    EXPECT_EQ(plugin->dispatch(effGetProgramName, 0, 0, buffer.data()), 0);
    // The letters a to x survive the cut. With the terminator at index 24 that makes 25 bytes.
    EXPECT_EQ(std::string(buffer.data(), 24), std::string(longName, 24));
    EXPECT_EQ(buffer.bytes[24], '\0');
    EXPECT_EQ(buffer.written(), 25u);

    // Set after the long name on purpose: bytes of the old name left behind the new terminator
    // would show in the comparison below.
    char empty[] = "";
    plugin->dispatch(effSetProgramName, 0, 0, empty);
    PoisonedBuffer emptyBuffer;
    plugin->dispatch(effGetProgramName, 0, 0, emptyBuffer.data());
    // Compares all 256 bytes at once: 25 zeros from the padding, then poison up to the end.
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
    // The padding applies before any name has been set, too: "Default" has seven letters, yet 25
    // bytes are written.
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
    // In VST2 an answer of 0 to effCanDo means "don't know", while a definite no would be -1.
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
    // The last four are plain numbers, one of them negative. The dispatcher has to answer 0 to
    // them just as it does to the named requests.
    for (VstInt32 opcode :
         {VstInt32{effEditGetRect}, VstInt32{effGetTailSize}, VstInt32{effSetBypass}, 9, 80, 1000, -1})
        EXPECT_EQ(plugin->dispatch(opcode), 0) << "opcode " << opcode;
}

TEST_P(ShellTest, InstancesAreIndependent)
{
    auto first = createInstance(GetParam());
    auto second = createInstance(GetParam());
    ASSERT_TRUE(first && second);
    char name[] = "first";
    first->dispatch(effSetProgramName, 0, 0, name);
    // The last control is the strength in edition 1, with default 0.8, and the output in the
    // others, with default 0.5. The value 0.1 differs from both, so the second instance must read
    // something else.
    first->setParameter(GetParam().numParams - 1, 0.1f);
    EXPECT_EQ(second->programName(), "Default");
    EXPECT_NE(second->getParameter(GetParam().numParams - 1), first->getParameter(GetParam().numParams - 1));
}

// Host requests that must leave the sound alone: done to one of two
// instances before its first block and again between its two blocks, after
// which both have made the same output.
struct HostAction {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get all
    // they need through the two arguments.
    void (*act)(const vsthost::Plugin& plugin, const Edition& edition);
};

const HostAction kActionsThatChangeNoSound[] = {
    // The designs run at 44100 Hz whatever the host's rate.
    {"sample rate, block size and open",
     [](const vsthost::Plugin& p, const Edition&) {
         p.setSampleRate(96000.0f);
         p.setBlockSize(64);
         p.dispatch(effOpen);
         // The rate is set before effOpen and again, to another value, after it, so neither point
         // in time may affect the designs.
         p.setSampleRate(22050.0f);
     }},
    {"suspend and resume",
     [](const vsthost::Plugin& p, const Edition&) {
         p.suspend();
         p.resume();
         // Resumes a second time without a suspend in between, which must be as harmless as the
         // matched pair.
         p.resume();
     }},
    {"another instance processing",
     [](const vsthost::Plugin&, const Edition& edition) {
         auto other = createInstance(edition);
         // ASSERT_TRUE returns from this lambda only, so the calling test goes on after a failure
         // here.
         ASSERT_TRUE(other);
         // Noise through a second instance would disturb the first one if the two shared histories
         // or coefficients.
         render(*other, noise(256, 3));
         render(*other, noise(256, 4));
     }},
    {"program name, texts and indices outside the edition",
     [](const vsthost::Plugin& p, const Edition& edition) {
         char name[] = "renamed";
         p.dispatch(effSetProgramName, 0, 0, name);
         // Runs from one below the first index to one past the last, so valid and invalid indices
         // are both asked for.
         for (VstInt32 i = -1; i <= edition.numParams; ++i) {
             p.parameterName(i);
             p.parameterLabel(i);
             p.parameterDisplay(i);
         }
         p.setParameter(-1, 0.9f);
         p.setParameter(edition.numParams, 0.9f);
     }},
};

TEST_P(ShellTest, HostActionsThatChangeNoSound)
{
    const Stereo first = noise(300, 1), second = noise(300, 2);
    for (const HostAction& action : kActionsThatChangeNoSound) {
        SCOPED_TRACE(action.what);
        // A new pair for each action, so what one action does cannot carry over into the check of
        // the next.
        auto plain = createInstance(GetParam());
        auto acted = createInstance(GetParam());
        ASSERT_TRUE(plain && acted);
        action.act(*acted, GetParam());
        EXPECT_TRUE(render(*acted, first) == render(*plain, first));
        // By now the histories hold the end of the first block. An action that cleared them would
        // pass the first comparison and fail the second.
        action.act(*acted, GetParam());
        EXPECT_TRUE(render(*acted, second) == render(*plain, second));
    }
}

TEST_P(ShellTest, DeprecatedProcessAddsIntoTheOutputs)
{
    auto replacing = createInstance(GetParam());
    auto accumulating = createInstance(GetParam());
    ASSERT_TRUE(replacing && accumulating);
    Stereo input = noise(300, 7);  // longer than one scratch chunk
    const Stereo expected = render(*replacing, input);

    // The outputs start at different non-zero values, so overwriting instead of adding shows up,
    // and so do swapped channels.
    Stereo out(300, 1.0f, -2.0f);
    float* in[2] = {input.left.data(), input.right.data()};
    float* o[2] = {out.left.data(), out.right.data()};
    accumulating->processAccumulating(in, o, 300);
    for (std::size_t i = 0; i < 300; ++i) {
        // The sum is compared exactly, so the accumulating call has to add the same float that
        // processReplacing delivers.
        EXPECT_EQ(out.left[i], 1.0f + expected.left[i]) << i;
        EXPECT_EQ(out.right[i], -2.0f + expected.right[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, ShellTest, ::testing::ValuesIn(allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
