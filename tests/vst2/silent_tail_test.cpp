// Silence comes out as silence. After a second of full-scale noise, or a
// single impulse, the low-band sections' decay would reach the float
// subnormal range and stick there; the processing flushes it, so after two
// seconds of silence every output sample is exactly zero, and no block reads
// a subnormal operand (the x86 denormal-operand flag stays clear). The same
// when the silence is made of subnormal floats, and whether the host runs
// with flush-to-zero and denormals-are-zero or with neither.
//
// Why two seconds: the slowest poles, lp1's at 15 Hz and q 0.7 (the lowest
// low cut), decay at 2 pi 15 / (2 x 0.7) = 67 nepers a second, and from full
// scale to the smallest normal float is 87 nepers: about 1.3 seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "block_render.h"
#include "plugin_under_test.h"
#include "test_signal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define LUMENO_TEST_X86 1
#endif

namespace {

using lumeno_test::Edition;

constexpr int kRate = 44100;
constexpr int kTailSeconds = 30;
constexpr int kSilentAfterSeconds = 2;

// What comes before the tail, and what the tail is made of.
enum class Lead { Noise, Impulse };
enum class Tail { Zeros, Subnormals };

struct Scenario {
    const char* name;
    Lead lead;
    Tail tail;
};

const Scenario kScenarios[] = {
    {"noise_then_silence", Lead::Noise, Tail::Zeros},
    {"impulse_then_silence", Lead::Impulse, Tail::Zeros},
    {"noise_then_subnormal_input", Lead::Noise, Tail::Subnormals},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

#if defined(LUMENO_TEST_X86)
// MXCSR: exceptions masked (0x1F80), FTZ 0x8000, DAZ 0x0040; flags in bits
// 0-5, the denormal-operand flag is bit 1. (The underflow flag is raised
// whenever a tiny result is flushed, which is how the tail ends.)
constexpr unsigned kHostStates[] = {0x1F80, 0x1F80 | 0x8000 | 0x0040};
constexpr unsigned kStatusBits = 0x003F;
constexpr unsigned kDenormalFlag = 0x0002;
#else
constexpr unsigned kHostStates[] = {0};
#endif

// The seeded generator of the support library, with the two kinds of input
// this test needs.
class Signal {
public:
    explicit Signal(std::uint32_t seed) : lcg_(seed) {}
    // Uniform in [-1, 1).
    float fullScale() { return static_cast<float>(static_cast<std::int32_t>(lcg_.next())) / 2147483648.0f; }
    // A subnormal float of random sign and magnitude (never zero).
    float subnormal()
    {
        const std::uint32_t r = lcg_.next();
        return lumeno_test::floatOf((r & 0x80000000u) | ((r >> 9) % 0x007FFFFFu + 1u));
    }

private:
    lumeno_test::Lcg lcg_;
};

// Everything the host saw during one run.
struct Seen {
    long long nonZeroWhenSilent = 0;  // samples from kSilentAfterSeconds into the tail on
    long long lastNonZero = -1;       // the frame in the tail of the last sample that was not zero
    int blocksWithDenormalFlag = 0;
    int callsThatChangedTheHostState = 0;
};

Seen run(const Edition& edition, const Scenario& scenario, int block, unsigned hostState)
{
    Seen seen;
    auto plugin = lumeno_test::createInstance(edition);
    if (!plugin)
        return seen;
    plugin->resume();
    Signal signal(static_cast<std::uint32_t>(edition.number * 1000 + block));
    lumeno_test::Stereo input(static_cast<std::size_t>(block)), out;

    const long long leadFrames = kRate;
    const long long total = leadFrames + static_cast<long long>(kTailSeconds) * kRate;
    const long long silentFrom = leadFrames + static_cast<long long>(kSilentAfterSeconds) * kRate;
    for (long long at = 0; at < total; at += block) {
        const int frames = static_cast<int>(std::min<long long>(block, total - at));
        for (int i = 0; i < frames; ++i) {
            const long long frame = at + i;
            const auto n = static_cast<std::size_t>(i);
            if (frame < leadFrames && scenario.lead == Lead::Noise) {
                input.left[n] = signal.fullScale();
                input.right[n] = signal.fullScale();
            } else if (frame >= leadFrames && scenario.tail == Tail::Subnormals) {
                input.left[n] = signal.subnormal();
                input.right[n] = signal.subnormal();
            } else {
                input.left[n] = input.right[n] = frame == 0 ? 1.0f : 0.0f;  // the impulse, else silence
            }
        }
#if defined(LUMENO_TEST_X86)
        _mm_setcsr(hostState);  // the host's state, its flags clear
        out = lumeno_test::processBlock(*plugin, input, 0, frames);
        const unsigned back = _mm_getcsr();
        _mm_setcsr(0x1F80);
        seen.callsThatChangedTheHostState += (back & ~kStatusBits) != hostState;
        seen.blocksWithDenormalFlag += (back & kDenormalFlag) != 0;
#else
        (void)hostState;
        out = lumeno_test::processBlock(*plugin, input, 0, frames);
#endif
        for (int i = 0; i < frames; ++i) {
            const long long frame = at + i;
            const auto n = static_cast<std::size_t>(i);
            if (frame < leadFrames || (out.left[n] == 0.0f && out.right[n] == 0.0f))
                continue;
            seen.lastNonZero = frame - leadFrames;
            if (frame >= silentFrom)
                seen.nonZeroWhenSilent += (out.left[n] != 0.0f) + (out.right[n] != 0.0f);
        }
    }
    return seen;
}

class SilentTail : public ::testing::TestWithParam<std::tuple<Edition, Scenario>> {};

TEST_P(SilentTail, IsExactlyZeroAfterTwoSecondsAndReadsNoSubnormal)
{
    const Edition& edition = std::get<0>(GetParam());
    const Scenario& scenario = std::get<1>(GetParam());
    for (int block : {512, 37}) {
        for (unsigned hostState : kHostStates) {
            SCOPED_TRACE("blocks of " + std::to_string(block) + ", host MXCSR " + std::to_string(hostState));
            const Seen seen = run(edition, scenario, block, hostState);
            EXPECT_EQ(seen.nonZeroWhenSilent, 0) << "the last at frame " << seen.lastNonZero << " of the tail";
            EXPECT_EQ(seen.blocksWithDenormalFlag, 0);
            RecordProperty("last_nonzero_frame_blocks_" + std::to_string(block) + "_mxcsr_" + std::to_string(hostState),
                           std::to_string(seen.lastNonZero));
            EXPECT_EQ(seen.callsThatChangedTheHostState, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, SilentTail,
                         ::testing::Combine(::testing::ValuesIn(lumeno_test::allEditions()),
                                            ::testing::ValuesIn(kScenarios)),
                         [](const auto& info) {
                             return lumeno_test::editionName(std::get<0>(info.param).number) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
