// Renders one fixed host session per edition through each format's built
// module, as a host drives it, and writes every output sample's bits to a
// file: the builds for two targets (x86-64 and AArch64) must write the same
// files, byte for byte, which `cmp` shows.
//
//   stream_render OUTDIR on|off
//
// on: the host runs with flush-to-zero around every call (FTZ and DAZ on
// x86, FPCR.FZ on AArch64); off: at the IEEE defaults. Neither may change a
// bit. Writes OUTDIR/<format>-edition<N>.bits for vst2, vst3 (32-bit and
// 64-bit samples, vst3-64), lv2 and clap.
//
// A session is the edition's golden case, then a long seeded stream: noise
// at full scale and far below it, subnormal input, silence long enough for
// every tail to end, the mix's results just below the normal range that
// round up to it, in blocks of 0 to 4096 frames with parameter changes
// between them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clap_editions.h"
#include "clap_host.h"
#include "golden_case.h"
#include "lv2_library.h"
#include "plugin_under_test.h"
#include "test_signal.h"
#include "vst3_editions.h"
#include "vst3_host.h"
#include "vsthost.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using lumeno_test::Lcg;
using lumeno_test::Stereo;

// ---------------------------------------------------------------- the host's state

#if defined(__i386__) || defined(__x86_64__)
using HostFpState = unsigned;
HostFpState readHostState() { return _mm_getcsr(); }
void writeHostState(HostFpState state) { _mm_setcsr(state); }
HostFpState hostState(bool flush) { return flush ? 0x1F80u | 0x8000u | 0x0040u : 0x1F80u; }
#elif defined(__aarch64__)
using HostFpState = std::uint64_t;
HostFpState readHostState()
{
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr) : : "memory");
    return fpcr;
}
void writeHostState(HostFpState state) { __asm__ volatile("msr fpcr, %0" : : "r"(state) : "memory"); }
HostFpState hostState(bool flush) { return flush ? std::uint64_t{1} << 24 : 0; }
#else
#error "no host floating-point state known for this target"
#endif

