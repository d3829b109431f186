// Every entry of every edition called the way a host built for a 4-byte
// stack alignment calls it: the stack pointer 0, 4, 8 and 12 bytes past a
// 16-byte boundary. The i386 System V ABI promises 16 bytes and 32-bit
// Windows only 4, and hosts of either kind exist; an entry that assumed 16
// would fault on its first aligned SSE store to the stack. 32-bit x86 only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin_under_test.h"
#include "shifted_stack_call.h"
#include "test_signal.h"

using lumeno_test::callWithStackOffset;
using lumeno_test::Edition;

namespace {

using lumeno_test::bitsOf;

// The order counts: offset 0 comes first, so the first session is the aligned reference for the
// others, and kOffsets[k] is the offset of session k in the failure messages.
const int kOffsets[] = {0, 4, 8, 12};
constexpr VstInt32 kFrames = 64;

// Checks the helper before anything relies on it. If the chosen offset did not reach the callee,
// the tests below would pass without ever calling an entry on a shifted stack.
TEST(ShiftedStackCall, CalleeSeesTheChosenOffset)
{
    for (int offset : kOffsets)
        EXPECT_EQ(lumeno_test::stackOffsetSeenByCallee(offset), offset);
}

// The smallest host callback for the main entry: it reports a VST version and answers 0 to every
// other opcode, so the plug-in must come up without further help from the host.
VstIntPtr LUMENO_VSTCALL versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? vsthost::kHostVstVersion : 0;
}

// One host session on a shifted stack, every answer written down: the
// transcript at an offset must be the transcript on an aligned stack.
class ShiftedSession {
public:
    ShiftedSession(AEffect* effect, int offset) : e(effect), offset(offset) {}

    // Opcode, index and answer go into the transcript, so a difference shows which call caused it.
    // The value and the pointer stay out, since an address can differ between sessions with
    // nothing wrong.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        const VstIntPtr answer = callWithStackOffset(offset, e->dispatcher, e, opcode, index, value, ptr, opt);
        note("dispatch " + std::to_string(opcode) + " " + std::to_string(index) + " = " + std::to_string(answer));
        return answer;
    }

    void text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0)
    {
        // Zero-filled, so an opcode that writes no text is noted as an empty one instead of
        // whatever the stack held.
        char buffer[256] = {};
        dispatch(opcode, index, value, buffer);
        note(std::string("  text '") + buffer + "'");
    }

    void setParameter(VstInt32 index, float value) { callWithStackOffset(offset, e->setParameter, e, index, value); }

    void getParameter(VstInt32 index)
    {
        // Noted as its bit pattern: std::to_string of a float gives six decimals, which would hide
        // a difference in the last bits.
        const float value = callWithStackOffset(offset, e->getParameter, e, index);
        note("getParameter " + std::to_string(index) + " = " + std::to_string(bitsOf(value)));
    }

    // One block of a fixed signal through either processing entry.
    void block(AEffectProcessProc entry, VstInt32 frames)
    {
        // Each channel has its own pattern of exact sixteenths between -0.5 and 0.5. At i = 5,
        // channel 0 holds (15 % 17 - 8) / 16 = 0.4375 and channel 1 holds (20 % 17 - 8) / 16 =
        // -0.3125, so swapped channels would show.
        std::vector<float> in[2], out[2];
        for (int c = 0; c < 2; ++c) {
            in[c].resize(static_cast<std::size_t>(frames));
            // The outputs start at 0.25 rather than 0, so adding to the buffer and overwriting it
            // leave different samples.
            out[c].assign(static_cast<std::size_t>(frames), 0.25f);
            for (VstInt32 i = 0; i < frames; ++i)
                in[c][static_cast<std::size_t>(i)] = static_cast<float>((i * (c + 3)) % 17 - 8) / 16.0f;
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        callWithStackOffset(offset, entry, e, inputs, outputs, frames);
        // Channel after channel, as bits, so the later comparison is exact. A block of 0 frames
        // still makes the call but adds nothing here.
        for (const auto& channel : out)
            for (float s : channel)
                samples.push_back(bitsOf(s));
    }

    // Every opcode the plug-in answers, every parameter through every
    // parameter entry, and blocks that design anew.
    void run(int numParams)
    {
        // The set-up calls come first: open, then sample rate and block size, all before
        // effMainsChanged switches processing on further down.
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, kFrames);
        dispatch(effIdentify);
        dispatch(effGetVstVersion);
        dispatch(effGetPlugCategory);
        dispatch(effGetVendorVersion);
        text(effGetEffectName);
        text(effGetVendorString);
        text(effGetProductString);
        // A writable array, because the dispatcher takes a plain void* and a string literal is
        // const.
        char canDo[] = "receiveVstEvents";
        dispatch(effCanDo, 0, 0, canDo);
        dispatch(effSetProgram, 0, 0);
        dispatch(effGetProgram);
        char name[] = "On a shifted stack";
        dispatch(effSetProgramName, 0, 0, name);
        text(effGetProgramName);
        text(effGetProgramNameIndexed, 0, 0);
        dispatch(effGetTailSize);  // one the plug-in leaves to the default answer
        for (VstInt32 i = 0; i < numParams; ++i) {
            // A different value for each parameter: 0.15, 0.25, 0.35 and so on, up to 0.65 for a
            // sixth one.
            setParameter(i, 0.15f + 0.1f * static_cast<float>(i));
            getParameter(i);
            text(effGetParamName, i);
            text(effGetParamLabel, i);
            text(effGetParamDisplay, i);
            dispatch(effCanBeAutomated, i);
            char value[] = "0.5";
            // Comes after the value was set and read, so whatever the text does to the parameter
            // cannot alter the getParameter line above it. It does count for the blocks that
            // follow.
            dispatch(effString2Parameter, i, 0, value);
            char properties[256] = {};
            dispatch(effGetParameterProperties, i, 0, properties);
        }
        dispatch(effMainsChanged, 0, 1);
        block(e->processReplacing, kFrames);
        // Changed while processing is on, so the next block has to take up a new value between two
        // calls. The last parameter gets the same treatment before the third block.
        setParameter(0, 0.6f);
        block(e->process, kFrames);
        setParameter(numParams - 1, 0.9f);
        block(e->processReplacing, kFrames);
        // Empty blocks: both entries are called with a frame count of 0, where there is no sample
        // to read or write.
        block(e->processReplacing, 0);
        block(e->process, 0);
        dispatch(effMainsChanged, 0, 0);
    }

    // The two halves of the transcript: answers and texts in call order, and the output bits of
    // all blocks. Both are compared only after every session has run.
    std::vector<std::string> answers;
    std::vector<std::uint32_t> samples;

