// The reference side of the real-host checks: makes the test signal, renders
// a file through a built plug-in the way a host does (through the host
// library and the AEffect record only), and compares two renders sample for
// sample, by bit pattern.
//
//   hosts_reference signal STEREO.wav LEFT.wav RIGHT.wav   (prints "N frames at R Hz")
//   hosts_reference render PLUGIN IN.wav OUT.wav BLOCK [INDEX=VALUE ...]
//   hosts_reference compare EXPECTED.wav ACTUAL.wav [exact|mixed|mixed-ftz]
//
// What leaves a host's mix bus differs from the plug-in's samples in two
// known ways: a -0 comes out as +0, as a sum onto +0 gives ("mixed"), and
// with flush-to-zero and denormals-are-zero set, as hosts set them for their
// audio threads, every subnormal comes out as +0 too ("mixed-ftz"). compare
// applies the named model to EXPECTED first.
//
// Exit status: 0 success (compare: identical), 1 failure, 2 usage error.
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "block_render.h"
#include "vsthost.h"

namespace {

constexpr int kRate = 44100;

// Interleaved 32-bit float audio.
struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

bool readWav(const std::string& path, Audio& audio)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.assign(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels), 0.0f);
    const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    if (read != info.frames) {
        std::fprintf(stderr, "%s: read %lld of %lld frames\n", path.c_str(), static_cast<long long>(read),
                     static_cast<long long>(info.frames));
        return false;
    }
    return true;
}

// 32-bit float WAV: the samples are stored as they are, without scaling.
bool writeWav(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.channels = audio.channels;
    info.samplerate = audio.rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const auto frames = static_cast<sf_count_t>(audio.frames());
    const sf_count_t written = sf_writef_float(file, audio.samples.data(), frames);
    sf_close(file);
    if (written != frames) {
        std::fprintf(stderr, "%s: wrote %lld of %lld frames\n", path.c_str(), static_cast<long long>(written),
                     static_cast<long long>(frames));
        return false;
    }
    return true;
}

// Three seconds of stereo at 44100 Hz, each part aimed at one path through
// the plug-in: uncorrelated noise (mid and side at once), a tone panned to
// the centre (mid only), a tone in antiphase (side only), silence, and an
// impulse whose tail decays through subnormal numbers to zero.
Audio testSignal()
{
    const int second = kRate;
    const int frames = 3 * second;
    Audio audio;
    audio.channels = 2;
    audio.rate = kRate;
    audio.samples.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    const double twoPi = 2.0 * std::acos(-1.0);
    lumeno_test::Lcg rng(0x4C554Du);
    auto noise = [&rng] { return 0.5f * rng.bipolar(); };
    for (int n = 0; n < frames; ++n) {
        float left = 0.0f;
        float right = 0.0f;
        if (n < second * 6 / 10) {
            left = noise();
            right = noise();
        } else if (n < second * 12 / 10) {
            left = right = static_cast<float>(0.5 * std::sin(twoPi * 440.0 * n / kRate));  // rounded once
        } else if (n < second * 18 / 10) {
            left = static_cast<float>(0.5 * std::sin(twoPi * 1000.0 * n / kRate));
            right = -left;
        } else if (n == second * 24 / 10) {
            left = 1.0f;
            right = 0.5f;
        }
        audio.samples[2 * static_cast<std::size_t>(n)] = left;
        audio.samples[2 * static_cast<std::size_t>(n) + 1] = right;
    }
    return audio;
}

Audio channelOf(const Audio& stereo, int channel)
{
    Audio mono;
    mono.channels = 1;
    mono.rate = stereo.rate;
    mono.samples.resize(stereo.frames());
    for (std::size_t n = 0; n < stereo.frames(); ++n)
        mono.samples[n] = stereo.samples[2 * n + static_cast<std::size_t>(channel)];
    return mono;
}

int makeSignal(const std::string& stereoPath, const std::string& leftPath, const std::string& rightPath)
{
    const Audio stereo = testSignal();
    if (!writeWav(stereoPath, stereo) || !writeWav(leftPath, channelOf(stereo, 0)) ||
        !writeWav(rightPath, channelOf(stereo, 1)))
        return 1;
    std::printf("%zu frames at %d Hz\n", stereo.frames(), stereo.rate);
    return 0;
}

// "INDEX=VALUE", the value as a float (strtof: the nearest float).
bool parseSetting(const char* text, VstInt32& index, float& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsedIndex = std::strtol(text, &end, 10);
    if (end == text || *end != '=' || errno || parsedIndex < 0 || parsedIndex > 1000)
        return false;
    const char* valueText = end + 1;
    value = std::strtof(valueText, &end);
    if (end == valueText || *end != '\0' || errno)
        return false;
    index = static_cast<VstInt32>(parsedIndex);
    return true;
}

