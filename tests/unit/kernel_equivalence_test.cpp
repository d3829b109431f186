// The block kernels held against the second formulation, bit for bit: six
// reference sections stepped one call per sample and the reference mix, both
// applying the processing's flush rules themselves, on long seeded signals,
// with coefficients and mix controls that change between blocks, blocks of
// every length from 0 up, buffers apart, the same, crossed and overlapping,
// and the histories the sections are left with. Every path this CPU runs is
// checked, each inside the processing's floating-point guard as the format
// layers call it.
//
// The reference sections get their coefficients from low-pass and high-pass
// designs at corners and q values far beyond what the plug-in uses, so the
// coefficients cover a wide range; the per-sample step is the same in every
// edition, and the kernels take the edition of the mix as a template argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bandsplit_kernel.h"
#include "fpenv.h"
#include "rbjfilter.h"
#include "second_formulation.h"
#include "test_signal.h"

namespace bandsplit {
void PrintTo(Path path, std::ostream* os) { *os << pathName(path); }
}  // namespace bandsplit

namespace {

using lumeno_test::bitsOf;
using lumeno_test::Lcg;
using lumeno_test::Stereo;

using bandsplit::Path;

struct Controls {
    std::atomic<float> strength{0.8f};
    std::atomic<float> lowGain{1.0f};
    std::atomic<float> highGain{1.0f};
    std::atomic<float> output{0.5f};

    bandsplit::MixControls forKernel(int edition) const
    {
        return {edition == 3 ? nullptr : &strength, edition == 1 ? nullptr : &lowGain,
                edition == 1 ? nullptr : &highGain, edition == 1 ? nullptr : &output};
    }
    // One read of each, as the mix of one frame takes them.
    reference::MixControls read() const
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        return {strength.load(relaxed), lowGain.load(relaxed), highGain.load(relaxed), output.load(relaxed)};
    }
};

struct Reference {
    reference::Section lp[3];
    reference::Section hp[3];

    // Frame by frame on whatever memory the pointers share, as a host's
    // buffers would be used by a one-call-per-sample loop.
    void process(int edition, const Controls& c, const float* inLeft, const float* inRight, float* outLeft,
                 float* outRight, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            const float mid = reference::sum(inLeft[i], inRight[i]);
            const float side = reference::difference(inLeft[i], inRight[i]);
            const float low = lp[2].step(lp[1].step(lp[0].step(mid)));
            const float high = hp[2].step(hp[1].step(hp[0].step(mid)));
            reference::mix(edition, c.read(), mid, side, low, high, outLeft[i], outRight[i]);
        }
    }

    // The kernels' form of the same six sections.
    bandsplit::Sections sections() const
    {
        bandsplit::Sections s{};
        for (int k = 0; k < 3; ++k) {
            setSection(s, bandsplit::Chain::Low, k, lp[k]);
            setSection(s, bandsplit::Chain::High, k, hp[k]);
        }
        return s;
    }

    static void setCoefficients(bandsplit::Sections& s, bandsplit::Chain chain, int place, const reference::Section& f)
    {
        bandsplit::setCoefficients(s, chain, place, {f.b0, f.b1, f.b2, f.a1, f.a2});
    }

    static void setSection(bandsplit::Sections& s, bandsplit::Chain chain, int place, const reference::Section& f)
    {
        setCoefficients(s, chain, place, f);
        bandsplit::setHistory(s, chain, place, {f.y1, f.y2, f.x1, f.x2});
    }
};

// A kernel call as a format layer makes it: inside the processing's guard.
template <bandsplit::Mix kMix>
void guardedProcess(Path path, bandsplit::Sections& sections, const bandsplit::MixControls& controls,
                    const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames)
{
    ScopedProcessingFpEnv env;
    bandsplit::process<kMix>(path, sections, controls, inLeft, inRight, outLeft, outRight, frames);
}

