// lumeno-info PLUGIN...: what a host sees of each VST2 plug-in library.
#include <cstdio>

#include "vsthost.h"

namespace {

// Returns 1 on failure and 0 on success, so that main can add the results up. The report goes to
// stdout and errors to stderr, which keeps a redirected report free of them.
int showPlugin(const char* path)
{
    using namespace vsthost;
    LoadError error = LoadError::None;
    std::string detail;
    auto library = Library::open(path, error, &detail);
    if (!library) {
        // The third %s is the separator, left empty when there is no detail so that the line does
        // not end in a stray colon.
        std::fprintf(stderr, "%s: %s%s%s\n", path, describe(error), detail.empty() ? "" : ": ", detail.c_str());
        return 1;
    }
    auto plugin = Plugin::create(library, error);
    if (!plugin) {
        std::fprintf(stderr, "%s: %s\n", path, describe(error));
        return 1;
    }
    const AEffect* e = plugin->effect();
    std::printf("%s\n", path);
    std::printf("  effect    %s\n  product   %s\n  vendor    %s (version %ld)\n", plugin->effectName().c_str(),
                plugin->productString().c_str(), plugin->vendorString().c_str(),
                static_cast<long>(plugin->dispatch(effGetVendorVersion)));
    // The id is shown both signed and as its 32 bits in hex; %x takes an unsigned argument, hence
    // the casts.
    std::printf("  unique id %d (0x%08x)\n  channels  %d in, %d out\n  programs  %d (\"%s\")\n  flags     0x%x\n",
                e->uniqueID, static_cast<unsigned>(e->uniqueID), e->numInputs, e->numOutputs, e->numPrograms,
                plugin->programName().c_str(), static_cast<unsigned>(e->flags));
    std::printf("  parameters %d\n", e->numParams);
    for (VstInt32 i = 0; i < e->numParams; ++i)
        std::printf("    %2d  %-8s  %-8s %s\n", i, plugin->parameterName(i).c_str(),
                    plugin->parameterDisplay(i).c_str(), plugin->parameterLabel(i).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumeno-info PLUGIN...\n  prints what a VST2 host sees of each plug-in library\n");
        return 2;
    }
    // A library that fails does not stop the ones after it.
    int failures = 0;
    for (int i = 1; i < argc; ++i)
        failures += showPlugin(argv[i]);
    return failures == 0 ? 0 : 1;
}
