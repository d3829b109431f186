// lumeno-render in pipelines and with lossy outputs: "-" for standard input
// and output (through pipes, and between two of Debian's ffmpeg), MP3 files
// and their bit-rate modes, and which plug-in counts as Lumeno.
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "render_support.h"

namespace render_test {
namespace {

const char* const kImpostor = LUMENO_FIXTURE_IMPOSTOR_PATH;

// Why ffmpeg cannot be used here, or null when it can. The render stage
// installs it and sets LUMENO_REQUIRE_FFMPEG; other stages skip.
const char* ffmpegMissing()
{
    if (installed("ffmpeg") && installed("ffprobe"))
        return nullptr;
    if (std::getenv("LUMENO_REQUIRE_FFMPEG"))
        ADD_FAILURE() << "ffmpeg is missing; scripts/stages/15-render.sh installs it";
    return "ffmpeg is not installed (apt-get install ffmpeg)";
}

// Runs a bash script in `folder` under a time limit, with the path of
// lumeno-render as $1; its standard error goes to `log`.
int runScript(const fs::path& folder, const std::string& script, const fs::path& log)
{
    std::ofstream(folder / "pipeline.sh") << "set -euo pipefail\n" << script;
    const std::string command = "cd '" + folder.string() + "' && timeout 120 bash pipeline.sh '" +
                                LUMENO_RENDER_PROGRAM + "' 2>'" + log.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The power of the difference relative to that of `reference`, in dB.
double differenceDb(const Audio& reference, const Audio& actual)
{
    double signal = 0.0, noise = 0.0;
    for (std::size_t c = 0; c < reference.channels.size(); ++c)
        for (std::size_t n = 0; n < reference.frames(); ++n) {
            const double e = reference.channels[c][n], d = actual.channels[c][n] - e;
            signal += e * e;
            noise += d * d;
        }
    return 10.0 * std::log10(noise / signal);
}

int bitrateModeOf(const fs::path& file)
{
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle)
        return -2;
    const int mode = sf_command(handle, SFC_GET_BITRATE_MODE, nullptr, 0);
    sf_close(handle);
    return mode;
}

TEST_F(RenderTest, PipesInBothDirectionsCarryTheAudioAlone)
{
    // 48 kHz, so that a warning comes up: it must go to standard error.
    const Audio input = testSignal(30000 + 11, 5, 48000);
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const Outcome run =
        runPiped({"--edition", "2", "--set", "strength=1", "-", "-o", "-"}, dir, bytesOf(path("in.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err, "warning: standard input is at 48000 Hz"), 1) << run.err;
    // Sun AU, 32-bit float, big-endian: magic, then encoding 6 at byte 12.
    ASSERT_GT(run.out.size(), 24u);
    EXPECT_EQ(run.out.substr(0, 4), ".snd");
    EXPECT_EQ(run.out.substr(12, 4), std::string("\0\0\0\6", 4));
    writeBytes(path("out.au"), run.out);
    EXPECT_TRUE(sameSamples(hostRender(editionPath(2), input, 512, {{4, 1.0f}}), readAudio(path("out.au"))));

    // A mono stream: its note goes to standard error as well.
    Audio mono = testSignal(5000, 6);
    mono.channels.pop_back();
    writeAudio(path("mono.au"), mono, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    const Outcome monoRun =
        runPiped({"--edition", "1", "-", "-o", "-", "--block", "100"}, dir, bytesOf(path("mono.au")));
    ASSERT_EQ(monoRun.exitCode, 0) << monoRun.err;
    EXPECT_NE(monoRun.err.find("note: standard input is mono"), std::string::npos) << monoRun.err;
    writeBytes(path("mono-out.au"), monoRun.out);
    EXPECT_TRUE(
        sameSamples(hostRender(editionPath(1), readAudio(path("mono.au")), 100), readAudio(path("mono-out.au"))));
}

TEST_F(RenderTest, StandardStreamsToAndFromFiles)
{
    const Audio input = testSignal(7000, 8);
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio expected = hostRender(editionPath(3), input, 512);

    // From a pipe into a named file: the name gives the format.
    const Outcome intoFile =
        runPiped({"--edition", "3", "-", "-o", "out.flac", "--subtype", "pcm24"}, dir, bytesOf(path("in.wav")));
    ASSERT_EQ(intoFile.exitCode, 0) << intoFile.err;
    EXPECT_EQ(intoFile.out, "");
    EXPECT_TRUE(sameSamples(expected, readAudio(path("out.flac")), 0.5 / 8388608.0));

    // From a file to a pipe, in each container that libsndfile streams.
    struct Streamed {
        const char* format;
        std::string magic;
    };
    for (const Streamed& c : {Streamed{"au", ".snd"}, Streamed{"ogg", "OggS"}, Streamed{"flac", "fLaC"}}) {
        const Outcome run = runPiped({"--edition", "3", "in.wav", "-o", "-", "--format", c.format}, dir, "");
        ASSERT_EQ(run.exitCode, 0) << c.format << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.format;
        EXPECT_EQ(run.out.substr(0, 4), c.magic) << c.format;
    }
}

TEST_F(RenderTest, FfmpegOnBothEnds)
{
    if (ffmpegMissing())
        GTEST_SKIP() << ffmpegMissing();
    const Audio input = testSignal(44100, 9);
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // Float all the way: ffmpeg's WAV in, our AU out, ffmpeg's WAV at the end,
    // equal sample for sample to the host library's render.
    const int exact = runScript(dir,
                                "ffmpeg -nostdin -v error -i in.wav -c:a pcm_f32le -f wav - |\n"
                                "  \"$1\" --edition 3 --set strength=0.9 - -o - |\n"
                                "  ffmpeg -nostdin -v error -y -i - -c:a pcm_f32le out.wav\n",
                                path("exact.log"));
    ASSERT_EQ(exact, 0) << bytesOf(path("exact.log"));
    EXPECT_EQ(bytesOf(path("exact.log")), "");
    EXPECT_TRUE(sameSamples(hostRender(editionPath(3), input, 512, {{4, 0.9f}}), readAudio(path("out.wav"))));

    // A format libsndfile cannot read or write, on both ends.
    const int aac = runScript(dir,
                              "ffmpeg -nostdin -v error -y -i in.wav -c:a aac song.m4a\n"
                              "ffmpeg -nostdin -v error -i song.m4a -f wav - |\n"
                              "  \"$1\" --edition 3 - -o - |\n"
                              "  ffmpeg -nostdin -v error -y -i - -c:a aac out.m4a\n"
                              "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate "
                              "-show_entries format=duration -of default=noprint_wrappers=1 out.m4a > probe.txt\n",
                              path("aac.log"));
    ASSERT_EQ(aac, 0) << bytesOf(path("aac.log"));
    std::istringstream probe(bytesOf(path("probe.txt")));
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(probe, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            facts[line.substr(0, equals)] = line.substr(equals + 1);
    EXPECT_EQ(facts["codec_name"], "aac");
    EXPECT_EQ(facts["channels"], "2");
    EXPECT_EQ(facts["sample_rate"], "44100");
    EXPECT_NEAR(std::stod(facts["duration"]), 1.0, 0.1);
}

// Tones an encoder keeps well: the difference after MP3 is then its error,
// not noise that no perceptual coder keeps sample for sample.
Audio tones(std::size_t frames, int rate)
{
    constexpr double kTwoPi = 6.283185307179586;
    Audio audio;
    audio.rate = rate;
    audio.channels.assign(2, std::vector<float>(frames));
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        audio.channels[0][n] = static_cast<float>(0.4 * std::sin(kTwoPi * 220 * t) + 0.2 * std::sin(kTwoPi * 3100 * t));
        audio.channels[1][n] = static_cast<float>(0.3 * std::sin(kTwoPi * 97 * t) + 0.3 * std::sin(kTwoPi * 440 * t));
    }
    return audio;
}

TEST_F(RenderTest, Mp3OutputInEachBitrateMode)
{
    const Audio input = tones(44100, 44100);
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio expected = hostRender(editionPath(1), input, 512);

    struct ModeCase {
        std::vector<std::string> args;
        int mode;
    };
    const ModeCase cases[] = {
        {{"-o", "default.mp3"}, SF_BITRATE_MODE_VARIABLE},
        {{"-o", "cbr.mp3", "--subtype", "mp3-cbr"}, SF_BITRATE_MODE_CONSTANT},
        {{"-o", "abr.mp3", "--subtype", "mp3-abr"}, SF_BITRATE_MODE_AVERAGE},
        {{"-o", "vbr", "--format", "mp3", "--subtype", "mp3-vbr"}, SF_BITRATE_MODE_VARIABLE},
    };
    for (const ModeCase& c : cases) {
        std::vector<std::string> args = {"--edition", "1", "in.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = render(args);
        const fs::path out = path(c.args[1]);
        ASSERT_EQ(run.exitCode, 0) << out << ": " << run.err;
        EXPECT_EQ(run.err, "");
        // An MP3 file, as its decoder sees it, in the mode asked for.
        SF_INFO info{};
        SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << out;
        sf_close(file);
        EXPECT_EQ(info.format, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << out;
        EXPECT_EQ(bitrateModeOf(out), c.mode) << out;
        // Lossy but the same music: as long, and close to the lossless render.
        const Audio decoded = readAudio(out);
        ASSERT_EQ(decoded.frames(), expected.frames()) << out;
        EXPECT_LT(differenceDb(expected, decoded), -20.0) << out;
    }

    // An MP3 in, an MP3 out, at a rate MP3 holds.
    writeAudio(path("song48.mp3"), testSignal(9600, 11, 48000), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const Outcome again = render({"--edition", "2", "song48.mp3", "-o", "out.mp3"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readAudio(path("out.mp3")).rate, 48000);
}

TEST_F(RenderTest, LumenoKnownByItsIdAndVendorNotByItsName)
{
    writeAudio(path("a48.wav"), testSignal(3000, 1, 48000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Any copy of an edition, under any name, is Lumeno.
    fs::copy_file(editionPath(3), path("renamed.so"));
    const Outcome renamed = render({"--plugin", "renamed.so", "a48.wav", "-o", "r.wav"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    EXPECT_EQ(countOf(renamed.err, "warning: a48.wav is at 48000 Hz"), 1) << renamed.err;

    // Another vendor's effect that calls itself Lumeno is not.
    const Outcome impostor = render({"--plugin", kImpostor, "a48.wav", "-o", "i.wav"});
    ASSERT_EQ(impostor.exitCode, 0) << impostor.err;
    EXPECT_EQ(impostor.err, "");
    EXPECT_TRUE(sameSamples(readAudio(path("a48.wav")), readAudio(path("i.wav"))));
}

TEST_F(RenderTest, StandardStreamsRefuseATerminal)
{
    writeAudio(path("in.wav"), testSignal(1000, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Outcome out = runRenderOnTerminal({"--edition", "1", "in.wav", "-o", "-"}, dir);
    EXPECT_EQ(out.exitCode, 5) << out.out;
    EXPECT_NE(out.out.find("standard output is a terminal"), std::string::npos) << out.out;

    const Outcome in = runRenderOnTerminal({"--edition", "1", "-", "-o", "out.wav"}, dir);
    EXPECT_EQ(in.exitCode, 4) << in.out;
    EXPECT_NE(in.out.find("standard input is a terminal"), std::string::npos) << in.out;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

}  // namespace
}  // namespace render_test
