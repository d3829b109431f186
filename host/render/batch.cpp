/*
 * Turns the command line's inputs into a checked list of jobs, then renders them on a pool of
 * threads. planJobs gathers problems instead of stopping at the first, so its list can be
 * incomplete and the caller must look at the problems before rendering. renderJobs hands out jobs
 * through a shared atomic index; each job has its own reader, effect instance and writer, while
 * the library, settings, options and console are shared. A job's failure becomes its exit code and
 * does not stop the others.
 */
#include "batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <system_error>
#include <thread>

#include "blockrender.h"
#include "soundwriter.h"

namespace render {

namespace {

// The audio files directly inside a folder, by name; hidden files (our own
// temporary files among them) and sub-folders are left out.
std::vector<fs::path> audioFilesIn(const fs::path& folder, std::vector<Failure>& problems)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Kept apart from ec, so that an entry whose type cannot be read is passed over and not
        // reported as a failure to list the folder.
        std::error_code entryError;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(entryError))
            continue;
        if (looksLikeAudioFile(entry.path()))
            files.push_back(entry.path());
    }
    // A folder that cannot be opened yields no entries either, so the error is tested before
    // emptiness to report the real cause.
    if (ec)
        problems.emplace_back(kExitInput, folder.string() + ": cannot list the folder: " + ec.message());
    else if (files.empty())
        problems.emplace_back(kExitInput, folder.string() + ": no audio files in this folder");
    // Directory order is unspecified; sorting gives the same job order on each run, and with it
    // the same choice of exit code.
    std::sort(files.begin(), files.end());
    return files;
}

// A trailing slash asks for a folder even when none exists yet.
bool endsWithSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }

// For 48000 this gives "48000/44100 = 1.0884 (+8.8%)".
std::string ratio(int rate)
{
    char text[96];
    const double factor = rate / 44100.0;
    std::snprintf(text, sizeof text, "%d/44100 = %.4f (%+.1f%%)", rate, factor, (factor - 1.0) * 100.0);
    return text;
}

void renderFile(const EffectLibrary& library, const std::vector<ParameterSetting>& settings, const Job& job,
                std::size_t index, const Options& options, Console& console)
{
    // Standard input cannot be opened a second time, so its job carries the reader that planning
    // opened. Other inputs are opened afresh here, which keeps a long list of jobs from holding
    // every file open.
    const std::shared_ptr<SoundReader> opened = job.stream ? job.stream : std::make_shared<SoundReader>(job.input);
    SoundReader& reader = *opened;
    const std::string name = inputName(job.input);
    if (reader.channels() == 1)
        console.note(name +
                     " is mono: it goes to both channels, so all of it is centre and a centre-removing effect "
                     "takes most of it out");
    if (library.isLumeno() && reader.sampleRate() != 44100)
        console.warnOnce("rate " + std::to_string(reader.sampleRate()),
                         name + " is at " + std::to_string(reader.sampleRate()) +
                             " Hz: Lumeno designs its filters for 44100 Hz whatever the rate, so every corner "
                             "frequency moves by " +
                             ratio(reader.sampleRate()));

    BlockRenderer renderer(library.instance(), reader.sampleRate(), options.blockSize, settings);
    // Made only after the reader and the renderer, so an exception from either comes before there
    // is an output to clean up.
    SoundWriter writer(job.output, job.format, reader.sampleRate(), options.force);
    writer.copyStrings(reader.handle());
    console.beginFile(index);
    // The reader fills the renderer's own input buffers, with no copy between. A read of 0 frames
    // ends the loop, and frames is passed on at each step because a read may bring less than a
    // whole block.
    while (const int frames = reader.read(renderer.input(0), renderer.input(1), renderer.blockSize())) {
        checkInterrupted();
        renderer.run(frames);
        writer.write(renderer.output(0), renderer.output(1), frames);
        console.advance(index, frames);
    }
    // The signal may have come while the last read waited for its input.
    checkInterrupted();
    // Reached only when every block was written. An exception earlier skips it and leaves through
    // the writer's destructor instead.
    writer.publish();
    console.endFile(index);
    if (writer.integerSamples() && writer.clipped() > 0)
        console.warn(outputName(job.output) + ": " + std::to_string(writer.clipped()) +
                     " samples clipped to -1..1 in the integer output (--subtype float keeps them)");
}

