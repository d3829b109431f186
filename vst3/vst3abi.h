// The VST3 binary interface as far as Lumeno and its test host use it: the
// basic types, result codes, interface ids, the interfaces (as C++ abstract
// classes whose virtual functions are the vtable slots in order) and the
// records passed through them.
//
// Written from a facts sheet that cross-checked several independent public
// descriptions of the interface (ids, vtable orders, layouts printed by
// compilers for every target) and confirmed them in a real host. Record
// sizes and offsets are pinned by static_asserts for x86-64, Linux i386 and
// 32-bit Windows, whose layouts differ where doubles and 64-bit integers sit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst3 {

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using tresult = int32;
using char8 = char;
using char16 = char16_t;  // UTF-16 code unit, native byte order
using TChar = char16;
using String128 = TChar[128];  // terminated, so at most 127 units
using FIDString = const char8*;
using ParamID = uint32;
using ParamValue = double;  // normalized, 0 to 1
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using TSamples = int64;

// String128 and the wide fields of PClassInfoW count units, so their byte offsets below hold only
// if a unit is two bytes.
static_assert(sizeof(char16) == 2, "TChar is one UTF-16 code unit");

// Interface methods are stdcall on 32-bit Windows; every other target has
// one convention, in which `this` is the first argument.
#if defined(_WIN32) && !defined(_WIN64)
#define LUMENO_VST3_API __stdcall
#else
#define LUMENO_VST3_API
#endif

// ---------------------------------------------------------------- results

namespace detail {
// A 32-bit pattern as the int32 with the same two's-complement bits.
constexpr int32 fromBits(uint32 bits)
{
    // Avoids converting a value too large for int32, which is implementation-defined before C++20.
    // For 0x80004002 the complement is 0x7FFFBFFD, 2147467261, so the result is -2147467261 - 1 =
    // -2147467262; for 0x80000000 it reaches the lowest int32 without overflow.
    return bits >= 0x80000000u ? -static_cast<int32>(~bits) - 1 : static_cast<int32>(bits);
}
}  // namespace detail

#if defined(_WIN32)
// Windows uses the COM values.
constexpr tresult kNoInterface = detail::fromBits(0x80004002u);
// Zero on both platforms, and kResultFalse is 1 on both, so a false answer also counts as not ok
// when a caller tests against kResultOk.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = detail::fromBits(0x80070057u);
constexpr tresult kNotImplemented = detail::fromBits(0x80004001u);
constexpr tresult kInternalError = detail::fromBits(0x80004005u);
constexpr tresult kNotInitialized = detail::fromBits(0x8000FFFFu);
constexpr tresult kOutOfMemory = detail::fromBits(0x8007000Eu);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
// Failures here are small positive numbers except kNoInterface, while the Windows ones are
// negative; callers have to compare with the names, since a test of the sign would take 2 for
// success.
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// ---------------------------------------------------------------- ids

// An id's 16 bytes. Ids are written as four 32-bit words; Linux and macOS
// store each word big-endian, Windows stores the first half in the GUID
// layout (w1 little-endian, then each half of w2 little-endian).
struct Uid {
    // Raw bytes without a terminator; a zero byte can be part of an id, so string functions don't
    // fit it.
    char8 bytes[16];
};

namespace detail {
// The cast to uint8 keeps the low eight bits after the shift: 0x22888DDB shifted by 16 is 0x2288,
// which leaves 0x88. char8 may be signed, but the bit pattern is what counts.
constexpr char8 byteOf(uint32 word, int shift) { return static_cast<char8>(static_cast<uint8>(word >> shift)); }
}  // namespace detail

