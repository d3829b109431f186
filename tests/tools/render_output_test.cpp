// lumeno-render's outputs, sample for sample against the host library
// driving the same plug-in, and what it tells the user along the way.
#include <sndfile.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>

#include "render_support.h"

namespace render_test {
namespace {

// These tests run lumeno-render on generated audio and compare the files it writes with
// hostRender, which drives the same plug-in by another route, so no expected samples are stored. A
// typical test writes its inputs, runs the program, stops if the exit code is wrong, and then
// compares samples or searches stderr for notes and warnings. Others look at the output's format,
// run the program on a terminal to see its progress bars, or hold its input pipe open to interrupt
// it. The plug-in named here covers --plugin with something other than Lumeno; thirdPartyMissing
// says whether it can be used.
const char* const kThreeBandEq = "/usr/lib/vst/3BandEQ-vst.so";

// Why the third-party plug-in cannot be used here, or null when it can.
const char* thirdPartyMissing()
{
#if !defined(LUMENO_HOST_LOADS_SYSTEM_PLUGINS)
    // In such a build this return comes before the file is even looked for, so the plug-in's
    // absence is no failure there, not even in CI.
    return "Debian's plug-ins on this machine are libraries for the build machine";
#endif
    if (fs::exists(kThreeBandEq))
        return nullptr;
    // ADD_FAILURE does not return, so the reason below still reaches the caller. In CI the test
    // therefore counts as failed, even if the caller then skips the rest; elsewhere it is just
    // skipped.
    if (std::getenv("CI"))
        ADD_FAILURE() << kThreeBandEq << " is missing; CI installs dpf-plugins-vst";
    return "/usr/lib/vst/3BandEQ-vst.so is not installed (apt-get install dpf-plugins-vst)";
}

// One render described twice: sets is what the command line says, settings is what hostRender is
// given. The two must agree, or the samples differ: "Low cut=0.5" goes with {0, 0.5f} and "3=0.25"
// with {3, 0.25f}.
struct RenderCase {
    const char* name;
    int edition;  // 0: the third-party plug-in through --plugin
    int block;    // 0: the default, 512
    std::vector<std::string> sets;
    Settings settings;  // what the --set options mean, as index and host value
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class RendersLikeTheHostLibrary : public RenderTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RendersLikeTheHostLibrary, SampleForSample)
{
    const RenderCase& c = GetParam();
    // GTEST_SKIP returns from the test, so nothing below tries to load a plug-in that is not
    // there.
    if (c.edition == 0 && thirdPartyMissing())
        GTEST_SKIP() << thirdPartyMissing();
    const std::string plugin = c.edition ? editionPath(c.edition) : kThreeBandEq;

    // Not a whole number of blocks, so the last block is a short one.
    const Audio input = testSignal(22050 + 37, 7);
    // Float WAV keeps the samples exactly, so the program reads the same values that hostRender
    // gets from memory.
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Editions go in by number while hostRender gets a path, so the comparison also shows that
    // --edition picks the right library.
    std::vector<std::string> args = c.edition ? std::vector<std::string>{"--edition", std::to_string(c.edition)}
                                              : std::vector<std::string>{"--plugin", plugin};
    // A block of 0 leaves the option out, which tests the program's own default; the comparison
    // below then assumes 512. The 22087 frames make 43 blocks of 512 and a last one of 71.
    if (c.block)
        args.insert(args.end(), {"--block", std::to_string(c.block)});
    for (const std::string& set : c.sets)
        args.insert(args.end(), {"--set", set});
    args.insert(args.end(), {"in.wav", "-o", "out.wav"});

    const Outcome run = render(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "a plain run on no terminal prints nothing";
    EXPECT_TRUE(
        sameSamples(hostRender(plugin, input, c.block ? c.block : 512, c.settings), readAudio(path("out.wav"))));
}

// Between them the rows cover how --set finds a parameter: by index, by name in any case, with
// spaces around the equals sign, by the shortened "High gai" and by the full "high GAIN", which
// both mean index 3. A block of 1 is the smallest possible and calls the plug-in once for every
// frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendersLikeTheHostLibrary,
    ::testing::Values(
        RenderCase{"edition1", 1, 0, {}, {}},
        RenderCase{"edition2_block100_by_name_and_index", 2, 100, {"Low cut=0.5", "3=0.25"}, {{0, 0.5f}, {3, 0.25f}}},
        RenderCase{"edition3_block64_any_case", 3, 64, {"strength=1", "OUTPUT = 0.75"}, {{4, 1.0f}, {5, 0.75f}}},
        RenderCase{"edition3_name_as_the_host_sees_it", 3, 0, {"High gai=0.25"}, {{3, 0.25f}}},
        RenderCase{"edition3_name_in_full", 3, 0, {"high GAIN=0.25"}, {{3, 0.25f}}},
        RenderCase{"edition1_block1", 1, 1, {"HighCut=0.3"}, {{1, 0.3f}}},
        RenderCase{"third_party_3BandEQ", 0, 256, {"Low=0.1", "mid-high freq=0.7"}, {{0, 0.1f}, {5, 0.7f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, SeveralFilesInParallelEachLikeTheHostLibrary)
{
    // Different lengths, rates and channel counts, so that a mix-up shows.
    fs::create_directory(path("album"));
    // testSignal gives two channels; dropping the last leaves a mono file that must still come out
    // like hostRender's result.
    Audio mono = testSignal(9000, 3);
    mono.channels.pop_back();
    const std::vector<std::pair<std::string, Audio>> files = {{"a.wav", testSignal(15000, 1)},
                                                              {"b.flac", testSignal(11025, 2, 48000)},
                                                              {"c.wav", mono},
                                                              {"d.aiff", testSignal(7001, 4, 22050)}};
    for (const auto& [name, audio] : files) {
        const std::string extension = fs::path(name).extension().string();
        const int major = extension == ".flac" ? SF_FORMAT_FLAC : extension == ".aiff" ? SF_FORMAT_AIFF : SF_FORMAT_WAV;
        // FLAC has no float samples, so that file is written with 24 bits and the others with
        // float.
        writeAudio(path("album") / name, audio, major | (major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT));
    }
    // A folder given as input must pass over this file: the run still succeeds, and the output
    // folder has no trace of it.
    std::ofstream(path("album") / "cover.txt") << "not audio";

    const auto check = [&](const fs::path& folder) {
        for (const auto& [name, audio] : files) {
            // The input is read back from disk instead of taken from memory, because writing
            // b.flac has already rounded its samples. Index 4 is edition 2's Strength, set to 1 on
            // the command lines below.
            const Audio expected = hostRender(editionPath(2), readAudio(path("album") / name), 512, {{4, 1.0f}});
            // FLAC holds 24-bit samples: the output is the render rounded to them.
            const double step = name == "b.flac" ? 1.0 / 8388608.0 : 0.0;
            // One 24-bit step is 1/8388608, and rounding moves a sample by at most half of that.
            // The other files have a step of 0 and must match exactly.
            EXPECT_TRUE(sameSamples(expected, readAudio(folder / name), step / 2)) << name;
        }
    };

    // Four files with -j 3 make more work than parallel jobs, so one job has to go on to another
    // file after its first.
    const Outcome listed = render({"--edition", "2", "--set", "strength=1", "-j", "3", "album/a.wav", "album/b.flac",
                                   "album/c.wav", "album/d.aiff", "-o", "listed"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(names(path("listed")), (std::vector<std::string>{"a.wav", "b.flac", "c.wav", "d.aiff"}));
    check(path("listed"));
    // Exactly one note: the three stereo files must not cause any.
    EXPECT_EQ(countOf(listed.err, "note: album/c.wav is mono"), 1) << listed.err;

    // Neither out nor out/novocal exists yet; for a folder the program creates the whole path,
    // whereas a single output file in a missing folder is refused.
    const Outcome folder = render({"--edition", "2", "--set", "strength=1", "-j", "4", "album", "-o", "out/novocal"});
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_EQ(names(path("out/novocal")), (std::vector<std::string>{"a.wav", "b.flac", "c.wav", "d.aiff"}));
    check(path("out/novocal"));
}

TEST_F(RenderTest, FormatFollowsTheOptionThenTheOutputNameThenTheInput)
{
    // The input has 16 bits, yet same.wav is expected as float: the container follows the input,
    // the sample format does not.
    writeAudio(path("in.wav"), testSignal(4000, 5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Expectation {
        std::vector<std::string> args;
        const char* output;
        int format;
    };
    // The order of precedence shows in the rows: "asked" has no extension and relies on --format,
    // named.MP3 is recognised despite its capitals, and the slash in "folder/" marks a folder that
    // does not exist yet. Each row needs an output name of its own, as an existing file would be
    // refused without --force.
    const Expectation cases[] = {
        {{"-o", "same.wav"}, "same.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"-o", "named.flac"}, "named.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"-o", "named.ogg"}, "named.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {{"-o", "named.MP3"}, "named.MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {{"-o", "asked", "--format", "aiff", "--subtype", "pcm16"}, "asked", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {{"-o", "asked.aif", "--format", "aiff"}, "asked.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {{"-o", "asked.mp3", "--format", "mp3", "--subtype", "mp3-cbr"},
         "asked.mp3",
         SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {{"-o", "folder/", "--format", "flac"}, "folder/in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    for (const Expectation& c : cases) {
        std::vector<std::string> args = {"--edition", "1", "in.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = render(args);
        ASSERT_EQ(run.exitCode, 0) << c.output << ": " << run.err;
        // libsndfile wants the format field zero when it opens a file for reading, hence the
        // braces.
        SF_INFO info{};
        SNDFILE* file = sf_open(path(c.output).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.output;
        sf_close(file);
        // The masks keep the container and the sample format and drop the byte-order bits, which
        // the table does not specify.
        EXPECT_EQ(info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format) << c.output;
        EXPECT_EQ(info.channels, 2) << c.output;
    }
}

TEST_F(RenderTest, IntegerOutputCountsAndClipsWhatLiesOutsideOne)
{
    // Side only (right = -left): edition 1 gives back its input exactly, so
    // the samples above 1 are known before rendering.
    Audio input;
    // Left and right will cancel in the sum, so there is no centre for the edition to remove.
    input.channels.assign(2, std::vector<float>(3000));
    int outside = 0;
    for (std::size_t n = 0; n < 3000; ++n) {
        const float x = static_cast<float>(1.25 * std::sin((double(n) + 0.5) * 0.01));  // never zero, whose sign flips
        input.channels[0][n] = x;
        input.channels[1][n] = -x;
        // Each frame beyond full scale counts twice, once per channel. At a peak x is about 1.25
        // and adds 2; at n = 0 it is about 0.006 and adds nothing.
        outside += std::fabs(x) > 1.0f ? 2 : 0;
    }
    // Without this an input that never exceeds 1 would let the loop further down pass without
    // checking a single sample.
    ASSERT_GT(outside, 0);
    writeAudio(path("loud.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const Outcome run = render({"--edition", "1", "loud.wav", "-o", "loud16.wav", "--subtype", "pcm16"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: loud16.wav: " + std::to_string(outside) + " samples clipped"), std::string::npos)
        << run.err;
    // Clipped, not wrapped round: the sign survives.
    const Audio out = readAudio(path("loud16.wav"));
    for (std::size_t n = 0; n < 3000; ++n) {
        if (std::fabs(input.channels[0][n]) > 1.0f) {
            // A clipped 1.25 reads back as about 1. Wrapped round in 16 bits it would be 40960 -
            // 65536 = -24576, or -0.75, and fail both checks.
            ASSERT_GT(std::fabs(out.channels[0][n]), 0.99f) << n;
            ASSERT_EQ(out.channels[0][n] > 0.0f, input.channels[0][n] > 0.0f) << n;
        }
    }

    // The same render into float is the counterpart: values above 1 are kept, nothing is clipped
    // and no warning appears. It also confirms that edition 1 returns this input unchanged.
    const Outcome floats = render({"--edition", "1", "loud.wav", "-o", "loud32.wav"});
    ASSERT_EQ(floats.exitCode, 0) << floats.err;
    EXPECT_EQ(floats.err, "");
    EXPECT_TRUE(sameSamples(input, readAudio(path("loud32.wav"))));
}

TEST_F(RenderTest, OneWarningPerRateOtherThan44100ForLumenoOnly)
{
    writeAudio(path("a48.wav"), testSignal(3000, 1, 48000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(path("b48.wav"), testSignal(3000, 2, 48000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(path("c44.wav"), testSignal(3000, 3, 44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // Two files share the 48000 Hz rate and may run side by side, yet they must bring one warning
    // between them; c44.wav must add none.
    const Outcome run = render({"--edition", "3", "-j", "2", "a48.wav", "b48.wav", "c44.wav", "-o", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err, "warning:"), 1) << run.err;
    EXPECT_EQ(countOf(run.err, "48000/44100 = 1.0884"), 1) << run.err;

    const Outcome alone = render({"--edition", "3", "c44.wav", "-o", "c.wav"});
    EXPECT_EQ(alone.err, "");
    // Where the plug-in is not available only this part is left out; the checks above have already
    // run.
    if (!thirdPartyMissing()) {
        const Outcome other = render({"--plugin", kThreeBandEq, "a48.wav", "-o", "eq.wav"});
        ASSERT_EQ(other.exitCode, 0) << other.err;
        EXPECT_EQ(other.err, "") << "the corners of other plug-ins follow the rate";
    }
}

TEST_F(RenderTest, MonoNoteAndQuiet)
{
    Audio mono = testSignal(2000, 9);
    mono.channels.pop_back();
    writeAudio(path("mono.wav"), mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const Outcome noted = render({"--edition", "1", "mono.wav", "-o", "a.wav"});
    ASSERT_EQ(noted.exitCode, 0) << noted.err;
    EXPECT_NE(noted.err.find("note: mono.wav is mono"), std::string::npos) << noted.err;
    EXPECT_NE(noted.err.find("all of it is centre"), std::string::npos) << noted.err;
    // A mono input still gives a stereo file.
    EXPECT_EQ(readAudio(path("a.wav")).channels.size(), 2u);

    // The output gets a new name because a.wav now exists and would be refused.
    const Outcome quiet = render({"--edition", "1", "--quiet", "mono.wav", "-o", "b.wav"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

TEST_F(RenderTest, ProgressBarsOnlyOnATerminal)
{
    writeAudio(path("a.wav"), testSignal(20000, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(path("b.wav"), testSignal(20000, 2), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // What the program shows on the terminal comes back in out, so the checks here search that and
    // not err.
    const Outcome one = runRenderOnTerminal({"--edition", "1", "a.wav", "-o", "one.wav"}, dir);
    ASSERT_EQ(one.exitCode, 0) << one.out;
    EXPECT_NE(one.out.find("a.wav"), std::string::npos) << one.out;
    // A bracket followed by a hash is a bar with at least its first cell filled, so the display
    // has moved and was not just drawn empty.
    EXPECT_NE(one.out.find("[#"), std::string::npos) << one.out;

    // With -j 1 the files finish one after the other, so there is a moment when one of two is
    // done. With more jobs both could finish between two updates and the text might never show.
    const Outcome several = runRenderOnTerminal({"--edition", "1", "-j", "1", "a.wav", "b.wav", "-o", "out"}, dir);
    ASSERT_EQ(several.exitCode, 0) << several.out;
    EXPECT_NE(several.out.find("all: 1 of 2 files"), std::string::npos) << several.out;

    const Outcome quiet = runRenderOnTerminal({"--edition", "1", "--quiet", "a.wav", "-o", "quiet.wav"}, dir);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
}

TEST_F(RenderTest, InterruptedRunLeavesNoFile)
{
    // The input is a stream that this test holds open and that says no
    // length (an AU header with the size "unknown"): the render cannot end
    // before the signal, however the two processes are scheduled.
    writeAudio(path("long.au"), testSignal(44100, 1), SF_FORMAT_AU | SF_FORMAT_FLOAT);
    // An AU header holds its magic in bytes 0 to 3, the data offset in 4 to 7 and the data size in
    // 8 to 11. The check for ".snd" makes sure this is the big-endian form before the size is
    // overwritten with all ones.
    std::string stream = bytesOf(path("long.au"));
    ASSERT_EQ(stream.substr(0, 4), ".snd");
    stream.replace(8, 4, "\xff\xff\xff\xff");  // data size, big-endian

    // startWithInputPipe sets this to the end of the pipe that the test writes to; as long as it
    // is open, the program waits for more samples.
    int input = -1;
    const pid_t child = startWithInputPipe({"--edition", "1", "-", "-o", "out.wav"}, dir, input);
    ASSERT_GT(child, 0);
    // Once all of it is written, all but a pipe's capacity has been read:
    // the program is inside its render loop, past making its temporary file.
    const int capacity = fcntl(input, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // A stream that fits into the pipe could be written without the program reading a byte. One
    // second of stereo float is 352800 bytes, well over twice the usual Linux capacity of 65536.
    ASSERT_GT(stream.size(), 2u * static_cast<std::size_t>(capacity));
    ASSERT_TRUE(writeAll(input, stream));
    // The temporary file lies in the output's folder and is named after the output, with a dot in
    // front and a further suffix behind.
    const auto temporary = [&] {
        for (const std::string& name : names(dir))
            if (name.rfind(".out.wav.", 0) == 0)
                return true;
        return false;
    };
    // The file has to be there before the signal, otherwise the last check would pass with nothing
    // to clean up.
    EXPECT_TRUE(temporary());

    // The signal must come before the close. The other way round, the program could see the end of
    // the stream, finish normally and leave out.wav behind.
    ASSERT_EQ(kill(child, SIGINT), 0);
    close(input);  // the end of the stream, after the signal
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program has to catch the signal, clean up and exit by itself; the default action of
    // SIGINT would end it at once and leave the temporary file.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " instead of cleaning up";
    // By the shell's convention this is 128 plus the signal's number, and SIGINT is 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Only the test's own input remains: neither the temporary file nor a partial out.wav.
    EXPECT_EQ(names(dir), std::vector<std::string>{"long.au"});
}

TEST_F(RenderTest, ListShowsEveryParameterAfterTheSettings)
{
    struct Expected {
        std::vector<std::string> args;
        std::vector<std::string> rows;  // index, name, label and display, split by runs of spaces
    };
    // Values set by --set must show up converted by the plug-in: a High gain of 0 reads "-oo" dB,
    // and an Output of 1 is a gain of 2, since 20 * log10(2) = 6.020599. The third row names only
    // some parameters, and those it leaves out are not checked.
    const Expected cases[] = {
        {{"--edition", "1"}, {"0 LowCut Hz 15.00000", "1 HighCut Hz 16000.00", "2 Strength % 80.00000"}},
        {{"--edition", "2", "--set", "low cut=0.5", "--set", "High gain=0"},
         {"0 Low cut Hz 1250.000", "1 Low gain dB 0.000000", "2 High cut Hz 16000.00", "3 High gai dB -oo",
          "4 Strength % 80.00000", "5 Output dB 0.000000"}},
        {{"--edition", "3", "--set", "2=0.1", "--set", "5=1"},
         {"0 Low cut Hz 15.00000", "2 High cut Hz 5000.000", "5 Output dB 6.020599"}},
    };
    for (const Expected& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--list");
        const Outcome run = render(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream lines(run.out);
        std::vector<std::string> rows;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string row, word;
            // Splitting at white space and joining with single spaces makes the comparison
            // independent of the column widths, while a name of two words such as "Low cut" stays
            // readable.
            while (words >> word)
                row += (row.empty() ? "" : " ") + word;
            rows.push_back(row);
        }
        // Calling front() on an empty vector is undefined, so the test has to stop here if nothing
        // was printed.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), "index name label display");
        for (const std::string& row : c.rows)
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row << " in\n" << run.out;
    }
}

}  // namespace
}  // namespace render_test