// Coefficients of a section designed at a random corner and q value.
void randomDesign(Lcg& rng, Rbjfiltr::Kind kind, reference::Section& s)
{
    Rbjfiltr design;
    design.calc_filter_coeffs(kind, std::pow(10.0, rng.between(0.0, 4.3)), reference::kRate, rng.between(0.3, 8.0),
                              0.0);
    const Rbjfiltr::Coefficients c = design.coefficients();
    s.b0 = c.b0a0;
    s.b1 = c.b1a0;
    s.b2 = c.b2a0;
    s.a1 = c.a1a0;
    s.a2 = c.a2a0;
}

// Designs the six reference sections anew; the histories carry on.
void redesign(Lcg& rng, Reference& ref)
{
    for (int k = 0; k < 3; ++k) {
        randomDesign(rng, Rbjfiltr::Kind::LowPass, ref.lp[k]);
        randomDesign(rng, Rbjfiltr::Kind::HighPass, ref.hp[k]);
    }
}

// Now and then a control is subnormal, which the mix reads as zero.
void newControls(Lcg& rng, Controls& c)
{
    const float strengths[] = {0.0f, 1.0f, 0.8f, -0.25f, 1.5f, 1e-40f, -3e-39f};
    auto gain = [&rng](double top) {
        return rng.below(8) == 0 ? static_cast<float>(1e-39 * rng.between(-1.0, 1.0))
                                 : static_cast<float>(rng.between(0.0, top));
    };
    c.strength.store(rng.below(3) == 0 ? strengths[rng.below(7)] : static_cast<float>(rng.uniform()));
    c.lowGain.store(gain(2.0));
    c.highGain.store(gain(2.0));
    c.output.store(gain(1.0));
}

enum class Buffers { Apart, InPlace, Crossed, Shifted };

struct Case {
    const char* name;
    Buffers buffers;
    bool nonFinite;
};

const Case kCases[] = {
    {"apart", Buffers::Apart, false},     {"in_place", Buffers::InPlace, false}, {"crossed", Buffers::Crossed, false},
    {"shifted", Buffers::Shifted, false}, {"non_finite", Buffers::Apart, true},
};

// Memory for one block: inputs and outputs laid out as the case says.
struct Block {
    std::vector<float> arena;
    float* inLeft;
    float* inRight;
    float* outLeft;
    float* outRight;

    Block(Buffers buffers, const Stereo& signal, std::size_t first, int frames)
        : arena(static_cast<std::size_t>(4 * frames + 8))
    {
        float* base = arena.data();
        inLeft = base;
        inRight = base + frames + 2;
        outLeft = base + 2 * frames + 4;
        outRight = base + 3 * frames + 6;
        if (buffers == Buffers::InPlace) {
            outLeft = inLeft;
            outRight = inRight;
        } else if (buffers == Buffers::Crossed) {
            outLeft = inRight;
            outRight = inLeft;
        } else if (buffers == Buffers::Shifted) {
            outLeft = inLeft + 1;  // each output lands on the next frame's input
            outRight = inRight;
        }
        for (int i = 0; i < frames; ++i) {
            inLeft[i] = signal.left[first + static_cast<std::size_t>(i)];
            inRight[i] = signal.right[first + static_cast<std::size_t>(i)];
        }
    }
};

// Bit for bit; with non-finite input, any NaN also stands for any other (a
// NaN's payload depends on which operand an instruction takes it from, which
// no formulation fixes).
bool same(float expected, float actual, bool anyNaN)
{
    return bitsOf(expected) == bitsOf(actual) || (anyNaN && std::isnan(expected) && std::isnan(actual));
}