int render(const std::string& pluginPath, const std::string& inPath, const std::string& outPath, int block,
           const std::vector<std::pair<VstInt32, float>>& settings)
{
    Audio in;
    if (!readWav(inPath, in))
        return 1;
    if (in.channels != 2) {
        std::fprintf(stderr, "%s: %d channels, expected 2\n", inPath.c_str(), in.channels);
        return 1;
    }
    vsthost::LoadError error = vsthost::LoadError::None;
    std::string detail;
    auto library = vsthost::Library::open(pluginPath, error, &detail);
    if (!library) {
        std::fprintf(stderr, "%s: %s %s\n", pluginPath.c_str(), vsthost::describe(error), detail.c_str());
        return 1;
    }
    auto plugin = vsthost::Plugin::create(library, error);
    if (!plugin) {
        std::fprintf(stderr, "%s: %s\n", pluginPath.c_str(), vsthost::describe(error));
        return 1;
    }
    if (plugin->numInputs() != 2 || plugin->numOutputs() != 2) {
        std::fprintf(stderr, "%s: %d in, %d out; expected 2 and 2\n", pluginPath.c_str(), plugin->numInputs(),
                     plugin->numOutputs());
        return 1;
    }
    for (const auto& [index, value] : settings) {
        if (index >= plugin->numParams()) {
            std::fprintf(stderr, "parameter %d: the plug-in has %d\n", index, plugin->numParams());
            return 1;
        }
    }

    plugin->setSampleRate(static_cast<float>(in.rate));
    plugin->setBlockSize(block);
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->resume();

    lumeno_test::Stereo input(in.frames());
    for (std::size_t n = 0; n < in.frames(); ++n) {
        input.left[n] = in.samples[2 * n];
        input.right[n] = in.samples[2 * n + 1];
    }
    const lumeno_test::Stereo rendered = lumeno_test::renderInBlocks(*plugin, input, block);
    Audio out;
    out.channels = 2;
    out.rate = in.rate;
    out.samples.resize(in.samples.size());
    for (std::size_t n = 0; n < in.frames(); ++n) {
        out.samples[2 * n] = rendered.left[n];
        out.samples[2 * n + 1] = rendered.right[n];
    }
    plugin->suspend();
    return writeWav(outPath, out) ? 0 : 1;
}

using lumeno_test::bitsOf;

enum class BusModel { Exact, Mixed, MixedFtz, Flushed };

bool parseBusModel(const std::string& text, BusModel& model)
{
    if (text == "exact")
        model = BusModel::Exact;
    else if (text == "mixed")
        model = BusModel::Mixed;
    else if (text == "mixed-ftz")
        model = BusModel::MixedFtz;
    else if (text == "flushed")
        model = BusModel::Flushed;
    else
        return false;
    return true;
}

// What a sample is after a host's bus has added it to +0, or (flushed)
// after a host that computes with flush-to-zero has copied it: a subnormal
// becomes a zero of its sign.
float throughBus(float sample, BusModel model)
{
    if (model == BusModel::Exact)
        return sample;
    if (model == BusModel::Flushed)
        return std::fpclassify(sample) == FP_SUBNORMAL ? std::copysign(0.0f, sample) : sample;
    if (sample == 0.0f || (model == BusModel::MixedFtz && std::fpclassify(sample) == FP_SUBNORMAL))
        return 0.0f;
    return sample;
}

// Bit patterns, not values: a NaN, a -0 or a lost subnormal is a difference.
int compare(const std::string& expectedPath, const std::string& actualPath, BusModel model)
{
    Audio expected, actual;
    if (!readWav(expectedPath, expected) || !readWav(actualPath, actual))
        return 1;
    for (float& sample : expected.samples)
        sample = throughBus(sample, model);
    if (expected.channels != actual.channels || expected.rate != actual.rate || expected.frames() != actual.frames()) {
        std::printf("shape differs: expected %zu frames x %d channels at %d Hz, got %zu x %d at %d Hz\n",
                    expected.frames(), expected.channels, expected.rate, actual.frames(), actual.channels, actual.rate);
        return 1;
    }
    std::size_t differing = 0;
    std::size_t first = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        if (bitsOf(expected.samples[i]) == bitsOf(actual.samples[i]))
            continue;
        if (differing++ == 0)
            first = i;
        largest = std::max(largest, std::fabs(static_cast<double>(expected.samples[i]) - actual.samples[i]));
    }
    if (differing == 0) {
        std::printf("identical: %zu frames x %d channels at %d Hz, every sample bit for bit equal\n", expected.frames(),
                    expected.channels, expected.rate);
        return 0;
    }
    const auto channels = static_cast<std::size_t>(expected.channels);
    std::printf(
        "%zu of %zu samples differ; first at frame %zu channel %zu: expected %.9g, got %.9g; "
        "largest difference %.9g\n",
        differing, expected.samples.size(), first / channels, first % channels,
        static_cast<double>(expected.samples[first]), static_cast<double>(actual.samples[first]), largest);
    return 1;
}

int usage()
{
    std::fputs(
        "usage: hosts_reference signal STEREO.wav LEFT.wav RIGHT.wav\n"
        "       hosts_reference render PLUGIN IN.wav OUT.wav BLOCK [INDEX=VALUE ...]\n"
        "       hosts_reference compare EXPECTED.wav ACTUAL.wav [exact|mixed|mixed-ftz|flushed]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "signal")
        return makeSignal(args[1], args[2], args[3]);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "compare") {
        BusModel model = BusModel::Exact;
        if (args.size() == 4 && !parseBusModel(args[3], model))
            return usage();
        return compare(args[1], args[2], model);
    }
    if (args.size() >= 5 && args[0] == "render") {
        char* end = nullptr;
        const long block = std::strtol(args[4].c_str(), &end, 10);
        if (*end != '\0' || block < 1 || block > 65536)
            return usage();
        std::vector<std::pair<VstInt32, float>> settings;
        for (std::size_t i = 5; i < args.size(); ++i) {
            VstInt32 index = 0;
            float value = 0.0f;
            if (!parseSetting(args[i].c_str(), index, value)) {
                std::fprintf(stderr, "not INDEX=VALUE: %s\n", args[i].c_str());
                return 2;
            }
            settings.emplace_back(index, value);
        }
        return render(args[1], args[2], args[3], static_cast<int>(block), settings);
    }
    return usage();
}
