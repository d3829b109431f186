// lumeno-render: processes audio files through a stereo VST2 effect, or
// renders the demo. See --help.
#include <exception>
#include <string>
#include <vector>

#include "batch.h"
#include "common.h"
#include "console.h"
#include "demo.h"
#include "effect.h"
#include "options.h"

int main(int argc, char** argv)
{
    using namespace render;
    Options options;
    const int parsed = parseOptions(argc, argv, options);
    // Zero also ends the run here, after --help or --version; only a negative result means there
    // is work to do.
    if (parsed >= 0)
        return parsed;

    installInterruptHandlers();
    Console console(true, options.quiet);
    try {
        if (options.demo)
            return runDemo(options.demoDir, options.force, options.blockSize, console);

        // Edition 0 stands for "not given", and then the path from --plugin is used.
        const EffectLibrary library(options.edition ? editionLibrary(options.edition) : options.pluginPath,
                                    options.edition != 0);
        // Resolved before the jobs are planned, so a wrong parameter name ends the run before the
        // inputs are considered.
        const std::vector<ParameterSetting> settings = library.resolve(options.settings);
        if (options.list) {
            printParameterTable(library.parameters(settings));
            return kExitOk;
        }
        std::vector<Failure> problems;
        const std::vector<Job> jobs = planJobs(options, problems);
        // Every planning problem is printed, but the first one sets the exit code, and no file is
        // rendered.
        for (const Failure& problem : problems)
            console.error(problem.what());
        if (!problems.empty())
            return problems.front().code();
        return renderJobs(library, settings, jobs, options, console);
    } catch (const Failure& failure) {
        // Either branch keeps the failure's own exit code.
        console.error(failure.code() == kExitInterrupted ? "interrupted; unfinished outputs were removed"
                                                         : failure.what());
        return failure.code();
    } catch (const std::exception& e) {
        console.error(e.what());
        return kExitRenderFailed;
    }
}
