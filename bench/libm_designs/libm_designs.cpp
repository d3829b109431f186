// libm_designs [THREADS [SWEEP...]]: every filter design the plug-in can
// make, as its own code makes them (src/chain_design.cpp, linked in), swept
// over every float a stored control can hold, one control at a time, the
// others at their defaults (SWEEP names some of the sweeps below; all by
// default):
//   pass  editions 1 and 2: low cut over [0.003, 1], high cut over [0.25, 1]
//   shelf edition 3: the same sweeps, strength at its default
//   gain  edition 3: strength over [0, 1]
// and each beyond 1 (hosts may send more) up to where the designs stop
// changing: the frequency limit below half the rate, the deepest shelf.
// Below their floors the cuts store the floor; a negative strength designs
// what its magnitude does. Editions 1 and 2 design the same sections: their
// low-pass and high-pass designs read the cuts alone, so these sweeps hold
// every design they can make. A shelf reads its cut and the strength, so
// the shelf sweeps and the gain sweep vary one of the two at a time.
// It prints, per sweep, a digest of every design's 30 float coefficients,
// to hold against the same program on another machine or another glibc;
// built with reference_libm.cpp, it also designs each value with correctly
// rounded sin, cos and pow and counts the designs and the libm results that
// differ. Not a test: a full run takes many minutes.
#include <xmmintrin.h>

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "chain_design.h"
#include "editions.h"
#include "libm_switch.h"
#include "test_signal.h"

namespace {

using lumeno_test::bitsOf;
using lumeno_test::floatOf;

// FNV-1a over 64 bits.
struct Digest {
    std::uint64_t state = 0xcbf29ce484222325u;
    void add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            state ^= (word >> (8 * i)) & 0xff;
            state *= 0x100000001b3u;
        }
    }
};

enum class Swept { LowCut, HighCut, Strength };

struct Sweep {
    const char* name;
    int edition;
    Swept control;
    float from, to;
};

const Sweep kSweeps[] = {
    {"pass low cut", 1, Swept::LowCut, 0.003f, 1.0f},
    {"pass high cut", 1, Swept::HighCut, 0.25f, 1.0f},
    {"shelf low cut", 3, Swept::LowCut, 0.003f, 1.0f},
    {"shelf high cut", 3, Swept::HighCut, 0.25f, 1.0f},
    {"gain strength", 3, Swept::Strength, 0.0f, 1.0f},
    // Above 1: 21609 Hz (0.49 x 44100) is reached at 4.322 x 5000 Hz,
    // 1.093 x 20000 - 250 Hz, 1.689 x 12800 Hz, 3.123 x 7000 - 250 Hz;
    // -30 dB x strength^4 reaches -120 dB at strength 1.4143.
    {"pass low cut above 1", 1, Swept::LowCut, 0x1.000002p+0f, 4.33f},
    {"pass high cut above 1", 1, Swept::HighCut, 0x1.000002p+0f, 1.1f},
    {"shelf low cut above 1", 3, Swept::LowCut, 0x1.000002p+0f, 1.7f},
    {"shelf high cut above 1", 3, Swept::HighCut, 0x1.000002p+0f, 3.13f},
    {"gain strength above 1", 3, Swept::Strength, 0x1.000002p+0f, 1.415f},
};

// The defaults as stored: low cut 0.003 (the floor), high cut 0.8,
// strength 0.8.
constexpr float kDefaultLow = 0.003f;
constexpr float kDefaultHigh = 0.8f;
constexpr float kDefaultStrength = 0.8f;

lumeno::ChainCoefficients design(const Sweep& sweep, float value)
{
    const lumeno::Edition& edition = *lumeno::editionTable(sweep.edition);
    return lumeno::designChains(edition, sweep.control == Swept::LowCut ? value : kDefaultLow,
                                sweep.control == Swept::HighCut ? value : kDefaultHigh,
                                sweep.control == Swept::Strength ? value : kDefaultStrength, 44100.0);
}

void addDesign(Digest& digest, const lumeno::ChainCoefficients& c)
{
    for (const auto* chain : {c.low, c.high})
        for (int i = 0; i < 3; ++i)
            for (float f : {chain[i].b0a0, chain[i].b1a0, chain[i].b2a0, chain[i].a1a0, chain[i].a2a0})
                digest.add(bitsOf(f));
}

struct Result {
    std::uint64_t values = 0;
    std::uint64_t differingDesigns = 0;
};

Result run(const Sweep& sweep, int threads, std::uint64_t& digestOut)
{
    const std::uint32_t first = bitsOf(sweep.from), last = bitsOf(sweep.to);
    constexpr std::uint32_t kChunk = 1u << 16;
    const std::uint32_t chunks = (last - first) / kChunk + 1;
    std::vector<std::uint64_t> chunkDigests(chunks);
    std::atomic<std::uint32_t> next{0};
    std::atomic<std::uint64_t> differing{0};
    auto work = [&] {
        // As inside the plug-in's processing calls, where designs run:
        // subnormals flushed to zero, on input and output.
        _mm_setcsr(0x9FC0);
        for (std::uint32_t chunk; (chunk = next++) < chunks;) {
            Digest digest;
            std::uint64_t localDiffering = 0;
            const std::uint32_t begin = first + chunk * kChunk;
            const std::uint32_t end = chunk + 1 == chunks ? last + 1 : begin + kChunk;
            for (std::uint32_t bits = begin; bits != end; ++bits) {
                libm_switch::useReference(false);
                const lumeno::ChainCoefficients system = design(sweep, floatOf(bits));
                addDesign(digest, system);
                if (libm_switch::haveReference()) {
                    libm_switch::useReference(true);
                    const lumeno::ChainCoefficients reference = design(sweep, floatOf(bits));
                    localDiffering += std::memcmp(&system, &reference, sizeof system) != 0;
                }
            }
            chunkDigests[chunk] = digest.state;
            differing += localDiffering;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    Digest whole;
    for (std::uint64_t d : chunkDigests)
        whole.add(d);
    digestOut = whole.state;
    return {static_cast<std::uint64_t>(last - first) + 1, differing.load()};
}

}  // namespace

int main(int argc, char** argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    for (const Sweep& sweep : kSweeps) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], sweep.name) == 0;
        if (!wanted)
            continue;
        std::uint64_t digest = 0;
        const Result result = run(sweep, threads, digest);
        std::printf("%-22s %10" PRIu64 " designs  digest %016" PRIx64, sweep.name, result.values, digest);
        if (libm_switch::haveReference())
            std::printf("  differing from correctly rounded: %" PRIu64, result.differingDesigns);
        std::printf("\n");
        std::fflush(stdout);
    }
    if (libm_switch::haveReference())
        libm_switch::printCounts();
    return 0;
}
