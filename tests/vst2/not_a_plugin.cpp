// Test fixtures for the host library: a library with no entry point, and
// one whose entry point returns a record without the VST2 magic.
#include "aeffect.h"

#if defined(LUMENO_FIXTURE_WRONG_MAGIC)
#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback)
{
    static AEffect record{};
    record.magic = 0x12345678;
    return &record;
}
#else
extern "C" int lumenoFixtureNothingHere() { return 0; }
#endif