void expectSameSections(const Reference& ref, const bandsplit::Sections& sections, bool anyNaN,
                        const std::string& where)
{
    for (int k = 0; k < 3; ++k) {
        for (bandsplit::Chain chain : {bandsplit::Chain::Low, bandsplit::Chain::High}) {
            const reference::Section& r = chain == bandsplit::Chain::Low ? ref.lp[k] : ref.hp[k];
            const bandsplit::History sh = bandsplit::history(sections, chain, k);
            const bandsplit::Coefficients sc = bandsplit::coefficients(sections, chain, k);
            const std::string name = where + (chain == bandsplit::Chain::Low ? " lp" : " hp") + std::to_string(k + 1);
            EXPECT_TRUE(same(r.y1, sh.ou1, anyNaN)) << name << " ou1 " << r.y1 << " vs " << sh.ou1;
            EXPECT_TRUE(same(r.y2, sh.ou2, anyNaN)) << name << " ou2 " << r.y2 << " vs " << sh.ou2;
            EXPECT_TRUE(same(r.x1, sh.in1, anyNaN)) << name << " in1 " << r.x1 << " vs " << sh.in1;
            EXPECT_TRUE(same(r.x2, sh.in2, anyNaN)) << name << " in2 " << r.x2 << " vs " << sh.in2;
            EXPECT_EQ(bitsOf(r.b0), bitsOf(sc.b0a0)) << name << " coefficients are only read";
            EXPECT_EQ(bitsOf(r.a2), bitsOf(sc.a2a0)) << name << " coefficients are only read";
        }
    }
}

void process(int edition, Path path, bandsplit::Sections& sections, const Controls& c, const Block& b, int frames)
{
    const bandsplit::MixControls controls = c.forKernel(edition);
    switch (edition) {
    case 1:
        guardedProcess<bandsplit::Mix::CrossFade>(path, sections, controls, b.inLeft, b.inRight, b.outLeft, b.outRight,
                                                  frames);
        break;
    case 2:
        guardedProcess<bandsplit::Mix::WeightedCrossFade>(path, sections, controls, b.inLeft, b.inRight, b.outLeft,
                                                          b.outRight, frames);
        break;
    default:
        guardedProcess<bandsplit::Mix::Shelves>(path, sections, controls, b.inLeft, b.inRight, b.outLeft, b.outRight,
                                                frames);
        break;
    }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KernelEquivalence : public ::testing::TestWithParam<std::tuple<int, Path, Case>> {};

TEST_P(KernelEquivalence, MatchesTheReferenceBitForBit)
{
    const int edition = std::get<0>(GetParam());
    const Path path = std::get<1>(GetParam());
    const Case& test = std::get<2>(GetParam());
    if (!bandsplit::isSupported(path))
        GTEST_SKIP() << bandsplit::pathName(path) << " does not run on this CPU";

    constexpr int kFrames = 250000;
    const int blockSizes[] = {0, 1, 2, 3, 4, 5, 7, 16, 31, 64, 100, 512, 777, 4096};
    Lcg rng(static_cast<std::uint32_t>(edition * 100 + static_cast<int>(test.buffers) * 10 + test.nonFinite));
    const Stereo signal = lumeno_test::varied(rng, kFrames, test.nonFinite);

    Reference ref;
    Controls controls;
    redesign(rng, ref);
    bandsplit::Sections sections = ref.sections();

    int done = 0;
    int blocks = 0;
    while (done < kFrames) {
        const int frames = std::min(blockSizes[rng.below(14)], kFrames - done);
        if (rng.below(4) == 0) {
            redesign(rng, ref);
            for (int k = 0; k < 3; ++k) {  // new coefficients, the histories carry on
                Reference::setCoefficients(sections, bandsplit::Chain::Low, k, ref.lp[k]);
                Reference::setCoefficients(sections, bandsplit::Chain::High, k, ref.hp[k]);
            }
        }
        if (rng.below(3) == 0)
            newControls(rng, controls);

        const auto first = static_cast<std::size_t>(done);
        Block expected(test.buffers, signal, first, frames);
        Block actual(test.buffers, signal, first, frames);
        ref.process(edition, controls, expected.inLeft, expected.inRight, expected.outLeft, expected.outRight, frames);
        process(edition, path, sections, controls, actual, frames);

        const std::string where = "block " + std::to_string(blocks) + " at frame " + std::to_string(done);
        for (std::size_t i = 0; i < expected.arena.size(); ++i)
            ASSERT_TRUE(same(expected.arena[i], actual.arena[i], test.nonFinite))
                << where << ", float " << i << " of the block's buffers: " << expected.arena[i] << " vs "
                << actual.arena[i];
        done += frames;
        ++blocks;
        if (::testing::Test::HasFailure())
            return;
    }
    expectSameSections(ref, sections, test.nonFinite, "at the end");
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Path, Case>>& info)
{
    return "edition" + std::to_string(std::get<0>(info.param)) + "_" + bandsplit::pathName(std::get<1>(info.param)) +
           "_" + std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllPaths, KernelEquivalence,
                         ::testing::Combine(::testing::Values(1, 2, 3),
                                            ::testing::Values(Path::Portable, Path::Sse2, Path::Fma),
                                            ::testing::ValuesIn(kCases)),
                         caseName);

// Random signals almost never tell one order of the double additions from
// another: the double sum carries 29 bits more than the float it is rounded
// to. These cases make the order show. The first product is a float midpoint,
// p0 = (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24, halfway between 1 + 2^-11 (the even
// float) and 1 + 2^-11 + 2^-23; the other products are a few units u = 2^-52
// of p0's last double place, and where the sum ends up relative to p0 decides
// which way the float rounding goes.
struct RoundingCase {
    const char* name;
    float b1a0, b2a0, a1a0, a2a0;  // with in1 = in2 = ou1 = ou2 = 2^-52
    float expected;
};

const float kTwoToMinus52 = std::ldexp(1.0f, -52);
const RoundingCase kRoundingCases[] = {
    // (p0 + 0.375u) + 0.375u stays p0, a tie that goes to the even float;
    // p0 + (0.375u + 0.375u) would round up.
    {"additions_left_to_right", 0.375f, 0.375f, 0.0f, 0.0f, 1.0f + std::ldexp(1.0f, -11)},
    // (p0 + 1.5u) is a tie, to p0 + 2u; less u is p0 + u, above the midpoint.
    // The two subtractions the other way round give p0 + 0.5u, a tie back to p0.
    {"subtractions_in_order", 0.0f, 0.0f, -1.5f, 1.0f, 1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -23)},
};