private:
    void note(std::string line) { answers.push_back(std::move(line)); }
    // Not owned. Whoever made the effect must keep it alive for as long as the session makes
    // calls.
    AEffect* e;
    int offset;
};

class StackAlignment : public ::testing::TestWithParam<Edition> {};

TEST_P(StackAlignment, MainEntryAndCloseOnEveryOffset)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(GetParam().path, error);
    ASSERT_TRUE(library) << vsthost::describe(error);
    for (int offset : kOffsets) {
        SCOPED_TRACE("stack offset " + std::to_string(offset));
        // The library is opened once, but each offset gets an effect of its own, made and closed
        // on the same shifted stack.
        AEffect* effect = callWithStackOffset(offset, library->entry(), &versionOnlyHost);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->magic, kEffectMagic);
        EXPECT_EQ(effect->numParams, GetParam().numParams);
        // The arguments are written in the dispatcher's own parameter types, since a bare nullptr
        // is not a void*. The effect is not touched after this call.
        EXPECT_EQ(callWithStackOffset(offset, effect->dispatcher, effect, VstInt32{effClose}, VstInt32{0}, VstIntPtr{0},
                                      static_cast<void*>(nullptr), 0.0f),
                  1);
    }
}

TEST_P(StackAlignment, EveryEntryAnswersAsOnAnAlignedStack)
{
    std::vector<ShiftedSession> sessions;
    // Owns the instances the sessions point into. None is dropped while the loop runs, so every
    // session's effect stays valid.
    std::vector<std::unique_ptr<vsthost::Plugin>> plugins;
    for (int offset : kOffsets) {
        SCOPED_TRACE("stack offset " + std::to_string(offset));
        plugins.push_back(lumeno_test::createInstance(GetParam()));
        ASSERT_TRUE(plugins.back());
        sessions.emplace_back(plugins.back()->effect(), offset);
        sessions.back().run(GetParam().numParams);
    }
    const ShiftedSession& aligned = sessions.front();
    // Two channels of three blocks of 64 frames make 384 samples, the two empty blocks adding
    // none. Without this check, sessions that recorded nothing would compare equal.
    ASSERT_EQ(aligned.samples.size(), std::size_t{2 * 3 * kFrames});
    for (std::size_t k = 1; k < sessions.size(); ++k) {
        SCOPED_TRACE("stack offset " + std::to_string(kOffsets[k]));
        EXPECT_EQ(sessions[k].answers, aligned.answers);
        // Compared inside EXPECT_TRUE, so a failure prints the message and not two long lists of
        // bit patterns.
        EXPECT_TRUE(sessions[k].samples == aligned.samples) << "the blocks differ from those on an aligned stack";
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, StackAlignment, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