constexpr Uid makeUid(uint32 w1, uint32 w2, uint32 w3, uint32 w4)
{
    using detail::byteOf;
#if defined(_WIN32)
    // With w1 0x22888DDB and w2 0x156E45AE the first eight bytes are DB 8D 88 22 6E 15 AE 45; w3
    // and w4 keep their written order.
    return Uid{{byteOf(w1, 0), byteOf(w1, 8), byteOf(w1, 16), byteOf(w1, 24),  //
                byteOf(w2, 16), byteOf(w2, 24), byteOf(w2, 0), byteOf(w2, 8),  //
                byteOf(w3, 24), byteOf(w3, 16), byteOf(w3, 8), byteOf(w3, 0),  //
                byteOf(w4, 24), byteOf(w4, 16), byteOf(w4, 8), byteOf(w4, 0)}};
#else
    // The same two words give 22 88 8D DB 15 6E 45 AE here, so an id's bytes can't be carried
    // between Windows and another platform as they stand.
    return Uid{{byteOf(w1, 24), byteOf(w1, 16), byteOf(w1, 8), byteOf(w1, 0),  //
                byteOf(w2, 24), byteOf(w2, 16), byteOf(w2, 8), byteOf(w2, 0),  //
                byteOf(w3, 24), byteOf(w3, 16), byteOf(w3, 8), byteOf(w3, 0),  //
                byteOf(w4, 24), byteOf(w4, 16), byteOf(w4, 8), byteOf(w4, 0)}};
#endif
}

// Ids arrive as raw 16-byte arrays (createInstance passes them through
// FIDString too): compared byte for byte.
inline bool sameUid(const char8* a, const Uid& b)
{
    if (!a)
        return false;
    // All 16 bytes are compared because ids may hold zeros: kFUnknownIid starts with eight of
    // them, where a string comparison would stop at once.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b.bytes[i])
            return false;
    return true;
}