// The container an output's name asks for: 0 when the name has no extension.
// Throws Failure(kExitUsage) for an extension that names no container
// lumeno-render writes, or one that --format contradicts.
int namedFormat(const fs::path& output, int chosenMajor)
{
    if (!output.has_extension())
        return 0;
    const std::string extension = output.extension().string().substr(1);
    const int major = majorFormatFor(extension);
    if (major == 0)
        throw Failure(kExitUsage, output.string() + ": lumeno-render writes no format by the name ." + extension +
                                      "; name the output .wav, .flac, .aiff, .ogg, .mp3, .w64, .caf (or any "
                                      "other libsndfile writes), or leave the extension out and choose --format");
    // Containers are compared, not spellings, so out.aif agrees with --format aiff while out.wav
    // with --format flac is refused.
    if (chosenMajor != 0 && chosenMajor != major)
        throw Failure(kExitUsage, output.string() + " names " + containerName(major) + " but --format asks for " +
                                      containerName(chosenMajor) + "; an output holds the format its name says");
    return major;
}

// "-" alone: standard input once and as the only input, standard output for
// one input.
void checkStreams(const Options& options, bool several, std::vector<Failure>& problems)
{
    const auto dashes = std::count(options.inputs.begin(), options.inputs.end(), "-");
    if (dashes > 1)
        problems.emplace_back(
            kExitUsage, "- (standard input) is named " + std::to_string(dashes) + " times; it can be read only once");
    else if (dashes == 1 && options.inputs.size() > 1)
        problems.emplace_back(kExitUsage, "- (standard input) must be the only input");
    // With more than one dash the first message already covers the mistake, so this one is held
    // back.
    if (options.output == "-" && several && dashes <= 1)
        problems.emplace_back(kExitUsage, "-o - (standard output) takes one input; several inputs go into a folder");
    if (options.output == "-" && isatty(STDOUT_FILENO))
        problems.emplace_back(kExitOutput,
                              "-o -: standard output is a terminal; pipe it into a program or "
                              "redirect it to a file");
}

}  // namespace

