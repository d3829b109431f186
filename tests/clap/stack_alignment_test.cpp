// The plug-in's entries called on a stack 0, 4, 8 and 12 bytes past a
// 16-byte boundary, as a host built for 4-byte stack alignment calls them,
// through the records' function pointers. What comes back at every offset
// must be what comes back on an aligned stack. 32-bit x86 only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clap_editions.h"
#include "shifted_session.h"
#include "shifted_stack_call.h"

using lumeno_clap_test::allEditions;
using lumeno_clap_test::ClapEditionTest;

namespace {

// Offset 0 is in the list on purpose: it repeats the reference session, so a mismatch there points
// to a session that doesn't repeat itself, not to alignment.
const int kOffsets[] = {0, 4, 8, 12};

// An argument word holds a whole pointer only because pointers are 32 bits wide here; on a wider
// target the cast would drop the upper half.
std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// fn with these 32-bit argument words (a double takes two), the stack
// offset bytes off alignment; the full EAX comes back.
template <class Fn>
std::uint32_t call(int offset, Fn fn, std::vector<std::uint32_t> words)
{
    // EAX means something only if fn returns a value in it: callers turn it back into a pointer,
    // narrow it with boolean(), or ignore it after a void function.
    return lumeno_test::shiftedCallInt()(reinterpret_cast<const void*>(fn), words.data(),
                                         static_cast<int>(words.size()), offset);
}

// A bool comes back in AL only.
std::uint32_t boolean(std::uint32_t eax) { return eax & 0xFFu; }

// Appends the low half first, since x86 is little-endian and the words lie in memory in argument
// order. 48000.0 is 0x40E7700000000000, so it adds 0x00000000 and then 0x40E77000.
void doubleWords(double value, std::vector<std::uint32_t>& words)
{
    std::uint32_t halves[2];
    std::memcpy(halves, &value, sizeof halves);
    words.push_back(halves[0]);
    words.push_back(halves[1]);
}

using StackAlignment = ClapEditionTest;

// A session from init to destroy, every answer written down.
std::vector<std::string> session(const claphost::Module& module, const claphost::Host& host, const char* id, int offset)
{
    std::vector<std::string> notes;
    auto note = [&notes](const std::string& what, std::uint32_t answer) {
        notes.push_back(what + " = " + std::to_string(answer));
    };
    const clap::PluginEntry& entry = module.entry();
    note("init", boolean(call(offset, entry.init, {word(module.path().c_str())})));
    const auto* factory =
        reinterpret_cast<const clap::PluginFactory*>(call(offset, entry.get_factory, {word(clap::kPluginFactoryId)}));
    // Each early return leaves the list short and without "destroyed", which the test checks on
    // the aligned run before comparing any others.
    if (!factory)
        return notes;
    note("count", call(offset, factory->get_plugin_count, {word(factory)}));
    const auto* plugin = reinterpret_cast<const clap::Plugin*>(
        call(offset, factory->create_plugin, {word(factory), word(host.record()), word(id)}));
    if (!plugin)
        return notes;
    note("plugin init", boolean(call(offset, plugin->init, {word(plugin)})));
    const auto* params = reinterpret_cast<const clap::PluginParams*>(
        call(offset, plugin->get_extension, {word(plugin), word(clap::kExtParams)}));
    const auto* state = reinterpret_cast<const clap::PluginState*>(
        call(offset, plugin->get_extension, {word(plugin), word(clap::kExtState)}));
    if (!params || !state)
        return notes;
    // Zeroed first, so the name noted below is an empty string, not stack garbage, if the call
    // fills nothing in.
    clap::ParamInfo info{};
    note("get_info", boolean(call(offset, params->get_info, {word(plugin), 1, word(&info)})));
    notes.push_back(std::string("name ") + info.name);
    char text[64] = {};
    // The words follow the C parameter order: plugin, parameter id 0, the double in two words,
    // then the buffer and its size.
    std::vector<std::uint32_t> words = {word(plugin), 0};
    doubleWords(0.3, words);
    words.push_back(word(text));
    words.push_back(sizeof text);
    note("value_to_text", boolean(call(offset, params->value_to_text, words)));
    notes.push_back(std::string("text ") + text);

    words = {word(plugin)};
    doubleWords(48000.0, words);
    // The smallest and largest block in frames; the block processed below is exactly the largest.
    words.push_back(1);
    words.push_back(256);
    note("activate", boolean(call(offset, plugin->activate, words)));
    note("start_processing", boolean(call(offset, plugin->start_processing, {word(plugin)})));
    std::vector<float> inL, inR, outL(256), outR(256);
    // The vectors are empty until this call, so the block below must take their data pointers
    // after it.
    lumeno_test::fillSessionSignal(inL, inR, 256);
    claphost::EventList events;
    // Frame 100 lies inside the block, so the process call also has to handle a parameter change
    // part way through.
    events.add(100, 0, 0.5);
    claphost::StereoBlock block(inL.data(), inR.data(), outL.data(), outR.data(), 256, &events);
    note("process", call(offset, plugin->process, {word(plugin), word(&block.process)}));
    note("output bits", lumeno_test::outputBits(outL, outR));

    claphost::OutputStream saved;
    note("save", boolean(call(offset, state->save, {word(plugin), word(saved.record())})));
    notes.push_back(lumeno_test::stateLine(saved.bytes));
    claphost::InputStream load(saved.bytes);
    // Short reads make the plug-in call back into the host's stream repeatedly from the shifted
    // stack.
    load.chunk = 3;
    note("load", boolean(call(offset, state->load, {word(plugin), word(load.record())})));

    // Teardown mirrors the setup, as CLAP requires: processing stops before deactivation, the
    // plug-in is destroyed while inactive, and the entry is deinitialised last. These functions
    // return nothing, so EAX is ignored.
    call(offset, plugin->stop_processing, {word(plugin)});
    call(offset, plugin->deactivate, {word(plugin)});
    call(offset, plugin->destroy, {word(plugin)});
    call(offset, entry.deinit, {});
    notes.push_back("destroyed");
    return notes;
}

TEST_P(StackAlignment, EveryOffsetGivesTheAnswersOfAnAlignedStack)
{
    // The reference goes through the same call helper at offset 0, so the runs differ in stack
    // position alone.
    const std::vector<std::string> aligned = session(*module, host, GetParam().id, 0);
    // A complete session leaves 15 notes, while the longest early return leaves 3, so two equally
    // broken sessions can't pass as equal.
    ASSERT_GT(aligned.size(), 12u);
    EXPECT_EQ(aligned.back(), "destroyed");
    for (int offset : kOffsets)
        EXPECT_EQ(session(*module, host, GetParam().id, offset), aligned) << "stack " << offset << " bytes off";
}

INSTANTIATE_TEST_SUITE_P(Clap, StackAlignment, testing::ValuesIn(allEditions()), lumeno_clap_test::editionName);

}  // namespace