// An interface's id and its slot order belong together: whoever gets a pointer for an id calls by
// slot number, so an id may not be reused for a changed class. Being constexpr, the bytes are laid
// out for the target at compile time.
constexpr Uid kFUnknownIid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Uid kIPluginBaseIid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Uid kIPluginFactoryIid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Uid kIPluginFactory2Iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid kIPluginFactory3Iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Uid kIComponentIid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid kIAudioProcessorIid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Uid kIEditControllerIid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid kIEditController2Iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
constexpr Uid kIConnectionPointIid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Uid kIMessageIid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
constexpr Uid kIAttributeListIid = makeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
constexpr Uid kIBStreamIid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid kISizeableStreamIid = makeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
constexpr Uid kIParameterChangesIid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Uid kIParamValueQueueIid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Uid kIEventListIid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
constexpr Uid kIComponentHandlerIid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Uid kIComponentHandler2Iid = makeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
constexpr Uid kIHostApplicationIid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
constexpr Uid kIUnitInfoIid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
constexpr Uid kIProcessContextRequirementsIid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
constexpr Uid kIAudioPresentationLatencyIid = makeUid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
constexpr Uid kIMidiMappingIid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid kIPlugInterfaceSupportIid = makeUid(0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA);
constexpr Uid kIStreamAttributesIid = makeUid(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
constexpr Uid kIPlugViewIid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid kIEditControllerHostEditingIid = makeUid(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);
constexpr Uid kIInfoListenerIid = makeUid(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

// ---------------------------------------------------------------- constants

enum MediaType : int32 { kAudio = 0, kEvent = 1 };
// The enums have a fixed 32-bit type and are unscoped, so their values convert by themselves to
// the int32 parameters and record fields, which are not declared as enums. A value from the other
// side of the interface may therefore lie outside the names here.
enum BusDirection : int32 { kInput = 0, kOutput = 1 };
enum BusType : int32 { kMain = 0, kAux = 1 };
enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
enum IoMode : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessMode : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSize : int32 { kSample32 = 0, kSample64 = 1 };
// Bits to be combined for ParameterInfo::flags: kCanAutomate | kIsList is 1 + 8 = 9. The or yields
// an int32, not a ParameterFlags, and fits the field without a cast.
enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 0x8000,
    kIsBypass = 0x10000,
};
enum FactoryFlags : int32 {
    kClassesDiscardable = 1,
    kLicenseCheck = 2,
    kComponentNonDiscardable = 8,
    kUnicode = 16,
};
enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// One bit per speaker, in a 64-bit mask. The literals are 32-bit, which is enough for bits up to
// 31; a higher speaker needs a 64-bit one to shift.
constexpr SpeakerArrangement kSpeakerL = 1u << 0;
constexpr SpeakerArrangement kSpeakerR = 1u << 1;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
// Mono has a speaker bit of its own, 1 << 19 = 524288, so it is not equal to kSpeakerL although
// both are one channel.
constexpr SpeakerArrangement kMono = 1u << 19;

constexpr int32 kManyInstances = 0x7FFFFFFF;
constexpr uint32 kNoTail = 0;
// All bits set, so real parameter ids have to stay below it.
constexpr ParamID kNoParamId = 0xFFFFFFFFu;

// Hosts match these category texts character by character, so spelling and spaces are part of the
// interface. The longer one has 26 characters and fits category[32] with its terminator.
constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
constexpr const char8* kVstComponentControllerClass = "Component Controller Class";
constexpr const char8* kEditorViewType = "editor";

// ---------------------------------------------------------------- records

struct PFactoryInfo {
    // The text arrays are part of the record and their sizes include the terminator, so vendor
    // holds at most 63 characters. putText in utf16.h takes the size from the array type.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    // The first four fields repeat PClassInfo at the same offsets; the new ones start at 116,
    // where that record ends.
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW {
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    // Only name, vendor, version and sdkVersion are UTF-16; category and subCategories stay char8,
    // so the record is not PClassInfo2 with wider text throughout.
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

struct BusInfo {
    int32 mediaType;
    int32 direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    int32 mediaType;
    int32 busIndex;
    int32 channel;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;  // bit n: channel n is silent
    // Both members are a pointer in the same place; symbolicSampleSize in ProcessSetup and
    // ProcessData tells which type it has, and reading through the other would misread the
    // samples.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // A count of steps, not of values: 1 is a switch with 0 and 1, and 3 allows 0, 1/3, 2/3 and 1.
    int32 stepCount;  // 0: continuous
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // Bits that say which of the optional fields below the host has filled; a field whose bit is
    // clear holds nothing to rely on.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

class IParameterChanges;
class IEventList;

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // Samples per channel in this block, at most the maxSamplesPerBlock given in ProcessSetup;
    // hosts may send 0 to pass parameter changes alone.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;  // may be null
};

// Layouts that are the same on every target.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
// 64 + 256 = 320 and 320 + 128 = 448; with the 4 bytes of flags the record is 452.
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696);
// name takes 64 units of 2 bytes, so classFlags lies at 52 + 128 = 180, where PClassInfo2 has it
// at 116.
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792);
// The three String128 fields take 768 bytes after the id, so stepCount is at 772 and the double at
// 776. That is a multiple of 8, which is why the layout needs no padding under either alignment.
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788);

#if INTPTR_MAX == INT64_MAX
// x86-64, Linux and Windows alike.
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
// Five int32 fields end at 20, and 4 bytes of padding bring the first pointer to 24; seven
// pointers then end at 80.
static_assert(offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72 &&
              sizeof(ProcessData) == 80);
static_assert(alignof(ParameterInfo) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
              offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104 && sizeof(ProcessContext) == 112);
#elif INTPTR_MAX == INT32_MAX && defined(_WIN32)
// 32-bit Windows: doubles and 64-bit integers are 8-aligned in records.
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
// The pointer has only 4 bytes here, but the 8-byte alignment rounds 20 up to 24, so the step from
// one bus to the next is the same as on x86-64.
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(alignof(ParameterInfo) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
              offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104 && sizeof(ProcessContext) == 112);
