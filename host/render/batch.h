// The files of one run: what goes where, checked before anything is
// written, then rendered on a pool of threads, one plug-in instance per file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "audiofile.h"
#include "common.h"
#include "console.h"
#include "effect.h"
#include "options.h"
#include "soundreader.h"

namespace render {

struct Job {
    fs::path input;   // "-": standard input
    fs::path output;  // "-": standard output
    // Standard input stays open from the planning on: it can be read once only.
    std::shared_ptr<SoundReader> stream;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;
    AudioFormat format;
};

// Expands folders, opens every input, names every output and checks it:
// an output's extension names its format, and "-" (standard input, standard
// output) stands alone. Every problem found is added to `problems`; the jobs
// are complete only when there is none. Creates the output folder when the
// outputs go into one.
std::vector<Job> planJobs(const Options& options, std::vector<Failure>& problems);

// Renders the jobs, options.jobs at a time. A failing file does not stop
// the others. Returns the exit status: that of the first failing job.
int renderJobs(const EffectLibrary& library, const std::vector<ParameterSetting>& settings,
               const std::vector<Job>& jobs, const Options& options, Console& console);

}  // namespace render