// Works in stages: expand folders, check the use of "-", decide where output goes, settle the
// container, then open and check each input. Inputs that fail are left out of the returned list
// and described in problems.
std::vector<Job> planJobs(const Options& options, std::vector<Failure>& problems)
{
    std::vector<fs::path> inputs;
    bool several = options.inputs.size() > 1;
    for (const std::string& input : options.inputs) {
        std::error_code ec;
        if (input != "-" && fs::is_directory(input, ec)) {
            // A folder counts as several inputs even if it holds one file, so the kind of output
            // does not depend on how many files are in it.
            several = true;
            for (fs::path& file : audioFilesIn(input, problems))
                inputs.push_back(std::move(file));
        } else {
            inputs.emplace_back(input);
        }
    }
    // Standard input is not opened at all when "-" is misused.
    std::vector<Failure> streamProblems;
    checkStreams(options, several, streamProblems);
    if (!streamProblems.empty()) {
        problems.insert(problems.end(), streamProblems.begin(), streamProblems.end());
        return {};
    }

    std::error_code ec;
    const fs::path output(options.output);
    const bool toStdout = isStandardStream(output);
    const bool fromStdin = inputs.size() == 1 && isStandardStream(inputs.front());
    // With one input file, "out/" or an existing folder "out" receives a file inside it, while an
    // "out" that does not exist is taken as the file's own name.
    const bool intoFolder = !toStdout && (several || endsWithSeparator(options.output) || fs::is_directory(output, ec));
    if (several && fs::exists(output, ec) && !fs::is_directory(output, ec))
        problems.emplace_back(kExitOutput, options.output + ": is not a folder; several inputs go into a folder");
    // A bare name such as out.wav has an empty parent path, which stands for the current folder.
    if (!intoFolder && !toStdout && !fs::is_directory(output.parent_path().empty() ? "." : output.parent_path(), ec))
        problems.emplace_back(kExitOutput,
                              options.output + ": the folder " + output.parent_path().string() + " does not exist");
    if (intoFolder && fromStdin)
        problems.emplace_back(kExitUsage, "standard input has no file name to write under in " + options.output +
                                              "; name the output file, or write to standard output with -o -");

    // 0 means that each job keeps the container of its own input.
    int chosenMajor = 0;
    try {
        if (!options.format.empty()) {
            chosenMajor = majorFormatFor(options.format);
            if (chosenMajor == 0)
                throw Failure(kExitUsage, "unknown --format " + options.format);
        }
        if (toStdout) {
            if (chosenMajor == 0)
                chosenMajor = SF_FORMAT_AU;  // streamable and lossless, with float samples
            else if (!streamable(chosenMajor))
                throw Failure(kExitUsage, "--format " + options.format + ": libsndfile cannot write " +
                                              containerName(chosenMajor) + " to standard output; it writes " +
                                              streamableNames() + " there (au, 32-bit float, when not told)");
        } else if (!intoFolder) {
            if (const int named = namedFormat(output, chosenMajor))
                chosenMajor = named;
        }
    } catch (const Failure& failure) {
        // Reported; the inputs are still checked, so that every problem shows at once.
        problems.push_back(failure);
        // A usable value again, so that the loop below can go on checking the inputs after a bad
        // --format or output name.
        chosenMajor = toStdout ? SF_FORMAT_AU : 0;
    }

    std::vector<Job> jobs;
    std::map<fs::path, fs::path> written;  // output -> the input that goes there
    for (const fs::path& input : inputs) {
        // The try is inside the loop, so one bad input is recorded and the next is still checked.
        try {
            auto reader = std::make_shared<SoundReader>(input);
            if (reader->channels() > 2)
                throw Failure(kExitInput, inputName(input) + ": has " + std::to_string(reader->channels()) +
                                              " channels; lumeno-render takes mono and stereo files");
            Job job;
            job.input = input;
            // Only this reader outlives the iteration; a file's reader is released when its job
            // has been planned.
            if (isStandardStream(input))
                job.stream = reader;
            job.channels = reader->channels();
            job.sampleRate = reader->sampleRate();
            // A negative length is stored as 0, so progress totals never shrink.
            job.frames = std::max<sf_count_t>(reader->frames(), 0);
            const int major = chosenMajor ? chosenMajor : reader->major();
            job.format = chooseFormat(major, options.subtype, reader->sampleRate());
            if (intoFolder) {
                // Under its own name, unless that name says another container.
                fs::path name = input.filename();
                const std::string extension = name.extension().string();
                // song.aif stays song.aif when the container is AIFF, since its extension already
                // names that; song.wav written as FLAC becomes song.flac.
                if (extension.size() < 2 || majorFormatFor(extension.substr(1)) != major)
                    name.replace_extension(extensionFor(major));
                job.output = output / name;
            } else {
                job.output = output;
            }
            // Standard output has no path, so the checks for collisions and existing files do not
            // apply.
            if (toStdout) {
                jobs.push_back(std::move(job));
                continue;
            }

            // Resolves links and ".." in the part of the path that exists, so two spellings of one
            // output meet under one key. With a/x.wav and b/x.wav going into one folder, the
            // second is refused. If resolving fails, the path as written is the key.
            const fs::path key = fs::weakly_canonical(job.output, ec);
            const auto [previous, fresh] = written.emplace(ec ? job.output : key, input);
            if (!fresh)
                throw Failure(kExitOutput, previous->second.string() + " and " + input.string() +
                                               " would both be written to " + job.output.string());
            // symlink_status does not follow links, so a link whose target is missing still counts
            // as an existing output.
            if (fs::exists(fs::symlink_status(job.output, ec))) {
                if (fs::is_directory(job.output, ec))
                    throw Failure(kExitOutput, job.output.string() + ": is a folder");
                // Every input is compared, not just this job's, because another job may still have
                // to read that file. equivalent compares the files themselves and so sees through
                // hard and symbolic links. This comes before the --force test, so --force cannot
                // override it.
                for (const fs::path& other : inputs) {
                    // Standard input may be a file redirected into it.
                    const fs::path source = isStandardStream(other) ? fs::path("/dev/stdin") : other;
                    if (fs::equivalent(job.output, source, ec))
                        throw Failure(kExitOutput, job.output.string() + " is the input " + inputName(other) +
                                                       "; an output never replaces an input");
                }
                if (!options.force)
                    throw Failure(kExitOutput, job.output.string() + " exists; --force replaces it");
            }
            jobs.push_back(std::move(job));
        } catch (const Failure& failure) {
            problems.push_back(failure);
        }
    }

    // Created only for a plan without problems, so a refused command leaves no new folder behind.
    // A folder that already exists is not an error.
    if (problems.empty() && intoFolder) {
        fs::create_directories(output, ec);
        if (ec)
            problems.emplace_back(kExitOutput, options.output + ": cannot create the folder: " + ec.message());
    }
    return jobs;
}

// Returns kExitOk when every job succeeded, kExitInterrupted after a signal, and otherwise the
// code of the first failed job.
int renderJobs(const EffectLibrary& library, const std::vector<ParameterSetting>& settings,
               const std::vector<Job>& jobs, const Options& options, Console& console)
{
    std::vector<std::string> names;
    std::vector<std::int64_t> frames;
    for (const Job& job : jobs) {
        names.push_back(isStandardStream(job.input) ? inputName(job.input) : job.input.filename().string());
        frames.push_back(job.frames);
    }
    console.beginRun(names, frames);

    // One slot per job, written only by the thread that took that job and read after the joins, so
    // it needs no lock.
    std::vector<int> codes(jobs.size(), kExitOk);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to one thread. With 3 jobs and 2 threads, 0 and 1
        // are taken first and whichever thread is done sooner takes 2.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            // Exceptions must be caught inside the worker: one that left a thread's function would
            // end the whole process through std::terminate.
            try {
                checkInterrupted();
                renderFile(library, settings, jobs[i], i, options, console);
            } catch (const Failure& failure) {
                codes[i] = failure.code();
                // Interruption is reported once, after the joins, and not by each job it stopped.
                if (failure.code() != kExitInterrupted)
                    console.error(failure.what());
            } catch (const std::exception& e) {
                codes[i] = kExitRenderFailed;
                console.error(inputName(jobs[i].input) + ": " + e.what());
            }
        }
    };
    const auto threads = std::min<std::size_t>(options.jobs, jobs.size());
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too. With 4 allowed and 2 jobs, one thread is
    // added; with 1 allowed, none is.
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The workers hold references to this function's locals, so all must finish before it goes on
    // to read the codes and return.
    for (std::thread& thread : pool)
        thread.join();
    console.endRun();

    if (interrupted()) {
        console.error("interrupted; outputs not finished were removed");
        return kExitInterrupted;
    }
    // First in job order, not in time: codes 0, 5, 3 return 5 whichever job failed sooner.
    const auto failed = std::find_if(codes.begin(), codes.end(), [](int code) { return code != kExitOk; });
    return failed == codes.end() ? kExitOk : *failed;
}

}  // namespace render