void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.name; }

class KernelRounding : public ::testing::TestWithParam<std::tuple<int, Path, int, int, RoundingCase>> {};

// One section, at any place in either chain, steps one frame with the case's
// coefficients and history; the sections around it pass their input on (b0a0
// 1), the other chain is silent, and the mix is set up to be exact, so the
// outputs are the section's result halved.
TEST_P(KernelRounding, SectionStepRoundsInTheReferenceOrder)
{
    const auto [edition, path, place, band, c] = GetParam();
    if (!bandsplit::isSupported(path))
        GTEST_SKIP() << bandsplit::pathName(path) << " does not run on this CPU";

    const bandsplit::Chain chain = band == 0 ? bandsplit::Chain::Low : bandsplit::Chain::High;
    bandsplit::Sections sections{};
    for (int k = 0; k < 3; ++k)
        bandsplit::setCoefficients(sections, chain, k, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const float root = 1.0f + std::ldexp(1.0f, -12);
    bandsplit::setCoefficients(sections, chain, place, {root, c.b1a0, c.b2a0, c.a1a0, c.a2a0});
    bandsplit::setHistory(sections, chain, place, {kTwoToMinus52, kTwoToMinus52, kTwoToMinus52, kTwoToMinus52});

    Controls controls;
    controls.strength.store(1.0f);
    controls.output.store(edition == 3 ? 1.0f : 0.5f);
    const float half = root / 2.0f;  // left = right: the mid is root, the side 0
    Block b(Buffers::Apart, Stereo(1, half, half), 0, 1);
    process(edition, path, sections, controls, b, 1);

    EXPECT_EQ(bitsOf(b.outLeft[0]), bitsOf(c.expected / 2.0f)) << b.outLeft[0] << " vs " << c.expected / 2.0f;
    EXPECT_EQ(bitsOf(b.outRight[0]), bitsOf(c.expected / 2.0f));
    const bandsplit::History h = bandsplit::history(sections, chain, place);
    EXPECT_EQ(bitsOf(h.ou1), bitsOf(c.expected));
    EXPECT_EQ(bitsOf(h.ou2), bitsOf(kTwoToMinus52));
    EXPECT_EQ(bitsOf(h.in1), bitsOf(root));
    EXPECT_EQ(bitsOf(h.in2), bitsOf(kTwoToMinus52));
}

std::string roundingName(const ::testing::TestParamInfo<std::tuple<int, Path, int, int, RoundingCase>>& info)
{
    const auto& [edition, path, place, band, c] = info.param;
    return "edition" + std::to_string(edition) + "_" + bandsplit::pathName(path) + (band == 0 ? "_lp" : "_hp") +
           std::to_string(place + 1) + "_" + c.name;
}

INSTANTIATE_TEST_SUITE_P(AllPaths, KernelRounding,
                         ::testing::Combine(::testing::Values(1, 2, 3),
                                            ::testing::Values(Path::Portable, Path::Sse2, Path::Fma),
                                            ::testing::Values(0, 1, 2), ::testing::Values(0, 1),
                                            ::testing::ValuesIn(kRoundingCases)),
                         roundingName);

class MixRounding : public ::testing::TestWithParam<std::tuple<int, Path>> {};

// The cross-fade's products are not exact: fusing either of them into the
// addition that follows skips a rounding. In this frame (found by search and
// checked in exact rational arithmetic) the separate roundings give yn =
// 0x1.919f5cp-40 and fusing either product gives 0x1.919f5ep-40.
TEST_P(MixRounding, CrossFadeRoundsEachProduct)
{
    const auto [edition, path] = GetParam();
    if (!bandsplit::isSupported(path))
        GTEST_SKIP() << bandsplit::pathName(path) << " does not run on this CPU";

    const float low = 0x1.5e18c8p-31f;
    const float high = 0x1.0f4daep+0f;
    const float mid = -0x1.f20abcp-12f;
    bandsplit::Sections sections{};  // lp3 and hp3 repeat their last outputs; everything else is silent
    bandsplit::setCoefficients(sections, bandsplit::Chain::Low, 2, {0.0f, 0.0f, 0.0f, -1.0f, 0.0f});
    bandsplit::setCoefficients(sections, bandsplit::Chain::High, 2, {0.0f, 0.0f, 0.0f, -1.0f, 0.0f});
    bandsplit::setHistory(sections, bandsplit::Chain::Low, 2, {low, 0.0f, 0.0f, 0.0f});
    bandsplit::setHistory(sections, bandsplit::Chain::High, 2, {high, 0.0f, 0.0f, 0.0f});
    Controls controls;
    controls.strength.store(0x1.d5bd02p-12f);
    // Every frame of a block is this frame: a few go through the frame-by-frame
    // edges of the SIMD kernels, the rest two at a time.
    constexpr int kFrames = 41;
    Block b(Buffers::Apart, Stereo(kFrames, mid / 2.0f, mid / 2.0f), 0, kFrames);
    process(edition, path, sections, controls, b, kFrames);

    const float yn = 0x1.919f5cp-40f;
    EXPECT_EQ(bitsOf(bandsplit::history(sections, bandsplit::Chain::Low, 2).ou1), bitsOf(low));
    EXPECT_EQ(bitsOf(bandsplit::history(sections, bandsplit::Chain::High, 2).ou1), bitsOf(high));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(bitsOf(b.outLeft[i]), bitsOf(yn / 2.0f))
            << "frame " << i << ": " << b.outLeft[i] << " vs " << yn / 2.0f;
        EXPECT_EQ(bitsOf(b.outRight[i]), bitsOf(yn / 2.0f)) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(CrossFadingEditions, MixRounding,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::Values(Path::Portable, Path::Sse2, Path::Fma)),
                         [](const auto& info) {
                             return "edition" + std::to_string(std::get<0>(info.param)) + "_" +
                                    bandsplit::pathName(std::get<1>(info.param));
                         });

// The flush rules, one section step each, on every path: a float operand
// below the normal range reads as zero, and a result rounded to float is
// zero when it lies below the normal range after rounding (its exact value
// may lie below and still round up to the smallest normal float, which is
// kept). u is 2^-152; FLT_MIN is 2^-126.
struct FlushCase {
    const char* name;
    float left;        // right is 0, so the mid is left read as an operand
    float b0a0, b1a0;  // the other three coefficients are 0
    float in1;         // the section's previous input
    float expected;    // the section's output, as bits
};

const float kMinNormal = FLT_MIN;
const FlushCase kFlushCases[] = {
    // 2^-126 - 3u: the nearest 24-bit value is 2^-126 - 4u, below the
    // normal range (IEEE's subnormal rounding would give 2^-126).
    {"tiny_after_rounding_is_zero", kMinNormal, 1.0f, -0x1.8p-25f, kMinNormal, 0.0f},
    // 2^-126 - u rounds to 2^-126 itself: not tiny after rounding.
    {"rounding_up_to_the_normal_range_is_kept", kMinNormal, 1.0f, -0x1p-26f, kMinNormal, kMinNormal},
    {"subnormal_result_is_zero", kMinNormal, 0x1p-10f, 0.0f, 0.0f, 0.0f},
    {"negative_subnormal_result_is_minus_zero", kMinNormal, -0x1p-10f, 0.0f, 0.0f, -0.0f},
    // Each would give 2^-40 if the subnormal operand were read as it is.
    {"subnormal_input_reads_as_zero", 0x1p-140f, 0x1p100f, 0.0f, 0.0f, 0.0f},
    {"subnormal_history_reads_as_zero", 0.0f, 0.0f, 0x1p100f, 0x1p-140f, 0.0f},
    {"subnormal_coefficient_reads_as_zero", 0.0f, 0.0f, 0x1p-140f, 0x1p100f, 0.0f},
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class KernelFlush : public ::testing::TestWithParam<std::tuple<Path, int, int, FlushCase>> {};

// The section at one place in one chain steps one frame; the sections before
// it pass their input on (b0a0 1), so its input is the mid.
TEST_P(KernelFlush, SectionStepFollowsTheFlushRules)
{
    const auto [path, place, band, c] = GetParam();
    if (!bandsplit::isSupported(path))
        GTEST_SKIP() << bandsplit::pathName(path) << " does not run on this CPU";

    const bandsplit::Chain chain = band == 0 ? bandsplit::Chain::Low : bandsplit::Chain::High;
    bandsplit::Sections sections{};
    {
        ScopedProcessingFpEnv env;  // set as the engine sets them, inside a processing call
        for (int k = 0; k < 3; ++k)
            bandsplit::setCoefficients(sections, chain, k, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        bandsplit::setCoefficients(sections, chain, place, {c.b0a0, c.b1a0, 0.0f, 0.0f, 0.0f});
        bandsplit::setHistory(sections, chain, place, {0.0f, 0.0f, c.in1, 0.0f});
    }
    Controls controls;
    // Frames of the same input: the first goes through the SIMD kernels'
    // frame-by-frame edges, the others in pairs.
    constexpr int kFrames = 9;
    const Stereo input(kFrames, c.left, 0.0f);
    Block b(Buffers::Apart, input, 0, 1);
    process(1, path, sections, controls, b, 1);
    EXPECT_EQ(bitsOf(bandsplit::history(sections, chain, place).ou1), bitsOf(c.expected))
        << bandsplit::history(sections, chain, place).ou1 << " vs " << c.expected;

    // In a longer block too, for the frame that comes in a pair.
    bandsplit::Sections again{};
    {
        ScopedProcessingFpEnv env;
        for (int k = 0; k < 3; ++k)
            bandsplit::setCoefficients(again, chain, k, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        bandsplit::setCoefficients(again, chain, place, {c.b0a0, c.b1a0, 0.0f, 0.0f, 0.0f});
        bandsplit::setHistory(again, chain, place, {0.0f, 0.0f, c.in1, 0.0f});
    }
    Block longer(Buffers::Apart, input, 0, kFrames);
    process(1, path, again, controls, longer, kFrames);
    // Frame 1's step has frame 0's input as in1: only the first frame is the case.
    reference::Section expected;
    expected.b0 = c.b0a0;
    expected.b1 = c.b1a0;
    expected.x1 = c.in1;
    EXPECT_EQ(bitsOf(expected.step(reference::operand(c.left))), bitsOf(c.expected)) << "the reference agrees";
    for (int i = 1; i < kFrames; ++i)
        expected.step(reference::operand(c.left));
    EXPECT_EQ(bitsOf(bandsplit::history(again, chain, place).ou1), bitsOf(expected.y1));
    EXPECT_EQ(bitsOf(bandsplit::history(again, chain, place).ou2), bitsOf(expected.y2));
}

std::string flushName(const ::testing::TestParamInfo<std::tuple<Path, int, int, FlushCase>>& info)
{
    const auto& [path, place, band, c] = info.param;
    return std::string(bandsplit::pathName(path)) + (band == 0 ? "_lp" : "_hp") + std::to_string(place + 1) + "_" +
           c.name;
}

INSTANTIATE_TEST_SUITE_P(AllPaths, KernelFlush,
                         ::testing::Combine(::testing::Values(Path::Portable, Path::Sse2, Path::Fma),
                                            ::testing::Values(0, 1, 2), ::testing::Values(0, 1),
                                            ::testing::ValuesIn(kFlushCases)),
                         flushName);

// Controls written by another thread while a block runs: every frame's
// output is the mix of that frame with one read of each control, so it
// matches one of the sixteen ways of taking each of the four controls from
// either of the two values the writer alternates between. The SIMD kernels
// read two frames at once and reuse a control's widened value while its bits
// stay the same; this is where a change between those two frames shows.
// Nothing here depends on when the writer runs: each frame holds to the rule
// whether or not a write lands inside the block, and the block after the
// writer has stopped takes its last values in every frame.
class KernelControls : public ::testing::TestWithParam<Path> {};

TEST_P(KernelControls, EveryFrameTakesEachControlFromOneRead)
{
    const Path path = GetParam();
    if (!bandsplit::isSupported(path))
        GTEST_SKIP() << bandsplit::pathName(path) << " does not run on this CPU";
    constexpr int kFrames = 1 << 15;
    Lcg rng(31);
    const Stereo signal = lumeno_test::varied(rng, kFrames);
    Reference ref;
    redesign(rng, ref);
    const bandsplit::Sections sections = ref.sections();

    // The mix's operands per frame, from the reference sections.
    std::vector<float> mids(kFrames), sides(kFrames), lows(kFrames), highs(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const float left = signal.left[n];
        const float right = signal.right[n];
        mids[n] = reference::sum(left, right);
        sides[n] = reference::difference(left, right);
        lows[n] = ref.lp[2].step(ref.lp[1].step(ref.lp[0].step(mids[n])));
        highs[n] = ref.hp[2].step(ref.hp[1].step(ref.hp[0].step(mids[n])));
    }
    const float values[2][4] = {{0.8f, 1.0f, 1.0f, 0.5f}, {0.3f, 0.7f, 1.4f, 0.9f}};
    // Whether frame i's output is its mix with each control read from the
    // values bit 0 (strength), 1, 2 or 3 (output) of combination picks.
    auto mixes = [&](const Block& b, int i, int combination) {
        const auto n = static_cast<std::size_t>(i);
        const reference::MixControls c = {values[combination & 1][0], values[(combination >> 1) & 1][1],
                                          values[(combination >> 2) & 1][2], values[(combination >> 3) & 1][3]};
        float left, right;
        reference::mix(2, c, mids[n], sides[n], lows[n], highs[n], left, right);
        return bitsOf(left) == bitsOf(b.outLeft[i]) && bitsOf(right) == bitsOf(b.outRight[i]);
    };
    auto mixesAny = [&](const Block& b, int i) {
        for (int combination = 0; combination < 16; ++combination)
            if (mixes(b, i, combination))
                return true;
        return false;
    };

    Controls controls;
    auto set = [&controls](const float* v) {
        controls.strength.store(v[0], std::memory_order_relaxed);
        controls.lowGain.store(v[1], std::memory_order_relaxed);
        controls.highGain.store(v[2], std::memory_order_relaxed);
        controls.output.store(v[3], std::memory_order_relaxed);
    };
    set(values[0]);
    std::atomic<bool> stop{false};
    int writes = 0;
    int lastWritten = 0;  // the index into values of the writer's last four stores
    {
        struct Writer {  // stopped and joined however the block ends
            std::atomic<bool>& stop;
            std::thread thread;
            ~Writer()
            {
                stop.store(true);
                thread.join();
            }
        } writer{stop, std::thread([&] {
                     for (; !stop.load(std::memory_order_relaxed); ++writes) {
                         lastWritten = 1 - lastWritten;
                         set(values[lastWritten]);
                     }
                 })};
        bandsplit::Sections s = sections;
        Block b(Buffers::Apart, signal, 0, kFrames);
        process(2, path, s, controls, b, kFrames);
        for (int i = 0; i < kFrames; ++i)
            ASSERT_TRUE(mixesAny(b, i)) << "frame " << i << " mixes no set of single reads";
    }
    const int last = lastWritten == 1 ? 15 : 0;  // all four from values[lastWritten]
    bandsplit::Sections s = sections;
    Block b(Buffers::Apart, signal, 0, kFrames);
    process(2, path, s, controls, b, kFrames);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(mixes(b, i, last)) << "frame " << i << " after " << writes << " writes";
}

INSTANTIATE_TEST_SUITE_P(AllPaths, KernelControls, ::testing::Values(Path::Portable, Path::Sse2, Path::Fma),
                         [](const auto& info) { return std::string(bandsplit::pathName(info.param)); });

// Sections promises no alignment beyond a double's; the kernels hold to it.
TEST(KernelSections, NeedNoMoreThanTheAlignmentOfADouble)
{
    Lcg rng(3);
    Reference ref;
    redesign(rng, ref);
    const Stereo signal = lumeno_test::varied(rng, 1000);
    for (Path path : {Path::Portable, Path::Sse2, Path::Fma}) {
        if (!bandsplit::isSupported(path))
            continue;
        SCOPED_TRACE(bandsplit::pathName(path));
        alignas(16) unsigned char storage[sizeof(bandsplit::Sections) + 8];
        auto* shifted = new (storage + 8) bandsplit::Sections(ref.sections());
        bandsplit::Sections aligned = ref.sections();
        Controls controls;
        Block a(Buffers::Apart, signal, 0, 1000);
        Block b(Buffers::Apart, signal, 0, 1000);
        process(3, path, aligned, controls, a, 1000);
        process(3, path, *shifted, controls, b, 1000);
        EXPECT_EQ(a.arena, b.arena);
        EXPECT_EQ(0, std::memcmp(&aligned, shifted, sizeof aligned));
    }
}

TEST(KernelChoice, FastestPathIsSupportedAndPortableAlwaysIs)
{
    EXPECT_TRUE(bandsplit::isSupported(Path::Portable));
    EXPECT_TRUE(bandsplit::isSupported(bandsplit::fastestPath()));
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(bandsplit::fastestPath(), Path::Portable) << "every x86 CPU that runs this build has SSE2";
#endif
}

}  // namespace
