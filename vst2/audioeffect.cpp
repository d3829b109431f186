#include "audioeffect.h"

#include <cstring>

#include "fpenv.h"
#include "host_entry.h"

// The C entry points stored in the record. Each finds its instance through
// AEffect::object and realigns the stack the host called it on. The engine
// sets the floating-point environment it computes in, call by call.
struct AudioEffectEntries {
    static AudioEffect* self(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

    static LUMENO_HOST_ENTRY VstIntPtr LUMENO_VSTCALL dispatch(AEffect* e, VstInt32 opcode, VstInt32 index,
                                                               VstIntPtr value, void* ptr, float opt)
    {
        AudioEffect* effect = self(e);
        if (opcode == effClose) {
            effect->close();
            delete effect;
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    }

    // A block of no frames (or a negative count) has no sample to read or
    // write, so a host need not pass valid channel arrays: none is read.
    static LUMENO_HOST_ENTRY void LUMENO_VSTCALL processReplacing(AEffect* e, float** inputs, float** outputs,
                                                                  VstInt32 frames)
    {
        if (frames <= 0)
            return;
        self(e)->processReplacing(inputs, outputs, frames);
    }

    // The accumulating process adds in this layer, and in the processing's
    // environment, as a processReplacing host would add the block it got.
    // One guard for the host's block also spares each of its pieces the
    // control-register writes. It returns before the guard on an empty block.
    static LUMENO_HOST_ENTRY void LUMENO_VSTCALL process(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
    {
        if (frames <= 0)
            return;
        ScopedProcessingFpEnv env;
        self(e)->processAccumulating(inputs, outputs, frames);
    }

    static LUMENO_HOST_ENTRY void LUMENO_VSTCALL setParameter(AEffect* e, VstInt32 index, float value)
    {
        self(e)->setParameter(index, value);
    }

    static LUMENO_HOST_ENTRY float LUMENO_VSTCALL getParameter(AEffect* e, VstInt32 index)
    {
        return self(e)->getParameter(index);
    }
};

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster)
{
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffectEntries::dispatch;
    cEffect.process = &AudioEffectEntries::process;
    cEffect.setParameter = &AudioEffectEntries::setParameter;
    cEffect.getParameter = &AudioEffectEntries::getParameter;
    cEffect.processReplacing = &AudioEffectEntries::processReplacing;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.object = this;
    cEffect.uniqueID = 0x4E6F4E6D;  // 'NoNm' until the plug-in sets its own
    cEffect.version = 1;
}

AudioEffect::~AudioEffect() = default;

void AudioEffect::canProcessReplacing(bool state)
{
    if (state)
        cEffect.flags |= effFlagsCanReplacing;
    else
        cEffect.flags &= ~effFlagsCanReplacing;
}

void AudioEffect::setParameter(VstInt32, float) {}
float AudioEffect::getParameter(VstInt32) { return 0.0f; }

// One program, numbered 0: there is nothing else to select.
void AudioEffect::setProgram(VstInt32 program)
{
    if (program >= 0 && program < cEffect.numPrograms)
        curProgram = program;
}

void AudioEffect::setProgramName(char*) {}
void AudioEffect::getProgramName(char* name) { name[0] = '\0'; }
void AudioEffect::getParameterLabel(VstInt32, char* label) { label[0] = '\0'; }
void AudioEffect::getParameterDisplay(VstInt32, char* text) { text[0] = '\0'; }
void AudioEffect::getParameterName(VstInt32, char* text) { text[0] = '\0'; }

void AudioEffect::processAccumulating(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    // Rendered chunk by chunk into scratch on the stack, then added: the host
    // asked for a sum and processing must not allocate.
    constexpr int kMaxChannels = 16;
    constexpr VstInt32 kChunk = 128;
    const int numIn = cEffect.numInputs;
    const int numOut = cEffect.numOutputs;
    if (numIn < 0 || numIn > kMaxChannels || numOut < 0 || numOut > kMaxChannels)
        return;
    if (sampleFrames <= 0)
        return;

    float scratch[kMaxChannels][kChunk];
    float* scratchOut[kMaxChannels];
    float* chunkIn[kMaxChannels];
    for (int c = 0; c < numOut; ++c)
        scratchOut[c] = scratch[c];

    for (VstInt32 done = 0; done < sampleFrames;) {
        const VstInt32 n = sampleFrames - done < kChunk ? sampleFrames - done : kChunk;
        for (int c = 0; c < numIn; ++c)
            chunkIn[c] = inputs[c] + done;
        processReplacing(chunkIn, scratchOut, n);
        for (int c = 0; c < numOut; ++c)
            for (VstInt32 i = 0; i < n; ++i)
                outputs[c][done + i] += scratch[c][i];
        done += n;
    }
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Requests that write into a host buffer are refused without one.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effSetProgram:
        setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effIdentify:
        return kEffectIdentify;
    default:
        return 0;
    }
}

bool AudioEffectX::getEffectName(char*) { return false; }
bool AudioEffectX::getVendorString(char*) { return false; }
bool AudioEffectX::getProductString(char*) { return false; }
VstInt32 AudioEffectX::canDo(char*) { return 0; }
bool AudioEffectX::canParameterBeAutomated(VstInt32) { return true; }
bool AudioEffectX::string2parameter(VstInt32, char*) { return false; }
bool AudioEffectX::getParameterProperties(VstInt32, void*) { return false; }
bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char*) { return false; }

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effGetPlugCategory:
        return getPlugCategory();
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return text && string2parameter(index, text) ? 1 : 0;
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, ptr) ? 1 : 0;
    case effGetProgramNameIndexed:
        return text && getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
