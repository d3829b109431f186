// Every way a run of lumeno-render can be refused: the message, the exit
// code, and a folder left exactly as it was.
#include <sndfile.h>

#include <fstream>
#include <map>
#include <sstream>

#include "render_support.h"

namespace render_test {
namespace {

// The tests here run lumeno-render with command lines it must refuse and check that each run
// explains itself and touches nothing. Every ErrorCase is one such command line with its exit code
// and the texts expected in stderr. RefusedRun fills the test's folder with good, odd and broken
// inputs; its one test body then takes a snapshot, runs the program and compares with a second
// snapshot. The tables below feed that body, grouped by what is wrong: inputs exit with 4, outputs
// with 5, plug-ins with 3 and usage with 2, while Names mixes 2 and 4.
struct ErrorCase {
    const char* name;
    // Relative names such as in.wav mean the files that SetUp writes into the test's folder.
    std::vector<std::string> args;
    int exitCode;
    // An empty list, as in plugin_and_edition, still leaves the exit code, the "error: " prefix
    // and the untouched folder to be checked.
    std::vector<std::string> messages;  // each somewhere in stderr
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ErrorCase.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Every file below `folder` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // The walk is recursive so that a file left inside album or sub is noticed too, not just one
    // at the top.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string bytes;
        // A folder gets an entry with no bytes, so a folder that the run creates or removes
        // changes the map as well.
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            // For an empty file this inserts nothing and sets text's failbit; str() still returns
            // the empty string, which is the right content.
            text << in.rdbuf();
            bytes = text.str();
        }
        files[fs::relative(entry.path(), folder).string()] = bytes;
    }
    return files;
}

