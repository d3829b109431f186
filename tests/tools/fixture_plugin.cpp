// Test fixtures for lumeno-render, one library per variant: no entry point,
// an entry point that returns no instance, and a valid mono (1-in/1-out)
// effect that a stereo renderer must refuse.
#include "aeffect.h"

#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(LUMENO_FIXTURE_NULL_ENTRY)
FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback) { return nullptr; }
#elif defined(LUMENO_FIXTURE_MONO)
namespace {
VstIntPtr LUMENO_VSTCALL dispatch(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
void LUMENO_VSTCALL process(AEffect*, float**, float**, VstInt32) {}
void LUMENO_VSTCALL setParameter(AEffect*, VstInt32, float) {}
float LUMENO_VSTCALL getParameter(AEffect*, VstInt32) { return 0.0f; }
}  // namespace

FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback)
{
    static AEffect record{};
    record.magic = kEffectMagic;
    record.dispatcher = dispatch;
    record.process = process;
    record.processReplacing = process;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
    record.numPrograms = 1;
    record.numInputs = 1;
    record.numOutputs = 1;
    record.flags = effFlagsCanReplacing;
    return &record;
}
#else
extern "C" int lumenoFixtureNothingHere() { return 0; }
#endif
