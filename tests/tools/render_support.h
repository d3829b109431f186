// Running the built lumeno-render, making and reading audio files for it,
// and the reference it is held against: the host library driving the same
// plug-in directly.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vsthost.h"

namespace render_test {

namespace fs = std::filesystem;

// One vector of samples per channel.
struct Audio {
    int rate = 44100;
    std::vector<std::vector<float>> channels;
    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Two different channels within -1..1, the same for the same seed.
Audio testSignal(std::size_t frames, unsigned seed, int rate = 44100);

// format: SF_FORMAT_WAV | SF_FORMAT_FLOAT and the like.
void writeAudio(const fs::path& path, const Audio& audio, int format);
Audio readAudio(const fs::path& path);

using Settings = std::vector<std::pair<VstInt32, float>>;

// What an offline host does with the host library: a fresh instance, opened,
// told the rate and the block size, the parameters set, resumed and started,
// then blocks of `block` frames, the last one shorter. A mono input goes to
// both channels.
Audio hostRender(const std::string& plugin, const Audio& input, int block, const Settings& settings = {});

// Equal sample for sample: bit for bit, or within `tolerance` when one is given.
::testing::AssertionResult sameSamples(const Audio& expected, const Audio& actual, double tolerance = 0.0);

struct Outcome {
    int exitCode = -1;
    std::string out;  // stdout, or everything for a run on a terminal
    std::string err;
};

// Runs lumeno-render in `folder` with stdin from /dev/null.
Outcome runRender(const std::vector<std::string>& args, const fs::path& folder);
// Runs it on a pseudo-terminal, so that it sees stderr as a terminal.
Outcome runRenderOnTerminal(const std::vector<std::string>& args, const fs::path& folder);
// Starts it without waiting; waitRender gives its exit code.
pid_t startRender(const std::vector<std::string>& args, const fs::path& folder);
int waitRender(pid_t child);

// Runs it with `input` written into its standard input through a pipe, and
// its standard output and error read from pipes. A `piece` other than 0
// writes the input that many bytes at a time, so that the program's reads
// come back short.
Outcome runPiped(const std::vector<std::string>& args, const fs::path& folder, const std::string& input,
                 std::size_t piece = 0);
// Starts it with its standard input from a pipe whose write end is returned
// in `input` (close-on-exec; the test writes and closes it), its standard
// output and error to /dev/null.
pid_t startWithInputPipe(const std::vector<std::string>& args, const fs::path& folder, int& input);
// Writes every byte, retrying short writes; false once the reader is gone.
bool writeAll(int fd, const std::string& bytes);

// The bytes of a file, and a file made of bytes.
std::string bytesOf(const fs::path& path);
void writeBytes(const fs::path& path, const std::string& bytes);
// A program on the PATH.
bool installed(const std::string& program);

std::string editionPath(int edition);
bool gnuplotInstalled();  // installed("gnuplot")
int countOf(const std::string& text, const std::string& part);

// A test with a scratch folder of its own, removed afterwards.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    fs::path path(const std::string& name) const { return dir / name; }
    // Every name in the folder, hidden ones included, sorted.
    std::vector<std::string> names(const fs::path& folder) const;
    Outcome render(const std::vector<std::string>& args) const { return runRender(args, dir); }

    fs::path dir;
};

}  // namespace render_test