#elif INTPTR_MAX == INT32_MAX
// Linux i386: doubles and 64-bit integers are 4-aligned in records.
static_assert(sizeof(ProcessSetup) == 20 && alignof(ProcessSetup) == 4 && offsetof(ProcessSetup, sampleRate) == 12);
static_assert(sizeof(AudioBusBuffers) == 16 && alignof(AudioBusBuffers) == 4);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 4 && offsetof(AudioBusBuffers, channelBuffers32) == 12);
static_assert(alignof(ParameterInfo) == 4);
// With no padding after state, each field from sampleRate on lies 4 bytes lower than on the other
// two targets, and the last one ends at 104 exactly.
static_assert(offsetof(ProcessContext, sampleRate) == 4 && offsetof(ProcessContext, projectTimeSamples) == 12 &&
              offsetof(ProcessContext, systemTime) == 20 && offsetof(ProcessContext, continousTimeSamples) == 28 &&
              offsetof(ProcessContext, projectTimeMusic) == 36 && offsetof(ProcessContext, tempo) == 68 &&
              offsetof(ProcessContext, timeSigNumerator) == 76 && offsetof(ProcessContext, chord) == 84 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 88 && offsetof(ProcessContext, frameRate) == 92 &&
              offsetof(ProcessContext, samplesToNextClock) == 100 && sizeof(ProcessContext) == 104);
