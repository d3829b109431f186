// The CLAP binary interface as far as Lumeno and its test host use it: the
// entry record, the plug-in factory, the descriptor, the plug-in and host
// records, processing, events, and the audio-ports, params and state
// extensions. Plain C-layout structs of function pointers, every function
// with the interface's calling convention.
//
// Written from a facts sheet that measured the layouts on every target.
// Sizes and offsets are pinned below for x86-64, Linux i386, 32-bit and
// 64-bit Windows: Linux i386 places doubles and 64-bit integers on 4-byte
// boundaries inside records, the others on 8, so the parameter events and
// parameter info differ between the two 32-bit targets.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function in the interface is cdecl on Windows (explicit, in case a
// build makes another convention the default); elsewhere the platform's one.
#if defined(_WIN32)
#define LUMENO_CLAP_ABI __cdecl
#else
#define LUMENO_CLAP_ABI
#endif

namespace clap {

using clap_id = std::uint32_t;

// Both sizes are array lengths inside AudioPortInfo and ParamInfo, so a change to either moves the
// members behind the arrays. The terminating null counts: paramInfo copies at most kNameSize - 1
// characters into a zeroed record.
constexpr std::uint32_t kNameSize = 256;
constexpr std::uint32_t kPathSize = 1024;
constexpr clap_id kInvalidId = 0xFFFFFFFFu;
// An event's type number has meaning only within its space, so EventCursor compares the space as
// well as the type.
constexpr std::uint16_t kCoreEventSpaceId = 0;

// Twelve bytes with 4-byte alignment. Where a pointer follows it in a 64-bit record, 4 bytes of
// padding come between, which is why PluginEntry::init sits at 16 there and at 12 on the 32-bit
// targets.
struct Version {
    std::uint32_t major, minor, revision;
};
// The release these declarations follow; hosts take any major version 1.
constexpr Version kVersion = {1, 2, 10};

// Declared ahead because function pointers in the earlier records take pointers to records defined
// further down.
struct Host;
struct Plugin;
struct PluginDescriptor;
struct Process;
struct EventHeader;
struct InputEvents;
struct OutputEvents;
struct IStream;
struct OStream;
struct AudioPortInfo;
struct ParamInfo;

// The one export: a data object named clap_entry.
struct PluginEntry {
    Version clap_version;
    bool(LUMENO_CLAP_ABI* init)(const char* plugin_path);
    void(LUMENO_CLAP_ABI* deinit)();
    // The result is untyped: the id passed in tells the caller which record to cast it to. The
    // module's own function returns null for a null id and for any id other than kPluginFactoryId.
    const void*(LUMENO_CLAP_ABI* get_factory)(const char* factory_id);
};

constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginFactory {
    std::uint32_t(LUMENO_CLAP_ABI* get_plugin_count)(const PluginFactory* factory);
    const PluginDescriptor*(LUMENO_CLAP_ABI* get_plugin_descriptor)(const PluginFactory* factory, std::uint32_t index);
    // The id must equal the descriptor's id, compared as text; a null host, a null id or another
    // id gives null. The caller ends the instance's life with Plugin::destroy.
    const Plugin*(LUMENO_CLAP_ABI* create_plugin)(const PluginFactory* factory, const Host* host,
                                                  const char* plugin_id);
};

// Holds pointers, not copies, so the strings and the features array must outlive each reader. The
// module meets this with a static descriptor.
struct PluginDescriptor {
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // ends with a null
};

struct Plugin {
    const PluginDescriptor* desc;
    void* plugin_data;
    // Must succeed before activate can. plugin.cpp looks up the host's params extension here, not
    // in createPlugin, and a second call returns false.
    bool(LUMENO_CLAP_ABI* init)(const Plugin* plugin);
    // The record is a member of the Instance that this deletes, so the pointer passed in is dead
    // once the call returns.
    void(LUMENO_CLAP_ABI* destroy)(const Plugin* plugin);
    bool(LUMENO_CLAP_ABI* activate)(const Plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                                    std::uint32_t max_frames_count);
    void(LUMENO_CLAP_ABI* deactivate)(const Plugin* plugin);
    bool(LUMENO_CLAP_ABI* start_processing)(const Plugin* plugin);
    void(LUMENO_CLAP_ABI* stop_processing)(const Plugin* plugin);
    void(LUMENO_CLAP_ABI* reset)(const Plugin* plugin);
    std::int32_t(LUMENO_CLAP_ABI* process)(const Plugin* plugin, const Process* process);
    // The tables returned are constants shared by all instances; the plugin argument of their
    // functions tells the instances apart. An unknown id gives null.
    const void*(LUMENO_CLAP_ABI* get_extension)(const Plugin* plugin, const char* id);
    void(LUMENO_CLAP_ABI* on_main_thread)(const Plugin* plugin);
};

// The host's side of the same pattern: host_data belongs to the host, and the plug-in passes the
// record back with each call. plugin.cpp tests get_extension for null before it calls it.
struct Host {
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(LUMENO_CLAP_ABI* get_extension)(const Host* host, const char* extension_id);
    void(LUMENO_CLAP_ABI* request_restart)(const Host* host);
    void(LUMENO_CLAP_ABI* request_process)(const Host* host);
    void(LUMENO_CLAP_ABI* request_callback)(const Host* host);
};

// ---------------------------------------------------------------- processing

constexpr std::int32_t kProcessError = 0;
// What plugin.cpp returns for each block it runs; it returns kProcessError when the instance is
// not active or the block pointer is null.
constexpr std::int32_t kProcessContinue = 1;
constexpr std::int32_t kProcessContinueIfNotQuiet = 2;
constexpr std::int32_t kProcessTail = 3;
constexpr std::int32_t kProcessSleep = 4;

// data32 and data64 each point to an array with one sample pointer per channel. stereoChannels
// uses data32 alone and refuses a buffer where it is null or where there are fewer than two
// channels.
struct AudioBuffer {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // Bit n says that channel n holds one value for the whole block. process clears the mask on
    // its output, since a bit left set would let a reader take the first sample for all of them.
    std::uint64_t constant_mask;
};

struct Process {
    std::int64_t steady_time;
    std::uint32_t frames_count;
    const void* transport;  // the transport event; Lumeno reads none of it
    const AudioBuffer* audio_inputs;
    // Not const, unlike the inputs, because the plug-in writes constant_mask into the record
    // itself.
    AudioBuffer* audio_outputs;
    // May be 0, so the count has to be tested before the first buffer is read.
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};

// ---------------------------------------------------------------- events

struct EventHeader {
    // EventCursor compares this with sizeof(EventParamValue) before it casts, so a shorter record
    // is never read past its end.
    std::uint32_t size;  // the whole event's, header included
    // In a block of 512 frames, an event at 100 splits it into frames 0 to 99 and 100 to 511. One
    // at 600 is clamped to 512, so it applies after the last frame.
    std::uint32_t time;  // sample offset within the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

constexpr std::uint16_t kEventNoteOn = 0;
constexpr std::uint16_t kEventParamValue = 5;
// A separate type from a value event: EventCursor passes it over, so modulation does not reach the
// engine.
constexpr std::uint16_t kEventParamMod = 6;
constexpr std::uint16_t kEventTransport = 9;
constexpr std::uint16_t kEventMidi = 10;
constexpr std::uint32_t kEventIsLive = 1;

// The header has to stay the first member: EventCursor turns an EventHeader pointer into a pointer
// to this record.
struct EventParamValue {
    EventHeader header;
    clap_id param_id;
    // Hosts hand back the pointer from ParamInfo::cookie. paramInfo leaves that null, and
    // applyEvent goes by param_id alone.
    void* cookie;
    std::int32_t note_id;  // -1, or 0 from some hosts: an effect applies it either way
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// The list belongs to the host and is read by index. EventCursor asks for the size once, when it
// is built, and skips an index for which get returns null.
struct InputEvents {
    void* ctx;
    std::uint32_t(LUMENO_CLAP_ABI* size)(const InputEvents* list);
    const EventHeader*(LUMENO_CLAP_ABI* get)(const InputEvents* list, std::uint32_t index);
};

struct OutputEvents {
    void* ctx;
    bool(LUMENO_CLAP_ABI* try_push)(const OutputEvents* list, const EventHeader* event);
};

// ---------------------------------------------------------------- audio ports

constexpr const char* kExtAudioPorts = "clap.audio-ports";
constexpr std::uint32_t kAudioPortIsMain = 1;
constexpr std::uint32_t kAudioPortSupports64Bits = 2;
constexpr const char* kPortStereo = "stereo";

struct AudioPortInfo {
    clap_id id;
    char name[kNameSize];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;
    // The id of the port in the other direction that may share this one's buffer. portInfo pairs
    // input 0 with output 1, each naming the other.
    clap_id in_place_pair;
};

// Indices count within one direction, so index 0 with is_input true and index 0 with it false are
// different ports.
struct PluginAudioPorts {
    std::uint32_t(LUMENO_CLAP_ABI* count)(const Plugin* plugin, bool is_input);
    bool(LUMENO_CLAP_ABI* get)(const Plugin* plugin, std::uint32_t index, bool is_input, AudioPortInfo* info);
};

// ---------------------------------------------------------------- params

constexpr const char* kExtParams = "clap.params";
// The flags are single bits to be combined with or. paramInfo sets kParamIsAutomatable alone.
constexpr std::uint32_t kParamIsStepped = 0x1;
constexpr std::uint32_t kParamIsAutomatable = 0x20;
constexpr std::uint32_t kParamIsModulatable = 0x400;
constexpr std::uint32_t kParamRescanValues = 1;

// The caller provides the memory. paramInfo zeroes the whole record first, so members it does not
// set, such as module and cookie, read as empty or null.
struct ParamInfo {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct PluginParams {
    std::uint32_t(LUMENO_CLAP_ABI* count)(const Plugin* plugin);
    bool(LUMENO_CLAP_ABI* get_info)(const Plugin* plugin, std::uint32_t param_index, ParamInfo* param_info);
    bool(LUMENO_CLAP_ABI* get_value)(const Plugin* plugin, clap_id param_id, double* out_value);
    // The capacity includes the terminating null: "132.3000 Hz" has 11 characters, so valueToText
    // needs at least 12 and returns false below that.
    bool(LUMENO_CLAP_ABI* value_to_text)(const Plugin* plugin, clap_id param_id, double value, char* out_buffer,
                                         std::uint32_t out_buffer_capacity);
    bool(LUMENO_CLAP_ABI* text_to_value)(const Plugin* plugin, clap_id param_id, const char* param_value_text,
                                         double* out_value);
    // Carries parameter events when there is no block to carry them. plugin.cpp applies them in
    // list order and ignores their times.
    void(LUMENO_CLAP_ABI* flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

// The host's params record, which init looks up and which may be null. loadState calls rescan with
// kParamRescanValues after it has set the loaded values.
struct HostParams {
    void(LUMENO_CLAP_ABI* rescan)(const Host* host, std::uint32_t flags);
    void(LUMENO_CLAP_ABI* clear)(const Host* host, clap_id param_id, std::uint32_t flags);
    void(LUMENO_CLAP_ABI* request_flush)(const Host* host);
};

// ---------------------------------------------------------------- state

constexpr const char* kExtState = "clap.state";

// size is 64-bit and the result signed 64-bit on every target: bytes moved,
// 0 at the end (read), -1 on error; either may move fewer bytes than asked.
struct IStream {
    void* ctx;
    std::int64_t(LUMENO_CLAP_ABI* read)(const IStream* stream, void* buffer, std::uint64_t size);
};

struct OStream {
    void* ctx;
    std::int64_t(LUMENO_CLAP_ABI* write)(const OStream* stream, const void* buffer, std::uint64_t size);
};

struct PluginState {
    bool(LUMENO_CLAP_ABI* save)(const Plugin* plugin, const OStream* stream);
    bool(LUMENO_CLAP_ABI* load)(const Plugin* plugin, const IStream* stream);
};

// ---------------------------------------------------------------- layouts

namespace layout {
#if (defined(__x86_64__) || defined(__aarch64__)) && !defined(_WIN32)
constexpr int kTarget = 0;  // x86-64 System V, and AArch64 Linux: LP64, the same sizes and alignments
#elif defined(__i386__) && !defined(_WIN32)
constexpr int kTarget = 1;  // Linux i386
#elif defined(_WIN32) && !defined(_WIN64)
// Windows defines _WIN32 for 64-bit builds too, so _WIN64 has to be ruled out here.
constexpr int kTarget = 2;  // 32-bit Windows
#elif defined(_WIN64)
constexpr int kTarget = 3;  // 64-bit Windows
#else
constexpr int kTarget = -1;  // no figures: nothing pinned
#endif
// The figure for this target, in the order x86-64, i386, Win32, Win64.
constexpr bool is(std::size_t value, std::size_t x64, std::size_t i386, std::size_t win32, std::size_t win64)
{
    // For sizeof(EventParamValue), kTarget 1 compares with 44 and kTarget 2 with 48. A negative
    // kTarget accepts any value, so the asserts below then check nothing.
    return kTarget < 0 || value == (kTarget == 0 ? x64 : kTarget == 1 ? i386 : kTarget == 2 ? win32 : win64);
}
}  // namespace layout

// A mismatch stops the build and names the record in the message. The macros are undefined at the
// end of the header so that they do not reach its includers.
#define LUMENO_CLAP_SIZE(type, x64, i386, win32, win64) \
    static_assert(layout::is(sizeof(type), x64, i386, win32, win64), "size of " #type)
// Checked apart from the size, because the size can hide a difference: AudioBuffer takes 24 bytes
// on both 32-bit targets but aligns to 4 on i386 and to 8 on Win32.
#define LUMENO_CLAP_ALIGN(type, x64, i386, win32, win64) \
    static_assert(layout::is(alignof(type), x64, i386, win32, win64), "alignment of " #type)
#define LUMENO_CLAP_OFFSET(type, member, x64, i386, win32, win64) \
    static_assert(layout::is(offsetof(type, member), x64, i386, win32, win64), "offset of " #type "::" #member)

static_assert(sizeof(bool) == 1, "a CLAP bool is one byte");
LUMENO_CLAP_SIZE(Version, 12, 12, 12, 12);

// On 64-bit targets 12 bytes of version, 4 of padding and three 8-byte pointers make 40; on 32-bit
// ones 12 and three 4-byte pointers make 24.
LUMENO_CLAP_SIZE(PluginEntry, 40, 24, 24, 40);
LUMENO_CLAP_OFFSET(PluginEntry, init, 16, 12, 12, 16);
LUMENO_CLAP_OFFSET(PluginEntry, deinit, 24, 16, 16, 24);
LUMENO_CLAP_OFFSET(PluginEntry, get_factory, 32, 20, 20, 32);

LUMENO_CLAP_SIZE(PluginFactory, 24, 12, 12, 24);
LUMENO_CLAP_OFFSET(PluginFactory, create_plugin, 16, 8, 8, 16);

LUMENO_CLAP_SIZE(PluginDescriptor, 88, 48, 48, 88);
LUMENO_CLAP_OFFSET(PluginDescriptor, id, 16, 12, 12, 16);
LUMENO_CLAP_OFFSET(PluginDescriptor, version, 64, 36, 36, 64);
LUMENO_CLAP_OFFSET(PluginDescriptor, features, 80, 44, 44, 80);

LUMENO_CLAP_SIZE(Plugin, 96, 48, 48, 96);
LUMENO_CLAP_OFFSET(Plugin, init, 16, 8, 8, 16);
LUMENO_CLAP_OFFSET(Plugin, activate, 32, 16, 16, 32);
LUMENO_CLAP_OFFSET(Plugin, reset, 64, 32, 32, 64);
LUMENO_CLAP_OFFSET(Plugin, process, 72, 36, 36, 72);
LUMENO_CLAP_OFFSET(Plugin, get_extension, 80, 40, 40, 80);
LUMENO_CLAP_OFFSET(Plugin, on_main_thread, 88, 44, 44, 88);

LUMENO_CLAP_SIZE(Host, 88, 48, 48, 88);
LUMENO_CLAP_OFFSET(Host, host_data, 16, 12, 12, 16);
LUMENO_CLAP_OFFSET(Host, version, 48, 28, 28, 48);
LUMENO_CLAP_OFFSET(Host, get_extension, 56, 32, 32, 56);
LUMENO_CLAP_OFFSET(Host, request_callback, 80, 44, 44, 80);

LUMENO_CLAP_SIZE(AudioBuffer, 32, 24, 24, 32);
LUMENO_CLAP_ALIGN(AudioBuffer, 8, 4, 8, 8);
LUMENO_CLAP_OFFSET(AudioBuffer, channel_count, 16, 8, 8, 16);
LUMENO_CLAP_OFFSET(AudioBuffer, constant_mask, 24, 16, 16, 24);

// On 32-bit targets frames_count ends at 12 and the 4-byte pointers follow at once; on 64-bit ones
// they wait until 16.
LUMENO_CLAP_SIZE(Process, 64, 40, 40, 64);
LUMENO_CLAP_ALIGN(Process, 8, 4, 8, 8);
LUMENO_CLAP_OFFSET(Process, frames_count, 8, 8, 8, 8);
LUMENO_CLAP_OFFSET(Process, transport, 16, 12, 12, 16);
LUMENO_CLAP_OFFSET(Process, audio_inputs, 24, 16, 16, 24);
LUMENO_CLAP_OFFSET(Process, audio_outputs, 32, 20, 20, 32);
LUMENO_CLAP_OFFSET(Process, audio_inputs_count, 40, 24, 24, 40);
LUMENO_CLAP_OFFSET(Process, audio_outputs_count, 44, 28, 28, 44);
LUMENO_CLAP_OFFSET(Process, in_events, 48, 32, 32, 48);
LUMENO_CLAP_OFFSET(Process, out_events, 56, 36, 36, 56);

LUMENO_CLAP_SIZE(EventHeader, 16, 16, 16, 16);
LUMENO_CLAP_OFFSET(EventHeader, time, 4, 4, 4, 4);
LUMENO_CLAP_OFFSET(EventHeader, space_id, 8, 8, 8, 8);
LUMENO_CLAP_OFFSET(EventHeader, type, 10, 10, 10, 10);
LUMENO_CLAP_OFFSET(EventHeader, flags, 12, 12, 12, 12);

// key ends at byte 34 on both 32-bit targets. The double after it starts at 36 on i386 and at 40
// on Win32, which makes the sizes 44 and 48.
LUMENO_CLAP_SIZE(EventParamValue, 56, 44, 48, 56);
LUMENO_CLAP_ALIGN(EventParamValue, 8, 4, 8, 8);
LUMENO_CLAP_OFFSET(EventParamValue, param_id, 16, 16, 16, 16);
LUMENO_CLAP_OFFSET(EventParamValue, cookie, 24, 20, 20, 24);
LUMENO_CLAP_OFFSET(EventParamValue, note_id, 32, 24, 24, 32);
LUMENO_CLAP_OFFSET(EventParamValue, port_index, 36, 28, 28, 36);
LUMENO_CLAP_OFFSET(EventParamValue, channel, 38, 30, 30, 38);
LUMENO_CLAP_OFFSET(EventParamValue, key, 40, 32, 32, 40);
LUMENO_CLAP_OFFSET(EventParamValue, value, 48, 36, 40, 48);

LUMENO_CLAP_SIZE(InputEvents, 24, 12, 12, 24);
LUMENO_CLAP_OFFSET(InputEvents, get, 16, 8, 8, 16);
LUMENO_CLAP_SIZE(OutputEvents, 16, 8, 8, 16);

// The pointer port_type needs offset 272 on 64-bit targets, where 4 bytes of tail padding then
// bring the size to 288.
LUMENO_CLAP_SIZE(AudioPortInfo, 288, 276, 276, 288);
LUMENO_CLAP_OFFSET(AudioPortInfo, name, 4, 4, 4, 4);
LUMENO_CLAP_OFFSET(AudioPortInfo, flags, 260, 260, 260, 260);
LUMENO_CLAP_OFFSET(AudioPortInfo, channel_count, 264, 264, 264, 264);
LUMENO_CLAP_OFFSET(AudioPortInfo, port_type, 272, 268, 268, 272);
LUMENO_CLAP_OFFSET(AudioPortInfo, in_place_pair, 280, 272, 272, 280);
LUMENO_CLAP_SIZE(PluginAudioPorts, 16, 8, 8, 16);

// Win32 ends at the same 1320 bytes as the 64-bit targets by another route: its 4-byte cookie puts
// name at 12, and 4 bytes of padding come before min_value. The size alone would not show this, so
// the offsets are pinned too.
LUMENO_CLAP_SIZE(ParamInfo, 1320, 1316, 1320, 1320);
LUMENO_CLAP_ALIGN(ParamInfo, 8, 4, 8, 8);
LUMENO_CLAP_OFFSET(ParamInfo, cookie, 8, 8, 8, 8);
LUMENO_CLAP_OFFSET(ParamInfo, name, 16, 12, 12, 16);
LUMENO_CLAP_OFFSET(ParamInfo, module, 272, 268, 268, 272);
LUMENO_CLAP_OFFSET(ParamInfo, min_value, 1296, 1292, 1296, 1296);
LUMENO_CLAP_OFFSET(ParamInfo, max_value, 1304, 1300, 1304, 1304);
LUMENO_CLAP_OFFSET(ParamInfo, default_value, 1312, 1308, 1312, 1312);
LUMENO_CLAP_SIZE(PluginParams, 48, 24, 24, 48);
LUMENO_CLAP_OFFSET(PluginParams, value_to_text, 24, 12, 12, 24);
LUMENO_CLAP_OFFSET(PluginParams, flush, 40, 20, 20, 40);
LUMENO_CLAP_SIZE(HostParams, 24, 12, 12, 24);

LUMENO_CLAP_SIZE(IStream, 16, 8, 8, 16);
LUMENO_CLAP_OFFSET(IStream, read, 8, 4, 4, 8);
LUMENO_CLAP_SIZE(OStream, 16, 8, 8, 16);
LUMENO_CLAP_SIZE(PluginState, 16, 8, 8, 16);
LUMENO_CLAP_OFFSET(PluginState, load, 8, 4, 4, 8);

#undef LUMENO_CLAP_SIZE
#undef LUMENO_CLAP_ALIGN
#undef LUMENO_CLAP_OFFSET

}  // namespace clap
