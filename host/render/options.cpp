/*
 * Declares the command line with CLI11, which fills the caller's Options through references while
 * it parses. Rules between two options are declared as exclusions; rules that depend on the chosen
 * mode are checked by hand after the parse. Both kinds of error end in the same handler, with one
 * message format and one exit code. Defaults that depend on the machine or on the demo mode are
 * filled in afterwards.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <thread>

#include "common.h"

namespace render {

namespace {

const char* const kDescription =
    "Processes audio files through a stereo VST2 effect, Lumeno first.\n"
    "\n"
    "  lumeno-render --edition 3 song.wav -o song-novocal.wav\n"
    "  lumeno-render --edition 1 song.mp3 -o song-novocal.mp3 --subtype mp3-cbr\n"
    "  lumeno-render --edition 2 --set \"Strength=1\" album/ -o album-novocal/ -j 4\n"
    "  ffmpeg -i song.m4a -f wav - | lumeno-render --edition 3 - -o - | ffmpeg -i - out.m4a\n"
    "  lumeno-render --plugin /usr/lib/vst/3BandEQ-vst.so --list\n"
    "  lumeno-render --demo";

// The exit codes are plain text here, so a change to a kExit constant or its use has to be
// repeated in this list.
const char* const kFooter =
    "Each input goes through a fresh instance of the plug-in and comes out with as many\n"
    "frames as it has, always in stereo. Several inputs, or a folder, go into the output\n"
    "folder under their own names. Outputs are written to a temporary file and renamed\n"
    "when complete. An output's extension names its format (.wav, .flac, .aiff, .ogg,\n"
    ".mp3, ...); one that names no format lumeno-render writes is refused.\n"
    "\n"
    "\"-\" as the input reads standard input (WAV, AU, Ogg or MP3; not FLAC), as the output\n"
    "writes standard output: Sun AU with 32-bit float samples unless --format says flac,\n"
    "ogg or mp3 (libsndfile cannot write WAV to a pipe). Messages and progress go to\n"
    "standard error only.\n"
    "\n"
    "Exit codes:\n"
    "  0    every file rendered (or the list or the demo printed)\n"
    "  1    a file failed part way (read or write error), or the demo's plot failed\n"
    "  2    usage: options, parameter names or values, output format\n"
    "  3    plug-in: missing, not a VST2 plug-in, no instance, not 2 inputs and 2 outputs\n"
    "  4    input: missing, unreadable, more than two channels\n"
    "  5    output: exists (see --force), would replace an input, cannot be written\n"
    "  130  interrupted; no partial output is left\n"
    "When several files fail, the code is that of the first failure.";

}  // namespace

// Returns -1 when the program should go on, otherwise the exit code to end with. The Options may
// be partly filled when a code is returned.
int parseOptions(int argc, char** argv, Options& options)
{
    CLI::App app{kDescription, "lumeno-render"};
    app.footer(kFooter);
    app.set_version_flag("--version", "lumeno-render " LUMENO_VERSION);

    auto* plugin = app.add_option("--plugin", options.pluginPath, "VST2 plug-in library to use")->type_name("PATH");
    // The range check keeps 0 off the command line, so 0 can mean that no edition was given.
    auto* edition = app.add_option("--edition", options.edition, "Lumeno edition 1, 2 or 3, as built with this program")
                        ->check(CLI::Range(1, 3))
                        ->type_name("N");
    plugin->excludes(edition);
    auto* inputs = app.add_option("inputs", options.inputs,
                                  "Audio files (WAV, FLAC, AIFF, OGG, MP3, ...) or folders of them; - reads\n"
                                  "standard input")
                       ->type_name("IN...");
    auto* output = app.add_option("-o,--output", options.output,
                                  "Output file; a folder for several inputs or a folder input; - writes\n"
                                  "standard output")
                       ->type_name("OUT");
    // Without allow_extra_args(false) a vector option would take the words after it as well: in
    // --set "Strength=1" album/ the folder would become a second setting instead of an input.
    auto* set = app.add_option("--set", options.settings,
                               "Set a parameter to a host value 0..1, by its name as --list shows it\n"
                               "(any case; a name cut at 8 characters also matches in full) or index;\n"
                               "may be repeated")
                    ->type_name("NAME=VALUE")
                    ->allow_extra_args(false);
    auto* list = app.add_flag("--list", options.list,
                              "Print the plug-in's parameters (index, name, label, display) after --set, then stop");
    app.add_option("--block", options.blockSize, "Frames per processing block")
        ->check(CLI::Range(1, 1 << 20))
        ->capture_default_str();
    // No check is attached to the format or the subtype, so an unknown name gets through this
    // parse.
    auto* format = app.add_option("--format", options.format,
                                  "Output container (wav, flac, aiff, ogg, mp3, w64, caf, ...); default: from\n"
                                  "the output's file name, else that of the input; au on standard output")
                       ->type_name("NAME");
    auto* subtype = app.add_option("--subtype", options.subtype,
                                   "Output samples: float, double, pcm16, pcm24, pcm32, vorbis, opus, or mp3\n"
                                   "with its bit rate: mp3-cbr (constant), mp3-abr (average), mp3-vbr\n"
                                   "(variable, the same as mp3); default: float, or pcm24 for FLAC, vorbis\n"
                                   "for OGG and mp3 for MP3, which hold no float")
                        ->type_name("NAME");
    // Zero is refused for the user and kept as the sign that the number was not given; it is
    // replaced at the end.
    auto* jobs = app.add_option("-j,--jobs", options.jobs, "Files rendered at once, one instance each (default: cores)")
                     ->check(CLI::Range(1u, 1024u))
                     ->type_name("N");
    app.add_flag("--force", options.force, "Replace outputs that exist (never an input)");
    app.add_flag("-q,--quiet", options.quiet, "No progress bar and no notes; warnings and errors still show");
    // expected(0, 1) makes the folder optional, so --demo alone is valid.
    auto* demo = app.add_option("--demo", options.demoDir,
                                "Make a test mix, render it through the three editions, print how much each part\n"
                                "changes and plot their responses into DIR (default: lumeno-demo)")
                     ->expected(0, 1)
                     ->type_name("[DIR]");
    // CLI11 applies an exclusion in both directions, so one call for each pair is enough. --block,
    // --force and --quiet are left out because main passes them on to the demo.
    for (CLI::Option* other : {plugin, edition, inputs, output, set, list, format, subtype, jobs})
        demo->excludes(other);
    // A listing reads and writes no audio; --set stays allowed, as its values show in the display
    // column.
    list->excludes(inputs);
    list->excludes(output);

    try {
        app.parse(argc, argv);
        // The count tells whether --demo was given; the folder text cannot, since it is empty when
        // the option stands alone.
        options.demo = demo->count() > 0;
        if (options.demo) {
            if (options.demoDir.empty())
                options.demoDir = "lumeno-demo";
        } else {
            // These cannot be marked as required in CLI11, because the demo needs no plug-in and a
            // listing needs no input or output. Thrown inside the try, they are reported like the
            // parser's own errors.
            if (options.pluginPath.empty() && options.edition == 0)
                throw CLI::RequiredError("--plugin or --edition");
            if (!options.list) {
                if (options.inputs.empty())
                    throw CLI::RequiredError("IN");
                if (options.output.empty())
                    throw CLI::RequiredError("-o");
            }
        }
    } catch (const CLI::Success& e) {
        // Success derives from ParseError, so it has to be caught first; otherwise --help would be
        // reported as a usage error.
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        // Goes to standard error, so that a program reading our standard output through a pipe
        // does not receive it as audio.
        std::fprintf(stderr, "error: %s\nRun with --help for the options.\n", e.what());
        return kExitUsage;
    }
    // hardware_concurrency() may return 0 when the number of cores is unknown; the maximum then
    // gives one job.
    if (options.jobs == 0)
        options.jobs = std::max(1u, std::thread::hardware_concurrency());
    return -1;
}

}  // namespace render
