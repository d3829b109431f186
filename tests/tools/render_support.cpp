/*
 * Starts the program at `LUMENO_RENDER_PROGRAM` with chosen standard streams, collects its exit
 * code and output, and makes and compares the audio that tests feed it. Except for the terminal
 * case, which forks directly, runs go through `spawnWith`, and `waitRender` turns the child into
 * an exit code. A failed start travels as the process id -1 and comes out as exit code -1.
 * `hostRender` loads a plug-in in this process instead, giving a reference that `sameSamples` can
 * hold against a file read by `readAudio`. The fixture gives each test its own scratch folder.
 */
#include "render_support.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "block_render.h"
#include "plugin_under_test.h"

extern char** environ;

namespace render_test {

namespace {

// The pointers refer into `program` and `args`, so both must outlive the vector and stay unchanged
// until the program has started.
std::vector<char*> argv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> v{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        v.push_back(const_cast<char*>(arg.c_str()));
    // The exec family finds the end of the arguments by this null pointer.
    v.push_back(nullptr);
    return v;
}

std::string slurp(const fs::path& path) { return bytesOf(path); }

// Where the child's standard streams come from: a file to open, or a
// descriptor of ours (a pipe end) to put there.
struct Stream {
    // Not owned: the path must live until the spawn call returns. With neither member set, the
    // stream is connected to /dev/null.
    const fs::path* file = nullptr;
    // Takes precedence over `file` when it is 0 or more. The caller keeps its own copy and has to
    // close it.
    int fd = -1;
};

// Returns the process id, or -1 if the start failed; a started child must be reaped with
// `waitRender`.
pid_t spawnWith(const std::vector<std::string>& args, const fs::path& folder, Stream in, Stream out, Stream err)
{
    const std::string program = LUMENO_RENDER_PROGRAM;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so with this one first, relative paths opened
    // below resolve in `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const Stream streams[] = {in, out, err};
    for (int target = 0; target < 3; ++target) {
        const Stream& stream = streams[target];
        if (stream.fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
        else if (stream.file)
            posix_spawn_file_actions_addopen(&actions, target, stream.file->c_str(),
                                             target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The test ignores SIGPIPE; the program gets the default, as under a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // An ignored signal stays ignored across exec, and the set of defaults has no effect without
    // this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    auto v = argv(program, args);
    // posix_spawn returns the error number itself, so success is 0 and `child` has no meaning
    // otherwise.
    const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, v.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& folder, const fs::path* out, const fs::path* err)
{
    return spawnWith(args, folder, {}, {out, -1}, {err, -1});
}

// A pipe whose ends are closed in every program started later.
bool makePipe(int ends[2])
{
    // Without close-on-exec a child would inherit our writing end of its own input and never see
    // the end of it. The copies that dup2 puts on 0, 1 and 2 do not carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    return true;
}

// Takes over `fd` and closes it. A pipe reports its end once every writing end is closed, so the
// caller must first close its own copy of that end.
std::string readToEnd(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(fd);
    return bytes;
}

}  // namespace

// The rate labels the samples without changing them: the same frames and seed at 44100 and 48000
// Hz hold the same values.
Audio testSignal(std::size_t frames, unsigned seed, int rate)
{
    lumeno_test::Stereo signal = lumeno_test::noise(frames, seed);
    Audio audio;
    audio.rate = rate;
    audio.channels = {std::move(signal.left), std::move(signal.right)};
    return audio;
}

// Returns void because ASSERT_NE leaves the function with a plain return; the caller carries on
// after a failure unless it checks for one.
void writeAudio(const fs::path& path, const Audio& audio, int format)
{
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (std::size_t n = 0; n < audio.frames(); ++n)
        for (const auto& channel : audio.channels)
            interleaved.push_back(channel[n]);
    // With clipping on, floats beyond full scale saturate when converted to an integer format
    // instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(audio.frames())),
              static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

// A file that cannot be opened records a test failure and yields audio without channels.
Audio readAudio(const fs::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Audio audio;
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.rate = info.samplerate;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    audio.channels.assign(static_cast<std::size_t>(info.channels),
                          std::vector<float>(static_cast<std::size_t>(info.frames)));
    // Undoes the interleaving: in a stereo file, frame 3 of channel 1 sits at 3 * 2 + 1 = 7.
    for (std::size_t n = 0; n < static_cast<std::size_t>(info.frames); ++n)
        for (std::size_t c = 0; c < audio.channels.size(); ++c)
            audio.channels[c][n] = interleaved[n * audio.channels.size() + c];
    return audio;
}

// Needs input with at least one channel. If the plug-in cannot be loaded, the failure is recorded
// and the result has no channels.
Audio hostRender(const std::string& plugin, const Audio& input, int block, const Settings& settings)
{
    Audio output;
    output.rate = input.rate;
    vsthost::LoadError error = vsthost::LoadError::None;
    auto library = vsthost::Library::open(plugin, error);
    if (!library) {
        ADD_FAILURE() << plugin << ": " << vsthost::describe(error);
        return output;
    }
    auto instance = vsthost::Plugin::create(library, error);
    if (!instance) {
        ADD_FAILURE() << plugin << ": " << vsthost::describe(error);
        return output;
    }
    instance->dispatch(effOpen);
    // Rate, block size and parameters are set before `resume`, so that processing starts with them
    // in place; the shutdown below runs in reverse order.
    instance->setSampleRate(static_cast<float>(input.rate));
    instance->setBlockSize(block);
    for (const auto& [index, value] : settings)
        instance->setParameter(index, value);
    instance->resume();
    instance->dispatch(effStartProcess);

    lumeno_test::Stereo in;
    // For mono input front and back are the same channel, so both sides get it and the result is
    // still stereo.
    in.left = input.channels.front();
    in.right = input.channels.back();
    lumeno_test::Stereo out = lumeno_test::renderInBlocks(*instance, in, block);
    output.channels = {std::move(out.left), std::move(out.right)};
    instance->dispatch(effStopProcess);
    instance->suspend();
    return output;
}

::testing::AssertionResult sameSamples(const Audio& expected, const Audio& actual, double tolerance)
{
    // Equal shapes are established first, because the loops below index `actual` by the sizes of
    // `expected`.
    if (expected.channels.size() != actual.channels.size() || expected.frames() != actual.frames())
        return ::testing::AssertionFailure()
               << "expected " << expected.channels.size() << " channels of " << expected.frames() << " frames, got "
               << actual.channels.size() << " of " << actual.frames();
    if (expected.rate != actual.rate)
        return ::testing::AssertionFailure() << "rate " << actual.rate << ", expected " << expected.rate;
    for (std::size_t c = 0; c < expected.channels.size(); ++c)
        for (std::size_t n = 0; n < expected.frames(); ++n) {
            // Without a tolerance the bits must match: 0.0 and -0.0 differ, while identical NaNs
            // are equal. With one, a NaN on either side fails, since its comparison is false.
            const float e = expected.channels[c][n], a = actual.channels[c][n];
            const bool same =
                tolerance > 0.0 ? std::fabs(double(e) - double(a)) <= tolerance : std::memcmp(&e, &a, sizeof e) == 0;
            if (!same)
                return ::testing::AssertionFailure()
                       << "channel " << c << " frame " << n << ": " << a << ", expected " << e;
        }
    return ::testing::AssertionSuccess();
}

Outcome runRender(const std::vector<std::string>& args, const fs::path& folder)
{
    // Files rather than pipes, so the child cannot block on a full pipe while we wait for it. They
    // are removed afterwards to keep them out of listings of `folder`.
    const fs::path out = folder / ".stdout", err = folder / ".stderr";
    Outcome run;
    run.exitCode = waitRender(spawn(args, folder, &out, &err));
    run.out = slurp(out);
    run.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// All three standard streams are the terminal, so error messages arrive in `run.out` as well and
// `run.err` stays empty.
Outcome runRenderOnTerminal(const std::vector<std::string>& args, const fs::path& folder)
{
    Outcome run;
    int terminal = -1;
    const std::string program = LUMENO_RENDER_PROGRAM;
    // Built before the fork, leaving the child with little to do before exec.
    auto v = argv(program, args);
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return run;
    }
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execv(program.c_str(), v.data());
        // Reached when chdir or execv fails; 127 is what a shell reports for a command it cannot
        // find. `_exit` skips the exit handlers and buffered output copied from the test process.
        _exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0)
            run.out.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;  // EIO once the child has closed the terminal
    }
    close(terminal);
    run.exitCode = waitRender(child);
    return run;
}

// Input, output and errors are served at the same time. Handling them in turn could deadlock: the
// child blocks on a full output pipe while we block on its full input pipe.
Outcome runPiped(const std::vector<std::string>& args, const fs::path& folder, const std::string& input,
                 std::size_t piece)
{
    Outcome run;
    signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
    int in[2], out[2], err[2];
    if (!makePipe(in) || !makePipe(out) || !makePipe(err))
        return run;
    const pid_t child = spawnWith(args, folder, {nullptr, in[0]}, {nullptr, out[1]}, {nullptr, err[1]});
    // Our copies of the child's ends must go: while we hold the writing ends, the reads below
    // never end, and while we hold the reading end, the feeder gets no EPIPE if the child quits
    // early.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::thread feeder([&] {
        // A `piece` of 0 sends everything at once; 10 bytes in pieces of 4 go out as 4, 4 and 2.
        // Empty input skips the loop, and closing the pipe gives the child an immediate end of
        // input.
        const std::size_t step = piece ? piece : input.size();
        for (std::size_t at = 0; at < input.size(); at += step)
            if (!writeAll(in[1], input.substr(at, step)))
                break;
        close(in[1]);
    });
    std::thread errors([&] { run.err = readToEnd(err[0]); });
    run.out = readToEnd(out[0]);
    // Both threads use locals of this function, and one fills `run.err`, so they must finish
    // before `run` is returned.
    feeder.join();
    errors.join();
    run.exitCode = waitRender(child);
    return run;
}

// On return the caller owns `input`, and the child sees the end of its input once that is closed.
// If no pipe can be made, `input` is left untouched.
pid_t startWithInputPipe(const std::vector<std::string>& args, const fs::path& folder, int& input)
{
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (!makePipe(ends))
        return -1;
    const pid_t child = spawnWith(args, folder, {nullptr, ends[0]}, {}, {});
    close(ends[0]);
    input = ends[1];
    return child;
}

// One write may accept just part of the bytes, so it continues from `done`. False means an error
// such as EPIPE, after which some bytes may already have gone out.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here brings out write errors that the destructor would swallow.
    ASSERT_TRUE(out.flush()) << path;
}

// Looks through the folders of PATH without running anything. Empty entries are skipped, and an
// unset PATH finds nothing.
bool installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Returns without waiting; pass the result to `waitRender`.
pid_t startRender(const std::vector<std::string>& args, const fs::path& folder)
{
    const fs::path quiet = "/dev/null";
    return spawn(args, folder, &quiet, &quiet);
}

int waitRender(pid_t child)
{
    if (child < 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string editionPath(int edition) { return lumeno_test::edition(edition).path; }

bool gnuplotInstalled() { return installed("gnuplot"); }

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". `part` must not be empty, or
// the search would never advance.
int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void RenderTest::SetUp()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // Names of parameterized tests contain slashes, which would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '-');
    dir = fs::temp_directory_path() / ("lumeno-render-test-" + std::to_string(getpid()) + "-" + name);
    // Process ids are reused, so a folder kept by an earlier failed run could have the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void RenderTest::TearDown()
{
    if (!HasFailure())
        fs::remove_all(dir);
    else
        std::printf("scratch folder kept: %s\n", dir.c_str());
}

std::vector<std::string> RenderTest::names(const fs::path& folder) const
{
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(folder))
        all.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace render_test
