// A small CLAP host for the tests: loads a .clap file as a host does (its
// clap_entry, init, the plug-in factory) and drives plug-ins through the
// records alone. It sees the plug-in only through the ABI header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clapabi.h"

namespace claphost {

class Module {
public:
    // Loads the file and finds clap_entry (init is the caller's); null on
    // failure, with the reason in error.
    static std::unique_ptr<Module> open(const std::string& path, std::string& error);
    // Calls deinit once for every init that said yes, then unloads.
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const clap::PluginEntry& entry() const { return *entry_; }
    const std::string& path() const { return path_; }
    bool init();
    void deinit();
    // The plug-in factory, or null.
    const clap::PluginFactory* factory() const;
    // Whether the module exports this name.
    bool exports(const char* name) const;

private:
    Module() = default;
    void* handle_ = nullptr;
    const clap::PluginEntry* entry_ = nullptr;
    std::string path_;
    int initialised_ = 0;
};

// The host record handed to create_plugin. It answers clap.params (to count
// the plug-in's rescans) and counts every call the plug-in makes.
class Host {
public:
    Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    const clap::Host* record() const { return &record_; }

    int calls = 0;    // every call into the host
    int rescans = 0;  // rescan(CLAP_PARAM_RESCAN_VALUES) calls
    std::vector<std::string> extensionsAsked;

private:
    static const void* LUMENO_CLAP_ABI extension(const clap::Host* host, const char* id);
    clap::Host record_{};
    clap::HostParams params_{};
};

// A list of events as a host hands it over: parameter values and, for the
// skipping tests, any other bytes that begin with an event header.
class EventList {
public:
    EventList();
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // A global parameter change with the address fields hosts commonly send.
    void add(std::uint32_t time, clap::clap_id id, double value);
    // A parameter event exactly as given.
    void add(const clap::EventParamValue& event);
    // Any event record, header first.
    void addRaw(const void* bytes, std::size_t size);
    std::size_t size() const { return events_.size(); }
    const clap::InputEvents* input() const { return &input_; }

private:
    std::vector<std::vector<std::uint8_t>> events_;  // from operator new: aligned for any record
    clap::InputEvents input_{};
};

// A parameter value event as a host fills it, the address fields wildcards.
clap::EventParamValue paramEvent(std::uint32_t time, clap::clap_id id, double value);

// Streams over bytes in memory. Each read or write moves at most `chunk`
// bytes; from `failFrom` on it reports an error.
class InputStream {
public:
    explicit InputStream(std::vector<std::uint8_t> bytes);
    const clap::IStream* record() const { return &record_; }

    std::size_t chunk = SIZE_MAX;
    std::size_t failFrom = SIZE_MAX;
    bool reportTooMany = false;  // claims one byte more than asked
    std::size_t position = 0;
    std::vector<std::uint8_t> bytes;

private:
    clap::IStream record_{};
};

class OutputStream {
public:
    OutputStream();
    const clap::OStream* record() const { return &record_; }

    std::size_t chunk = SIZE_MAX;
    std::size_t failFrom = SIZE_MAX;
    bool writeNothing = false;  // every write reports 0 bytes
    int writes = 0;
    std::vector<std::uint8_t> bytes;

private:
    clap::OStream record_{};
};

// A stereo block as a host hands it over: one port each way, two channels of
// 32-bit floats (the same buffers in and out, if wanted). process points
// into the block itself, so a block stays where it was made.
struct StereoBlock {
    StereoBlock(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames, const EventList* events);
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    float* inputs[2];
    float* outputs[2];
    clap::AudioBuffer inPort{};
    clap::AudioBuffer outPort{};
    clap::Process process{};
    EventList none;
};

// One plug-in made through the factory and initialised. close() stops,
// deactivates and destroys it.
class Instance {
public:
    static std::unique_ptr<Instance> create(const Module& module, const Host& host, const char* id, std::string& error);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const clap::Plugin* plugin() const { return plugin_; }
    const clap::PluginAudioPorts* audioPorts() const;
    const clap::PluginParams* params() const;
    const clap::PluginState* state() const;

    // activate and start_processing; false when the plug-in refused either.
    bool start(double rate = 44100.0, std::uint32_t maxFrames = 4096);
    void stop();
    // One 32-bit stereo block; returns process()'s status.
    std::int32_t process(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                         const EventList* events = nullptr);
    double value(clap::clap_id id) const;
    void close();

private:
    Instance() = default;
    const clap::Plugin* plugin_ = nullptr;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace claphost
