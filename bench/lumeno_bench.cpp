// Speed of the band split. Prints, for each edition and block size, the
// plug-in driven through the host library (the build's modules, the kernel
// the CPU gets), the block kernel called directly on each path, and the
// baseline: the literal one-call-per-sample formulation with all six designs
// every block. Also the six designs alone, the cost of a block of 0 frames
// (through the module and in the engine alone), blocks of 512 over a silent
// tail beside blocks over noise, and the bound no kernel can beat: the
// recurrence of one section.
//
//   build/bench/bench/lumeno_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "edition_bench.h"
#include "editions.h"
#include "vst3_bench.h"
#include "vsthost.h"

namespace benchsignal {

namespace {
constexpr int kStride = kMaxFrames + 288;  // 1152 bytes more than a buffer: offsets 0, 1152, 2304, 3456 mod 4096

struct Buffers {
    alignas(4096) float arena[4 * kStride];
    Buffers()
    {
        std::uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<std::int32_t>(state)) * (0.5f / 2147483648.0f);
        };
        for (int i = 0; i < kMaxFrames; ++i) {
            arena[i] = next();
            arena[kStride + i] = next();
        }
    }
};

Buffers& buffers()
{
    static Buffers b;
    return b;
}
}  // namespace

const float* left() { return buffers().arena; }
const float* right() { return buffers().arena + kStride; }
float* outLeft() { return buffers().arena + 2 * kStride; }
float* outRight() { return buffers().arena + 3 * kStride; }

