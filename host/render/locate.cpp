/*
 * Finds the library file of an edition by trying a short list of places in order and taking the
 * first regular file. File names and paths come from build-time macros, combined with the folder
 * of the running program.
 */
#include "effect.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common.h"

namespace render {

namespace fs = std::filesystem;

namespace {

struct EditionFiles {
    const char* fileName;
    const char* built;
};

const EditionFiles kEditions[] = {
    {LUMENO_EDITION1_FILE, LUMENO_EDITION1_BUILT},
    {LUMENO_EDITION2_FILE, LUMENO_EDITION2_BUILT},
    {LUMENO_EDITION3_FILE, LUMENO_EDITION3_BUILT},
};

// The folder of the running program; empty when the system does not say.
fs::path programFolder()
{
    // With the error code a failed lookup, such as a system without /proc, gives an empty path
    // instead of an exception.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

}  // namespace

// The edition must be 1 to 3: it indexes the table without a check.
std::string editionFileName(int edition) { return kEditions[edition - 1].fileName; }

std::string editionLibrary(int edition)
{
    const EditionFiles& files = kEditions[edition - 1];
    const std::string folder = "edition" + std::to_string(edition);
    std::vector<fs::path> candidates;
    const fs::path program = programFolder();
    if (!program.empty()) {
        // An installed copy wins over one in the build tree.
        candidates.push_back(program / LUMENO_RENDER_INSTALLED_PLUGINS / folder / files.fileName);
        candidates.push_back(program / LUMENO_RENDER_BUILD_PLUGINS / folder / files.fileName);
    }
    candidates.emplace_back(files.built);

    std::string looked;
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        // A place that cannot be examined counts as not found, and the search goes on.
        if (fs::is_regular_file(candidate, ec))
            return candidate.lexically_normal().string();
        looked += "\n  " + candidate.lexically_normal().string();
    }
    throw Failure(kExitPlugin, "edition " + std::to_string(edition) + " (" + files.fileName +
                                   ") is not built or installed; looked at:" + looked +
                                   "\nbuild it (./lumeno build) or name a library with --plugin");
}

}  // namespace render