// The host's state for the duration of one call into the plug-in.
class HostCall {
public:
    explicit HostCall(bool flush) : saved_(readHostState()) { writeHostState(hostState(flush)); }
    ~HostCall() { writeHostState(saved_); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    HostFpState saved_;
};

// ---------------------------------------------------------------- sessions

struct Setting {
    int index;
    float value;
};

// The settings, then one block of frames (0 and negative counts included).
struct Step {
    std::vector<Setting> settings;
    int frames;
};

struct Session {
    Stereo input;
    std::vector<Step> steps;
};

Session goldenSession(int edition)
{
    const golden::Case c = golden::goldenCase(edition);
    const lumeno_test::Indices& at = lumeno_test::edition(edition).index;
    Session s{golden::goldenInput(c), {}};
    for (const golden::Phase& phase : c.phases) {
        const golden::Controls& v = phase.controls;
        const Setting all[] = {{at.lowCut, v.lowCut},   {at.highCut, v.highCut},   {at.strength, v.strength},
                               {at.lowGain, v.lowGain}, {at.highGain, v.highGain}, {at.output, v.output}};
        std::vector<Setting> settings;
        for (const Setting& setting : all)
            if (setting.index >= 0)
                settings.push_back(setting);
        for (std::size_t b = 0; b < phase.blocks.size(); ++b)
            s.steps.push_back({b == 0 ? settings : std::vector<Setting>{}, phase.blocks[b]});
    }
    return s;
}

// Host values for a parameter change: anywhere in 0 .. 1 (what every
// format's controls take), and the edges: the ends, a subnormal, the
// smallest normal float, the low cut's threshold.
float hostValue(Lcg& rng)
{
    static const float kEdges[] = {0.0f, 1.0f, 1e-40f, 0x1p-126f, 0.05477225575f, 0.5f};
    const std::uint32_t pick = rng.next() >> 28;
    return pick < 6 ? kEdges[pick] : rng.unipolar();
}

// A block size: mostly short, sometimes up to 4096, now and then 0.
int blockSize(Lcg& rng)
{
    static const int kSizes[] = {0, 1, 2, 3, 15, 16, 17, 64, 511, 512, 4096};
    const std::uint32_t pick = rng.next() >> 27;
    return pick < 11 ? kSizes[pick] : 1 + static_cast<int>(rng.next() >> 21);  // 1 .. 2048
}

void appendFrames(Stereo& to, std::size_t frames, float left, float right)
{
    to.left.insert(to.left.end(), frames, left);
    to.right.insert(to.right.end(), frames, right);
}

void appendNoise(Stereo& to, std::size_t frames, std::uint32_t seed, float scale)
{
    Stereo part = lumeno_test::noise(frames, seed, 0.5f);
    for (std::size_t i = 0; i < frames; ++i) {
        part.left[i] *= scale;  // scale is a power of two: exact, or a subnormal result (the input's own bits)
        part.right[i] *= scale;
    }
    lumeno_test::append(to, part);
}

// The input in blocks as blockSize draws them, with random parameter changes
// before about one block in four.
void appendRandomSteps(Session& s, std::size_t frames, Lcg& rng, int numParams)
{
    for (std::size_t done = 0; done < frames;) {
        Step step{{}, blockSize(rng)};
        if (step.frames > static_cast<int>(frames - done))
            step.frames = static_cast<int>(frames - done);
        if ((rng.next() >> 30) == 0) {
            const int changes = 1 + static_cast<int>(rng.next() >> 30);
            for (int k = 0; k < changes; ++k)
                step.settings.push_back(
                    {static_cast<int>((rng.next() >> 16) % static_cast<unsigned>(numParams)), hostValue(rng)});
        }
        done += step.frames > 0 ? static_cast<std::size_t>(step.frames) : 0;
        s.steps.push_back(step);
    }
}

Session randomSession(int edition)
{
    const lumeno_test::Edition& e = lumeno_test::edition(edition);
    Lcg rng(0xA4C64u + static_cast<std::uint32_t>(edition));
    Session s;
    // Full scale, far below it, near the bottom of the normal range, subnormal.
    const float scales[] = {1.0f, 0x1p-20f, 0x1p-120f, 0x1p-130f, 1.0f};
    std::uint32_t seed = 0x5EED0u;
    for (float scale : scales) {
        const std::size_t before = s.input.frames();
        appendNoise(s.input, 12000, ++seed, scale);
        appendRandomSteps(s, s.input.frames() - before, rng, e.numParams);
    }
    // Silence after full-scale noise until every tail has ended (about 1.4 s).
    appendFrames(s.input, 70000, 0.0f, 0.0f);
    s.steps.push_back({{}, 4096});
    for (std::size_t done = 4096; done < 70000; done += 4096)
        s.steps.push_back({{}, static_cast<int>(std::min<std::size_t>(4096, 70000 - done))});
    // With right = -left the mid, and so every band, is 0, and the output is
    // side x output, rounded once (edition 2; edition 3 halves the side
    // first). side = 2^-125 (1 + k 2^-23) and output = 2^-1 (1 - k 2^-23)
    // give 2^-126 (1 - k^2 2^-46): below the normal range, rounding up to it.
    if (e.index.output >= 0) {
        for (int k = 1; k <= 64; ++k) {
            const float left = lumeno_test::floatOf(0x00800000u + static_cast<std::uint32_t>(k));
            float output = lumeno_test::floatOf(0x3F000000u - static_cast<std::uint32_t>(2 * k));  // 0.5 - k 2^-24
            if (edition == 3)
                output = lumeno_test::floatOf(0x3F800000u - static_cast<std::uint32_t>(2 * k));  // 1 - k 2^-23
            appendFrames(s.input, 16, left, -left);
            s.steps.push_back({{{e.index.output, output}}, 16});
        }
    }
    // The smallest normal float in both channels (the 64-bit VST3 blocks
    // bring it as the double just below it).
    appendFrames(s.input, 64, 0x1p-126f, -0x1p-126f);
    s.steps.push_back({{}, 64});
    // And the random mix once more, from running histories.
    const std::size_t before = s.input.frames();
    appendNoise(s.input, 12000, ++seed, 0.25f);
    appendRandomSteps(s, s.input.frames() - before, rng, e.numParams);
    return s;
}

// ---------------------------------------------------------------- the formats

// A float as a host that keeps doubles hands it over: itself, except that
// the smallest normal float comes as the double just below it, 2^-126
// (1 - 2^-30), which the plug-in's rounding to float must bring back up to
// 2^-126 (inside a processing call, under its flush-to-zero).
double asHostDouble(float value)
{
    constexpr double kBelowMinNormal = 0x1p-126 * (1.0 - 0x1p-30);
    if (value == 0x1p-126f || value == -0x1p-126f)
        return value > 0.0f ? kBelowMinNormal : -kBelowMinNormal;
    return value;
}

class Format {
public:
    virtual ~Format() = default;
    virtual void set(int index, float hostValue) = 0;
    virtual void process(float* inL, float* inR, float* outL, float* outR, int frames) = 0;
};

class Vst2 final : public Format {
public:
    explicit Vst2(int edition, bool flush) : flush_(flush)
    {
        vsthost::LoadError error = vsthost::LoadError::None;
        HostCall call(flush_);
        auto library = vsthost::Library::open(lumeno_test::edition(edition).path, error);
        if (library)
            plugin_ = vsthost::Plugin::create(library, error);
    }
    ~Vst2() override
    {
        HostCall call(flush_);
        plugin_.reset();
    }
    bool ok() const { return plugin_ != nullptr; }
    void set(int index, float hostValue) override
    {
        HostCall call(flush_);
        plugin_->setParameter(index, hostValue);
    }
    void process(float* inL, float* inR, float* outL, float* outR, int frames) override
    {
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        HostCall call(flush_);
        plugin_->processReplacing(in, out, frames);
    }

private:
    bool flush_;
    std::unique_ptr<vsthost::Plugin> plugin_;
};

// Changes go into the next block's queues at offset 0, as the normalized
// value of the host value (VST3 controls take 0 .. 1), asHostDouble. With
// kDoubles the blocks are 64-bit samples, each input asHostDouble.
template <bool kDoubles>
class Vst3 final : public Format {
public:
    explicit Vst3(int edition, bool flush) : flush_(flush)
    {
        std::string error;
        HostCall call(flush_);
        module_ = vst3host::Module::open(lumeno_vst3_test::allEditions()[static_cast<std::size_t>(edition - 1)].bundle,
                                         error);
        if (module_)
            instance_ = vst3host::Instance::create(*module_, lumeno_vst3_test::expectedClassId(edition), &host_, error);
        if (instance_ && !instance_->startProcessing(4096, 44100.0, kDoubles ? vst3::kSample64 : vst3::kSample32))
            instance_.reset();
    }
    ~Vst3() override
    {
        HostCall call(flush_);
        if (instance_)
            instance_->close();
        instance_.reset();
        module_.reset();
    }
    bool ok() const { return instance_ != nullptr; }
    void set(int index, float hostValue) override { pending_.push_back({index, hostValue}); }
    void process(float* inL, float* inR, float* outL, float* outR, int frames) override
    {
        vst3host::ParameterChanges changes;
        for (const Setting& s : pending_)
            changes.add(static_cast<vst3::ParamID>(s.index), 0, asHostDouble(s.value));
        pending_.clear();
        if (!kDoubles) {
            HostCall call(flush_);
            instance_->process(inL, inR, outL, outR, frames, &changes);
            return;
        }
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        std::vector<double> l(n), r(n), ol(n), or_(n);
        for (std::size_t i = 0; i < n; ++i) {
            l[i] = asHostDouble(inL[i]);
            r[i] = asHostDouble(inR[i]);
        }
        {
            HostCall call(flush_);
            instance_->process(l.data(), r.data(), ol.data(), or_.data(), frames, &changes);
        }
        for (std::size_t i = 0; i < n; ++i) {
            outL[i] = static_cast<float>(ol[i]);  // float results widened: exact
            outR[i] = static_cast<float>(or_[i]);
        }
    }

private:
    bool flush_;
    vst3host::HostApplication host_;
    std::unique_ptr<vst3host::Module> module_;
    std::unique_ptr<vst3host::Instance> instance_;
    std::vector<Setting> pending_;
};

// Parameter events at time 0 of the next block, the plain value (CLAP
// controls take 0 .. 1) asHostDouble.
class Clap final : public Format {
public:
    explicit Clap(int edition, bool flush) : flush_(flush)
    {
        const lumeno_clap_test::Edition& e = lumeno_clap_test::allEditions()[static_cast<std::size_t>(edition - 1)];
        std::string error;
        HostCall call(flush_);
        module_ = claphost::Module::open(e.path, error);
        if (module_ && module_->init())
            instance_ = claphost::Instance::create(*module_, host_, e.id, error);
        if (instance_ && !instance_->start(44100.0, 4096))
            instance_.reset();
    }
    ~Clap() override
    {
        HostCall call(flush_);
        if (instance_)
            instance_->close();
        instance_.reset();
        if (module_)
            module_->deinit();
        module_.reset();
    }
    bool ok() const { return instance_ != nullptr; }
    void set(int index, float hostValue) override { pending_.push_back({index, hostValue}); }
    void process(float* inL, float* inR, float* outL, float* outR, int frames) override
    {
        claphost::EventList events;
        for (const Setting& s : pending_)
            events.add(0, static_cast<clap::clap_id>(s.index), asHostDouble(s.value));
        pending_.clear();
        HostCall call(flush_);
        instance_->process(inL, inR, outL, outR, frames > 0 ? static_cast<std::uint32_t>(frames) : 0, &events);
    }

private:
    bool flush_;
    claphost::Host host_;
    std::unique_ptr<claphost::Module> module_;
    std::unique_ptr<claphost::Instance> instance_;
    std::vector<Setting> pending_;
};

// Control ports follow the four audio ports, in the VST2 parameter order.
class Lv2 final : public Format {
public:
    Lv2(int edition, bool flush)
        : flush_(flush),
          library_(lumeno_test::lv2LibraryPath(edition)),
          controls_(static_cast<std::size_t>(lumeno_test::edition(edition).numParams))
    {
        const LV2_Descriptor* d = library_.descriptor();
        if (!d)
            return;
        const LV2_Feature* const features[] = {nullptr};
        HostCall call(flush_);
        handle_ = d->instantiate(d, 44100.0, "/nonexistent/", features);
        if (!handle_)
            return;
        // The ports start at the VST2 defaults, as a host reads them from the Turtle.
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            controls_[i] = defaultOf(edition, static_cast<int>(i));
            d->connect_port(handle_, 4 + static_cast<std::uint32_t>(i), &controls_[i]);
        }
        d->activate(handle_);
    }
    ~Lv2() override
    {
        if (handle_) {
            HostCall call(flush_);
            library_.descriptor()->cleanup(handle_);
        }
    }
    bool ok() const { return handle_ != nullptr; }
    void set(int index, float hostValue) override { controls_[static_cast<std::size_t>(index)] = hostValue; }
    void process(float* inL, float* inR, float* outL, float* outR, int frames) override
    {
        if (frames <= 0)
            return;  // an LV2 block counts frames without a sign
        const LV2_Descriptor* d = library_.descriptor();
        float* ports[4] = {inL, inR, outL, outR};
        HostCall call(flush_);
        for (std::uint32_t p = 0; p < 4; ++p)
            d->connect_port(handle_, p, ports[p]);
        d->run(handle_, static_cast<std::uint32_t>(frames));
    }

private:
    // The VST2 build's value of the parameter before any setting.
    static float defaultOf(int edition, int index)
    {
        vsthost::LoadError error = vsthost::LoadError::None;
        auto library = vsthost::Library::open(lumeno_test::edition(edition).path, error);
        auto plugin = library ? vsthost::Plugin::create(library, error) : nullptr;
        return plugin ? plugin->getParameter(index) : 0.0f;
    }