#else
#error "record layouts are pinned for x86-64, Linux i386 and 32-bit Windows only"
#endif
#if INTPTR_MAX == INT32_MAX
// Both 32-bit targets.
static_assert(offsetof(ProcessData, inputs) == 20 && offsetof(ProcessData, outputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 28 &&
              offsetof(ProcessData, outputParameterChanges) == 32 && offsetof(ProcessData, inputEvents) == 36 &&
              offsetof(ProcessData, outputEvents) == 40 && offsetof(ProcessData, processContext) == 44 &&
              sizeof(ProcessData) == 48);
#endif

// ---------------------------------------------------------------- interfaces
//
// Pure virtual functions in slot order, base first. No destructor is
// virtual (it would take slots), and no name is overloaded (compilers
// order overloads differently in a vtable).

class FUnknown {
public:
    // iid points to 16 raw bytes. By the COM rule this interface follows, a pointer handed out
    // through obj carries a reference that the caller gives back with release.
    virtual tresult LUMENO_VST3_API queryInterface(const char8* iid, void** obj) = 0;
    virtual uint32 LUMENO_VST3_API addRef() = 0;
    virtual uint32 LUMENO_VST3_API release() = 0;

protected:
    // Protected, so a delete through an interface pointer does not compile; release decides when
    // an object ends. The derived interfaces repeat this for the same reason.
    ~FUnknown() = default;
};

class IPluginBase : public FUnknown {
public:
    virtual tresult LUMENO_VST3_API initialize(FUnknown* context) = 0;
    virtual tresult LUMENO_VST3_API terminate() = 0;

protected:
    ~IPluginBase() = default;
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult LUMENO_VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 LUMENO_VST3_API countClasses() = 0;
    virtual tresult LUMENO_VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid are raw 16-byte ids, not text.
    virtual tresult LUMENO_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    // Added behind the inherited slots: three from FUnknown and four from IPluginFactory make this
    // slot 7 counted from 0. A function put in earlier would shift every later slot for hosts
    // already built.
    virtual tresult LUMENO_VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult LUMENO_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult LUMENO_VST3_API setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

class IBStream : public FUnknown {
public:
    // The count pointers may be null.
    virtual tresult LUMENO_VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    // buffer is not const although it is only read from, so writeAll casts the const away.
    virtual tresult LUMENO_VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult LUMENO_VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult LUMENO_VST3_API tell(int64* pos) = 0;

protected:
    ~IBStream() = default;
};

class IComponent : public IPluginBase {
public:
    // classId is a buffer of 16 bytes that the component fills, not a text.
    virtual tresult LUMENO_VST3_API getControllerClassId(char8* classId) = 0;
    virtual tresult LUMENO_VST3_API setIoMode(int32 mode) = 0;
    virtual int32 LUMENO_VST3_API getBusCount(int32 type, int32 dir) = 0;
    virtual tresult LUMENO_VST3_API getBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) = 0;
    virtual tresult LUMENO_VST3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult LUMENO_VST3_API activateBus(int32 type, int32 dir, int32 index, TBool state) = 0;
    virtual tresult LUMENO_VST3_API setActive(TBool state) = 0;
    // The plug-in reads from the stream here and writes to it in getState; the parameter is named
    // state in both.
    virtual tresult LUMENO_VST3_API setState(IBStream* state) = 0;
    virtual tresult LUMENO_VST3_API getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

class IAudioProcessor : public FUnknown {
public:
    // The two arrays hold numIns and numOuts masks, one per bus.
    virtual tresult LUMENO_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                       SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult LUMENO_VST3_API getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult LUMENO_VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 LUMENO_VST3_API getLatencySamples() = 0;
    // References are pointers in the binary interface, so this slot takes the address of the
    // record; passing it by value would change the call.
    virtual tresult LUMENO_VST3_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult LUMENO_VST3_API setProcessing(TBool state) = 0;
    virtual tresult LUMENO_VST3_API process(ProcessData& data) = 0;
    virtual uint32 LUMENO_VST3_API getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

class IComponentHandler : public FUnknown {
public:
    // An edit by the user goes beginEdit, then performEdit for each value, then endEdit, with the
    // same id throughout.
    virtual tresult LUMENO_VST3_API beginEdit(ParamID id) = 0;
    virtual tresult LUMENO_VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult LUMENO_VST3_API endEdit(ParamID id) = 0;
    virtual tresult LUMENO_VST3_API restartComponent(int32 flags) = 0;

protected:
    ~IComponentHandler() = default;
};

class IPlugView;

class IEditController : public IPluginBase {
public:
    // Receives the state saved by the component, so that the controller shows the same values;
    // setState below is for the controller's own.
    virtual tresult LUMENO_VST3_API setComponentState(IBStream* state) = 0;
    virtual tresult LUMENO_VST3_API setState(IBStream* state) = 0;
    virtual tresult LUMENO_VST3_API getState(IBStream* state) = 0;
    virtual int32 LUMENO_VST3_API getParameterCount() = 0;
    virtual tresult LUMENO_VST3_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // A String128 parameter is really a TChar pointer, so sizeof and putText can't see its 128
    // units; the size has to be given to copyToUtf16.
    virtual tresult LUMENO_VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult LUMENO_VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    // Plain values share the type ParamValue but aren't limited to 0 to 1; plainParamToNormalized
    // goes the other way.
    virtual ParamValue LUMENO_VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue LUMENO_VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue LUMENO_VST3_API getParamNormalized(ParamID id) = 0;
    virtual tresult LUMENO_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult LUMENO_VST3_API setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* LUMENO_VST3_API createView(FIDString name) = 0;

protected:
    ~IEditController() = default;
};

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID LUMENO_VST3_API getParameterId() = 0;
    virtual int32 LUMENO_VST3_API getPointCount() = 0;
    // Points are in the order of sampleOffset, counted from the start of the block.
    virtual tresult LUMENO_VST3_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult LUMENO_VST3_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

protected:
    ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
public:
    // Counts the parameters with a queue in this block, not the plug-in's parameters as the method
    // of that name in IEditController does.
    virtual int32 LUMENO_VST3_API getParameterCount() = 0;
    virtual IParamValueQueue* LUMENO_VST3_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* LUMENO_VST3_API addParameterData(const ParamID& id, int32& index) = 0;

protected:
    ~IParameterChanges() = default;
};

class IHostApplication : public FUnknown {
public:
    virtual tresult LUMENO_VST3_API getName(String128 name) = 0;
    virtual tresult LUMENO_VST3_API createInstance(char8* cid, char8* iid, void** obj) = 0;

protected:
    ~IHostApplication() = default;
};

class IProcessContextRequirements : public FUnknown {
public:
    // Returns bits naming the ProcessContext fields the plug-in wants, so that a host can skip the
    // rest.
    virtual uint32 LUMENO_VST3_API getProcessContextRequirements() = 0;

protected:
    ~IProcessContextRequirements() = default;
};

// The module's entry point, the same on every platform.
extern "C" {
using GetFactoryProc = IPluginFactory* (*)();
}

}  // namespace vst3
