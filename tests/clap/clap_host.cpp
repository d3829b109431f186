/*
 * Plays the host's side of CLAP by filling the plain C records a plug-in receives and noting what
 * it does with them. Module loads the library and pairs init with deinit; Instance gets a plug-in
 * from its factory and takes it through activate, process and destroy, with StereoBlock and
 * EventList supplying a block's data. The host, event list and stream records carry a pointer to
 * their owner's data, which the callbacks cast back. An Instance has to be closed before its
 * Module is destroyed.
 */
#include "clap_host.h"

#include <algorithm>
#include <cstring>

#include "shared_library.h"

namespace claphost {
namespace {

using lumeno_test::sharedLibrarySymbol;

Host& hostOf(const clap::Host* host) { return *static_cast<Host*>(host->host_data); }

void LUMENO_CLAP_ABI hostRequest(const clap::Host* host) { ++hostOf(host).calls; }

void LUMENO_CLAP_ABI hostRescan(const clap::Host* host, std::uint32_t flags)
{
    ++hostOf(host).calls;
    if (flags == clap::kParamRescanValues)
        ++hostOf(host).rescans;
}
void LUMENO_CLAP_ABI hostClear(const clap::Host* host, clap::clap_id, std::uint32_t) { ++hostOf(host).calls; }

// ctx is untyped, so the casts here and in listGet have to name the exact type of
// EventList::events_; a change to that member means a change to both.
std::uint32_t LUMENO_CLAP_ABI listSize(const clap::InputEvents* list)
{
    return static_cast<std::uint32_t>(static_cast<const std::vector<std::vector<std::uint8_t>>*>(list->ctx)->size());
}

const clap::EventHeader* LUMENO_CLAP_ABI listGet(const clap::InputEvents* list, std::uint32_t index)
{
    const auto& events = *static_cast<const std::vector<std::vector<std::uint8_t>>*>(list->ctx);
    return index < events.size() ? reinterpret_cast<const clap::EventHeader*>(events[index].data()) : nullptr;
}

std::int64_t LUMENO_CLAP_ABI streamRead(const clap::IStream* stream, void* buffer, std::uint64_t size)
{
    auto& self = *static_cast<InputStream*>(stream->ctx);
    if (self.position >= self.failFrom)
        return -1;
    // position is public and may stand past the end; the min keeps the unsigned subtraction from
    // wrapping, and count then comes out 0, which CLAP reads as end of stream.
    const std::size_t left = self.bytes.size() - std::min(self.position, self.bytes.size());
    // The check above leaves failFrom - position at least 1. With 10 bytes, chunk 4, failFrom 6
    // and large requests, successive calls return 4, 2 and -1.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, left, self.chunk, self.failFrom - self.position}));
    if (count > 0)
        std::memcpy(buffer, self.bytes.data() + self.position, count);
    self.position += count;
    return static_cast<std::int64_t>(self.reportTooMany ? size + 1 : count);
}

std::int64_t LUMENO_CLAP_ABI streamWrite(const clap::OStream* stream, const void* buffer, std::uint64_t size)
{
    auto& self = *static_cast<OutputStream*>(stream->ctx);
    // Counted before the early returns, so writes includes attempts that stored nothing.
    ++self.writes;
    if (self.bytes.size() >= self.failFrom)
        return -1;
    if (self.writeNothing)
        return 0;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, self.chunk, self.failFrom - self.bytes.size()}));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    self.bytes.insert(self.bytes.end(), bytes, bytes + count);
    return static_cast<std::int64_t>(count);
}

}  // namespace

// ---------------------------------------------------------------- module

std::unique_ptr<Module> Module::open(const std::string& path, std::string& error)
{
    // The constructor is private, which rules out make_unique. A null return below destroys this
    // object, and its destructor closes the library if it was opened.
    std::unique_ptr<Module> module(new Module);
    module->path_ = path;
    module->handle_ = lumeno_test::openSharedLibrary(path, error);
    if (!module->handle_)
        return nullptr;
    module->entry_ = static_cast<const clap::PluginEntry*>(sharedLibrarySymbol(module->handle_, "clap_entry"));
    if (!module->entry_) {
        error = path + ": no clap_entry";
        return nullptr;
    }
    return module;
}

Module::~Module()
{
    // deinit lowers the count each time, which ends the loop. It has to come before the unload,
    // since entry_ points into the library.
    while (initialised_ > 0)
        deinit();
    if (handle_)
        lumeno_test::closeSharedLibrary(handle_);
}

bool Module::init()
{
    if (!entry_->init(path_.c_str()))
        return false;
    ++initialised_;
    return true;
}

void Module::deinit()
{
    // A deinit without a matching init stops here and does not reach the plug-in, so the entry's
    // own count stays balanced.
    if (initialised_ > 0) {
        --initialised_;
        entry_->deinit();
    }
}

const clap::PluginFactory* Module::factory() const
{
    return static_cast<const clap::PluginFactory*>(entry_->get_factory(clap::kPluginFactoryId));
}

bool Module::exports(const char* name) const { return sharedLibrarySymbol(handle_, name) != nullptr; }

// ---------------------------------------------------------------- host

Host::Host()
{
    record_.clap_version = clap::kVersion;
    // The callbacks find their Host through this address, so a Host cannot be copied and has to
    // outlive the plug-ins made with its record.
    record_.host_data = this;
    record_.name = "Lumeno test host";
    record_.vendor = "Quorrel";
    record_.url = "";
    record_.version = "1.0";
    record_.get_extension = extension;
    record_.request_restart = hostRequest;
    record_.request_process = hostRequest;
    record_.request_callback = hostRequest;
    params_.rescan = hostRescan;
    params_.clear = hostClear;
    params_.request_flush = hostRequest;
}

