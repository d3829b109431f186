// A small VST3 host for the tests: loads a bundle as a host does (the
// module at the platform's place inside it, its load call, its factory) and
// drives instances through the interfaces alone. It sees the plug-in only
// through the ABI header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vst3abi.h"

namespace vst3host {

// Where the module of bundle NAME.vst3 lives on this platform:
// NAME.vst3/Contents/<arch>/NAME.<so|vst3>.
std::string modulePath(const std::string& bundle);

class Module {
public:
    // Null on failure, with the reason in error.
    static std::unique_ptr<Module> open(const std::string& bundle, std::string& error);
    // Releases the factory, calls the module's exit and unloads it.
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    vst3::IPluginFactory* factory() const { return factory_; }
    // Whether the module exports this name.
    bool exports(const char* name) const;
    // The factory's reference count after the host's own release; the
    // module stays loaded.
    vst3::uint32 releaseFactory();

private:
    Module() = default;
    void* handle_ = nullptr;
    bool entered_ = false;  // the module's load call said yes: its exit call is due
    vst3::IPluginFactory* factory_ = nullptr;
};

// Asks an object for an interface; null when it has none.
template <class Interface>
Interface* query(vst3::FUnknown* object, const vst3::Uid& iid)
{
    void* found = nullptr;
    if (!object || object->queryInterface(iid.bytes, &found) != vst3::kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// The host context passed to initialize: answers IHostApplication.
class HostApplication final : public vst3::IHostApplication {
public:
    vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    vst3::uint32 LUMENO_VST3_API addRef() override { return ++references_; }
    vst3::uint32 LUMENO_VST3_API release() override { return --references_; }
    vst3::tresult LUMENO_VST3_API getName(vst3::String128 name) override;
    vst3::tresult LUMENO_VST3_API createInstance(vst3::char8*, vst3::char8*, void** obj) override;
    // References the plug-in holds on the host context.
    vst3::uint32 heldByPlugin() const { return references_ - 1; }

private:
    vst3::uint32 references_ = 1;
};

// An IBStream over bytes in memory. Reads may be made to deliver at most
// `chunk` bytes per call, and to fail from a position on.
class MemoryStream final : public vst3::IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    vst3::uint32 LUMENO_VST3_API addRef() override { return 1; }
    vst3::uint32 LUMENO_VST3_API release() override { return 1; }
    vst3::tresult LUMENO_VST3_API read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult LUMENO_VST3_API write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult LUMENO_VST3_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult LUMENO_VST3_API tell(vst3::int64* pos) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }
    std::size_t position() const { return position_; }

    std::size_t chunk = SIZE_MAX;     // most bytes one read or write moves
    std::size_t failFrom = SIZE_MAX;  // reads and writes at or past this position fail
    bool reportTooMany = false;       // a read claims one byte more than it was asked for

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// One parameter's changes within a block.
class ValueQueue final : public vst3::IParamValueQueue {
public:
    explicit ValueQueue(vst3::ParamID id) : id_(id) {}
    vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    vst3::uint32 LUMENO_VST3_API addRef() override { return 1; }
    vst3::uint32 LUMENO_VST3_API release() override { return 1; }
    vst3::ParamID LUMENO_VST3_API getParameterId() override { return id_; }
    vst3::int32 LUMENO_VST3_API getPointCount() override { return static_cast<vst3::int32>(points_.size()); }
    vst3::tresult LUMENO_VST3_API getPoint(vst3::int32 index, vst3::int32& sampleOffset,
                                           vst3::ParamValue& value) override;
    vst3::tresult LUMENO_VST3_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value,
                                           vst3::int32& index) override;

private:
    struct Point {
        vst3::int32 offset;
        vst3::ParamValue value;
    };
    vst3::ParamID id_;
    std::vector<Point> points_;
};

// The changes of one block, as a host hands them to process().
class ParameterChanges final : public vst3::IParameterChanges {
public:
    vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    vst3::uint32 LUMENO_VST3_API addRef() override { return 1; }
    vst3::uint32 LUMENO_VST3_API release() override { return 1; }
    vst3::int32 LUMENO_VST3_API getParameterCount() override { return static_cast<vst3::int32>(queues_.size()); }
    vst3::IParamValueQueue* LUMENO_VST3_API getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* LUMENO_VST3_API addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    // A point in the queue of parameter id (the queue made if new).
    void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);

private:
    std::vector<std::unique_ptr<ValueQueue>> queues_;
};

// A stereo block as a host hands it over: one bus each way, two channels of
// 32-bit floats (the same buffers in and out, if wanted). data points into
// the block itself, so a block stays where it was made.
struct StereoBlock {
    StereoBlock(float* inL, float* inR, float* outL, float* outR, vst3::int32 frames, vst3::IParameterChanges* changes);
    // The same block of 64-bit samples (kSample64).
    StereoBlock(double* inL, double* inR, double* outL, double* outR, vst3::int32 frames,
                vst3::IParameterChanges* changes);
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    double* inputs64[2] = {nullptr, nullptr};
    double* outputs64[2] = {nullptr, nullptr};
    vst3::AudioBusBuffers inBus{};
    vst3::AudioBusBuffers outBus{};
    vst3::ProcessData data{};
};

// An instance made through the factory, with its three interfaces. close()
// terminates it and drops every reference; it returns the count the last
// release reported (0 when nothing leaked).
class Instance {
public:
    static std::unique_ptr<Instance> create(Module& module, const vst3::Uid& classId, HostApplication* host,
                                            std::string& error);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    vst3::IComponent* component() const { return component_; }
    vst3::IAudioProcessor* processor() const { return processor_; }
    vst3::IEditController* controller() const { return controller_; }
    vst3::uint32 close();

    // The host's usual road to processing: setup, buses, arrangement,
    // active, processing on. False when the plug-in refused a step.
    bool startProcessing(vst3::int32 maxBlock, vst3::SampleRate rate = 44100.0,
                         vst3::int32 sampleSize = vst3::kSample32);
    // One block, stereo in and out (which may be the same buffers), of
    // 32-bit or 64-bit samples. Returns process()'s result, or
    // kInternalError when the output's silence flags do not say exactly
    // which channels came out all zeros.
    vst3::tresult process(float* inL, float* inR, float* outL, float* outR, vst3::int32 frames,
                          vst3::IParameterChanges* changes = nullptr);
    vst3::tresult process(double* inL, double* inR, double* outL, double* outR, vst3::int32 frames,
                          vst3::IParameterChanges* changes = nullptr);

private:
    Instance() = default;
    vst3::IComponent* component_ = nullptr;
    vst3::IAudioProcessor* processor_ = nullptr;
    vst3::IEditController* controller_ = nullptr;
    bool processing_ = false;
};

// Bit c set for each channel c whose first frames samples are all zeros.
template <class Sample>
vst3::uint64 silentChannels(Sample* const* channels, vst3::int32 frames)
{
    vst3::uint64 flags = 0;
    for (int c = 0; c < 2; ++c) {
        bool silent = true;
        for (vst3::int32 n = 0; n < frames; ++n)
            silent = silent && channels[c][n] == 0;
        flags |= silent ? vst3::uint64{1} << c : 0;
    }
    return flags;
}

// A String128 or other UTF-16 buffer as ASCII text, up to its terminator.
std::string ascii(const vst3::char16* text, std::size_t capacity);

}  // namespace vst3host
