// The plug-in's entries called on a stack 0, 4, 8 and 12 bytes past a
// 16-byte boundary, as a host built for 4-byte stack alignment calls them:
// through the interface tables by slot number, the object as the first
// argument (the trampoline restores the stack itself, so stdcall and cdecl
// callees alike return to it). What comes back at every offset must be what
// comes back on an aligned stack. 32-bit x86 only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shifted_session.h"
#include "shifted_stack_call.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using namespace vst3;

namespace {

const int kOffsets[] = {0, 4, 8, 12};

template <class... P>
std::uint32_t callSlot(int offset, void* object, int slot, P... params)
{
    static_assert(((sizeof(P) == 4) && ...), "32-bit arguments only");
    void** table = *static_cast<void***>(object);
    const std::uint32_t words[] = {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)),
                                   [](auto value) {
                                       std::uint32_t word;
                                       std::memcpy(&word, &value, sizeof word);
                                       return word;
                                   }(params)...};
    return lumeno_test::shiftedCallInt()(table[slot], words, static_cast<int>(sizeof...(P)) + 1, offset);
}

using StackAlignment = Vst3EditionTest;

// A session through the factory, the component, the processor and the
// controller, every answer written down.
std::vector<std::string> session(vst3host::Module& module, const Uid& cid, vst3host::HostApplication& host, int offset)
{
    std::vector<std::string> notes;
    auto note = [&notes](const std::string& what, std::uint32_t answer) {
        notes.push_back(what + " = " + std::to_string(answer));
    };
    void* factory = module.factory();
    PClassInfo info{};
    note("getClassInfo", callSlot(offset, factory, 5, 0, &info));
    void* component = nullptr;
    note("createInstance", callSlot(offset, factory, 6, cid.bytes, kIComponentIid.bytes, &component));
    if (!component)
        return notes;
    note("initialize", callSlot(offset, component, 3, static_cast<FUnknown*>(&host)));
    void* processor = nullptr;
    void* controller = nullptr;
    note("query processor", callSlot(offset, component, 0, kIAudioProcessorIid.bytes, &processor));
    note("query controller", callSlot(offset, component, 0, kIEditControllerIid.bytes, &controller));
    if (!processor || !controller)
        return notes;
    BusInfo bus{};
    note("getBusInfo", callSlot(offset, component, 8, int32{0}, int32{1}, int32{0}, &bus));
    ProcessSetup setup{kRealtime, kSample32, 256, 44100.0};
    note("setupProcessing", callSlot(offset, processor, 7, &setup));
    // A TBool travels in a 32-bit stack slot like any small argument.
    note("setActive", callSlot(offset, component, 11, std::uint32_t{1}));
    ParameterInfo parameter{};
    note("getParameterInfo", callSlot(offset, controller, 9, int32{0}, &parameter));
    notes.push_back("title " + vst3host::ascii(parameter.title, 128));

    std::vector<float> inL, inR, outL(256), outR(256);
    lumeno_test::fillSessionSignal(inL, inR, 256);
    vst3host::ParameterChanges changes;
    changes.add(0, 100, 0.5);
    vst3host::StereoBlock block(inL.data(), inR.data(), outL.data(), outR.data(), 256, &changes);
    note("process", callSlot(offset, processor, 9, &block.data));
    note("output bits", lumeno_test::outputBits(outL, outR));

    vst3host::MemoryStream stream;
    note("getState", callSlot(offset, component, 13, static_cast<IBStream*>(&stream)));
    notes.push_back(lumeno_test::stateLine(stream.bytes()));
    stream.rewind();
    note("setState", callSlot(offset, component, 12, static_cast<IBStream*>(&stream)));

    note("release controller", callSlot(offset, controller, 2));
    note("release processor", callSlot(offset, processor, 2));
    note("terminate", callSlot(offset, component, 4));
    note("release component", callSlot(offset, component, 2));
    return notes;
}

TEST_P(StackAlignment, EveryOffsetGivesTheAnswersOfAnAlignedStack)
{
    const Uid cid = lumeno_vst3_test::expectedClassId(GetParam().number);
    const std::vector<std::string> aligned = session(*module, cid, host, 0);
    ASSERT_GT(aligned.size(), 10u);
    EXPECT_EQ(aligned.back(), "release component = 0");
    for (int offset : kOffsets)
        EXPECT_EQ(session(*module, cid, host, offset), aligned) << "stack " << offset << " bytes off";
}

INSTANTIATE_TEST_SUITE_P(Vst3, StackAlignment, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace
