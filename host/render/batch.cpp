#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <system_error>
#include <thread>

#include "blockrender.h"
#include "interrupt.h"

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
        std::error_code entryError;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(entryError))
            continue;
        if (looksLikeAudioFile(entry.path()))
            files.push_back(entry.path());
    }
    if (ec)
        problems.emplace_back(kExitInput, folder.string() + ": cannot list the folder: " + ec.message());
    else if (files.empty())
        problems.emplace_back(kExitInput, folder.string() + ": no audio files in this folder");
    std::sort(files.begin(), files.end());
    return files;
}

bool endsWithSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }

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
    SoundReader reader(job.input);
    if (reader.channels() == 1)
        console.note(job.input.string() +
                     " is mono: it goes to both channels, so all of it is centre and a centre-removing effect "
                     "takes most of it out");
    if (library.isLumeno() && reader.sampleRate() != 44100)
        console.warnOnce("rate " + std::to_string(reader.sampleRate()),
                         job.input.string() + " is at " + std::to_string(reader.sampleRate()) +
                             " Hz: Lumeno designs its filters for 44100 Hz whatever the rate, so every corner "
                             "frequency moves by " +
                             ratio(reader.sampleRate()));

    BlockRenderer renderer(library.instance(), reader.sampleRate(), options.blockSize, settings);
    SoundWriter writer(job.output, job.format, reader.sampleRate(), options.force);
    writer.copyStrings(reader.handle());
    console.beginFile(index);
    while (const int frames = reader.read(renderer.input(0), renderer.input(1), renderer.blockSize())) {
        checkInterrupted();
        renderer.run(frames);
        writer.write(renderer.output(0), renderer.output(1), frames);
        console.advance(index, frames);
    }
    writer.publish();
    console.endFile(index);
    if (writer.integerSamples() && writer.clipped() > 0)
        console.warn(job.output.string() + ": " + std::to_string(writer.clipped()) +
                     " samples clipped to -1..1 in the integer output (--subtype float keeps them)");
}

}  // namespace

std::vector<Job> planJobs(const Options& options, std::vector<Failure>& problems)
{
    std::vector<fs::path> inputs;
    bool several = options.inputs.size() > 1;
    for (const std::string& input : options.inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            several = true;
            for (fs::path& file : audioFilesIn(input, problems))
                inputs.push_back(std::move(file));
        } else {
            inputs.emplace_back(input);
        }
    }

    std::error_code ec;
    const fs::path output(options.output);
    const bool intoFolder = several || endsWithSeparator(options.output) || fs::is_directory(output, ec);
    if (several && fs::exists(output, ec) && !fs::is_directory(output, ec))
        problems.emplace_back(kExitOutput, options.output + ": is not a folder; several inputs go into a folder");
    if (!intoFolder && !fs::is_directory(output.parent_path().empty() ? "." : output.parent_path(), ec))
        problems.emplace_back(kExitOutput, options.output + ": the folder " + output.parent_path().string() +
                                               " does not exist");

    int chosenMajor = 0;
    if (!options.format.empty()) {
        chosenMajor = majorFormatFor(options.format);
        if (chosenMajor == 0)
            problems.emplace_back(kExitUsage, "unknown --format " + options.format);
    } else if (!intoFolder && output.has_extension()) {
        chosenMajor = majorFormatFor(output.extension().string().substr(1));
    }

    std::vector<Job> jobs;
    std::map<fs::path, fs::path> written;  // output -> the input that goes there
    for (const fs::path& input : inputs) {
        try {
            SoundReader reader(input);
            if (reader.channels() > 2)
                throw Failure(kExitInput, input.string() + ": has " + std::to_string(reader.channels()) +
                                              " channels; lumeno-render takes mono and stereo files");
            Job job;
            job.input = input;
            job.channels = reader.channels();
            job.sampleRate = reader.sampleRate();
            job.frames = std::max<sf_count_t>(reader.frames(), 0);
            const int major = chosenMajor ? chosenMajor : reader.major();
            job.format = chooseFormat(major, options.subtype, reader.sampleRate());
            if (intoFolder) {
                fs::path name = input.filename();
                if (major != reader.major())
                    name.replace_extension(extensionFor(major));
                job.output = output / name;
            } else {
                job.output = output;
            }

            const fs::path key = fs::weakly_canonical(job.output, ec);
            const auto [previous, fresh] = written.emplace(ec ? job.output : key, input);
            if (!fresh)
                throw Failure(kExitOutput, previous->second.string() + " and " + input.string() +
                                               " would both be written to " + job.output.string());
            if (fs::exists(fs::symlink_status(job.output, ec))) {
                if (fs::is_directory(job.output, ec))
                    throw Failure(kExitOutput, job.output.string() + ": is a folder");
                for (const fs::path& other : inputs)
                    if (fs::equivalent(job.output, other, ec))
                        throw Failure(kExitOutput, job.output.string() + " is the input " + other.string() +
                                                       "; an output never replaces an input");
                if (!options.force)
                    throw Failure(kExitOutput, job.output.string() + " exists; --force replaces it");
            }
            jobs.push_back(std::move(job));
        } catch (const Failure& failure) {
            problems.push_back(failure);
        }
    }

    if (problems.empty() && intoFolder) {
        fs::create_directories(output, ec);
        if (ec)
            problems.emplace_back(kExitOutput, options.output + ": cannot create the folder: " + ec.message());
    }
    return jobs;
}

int renderJobs(const EffectLibrary& library, const std::vector<ParameterSetting>& settings,
               const std::vector<Job>& jobs, const Options& options, Console& console)
{
    std::vector<std::string> names;
    std::vector<std::int64_t> frames;
    for (const Job& job : jobs) {
        names.push_back(job.input.filename().string());
        frames.push_back(job.frames);
    }
    console.beginRun(names, frames);

    std::vector<int> codes(jobs.size(), kExitOk);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                checkInterrupted();
                renderFile(library, settings, jobs[i], i, options, console);
            } catch (const Failure& failure) {
                codes[i] = failure.code();
                if (failure.code() != kExitInterrupted)
                    console.error(failure.what());
            } catch (const std::exception& e) {
                codes[i] = kExitRenderFailed;
                console.error(jobs[i].input.string() + ": " + e.what());
            }
        }
    };
    const auto threads = std::min<std::size_t>(options.jobs, jobs.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    console.endRun();

    if (interrupted()) {
        console.error("interrupted; outputs not finished were removed");
        return kExitInterrupted;
    }
    const auto failed = std::find_if(codes.begin(), codes.end(), [](int code) { return code != kExitOk; });
    return failed == codes.end() ? kExitOk : *failed;
}

}  // namespace render
