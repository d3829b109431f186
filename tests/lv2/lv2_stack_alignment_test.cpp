// Every LV2 entry of every edition called the way a host built for a 4-byte
// stack alignment calls it: the stack pointer 0, 4, 8 and 12 bytes past a
// 16-byte boundary. The session's output must be the aligned session's,
// bit for bit. 32-bit x86 only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lv2_library.h"
#include "shifted_stack_call.h"

namespace {

using lumeno_test::callWithStackOffset;
using lumeno_test::Lv2Library;

constexpr std::uint32_t kFrames = 256;

std::uint32_t word(const void* pointer)
{
    std::uint32_t w;
    std::memcpy(&w, &pointer, sizeof w);
    return w;
}

// instantiate takes a double: two stack words, which the typed helper does
// not pass, so it goes through the raw call.
LV2_Handle instantiateShifted(const LV2_Descriptor* d, double rate, const LV2_Feature* const* features, int offset)
{
    static const char kBundle[] = "/nonexistent/";
    std::uint32_t rateWords[2];
    std::memcpy(rateWords, &rate, sizeof rateWords);
    const std::uint32_t args[] = {word(d), rateWords[0], rateWords[1], word(kBundle), word(features)};
    const std::uint32_t handle =
        lumeno_test::shiftedCallInt()(reinterpret_cast<const void*>(d->instantiate), args, 5, offset);
    LV2_Handle result;
    std::memcpy(&result, &handle, sizeof result);
    return result;
}

// A whole session at one offset: the descriptor, an instance, its ports,
// activate, two blocks (the second of them in place, with a control moved),
// run(0) and cleanup. Returns both blocks' outputs.
std::vector<float> session(const Lv2Library& library, int offset)
{
    const LV2_Descriptor* d = callWithStackOffset(offset, library.entry(), std::uint32_t{0});
    const LV2_Feature* const features[] = {nullptr};
    LV2_Handle h = instantiateShifted(d, 48000.0, features, offset);
    if (!h)
        return {};
    std::vector<float> audio[4];
    for (auto& channel : audio) {
        channel.resize(kFrames);
        for (std::uint32_t n = 0; n < kFrames; ++n)
            channel[n] = static_cast<float>((n * 37 + (&channel - audio) * 11) % 64) / 64.0f - 0.5f;
    }
    float controls[6] = {0.5f, 0.75f, 0.625f, 0.375f, 0.9375f, 0.625f};
    for (std::uint32_t p = 0; p < 4; ++p)
        callWithStackOffset(offset, d->connect_port, h, p, static_cast<void*>(audio[p].data()));
    for (std::uint32_t p = 0; p < 6; ++p)
        callWithStackOffset(offset, d->connect_port, h, 4 + p, static_cast<void*>(&controls[p]));
    callWithStackOffset(offset, d->activate, h);
    callWithStackOffset(offset, d->run, h, kFrames);
    std::vector<float> out(audio[2]);
    out.insert(out.end(), audio[3].begin(), audio[3].end());
    controls[0] = 0.25f;
    callWithStackOffset(offset, d->connect_port, h, std::uint32_t{2}, static_cast<void*>(audio[0].data()));
    callWithStackOffset(offset, d->connect_port, h, std::uint32_t{3}, static_cast<void*>(audio[1].data()));
    callWithStackOffset(offset, d->run, h, kFrames);
    callWithStackOffset(offset, d->run, h, std::uint32_t{0});
    out.insert(out.end(), audio[0].begin(), audio[0].end());
    out.insert(out.end(), audio[1].begin(), audio[1].end());
    EXPECT_EQ(callWithStackOffset(offset, d->extension_data, "urn:nothing"), nullptr);
    callWithStackOffset(offset, d->cleanup, h);
    return out;
}

class Lv2StackAlignmentTest : public ::testing::TestWithParam<int> {};

TEST_P(Lv2StackAlignmentTest, EveryEntryWorksOnAShiftedStack)
{
    const Lv2Library library(lumeno_test::lv2LibraryPath(GetParam()));
    ASSERT_NE(library.descriptor(), nullptr);
    const std::vector<float> aligned = session(library, 0);
    ASSERT_EQ(aligned.size(), 4 * kFrames);
    for (int offset : {4, 8, 12}) {
        const std::vector<float> shifted = session(library, offset);
        ASSERT_EQ(shifted.size(), aligned.size()) << "offset " << offset;
        EXPECT_EQ(std::memcmp(shifted.data(), aligned.data(), aligned.size() * sizeof(float)), 0)
            << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, Lv2StackAlignmentTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "edition" + std::to_string(info.param); });

}  // namespace