void countFrames(benchmark::State& state, int frames)
{
    if (frames <= 0)
        return;
    using benchmark::Counter;
    state.counters["frames/s"] = Counter(frames, Counter::kIsIterationInvariantRate);
    state.counters["per_frame"] = Counter(frames, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

}  // namespace benchsignal

namespace {

const int kBlockSizes[] = {1, 16, 64, 512, 4096};
const char* const kModules[] = {LUMENO_EDITION1_PATH, LUMENO_EDITION2_PATH, LUMENO_EDITION3_PATH};

std::unique_ptr<vsthost::Plugin> openModule(benchmark::State& state, int edition)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    std::string detail;
    auto library = vsthost::Library::open(kModules[edition - 1], error, &detail);
    auto plugin = library ? vsthost::Plugin::create(library, error) : nullptr;
    if (!plugin)
        state.SkipWithError((std::string(kModules[edition - 1]) + ": " + vsthost::describe(error)).c_str());
    else
        plugin->resume();
    return plugin;
}

// processReplacing of the built module, as a host calls it. With changing,
// the low cut moves before every block, so every block designs anew. With
// hostFlushes the host runs with FTZ and DAZ set (MXCSR 0x9FC0), the state
// the processing computes in, so the guard writes no control register.
void pluginBlocks(benchmark::State& state, int edition, int frames, bool changing, bool hostFlushes = false)
{
    auto plugin = openModule(state, edition);
    if (!plugin)
        return;
    const unsigned hostMxcsr = _mm_getcsr();
    if (hostFlushes)
        _mm_setcsr(0x9FC0);
    float* inputs[2] = {const_cast<float*>(benchsignal::left()), const_cast<float*>(benchsignal::right())};
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    bool toggle = false;
    for (auto _ : state) {
        if (changing) {
            toggle = !toggle;
            plugin->setParameter(0, toggle ? 0.30f : 0.31f);
        }
        plugin->processReplacing(inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    _mm_setcsr(hostMxcsr);
    benchsignal::countFrames(state, frames);
}

// The deprecated accumulating process of the built module: the VST2 layer
// renders a host block in pieces of 128 frames, one engine call each.
void accumulatingBlocks(benchmark::State& state, int edition, int frames)
{
    auto plugin = openModule(state, edition);
    if (!plugin)
        return;
    float* inputs[2] = {const_cast<float*>(benchsignal::left()), const_cast<float*>(benchsignal::right())};
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    for (auto _ : state) {
        plugin->processAccumulating(inputs, outputs, frames);
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, frames);
}

// Blocks of 512 through the built module at default controls, after a
// second of noise and two of silence: over more silence (the tail, where a
// filter's decay reaches the float subnormal range) or over more noise.
void tailBlocks(benchmark::State& state, int edition, bool silence)
{
    constexpr int kBlock = 512;
    constexpr int kBlocksPerSecond = 44100 / kBlock;
    auto plugin = openModule(state, edition);
    if (!plugin)
        return;
    static const std::vector<float> zeros(kBlock, 0.0f);
    float* outputs[2] = {benchsignal::outLeft(), benchsignal::outRight()};
    auto run = [&](bool quiet, int block) {
        const int at = (block * kBlock) % benchsignal::kMaxFrames;
        float* noise[2] = {const_cast<float*>(benchsignal::left() + at), const_cast<float*>(benchsignal::right() + at)};
        float* none[2] = {const_cast<float*>(zeros.data()), const_cast<float*>(zeros.data())};
        plugin->processReplacing(quiet ? none : noise, outputs, kBlock);
    };
    int block = 0;
    for (; block < kBlocksPerSecond; ++block)
        run(false, block);
    for (; block < 3 * kBlocksPerSecond; ++block)
        run(true, block);
    for (auto _ : state) {
        run(silence, block++);
        benchmark::ClobberMemory();
    }
    benchsignal::countFrames(state, kBlock);
}

// One section's recurrence and nothing else: the previous output widened,
// multiplied, subtracted, the older output's product subtracted, rounded to
// float. The products of the inputs are off the recurrence.
template <class Step>
void boundBlocks(benchmark::State& state, Step step)
{
    const float* x = benchsignal::left();
    double y = 0.0;
    for (auto _ : state) {
        y = step(x, y);
        benchmark::DoNotOptimize(y);
    }
    benchsignal::countFrames(state, benchsignal::kMaxFrames);
}

// Coefficients of a low-pass section near 15 Hz at 44.1 kHz (stable, slow).
constexpr double kB0 = 1.1e-6, kB1 = 2.2e-6, kB2 = 1.1e-6, kA1 = -1.997, kA2 = 0.997;

double boundSse2(const float* x, double start)
{
    const __m128d b0 = _mm_set1_pd(kB0), b1 = _mm_set1_pd(kB1), b2 = _mm_set1_pd(kB2);
    const __m128d a1 = _mm_set1_pd(kA1), a2 = _mm_set1_pd(kA2);
    __m128d y1 = _mm_set1_pd(start), y2 = y1, x1 = _mm_setzero_pd(), x2 = x1;
    for (int i = 0; i < benchsignal::kMaxFrames; ++i) {
        const __m128d x0 = _mm_set1_pd(x[i]);
        __m128d sum = _mm_mul_pd(b0, x0);
        sum = _mm_add_pd(sum, _mm_mul_pd(b1, x1));
        sum = _mm_add_pd(sum, _mm_mul_pd(b2, x2));
        sum = _mm_sub_pd(sum, _mm_mul_pd(a1, y1));
        sum = _mm_sub_pd(sum, _mm_mul_pd(a2, y2));
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
    return _mm_cvtsd_f64(y1);
}

#if defined(__GNUC__)
__attribute__((target("avx,fma"))) double boundFma(const float* x, double start)
{
    const __m128d b0 = _mm_set1_pd(kB0), b1 = _mm_set1_pd(kB1), b2 = _mm_set1_pd(kB2);
    const __m128d a1 = _mm_set1_pd(kA1), a2 = _mm_set1_pd(kA2);
    __m128d y1 = _mm_set1_pd(start), y2 = y1, x1 = _mm_setzero_pd(), x2 = x1;
    for (int i = 0; i < benchsignal::kMaxFrames; ++i) {
        const __m128d x0 = _mm_set1_pd(x[i]);
        __m128d sum = _mm_mul_pd(b0, x0);
        sum = _mm_fmadd_pd(b1, x1, sum);
        sum = _mm_fmadd_pd(b2, x2, sum);
        const __m128d older = _mm_mul_pd(a2, y2);
        sum = _mm_fnmadd_pd(a1, y1, sum);
        sum = _mm_sub_pd(sum, older);
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = _mm_cvtps_pd(_mm_cvtpd_ps(sum));
    }
    return _mm_cvtsd_f64(y1);
}
#endif

const lumeno::Edition& editionOf(int number) { return *lumeno::editionTable(number); }

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <class F>
void add(const std::string& name, F f)
{
    benchmark::RegisterBenchmark(name.c_str(), f)->ComputeStatistics("min", minimum);
}

void registerAll()
{
    add("bound/sse2", [](benchmark::State& s) { boundBlocks(s, boundSse2); });
#if defined(__GNUC__)
    add("bound/fma", [](benchmark::State& s) {
        if (!bandsplit::isSupported(bandsplit::Path::Fma)) {
            s.SkipWithError("this CPU has no FMA3");
            return;
        }
        boundBlocks(s, boundFma);
    });
#endif
    const bandsplit::Path paths[] = {bandsplit::Path::Fma, bandsplit::Path::Sse2, bandsplit::Path::Portable};
    for (int e = 1; e <= 3; ++e) {
        const std::string ed = "edition" + std::to_string(e);
        for (int frames : kBlockSizes) {
            const std::string block = "/block:" + std::to_string(frames);
            add("plugin/" + ed + block, [=](benchmark::State& s) { pluginBlocks(s, e, frames, false); });
            if (frames >= 16)
                for (bandsplit::Path p : paths)
                    add("kernel/" + ed + "/" + bandsplit::pathName(p) + block,
                        [=](benchmark::State& s) { editionbench::kernelBlocks(s, editionOf(e), p, frames); });
            add("literal/" + ed + block,
                [=](benchmark::State& s) { editionbench::literalBlocks(s, editionOf(e), frames); });
        }
        add("plugin/" + ed + "/block:16/changing", [=](benchmark::State& s) { pluginBlocks(s, e, 16, true); });
        add("plugin/" + ed + "/block:0", [=](benchmark::State& s) { pluginBlocks(s, e, 0, false); });
        for (int frames : {1, 16, 512})
            add("plugin/" + ed + "/block:" + std::to_string(frames) + "/host_flushes",
                [=](benchmark::State& s) { pluginBlocks(s, e, frames, false, true); });
        add("plugin/" + ed + "/block:0/changing", [=](benchmark::State& s) { pluginBlocks(s, e, 0, true); });
        add("engine/" + ed + "/block:0", [=](benchmark::State& s) { editionbench::engineBlocks(s, editionOf(e), 0); });
        add("plugin/" + ed + "/noise:512", [=](benchmark::State& s) { tailBlocks(s, e, false); });
        add("plugin/" + ed + "/silence:512", [=](benchmark::State& s) { tailBlocks(s, e, true); });
        add("designs/" + ed, [=](benchmark::State& s) { editionbench::designs(s, editionOf(e)); });
        add("plugin/" + ed + "/accumulating:512", [=](benchmark::State& s) { accumulatingBlocks(s, e, 512); });
        for (int changes : {0, 1, 4})
            add("vst3/" + ed + "/block:512/changes:" + std::to_string(changes),
                [=](benchmark::State& s) { vst3bench::processBlocks(s, e, 512, changes); });
    }
}

// The console table, then the ratios the targets are about, computed from
// this run's own results: per benchmark the fastest repetition (the "min"
// aggregate) when there were several, else the one run.
class TargetsReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!single && !fastest)
                continue;
            const auto counter = run.counters.find("per_frame");
            const double perFrame = counter != run.counters.end() ? counter->second.value * 1e9 : 0.0;
            results_[run.run_name.str()] = {run.family_index, run.GetAdjustedRealTime(),
                                            benchmark::GetTimeUnitString(run.time_unit), perFrame};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::vector<std::pair<std::string, Result>> rows(results_.begin(), results_.end());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        std::printf("\nFastest repetition of each benchmark:\n%-36s %14s %12s %14s\n", "benchmark", "per call",
                    "per frame", "frames/s");
        for (const auto& [name, r] : rows) {
            std::printf("%-36s %11.1f %-2s", name.c_str(), r.time, r.unit);
            if (r.perFrame > 0.0)
                std::printf(" %9.2f ns %13.1fM", r.perFrame, 1e3 / r.perFrame);
            std::printf("\n");
        }
        const bool fma = bandsplit::fastestPath() == bandsplit::Path::Fma;
        const double bound = perFrame(fma ? "bound/fma" : "bound/sse2");
        std::printf("\nTargets (fastest repetition of each; kernel %s, bound %s):\n",
                    bandsplit::pathName(bandsplit::fastestPath()), fma ? "bound/fma" : "bound/sse2");
        for (int e = 1; e <= 3; ++e) {
            const std::string ed = "edition" + std::to_string(e);
            const double p512 = perFrame("plugin/" + ed + "/block:512");
            const double l512 = perFrame("literal/" + ed + "/block:512");
            const double p16 = perFrame("plugin/" + ed + "/block:16");
            const double p16changing = perFrame("plugin/" + ed + "/block:16/changing");
            line(ed + " block 512 / bound", p512, bound, 1.6, false);
            line(ed + " literal / block 512", l512, p512, 4.0, true);
            line(ed + " block 16 / block 512", p16, p512, 1.3, false);
            line(ed + " silence / noise, block 512", perFrame("plugin/" + ed + "/silence:512"),
                 perFrame("plugin/" + ed + "/noise:512"), 1.1, false);
            nanoseconds(ed + " empty block", callTime("plugin/" + ed + "/block:0"), 15.0);
            nanoseconds(ed + " one-frame block", callTime("plugin/" + ed + "/block:1"), 0.0);
            nanoseconds(ed + " empty block, engine alone", callTime("engine/" + ed + "/block:0"), 0.0);
            if (p16changing > 0.0 && p16 > 0.0)
                std::printf("  %-34s %6.2f ns of %6.2f ns per frame at block 16 go to the designs\n",
                            (ed + " designs at block 16").c_str(), p16changing - p16, p16changing);
        }
    }

private:
    struct Result {
        int64_t order;  // of registration
        double time;    // per iteration, in unit
        const char* unit;
        double perFrame;  // ns
    };

    double perFrame(const std::string& name) const
    {
        const auto it = results_.find(name);
        return it == results_.end() ? 0.0 : it->second.perFrame;
    }

    // Per call, in ns: the time unit of a block of 0 or 1 frames.
    double callTime(const std::string& name) const
    {
        const auto it = results_.find(name);
        if (it == results_.end())
            return 0.0;
        const std::string unit = it->second.unit;
        const double scale = unit == "ns" ? 1.0 : unit == "us" ? 1e3 : unit == "ms" ? 1e6 : 1e9;
        return it->second.time * scale;
    }

    static void nanoseconds(const std::string& what, double ns, double limit)
    {
        if (ns <= 0.0)
            return;
        std::printf("  %-34s %6.1f ns", what.c_str(), ns);
        if (limit > 0.0)
            std::printf("  target <= %.0f ns: %s", limit, ns <= limit ? "holds" : "MISSED");
        std::printf("\n");
    }

    static void line(const std::string& what, double a, double b, double limit, bool atLeast)
    {
        if (a <= 0.0 || b <= 0.0)
            return;
        const double ratio = a / b;
        const bool holds = atLeast ? ratio >= limit : ratio <= limit;
        std::printf("  %-34s %6.2f (%7.2f ns / %7.2f ns)  target %s %.1f: %s\n", what.c_str(), ratio, a, b,
                    atLeast ? ">=" : "<=", limit, holds ? "holds" : "MISSED");
    }

    std::map<std::string, Result> results_;
};

}  // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("kernel", bandsplit::pathName(bandsplit::fastestPath()));
    TargetsReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
