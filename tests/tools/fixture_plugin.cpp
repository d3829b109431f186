// Test fixtures for lumeno-render, one library per variant: no entry point,
// an entry point that returns no instance, a valid mono (1-in/1-out) effect
// that a stereo renderer must refuse, and a stereo pass-through that calls
// itself Lumeno but is another vendor's, with another unique ID.
#include <cstring>

#include "aeffect.h"

#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(LUMENO_FIXTURE_MONO) || defined(LUMENO_FIXTURE_IMPOSTOR) || defined(LUMENO_FIXTURE_BLOCKS)
namespace {
VstIntPtr LUMENO_VSTCALL dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float);
void LUMENO_VSTCALL process(AEffect*, float** inputs, float** outputs, VstInt32 frames);
void LUMENO_VSTCALL setParameter(AEffect*, VstInt32, float) {}
float LUMENO_VSTCALL getParameter(AEffect*, VstInt32) { return 0.0f; }

// The one record of the fixture's one instance.
AEffect* effectRecord(VstInt32 channels, VstInt32 uniqueID)
{
    static AEffect record{};
    record.magic = kEffectMagic;
    record.dispatcher = dispatch;
    record.process = process;
    record.processReplacing = process;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
    record.numPrograms = 1;
    record.numInputs = channels;
    record.numOutputs = channels;
    record.uniqueID = uniqueID;
    record.flags = effFlagsCanReplacing;
    return &record;
}
}  // namespace
#endif

#if defined(LUMENO_FIXTURE_NULL_ENTRY)
FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback) { return nullptr; }
#elif defined(LUMENO_FIXTURE_MONO)
namespace {
VstIntPtr LUMENO_VSTCALL dispatch(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
void LUMENO_VSTCALL process(AEffect*, float**, float**, VstInt32) {}
}  // namespace

FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback) { return effectRecord(1, 0); }
#elif defined(LUMENO_FIXTURE_IMPOSTOR)
namespace {
VstIntPtr LUMENO_VSTCALL dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == effGetEffectName && ptr) {
        std::strcpy(static_cast<char*>(ptr), "Lumeno");
        return 1;
    }
    if (opcode == effGetVendorString && ptr) {
        std::strcpy(static_cast<char*>(ptr), "Someone else");
        return 1;
    }
    return 0;
}
void LUMENO_VSTCALL process(AEffect*, float** inputs, float** outputs, VstInt32 frames)
{
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i];
}
}  // namespace

FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback) { return effectRecord(2, 1234567); }
#elif defined(LUMENO_FIXTURE_BLOCKS)
namespace {
VstIntPtr LUMENO_VSTCALL dispatch(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
// Left: each frame's place in its block; right: the block's length. Both
// are whole numbers far inside float's exact range.
void LUMENO_VSTCALL process(AEffect*, float**, float** outputs, VstInt32 frames)
{
    for (VstInt32 i = 0; i < frames; ++i) {
        outputs[0][i] = static_cast<float>(i);
        outputs[1][i] = static_cast<float>(frames);
    }
}
}  // namespace

FIXTURE_EXPORT AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback) { return effectRecord(2, 7654321); }
#else
extern "C" int lumenoFixtureNothingHere() { return 0; }
#endif