const void* LUMENO_CLAP_ABI Host::extension(const clap::Host* host, const char* id)
{
    Host& self = hostOf(host);
    ++self.calls;
    self.extensionsAsked.push_back(id ? id : "(null)");
    return id && std::strcmp(id, clap::kExtParams) == 0 ? &self.params_ : nullptr;
}

// ---------------------------------------------------------------- events

EventList::EventList()
{
    // The record points at this object's own vector, so events added later show through the same
    // record.
    input_.ctx = &events_;
    input_.size = listSize;
    input_.get = listGet;
}

clap::EventParamValue paramEvent(std::uint32_t time, clap::clap_id id, double value)
{
    clap::EventParamValue event{};
    event.header.size = sizeof event;
    event.header.time = time;
    event.header.space_id = clap::kCoreEventSpaceId;
    event.header.type = clap::kEventParamValue;
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return event;
}

void EventList::add(std::uint32_t time, clap::clap_id id, double value) { add(paramEvent(time, id, value)); }

void EventList::add(const clap::EventParamValue& event) { addRaw(&event, sizeof event); }

void EventList::addRaw(const void* bytes, std::size_t size)
{
    // Exactly the record's bytes, so that a read past them shows under
    // AddressSanitizer; a host's record holds at least a whole header.
    std::vector<std::uint8_t> storage(std::max(size, sizeof(clap::EventHeader)), 0);
    std::memcpy(storage.data(), bytes, size);
    // Moving hands over the heap block itself, so a header pointer given out by listGet stays
    // valid when events_ grows.
    events_.push_back(std::move(storage));
}

// ---------------------------------------------------------------- streams

InputStream::InputStream(std::vector<std::uint8_t> data) : bytes(std::move(data))
{
    record_.ctx = this;
    record_.read = streamRead;
}

OutputStream::OutputStream()
{
    record_.ctx = this;
    record_.write = streamWrite;
}

// ---------------------------------------------------------------- blocks

StereoBlock::StereoBlock(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                         const EventList* events)
    : inputs{inL, inR}, outputs{outL, outR}
{
    inPort.data32 = inputs;
    inPort.channel_count = 2;
    outPort.data32 = outputs;
    outPort.channel_count = 2;
    outPort.constant_mask = ~0ull;  // the plug-in must say what it wrote
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &inPort;
    process.audio_outputs = &outPort;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    // A null list is replaced by the empty member none, so the plug-in still gets a usable record.
    process.in_events = (events ? events : &none)->input();
}

// ---------------------------------------------------------------- instances

std::unique_ptr<Instance> Instance::create(const Module& module, const Host& host, const char* id, std::string& error)
{
    const clap::PluginFactory* factory = module.factory();
    if (!factory) {
        error = "no plug-in factory";
        return nullptr;
    }
    std::unique_ptr<Instance> instance(new Instance);
    // Stored before init is tried, so that a plug-in whose init fails is still destroyed through
    // ~Instance.
    instance->plugin_ = factory->create_plugin(factory, host.record(), id);
    if (!instance->plugin_) {
        error = std::string("create_plugin refused ") + id;
        return nullptr;
    }
    if (!instance->plugin_->init(instance->plugin_)) {
        error = "init failed";
        return nullptr;
    }
    return instance;
}

Instance::~Instance() { close(); }

const clap::PluginAudioPorts* Instance::audioPorts() const
{
    return static_cast<const clap::PluginAudioPorts*>(plugin_->get_extension(plugin_, clap::kExtAudioPorts));
}

const clap::PluginParams* Instance::params() const
{
    return static_cast<const clap::PluginParams*>(plugin_->get_extension(plugin_, clap::kExtParams));
}

const clap::PluginState* Instance::state() const
{
    return static_cast<const clap::PluginState*>(plugin_->get_extension(plugin_, clap::kExtState));
}

bool Instance::start(double rate, std::uint32_t maxFrames)
{
    if (!plugin_->activate(plugin_, rate, 1, maxFrames))
        return false;
    // Set between the two calls: if start_processing refuses, stop() still deactivates.
    active_ = true;
    if (!plugin_->start_processing(plugin_))
        return false;
    processing_ = true;
    return true;
}

void Instance::stop()
{
    // CLAP wants processing stopped before deactivation. The flags follow start() alone, so a
    // plug-in activated directly through plugin() is not deactivated here.
    if (processing_)
        plugin_->stop_processing(plugin_);
    if (active_)
        plugin_->deactivate(plugin_);
    processing_ = active_ = false;
}

std::int32_t Instance::process(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                               const EventList* events)
{
    StereoBlock block(inL, inR, outL, outR, frames, events);
    const std::int32_t status = plugin_->process(plugin_, &block.process);
    // The mask went in with every bit set, so a plug-in that leaves it alone is reported as
    // failing whatever status it gave. An empty block is exempt, as it has no output to describe.
    if (status != clap::kProcessError && frames > 0 && block.outPort.constant_mask != 0)
        return clap::kProcessError;  // Lumeno's output is never flagged constant
    return status;
}

double Instance::value(clap::clap_id id) const
{
    double value = -1.0;
    // -1 lies outside the range of host values, so a refused id cannot be taken for a real value.
    return params()->get_value(plugin_, id, &value) ? value : -1.0;
}

void Instance::close()
{
    if (!plugin_)
        return;
    // Destroying needs a plug-in that is no longer active. The null pointer set at the end makes a
    // second close(), such as the destructor's, do nothing.
    stop();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

}  // namespace claphost
