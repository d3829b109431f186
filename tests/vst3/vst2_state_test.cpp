// The VST2 state of an old project handed to the VST3 class that replaces
// the VST2 plug-in (edition 1, whose class id is derived from the VST2
// identity): the program and bank records our VST2 build's projects hold are
// taken, both by the component and by the controller, and the values then
// render as the VST2 build renders them; every other record, and any record
// given to editions 2 and 3, is refused with nothing changed and the stream
// back where it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "plugin_under_test.h"
#include "test_signal.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using vst3host::MemoryStream;
using namespace vst3;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The records of vst2-states/ (see its README), by name.
Bytes vector(int numParams, const std::string& name)
{
    const std::string path = std::string(LUMENO_VST2_STATES) + (numParams == 3 ? "/three/" : "/six/") + name + ".bin";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The verdict on each record, for the class that takes VST2 state. Our VST2
// build has one program and saves no chunks: a bank of two programs, a
// chunk and a host block before a lone program never came from it.
const std::map<std::string, bool> kTaken = {
    {"fxp-params", true},
    {"fxp-chunk", false},
    {"fxb-params", true},
    {"fxb-chunk", false},
    {"vstw+fxb-params", true},
    {"vstw+fxb-chunk", false},
    {"e01-fxb-version1", true},
    {"e02-fxb-size0", true},
    {"e03-fxb-otherid", false},
    {"e04-fxb-other-count", false},
    {"e05-fxb-current1-of-1", false},
    {"e06-fxb-truncated", false},
    {"e07-vstw-size12+fxb", true},
    {"e08-fbch-0programs", false},
    {"e09-fbch-empty", false},
    {"e10-fxb-out-of-range", false},
    {"e11-fxb-trailing", true},
    {"e12-vstw-bypassed+fxb", true},
    {"e13-fxb-2programs-current1", false},
    {"e14-fxb-holding-fpch", false},
    {"e15-vstw+fxp", false},
    {"e16-fxb-current-minus1", false},
};

// The host values the records hold, as floats.
std::vector<double> recordValues(int numParams)
{
    const float all[] = {0.3f, 0.5f, 0.85f, 0.7f, 0.7f, 0.4f};
    return std::vector<double>(all, all + numParams);
}

void putWord(Bytes& bytes, std::size_t at, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

void putFloat(Bytes& bytes, std::size_t at, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putWord(bytes, at, bits);
}

class Vst2State : public Vst3EditionTest {
protected:
    bool takesVst2() const { return GetParam().number == 1; }
    // Hands the record to a fresh instance's component, then to its
    // controller; true when both took it. A refusal must change nothing and
    // leave the stream where it started.
    bool loads(const Bytes& bytes, std::vector<double>& loaded, const std::string& what)
    {
        auto fresh = newInstance();
        EXPECT_TRUE(fresh);
        if (!fresh)
            return false;
        const std::vector<double> before = values(fresh->controller());
        bool taken[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            MemoryStream stream(bytes);
            taken[side] = (side == 0 ? fresh->component()->setState(&stream)
                                     : fresh->controller()->setComponentState(&stream)) == kResultOk;
            if (!taken[side]) {
                EXPECT_EQ(stream.position(), 0u) << what << ": the stream was not rewound";
                EXPECT_EQ(values(fresh->controller()), before) << what << ": refused, yet values changed";
            }
        }
        EXPECT_EQ(taken[0], taken[1]) << what << ": setState and setComponentState differ";
        loaded = values(fresh->controller());
        EXPECT_EQ(fresh->close(), 0u);
        return taken[0] && taken[1];
    }
};

// The class that takes VST2 state, alone.
using Vst2StateTaken = Vst2State;

TEST_P(Vst2State, EachRecordTakenOrRefusedAsOurVst2BuildWroteIt)
{
    const int n = GetParam().numParams;
    for (const auto& [name, taken] : kTaken) {
        std::vector<double> loaded;
        const bool expected = taken && takesVst2();
        EXPECT_EQ(loads(vector(n, name), loaded, name), expected) << name;
        if (expected) {
            EXPECT_EQ(loaded, recordValues(n)) << name;
        }
    }
}

// Edge cases made from the program and the bank: every length short of the
// record, the words little-endian, values past the ends (taken to the ends)
// or not finite, bank versions, a host block of odd sizes, an id only the
// program or only the bank gets wrong.
TEST_P(Vst2StateTaken, LengthsByteOrderIdsAndValuesAreChecked)
{
    const int n = GetParam().numParams;
    const Bytes program = vector(n, "fxp-params");
    const Bytes bank = vector(n, "vstw+fxb-params");
    const std::size_t firstValue = 56;
    const std::size_t bankAt = 16;
    const std::size_t innerProgram = bankAt + 156;
    std::vector<double> loaded;

    for (const Bytes* record : {&program, &bank})
        for (std::size_t length = 0; length < record->size(); ++length)
            EXPECT_FALSE(loads(Bytes(record->begin(), record->begin() + static_cast<long>(length)), loaded, "short"))
                << length << " of " << record->size();

    Bytes swapped = program;
    for (std::size_t at = 12; at + 4 <= swapped.size(); at += 4)
        if (at < 28 || at >= firstValue)
            std::swap(swapped[at], swapped[at + 3]), std::swap(swapped[at + 1], swapped[at + 2]);
    EXPECT_FALSE(loads(swapped, loaded, "little-endian"));

    Bytes past = program;
    putFloat(past, firstValue, 1.5f);
    putFloat(past, firstValue + 8, -0.25f);
    ASSERT_TRUE(loads(past, loaded, "past the ends"));
    std::vector<double> ends = recordValues(n);
    ends[0] = 1.0;
    ends[2] = 0.0;
    EXPECT_EQ(loaded, ends);

    struct Edit {
        const char* what;
        const Bytes* record;
        std::size_t at;
        std::uint32_t word;
        bool taken;
    };
    const std::uint32_t inf = 0x7F800000u, minusInf = 0xFF800000u, nan = 0x7FC00000u;
    const Edit edits[] = {
        {"infinity", &program, firstValue + 4, inf, false},
        {"minus infinity", &program, firstValue, minusInf, false},
        {"NaN in a bank", &bank, innerProgram + firstValue + 8, nan, false},
        {"program id", &program, 16, 0x0051524Du, false},
        {"bank id only", &bank, bankAt + 16, 0x0051524Du, false},
        {"inner program id only", &bank, innerProgram + 16, 0x4C525100u, false},
        {"no count", &program, 24, 0, false},
        {"a huge count", &program, 24, 0x7FFFFFFFu, false},
        {"a negative count", &program, 24, 0xFFFFFFFFu, false},
        {"bank version 0", &bank, bankAt + 12, 0, false},
        {"bank version 3", &bank, bankAt + 12, 3, true},
        {"no programs", &bank, bankAt + 24, 0, false},
        {"block size 4", &bank, 4, 4, false},
        {"block size past the end", &bank, 4, 0xFFFFFFF0u, false},
        {"block version and bypass unread", &bank, 8, 0xFFFFFFFFu, true},
        {"byte sizes unread", &bank, bankAt + 4, 0x12345678u, true},
        {"program version and plug-in version unread", &program, 12, 77, true},
        {"plug-in version unread", &program, 20, 0xFFFFFFFFu, true},
        {"inner magic FPCh", &bank, innerProgram + 8, 0x46504368u, false},
        {"bank magic FBCh", &bank, bankAt + 8, 0x46424368u, false},
        {"no CcnK", &program, 0, 0x43636E4Cu, false},
        {"no CcnK in the bank", &bank, innerProgram, 0x4363634Bu, false},
        {"no VstW", &bank, 0, 0x56737457u + 1, false},
    };
    for (const Edit& e : edits) {
        Bytes edited = *e.record;
        putWord(edited, e.at, e.word);
        EXPECT_EQ(loads(edited, loaded, e.what), e.taken) << e.what;
        if (e.taken) {
            EXPECT_EQ(loaded, recordValues(n)) << e.what;
        }
    }
}

// Host streams: one byte per read, a read that fails past the record's end,
// a stream that does not start at 0, a read that fails inside the record.
TEST_P(Vst2StateTaken, ReadsAsHostStreamsDeliver)
{
    const int n = GetParam().numParams;
    const Bytes bank = vector(n, "fxb-params");
    IComponent* component = instance->component();

    MemoryStream slow(bank);
    slow.chunk = 1;
    EXPECT_EQ(component->setState(&slow), kResultOk);
    MemoryStream endFails(bank);
    endFails.failFrom = bank.size();
    EXPECT_EQ(component->setState(&endFails), kResultOk);

    Bytes prefixed = {1, 2, 3};
    prefixed.insert(prefixed.end(), bank.begin(), bank.end());
    MemoryStream atThree(prefixed);
    ASSERT_EQ(atThree.seek(3, kIBSeekSet, nullptr), kResultOk);
    EXPECT_EQ(component->setState(&atThree), kResultOk);
    std::vector<double> loaded = values(instance->controller());
    EXPECT_EQ(loaded, recordValues(n));

    ASSERT_EQ(instance->controller()->setParamNormalized(0, 0.125), kResultOk);
    const Bytes before = saved();
    MemoryStream midway(bank);
    midway.failFrom = bank.size() - 5;
    EXPECT_NE(component->setState(&midway), kResultOk);
    MemoryStream refusedAtThree(Bytes(prefixed.begin(), prefixed.end() - 1));
    ASSERT_EQ(refusedAtThree.seek(3, kIBSeekSet, nullptr), kResultOk);
    EXPECT_NE(component->setState(&refusedAtThree), kResultOk);
    EXPECT_EQ(refusedAtThree.position(), 3u) << "rewound to where the host put it";
    EXPECT_EQ(saved(), before);

    // Our own record still comes back after all this.
    MemoryStream own(before);
    EXPECT_EQ(component->setState(&own), kResultOk);
    EXPECT_EQ(saved(), before);
}

// Once taken, the values sound as the VST2 build with the same values.
TEST_P(Vst2StateTaken, TakenValuesRenderAsTheVst2Build)
{
    const int n = GetParam().numParams;
    MemoryStream stream(vector(n, "vstw+fxb-params"));
    ASSERT_EQ(instance->component()->setState(&stream), kResultOk);

    auto vst2 = lumeno_test::createInstance(lumeno_test::edition(GetParam().number));
    ASSERT_TRUE(vst2);
    const std::vector<double> recorded = recordValues(n);
    for (int i = 0; i < n; ++i)
        vst2->setParameter(i, static_cast<float>(recorded[static_cast<std::size_t>(i)]));
    vst2->setSampleRate(44100.0f);
    vst2->setBlockSize(1024);
    vst2->resume();

    lumeno_test::Stereo input(4096);
    lumeno_test::Lcg rng(0x2u);
    for (std::size_t i = 0; i < input.frames(); ++i) {
        input.left[i] = 0.5f * rng.bipolar();
        input.right[i] = i % 3 == 0 ? input.left[i] : 0.5f * rng.bipolar();
    }
    lumeno_test::Stereo expected(input.frames()), got(input.frames());
    ASSERT_TRUE(instance->startProcessing(1024));
    for (std::size_t at = 0; at < input.frames(); at += 1024) {
        float* in[2] = {input.left.data() + at, input.right.data() + at};
        float* out[2] = {expected.left.data() + at, expected.right.data() + at};
        vst2->processReplacing(in, out, 1024);
        ASSERT_EQ(instance->process(in[0], in[1], got.left.data() + at, got.right.data() + at, 1024), kResultOk);
    }
    EXPECT_TRUE(got == expected);
}

INSTANTIATE_TEST_SUITE_P(Vst3, Vst2State, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);
INSTANTIATE_TEST_SUITE_P(Vst3, Vst2StateTaken, testing::Values(allEditions()[0]), lumeno_vst3_test::editionName);

}  // namespace
