// The VST 2.4 binary interface as this project declares it: the record a
// host and a plug-in share, the callback types, and the opcodes and constants
// our layer uses. These are our own declarations, made from the interface as
// real hosts and plug-ins were measured to use it, not taken from any kit.
// The static_asserts at the end pin sizes and offsets for 32- and 64-bit
// targets.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt32 = std::int32_t;
// Pointer-sized on every target, Win64 included (where long is only 32 bits).
using VstIntPtr = std::intptr_t;

// Every function pointer of the ABI is cdecl on 32-bit Windows; elsewhere
// there is only one calling convention and the keyword does nothing.
#if defined(_WIN32) && !defined(_WIN64)
#define LUMENO_VSTCALL __cdecl
#else
#define LUMENO_VSTCALL
#endif

struct AEffect;

extern "C" {
using audioMasterCallback = VstIntPtr(LUMENO_VSTCALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(LUMENO_VSTCALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                         VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(LUMENO_VSTCALL*)(AEffect* effect, float** inputs, float** outputs,
                                                 VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(LUMENO_VSTCALL*)(AEffect* effect, double** inputs, double** outputs,
                                                       VstInt32 sampleFrames);
using AEffectSetParameterProc = void(LUMENO_VSTCALL*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float(LUMENO_VSTCALL*)(AEffect* effect, VstInt32 index);
using VstPluginMainProc = AEffect*(LUMENO_VSTCALL*)(audioMasterCallback audioMaster);
}

// 'VstP', first character in the most significant byte.
constexpr VstInt32 kEffectMagic = 0x56737450;
// 'NvEf', the answer to effIdentify.
constexpr VstInt32 kEffectIdentify = 0x4E764566;
constexpr VstInt32 kVstVersion = 2400;

struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // deprecated, accumulating
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr reserved1;  // host territory: zero and never touched again
    VstIntPtr reserved2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;  // the plug-in's own instance
    void* user;    // ownership disputed between hosts and frameworks: unused
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192, "AEffect is 192 bytes on 64-bit targets");
static_assert(offsetof(AEffect, magic) == 0x00);
static_assert(offsetof(AEffect, dispatcher) == 0x08);
static_assert(offsetof(AEffect, process) == 0x10);
static_assert(offsetof(AEffect, setParameter) == 0x18);
static_assert(offsetof(AEffect, getParameter) == 0x20);
static_assert(offsetof(AEffect, numPrograms) == 0x28);
static_assert(offsetof(AEffect, numParams) == 0x2C);
static_assert(offsetof(AEffect, numInputs) == 0x30);
static_assert(offsetof(AEffect, numOutputs) == 0x34);
static_assert(offsetof(AEffect, flags) == 0x38);
static_assert(offsetof(AEffect, reserved1) == 0x40);
static_assert(offsetof(AEffect, reserved2) == 0x48);
static_assert(offsetof(AEffect, initialDelay) == 0x50);
static_assert(offsetof(AEffect, realQualities) == 0x54);
static_assert(offsetof(AEffect, offQualities) == 0x58);
static_assert(offsetof(AEffect, ioRatio) == 0x5C);
static_assert(offsetof(AEffect, object) == 0x60);
static_assert(offsetof(AEffect, user) == 0x68);
static_assert(offsetof(AEffect, uniqueID) == 0x70);
static_assert(offsetof(AEffect, version) == 0x74);
static_assert(offsetof(AEffect, processReplacing) == 0x78);
static_assert(offsetof(AEffect, processDoubleReplacing) == 0x80);
static_assert(offsetof(AEffect, future) == 0x88);
#elif INTPTR_MAX == INT32_MAX
static_assert(sizeof(AEffect) == 144, "AEffect is 144 bytes on 32-bit targets");
static_assert(offsetof(AEffect, magic) == 0x00);
static_assert(offsetof(AEffect, dispatcher) == 0x04);
static_assert(offsetof(AEffect, process) == 0x08);
static_assert(offsetof(AEffect, setParameter) == 0x0C);
static_assert(offsetof(AEffect, getParameter) == 0x10);
static_assert(offsetof(AEffect, numPrograms) == 0x14);
static_assert(offsetof(AEffect, numParams) == 0x18);
static_assert(offsetof(AEffect, numInputs) == 0x1C);
static_assert(offsetof(AEffect, numOutputs) == 0x20);
static_assert(offsetof(AEffect, flags) == 0x24);
static_assert(offsetof(AEffect, reserved1) == 0x28);
static_assert(offsetof(AEffect, reserved2) == 0x2C);
static_assert(offsetof(AEffect, initialDelay) == 0x30);
static_assert(offsetof(AEffect, realQualities) == 0x34);
static_assert(offsetof(AEffect, offQualities) == 0x38);
static_assert(offsetof(AEffect, ioRatio) == 0x3C);
static_assert(offsetof(AEffect, object) == 0x40);
static_assert(offsetof(AEffect, user) == 0x44);
static_assert(offsetof(AEffect, uniqueID) == 0x48);
static_assert(offsetof(AEffect, version) == 0x4C);
static_assert(offsetof(AEffect, processReplacing) == 0x50);
static_assert(offsetof(AEffect, processDoubleReplacing) == 0x54);
static_assert(offsetof(AEffect, future) == 0x58);
#else
#error "only 32- and 64-bit targets are supported"
#endif

// Flag bits of AEffect::flags.
enum : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from the host to the plug-in (the dispatcher's opcode).
enum : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host (the callback's opcode).
enum : VstInt32 {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
};

// Plug-in categories answered to effGetPlugCategory.
enum : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// Text limits in characters; the bounded copy writes a terminator after them.
enum : VstInt32 {
    kVstMaxParamStrLen = 8,
    kVstMaxProgNameLen = 24,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
};