    bool flush_;
    lumeno_test::Lv2Library library_;
    LV2_Handle handle_ = nullptr;
    std::vector<float> controls_;
};

// ---------------------------------------------------------------- rendering

// The session through the format, block by block (outputs apart from the
// inputs); appends each output sample's bits, left then right per frame.
void render(Format& format, const Session& s, std::vector<std::uint32_t>& bits)
{
    Stereo in = s.input;
    Stereo out(in.frames());
    std::size_t first = 0;
    for (const Step& step : s.steps) {
        for (const Setting& setting : step.settings)
            format.set(setting.index, setting.value);
        format.process(in.left.data() + first, in.right.data() + first, out.left.data() + first,
                       out.right.data() + first, step.frames);
        first += step.frames > 0 ? static_cast<std::size_t>(step.frames) : 0;
    }
    for (std::size_t f = 0; f < out.frames(); ++f) {
        bits.push_back(lumeno_test::bitsOf(out.left[f]));
        bits.push_back(lumeno_test::bitsOf(out.right[f]));
    }
}

template <class F>
bool renderFormat(const char* name, int edition, bool flush, const std::string& folder)
{
    std::vector<std::uint32_t> bits;
    for (const Session& s : {goldenSession(edition), randomSession(edition)}) {
        F format(edition, flush);  // a fresh instance per session
        if (!format.ok()) {
            std::fprintf(stderr, "%s edition %d: the module did not load\n", name, edition);
            return false;
        }
        render(format, s, bits);
    }
    const std::string path = folder + "/" + name + "-edition" + std::to_string(edition) + ".bits";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    for (std::uint32_t b : bits) {
        // Little-endian, whatever the target's byte order.
        const unsigned char bytes[4] = {static_cast<unsigned char>(b), static_cast<unsigned char>(b >> 8),
                                        static_cast<unsigned char>(b >> 16), static_cast<unsigned char>(b >> 24)};
        written = written && std::fwrite(bytes, 1, 4, file) == 4;
    }
    if (file)
        written = std::fclose(file) == 0 && written;
    if (!written)
        std::fprintf(stderr, "%s: not written\n", path.c_str());
    else
        std::printf("%s: %zu samples\n", path.c_str(), bits.size());
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[2]) != "on" && std::string(argv[2]) != "off")) {
        std::fprintf(stderr, "usage: %s OUTDIR on|off (the host's flush-to-zero)\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool flush = std::string(argv[2]) == "on";
    bool ok = true;
    for (int edition = 1; edition <= 3; ++edition) {
        ok = renderFormat<Vst2>("vst2", edition, flush, folder) && ok;
        ok = renderFormat<Vst3<false>>("vst3", edition, flush, folder) && ok;
        ok = renderFormat<Vst3<true>>("vst3-64", edition, flush, folder) && ok;
        ok = renderFormat<Lv2>("lv2", edition, flush, folder) && ok;
        ok = renderFormat<Clap>("clap", edition, flush, folder) && ok;
    }
    return ok ? 0 : 1;
}