// Each row gets its own set-up and so its own copy of the files below; no row depends on what
// another one did.
class RefusedRun : public RenderTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override
    {
        // The base's set-up comes first, because the writes below all go through its path().
        RenderTest::SetUp();
        writeAudio(path("in.wav"), testSignal(1000, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // This file plays two parts: an output that already exists, and a second valid input where
        // a row needs two.
        writeAudio(path("existing.wav"), testSignal(500, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // Six channels of a constant 0.25: valid audio that can be opened, so the channel count is
        // the only ground for refusing it.
        Audio six;
        six.channels.assign(6, std::vector<float>(100, 0.25f));
        writeAudio(path("six.wav"), six, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the program runs.
        std::ofstream(path("text.wav")) << "not audio\n";
        std::ofstream(path("text.so")) << "not a library\n";
        // "empty" must stay without files for the empty_folder row. "sub" is the target folder for
        // standard input and the detour in sub/../in.wav.
        for (const char* folder : {"album", "other", "empty", "sub"})
            fs::create_directory(path(folder));
        writeAudio(path("album/x.wav"), testSignal(300, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // A rate of 96000 Hz is fine for a WAV but not for MP3, which the mp3_above_48000 row
        // relies on.
        writeAudio(path("hi.wav"), testSignal(300, 5, 96000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // It shares its file name with album/x.wav, so that both would land on out/x.wav when
        // written to one folder.
        writeAudio(path("other/x.wav"), testSignal(300, 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
};

TEST_P(RefusedRun, SaysWhyAndLeavesTheFolderAsItWas)
{
    const ErrorCase& c = GetParam();
    // Taken after SetUp has written everything and right before the run, so any difference later
    // is the program's doing.
    const auto before = snapshot(dir);
    const Outcome run = render(c.args);
    // The checks from here on are EXPECTs, so a wrong exit code does not hide a wrong message or a
    // changed folder.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    for (const std::string& message : c.messages)
        EXPECT_NE(run.err.find(message), std::string::npos) << "\"" << message << "\" not in:\n" << run.err;
    // rfind with position 0 can match only at the start: stderr has to begin with the error, with
    // no note or warning ahead of it.
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    // Standard output stays empty even where the row asks for output there, as with "-o -" or
    // --list.
    EXPECT_EQ(run.out, "");
    // The maps are compared inside EXPECT_TRUE, since EXPECT_EQ would print the bytes of every
    // file on failure.
    EXPECT_TRUE(snapshot(dir) == before) << "the run changed, added or left files";
}

// The build passes these paths in as macros. The three libraries fail at successive stages of
// loading: no entry symbol, an entry that returns null, and an instance with the wrong channel
// counts.
const char* const kNoEntry = LUMENO_FIXTURE_NO_ENTRY_PATH;
const char* const kNullEntry = LUMENO_FIXTURE_NULL_ENTRY_PATH;
const char* const kMono = LUMENO_FIXTURE_MONO_PATH;

// The last row mixes good and bad inputs: both complaints must appear in one run, and the snapshot
// proves that in.wav was not rendered first. The lambda turns a row's name into the test's suffix,
// so names must be unique within a table and use only letters, digits and underscores; "missing"
// may recur in Plugins because the prefix differs.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedRun,
    ::testing::Values(
        ErrorCase{"missing", {"--edition", "1", "missing.wav", "-o", "out.wav"}, 4, {"missing.wav: no such file"}},
        ErrorCase{
            "not_audio", {"--edition", "1", "text.wav", "-o", "out.wav"}, 4, {"text.wav: cannot read it as audio"}},
        ErrorCase{"six_channels", {"--edition", "1", "six.wav", "-o", "out.wav"}, 4, {"six.wav: has 6 channels"}},
        ErrorCase{"empty_folder", {"--edition", "1", "empty", "-o", "out"}, 4, {"empty: no audio files"}},
        ErrorCase{"every_problem_and_nothing_rendered",
                  {"--edition", "1", "in.wav", "missing.wav", "six.wav", "album/x.wav", "-o", "out"},
                  4,
                  {"missing.wav: no such file", "six.wav: has 6 channels"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows about replacing an input pass --force, so the refusal has to come from that rule and
// not from the plain check that the output exists. sub/../in.wav differs from in.wav as text, so
// comparing the names alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusedRun,
    ::testing::Values(
        ErrorCase{"exists", {"--edition", "1", "in.wav", "-o", "existing.wav"}, 5, {"existing.wav exists; --force"}},
        ErrorCase{
            "is_the_input", {"--edition", "1", "in.wav", "-o", "in.wav", "--force"}, 5, {"never replaces an input"}},
        ErrorCase{"is_the_input_by_another_path",
                  {"--edition", "1", "in.wav", "-o", "sub/../in.wav", "--force"},
                  5,
                  {"never replaces an input"}},
        ErrorCase{"folder_into_itself",
                  {"--edition", "1", "album", "-o", "album", "--force"},
                  5,
                  {"never replaces an input"}},
        ErrorCase{"two_inputs_one_name",
                  {"--edition", "1", "album/x.wav", "other/x.wav", "-o", "out"},
                  5,
                  {"would both be written to out/x.wav"}},
        ErrorCase{"several_into_a_file",
                  {"--edition", "1", "in.wav", "album/x.wav", "-o", "existing.wav"},
                  5,
                  {"existing.wav: is not a folder"}},
        ErrorCase{"folder_missing", {"--edition", "1", "in.wav", "-o", "nowhere/out.wav"}, 5, {"does not exist"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The input is valid and out.wav is new, which leaves the plug-in as the only cause. The --list
// row shows that a mono effect is refused even when nothing is to be rendered.
INSTANTIATE_TEST_SUITE_P(
    Plugins, RefusedRun,
    ::testing::Values(
        ErrorCase{"missing", {"--plugin", "nothere.so", "in.wav", "-o", "out.wav"}, 3, {"the file does not exist"}},
        ErrorCase{"not_a_library",
                  {"--plugin", "text.so", "in.wav", "-o", "out.wav"},
                  3,
                  {"not a loadable shared library", "not a VST2 plug-in"}},
        ErrorCase{"no_entry_point",
                  {"--plugin", kNoEntry, "in.wav", "-o", "out.wav"},
                  3,
                  {"exports neither VSTPluginMain nor main"}},
        ErrorCase{
            "entry_returns_null", {"--plugin", kNullEntry, "in.wav", "-o", "out.wav"}, 3, {"returned no instance"}},
        ErrorCase{"mono_effect",
                  {"--plugin", kMono, "in.wav", "-o", "out.wav"},
                  3,
                  {"has 1 input and 1 output", "stereo effects"}},
        ErrorCase{"mono_effect_list", {"--plugin", kMono, "--list"}, 3, {"has 1 input and 1 output"}}),
    [](const auto& info) { return std::string(info.param.name); });

// These rows fail on the options alone or on how they fit the plug-in. Edition 1 has parameters 0
// to 2, so index 3 is the first one out of range. "High gai" is spelt as the plug-in reports it
// and must appear that way in the list of names.
INSTANTIATE_TEST_SUITE_P(
    Usage, RefusedRun,
    ::testing::Values(
        ErrorCase{"unknown_name",
                  {"--edition", "2", "--set", "Loudness=1", "in.wav", "-o", "out.wav"},
                  2,
                  {"no parameter named \"Loudness\"", "Low cut, Low gain, High cut, High gai, Strength, Output"}},
        ErrorCase{"name_of_another_edition",
                  {"--edition", "1", "--set", "Low cut=1", "in.wav", "-o", "out.wav"},
                  2,
                  {"no parameter named \"Low cut\""}},
        ErrorCase{"index_out_of_range",
                  {"--edition", "1", "--set", "3=0.5", "in.wav", "-o", "out.wav"},
                  2,
                  {"no parameter 3", "0 to 2"}},
        ErrorCase{"value_above_one",
                  {"--edition", "1", "--set", "Strength=1.5", "in.wav", "-o", "out.wav"},
                  2,
                  {"from 0 to 1"}},
        ErrorCase{"value_not_a_number",
                  {"--edition", "1", "--set", "Strength=loud", "in.wav", "-o", "out.wav"},
                  2,
                  {"from 0 to 1"}},
        ErrorCase{
            "no_value", {"--edition", "1", "--set", "Strength", "in.wav", "-o", "out.wav"}, 2, {"expected NAME=VALUE"}},
        ErrorCase{"unknown_format",
                  {"--edition", "1", "--format", "mp9", "in.wav", "-o", "out.wav"},
                  2,
                  {"unknown --format mp9"}},
        ErrorCase{"format_cannot_hold_subtype",
                  {"--edition", "1", "--subtype", "float", "in.wav", "-o", "out.flac"},
                  2,
                  {"cannot hold 32-bit float"}},
        ErrorCase{"unknown_subtype",
                  {"--edition", "1", "--subtype", "pcm12", "in.wav", "-o", "out.wav"},
                  2,
                  {"unknown --subtype pcm12"}},
        ErrorCase{"plugin_and_edition", {"--edition", "1", "--plugin", "text.so", "in.wav", "-o", "out.wav"}, 2, {}},
        ErrorCase{"edition_4", {"--edition", "4", "in.wav", "-o", "out.wav"}, 2, {"--edition"}},
        ErrorCase{"no_plugin", {"in.wav", "-o", "out.wav"}, 2, {"--plugin or --edition"}},
        ErrorCase{"no_output", {"--edition", "1", "in.wav"}, 2, {"-o"}},
        ErrorCase{"block_zero", {"--edition", "1", "--block", "0", "in.wav", "-o", "out.wav"}, 2, {"--block"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An output's name promises its format; "-" stands for one stream, once.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedRun,
    ::testing::Values(
        ErrorCase{"extension_of_no_format",
                  {"--edition", "1", "in.wav", "-o", "out.xyz"},
                  2,
                  {"out.xyz: lumeno-render writes no format by the name .xyz"}},
        ErrorCase{"extension_of_a_format_not_written",
                  {"--edition", "1", "in.wav", "-o", "out.m4a"},
                  2,
                  {"no format by the name .m4a"}},
        ErrorCase{"extension_against_format",
                  {"--edition", "1", "--format", "aiff", "in.wav", "-o", "out.wav"},
                  2,
                  {"out.wav names WAV", "--format asks for AIFF"}},
        ErrorCase{"mp3_above_48000",
                  {"--edition", "1", "hi.wav", "-o", "out.mp3"},
                  2,
                  {"cannot write mp3 files at 96000 Hz"}},
        ErrorCase{"stdin_twice", {"--edition", "1", "-", "-", "-o", "out.wav"}, 2, {"named 2 times"}},
        ErrorCase{"stdin_and_a_file",
                  {"--edition", "1", "-", "in.wav", "-o", "out"},
                  2,
                  {"- (standard input) must be the only input"}},
        ErrorCase{"stdout_for_two_inputs",
                  {"--edition", "1", "in.wav", "existing.wav", "-o", "-"},
                  2,
                  {"-o - (standard output) takes one input"}},
        ErrorCase{"stdout_for_a_folder", {"--edition", "1", "album", "-o", "-"}, 2, {"takes one input"}},
        ErrorCase{"stdin_into_a_folder", {"--edition", "1", "-", "-o", "sub"}, 2, {"standard input has no file name"}},
        ErrorCase{"wav_to_stdout",
                  {"--edition", "1", "in.wav", "-o", "-", "--format", "wav"},
                  2,
                  {"cannot write WAV (Microsoft) to standard output", "au, flac, ogg, mp3"}},
        ErrorCase{"stdin_not_audio",
                  {"--edition", "1", "-", "-o", "out.wav"},
                  4,
                  {"standard input: cannot read it as audio"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test
