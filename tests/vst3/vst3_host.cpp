/*
 * Plays the host's side of VST3 for the tests. Module::open loads the library and obtains the
 * factory, Instance::create makes an object from it and initializes it, startProcessing switches
 * it on, process runs one block at a time, and close undoes it all. An Instance must be closed
 * before its Module goes, because the object's code lives in the loaded library. The stream, queue
 * and change-list objects belong to the test and ignore reference counting; only HostApplication
 * counts, so that a context the plug-in keeps can be noticed.
 */
#include "vst3_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared_library.h"

namespace vst3host {
namespace {

using namespace vst3;

#if defined(_WIN32)
// _WIN32 is defined for 64-bit Windows as well, so the pointer size tells the two folders apart.
constexpr const char* kArchitecture = sizeof(void*) == 4 ? "x86-win" : "x86_64-win";
constexpr const char* kModuleSuffix = ".vst3";
#elif defined(__i386__)
constexpr const char* kArchitecture = "i686-linux";
constexpr const char* kModuleSuffix = ".so";
#elif defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64-linux";
constexpr const char* kModuleSuffix = ".so";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
constexpr const char* kModuleSuffix = ".so";
#else
#error "no VST3 bundle folder known for this target"
#endif

using ModuleCall = bool (*)();
using ModuleEntryCall = bool (*)(void*);
using lumeno_test::sharedLibrarySymbol;

}  // namespace

std::string modulePath(const std::string& bundle)
{
    std::string stem = bundle;
    // Trailing separators would leave an empty name after the last slash. On x86-64 Linux,
    // "/x/Name.vst3/" becomes "/x/Name.vst3/Contents/x86_64-linux/Name.so".
    while (!stem.empty() && (stem.back() == '/' || stem.back() == '\\'))
        stem.pop_back();
    const std::size_t slash = stem.find_last_of("/\\");
    std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    // A name that is nothing but the suffix is kept, since stripping it would leave no file name.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    return stem + "/Contents/" + kArchitecture + "/" + name + kModuleSuffix;
}

std::unique_ptr<Module> Module::open(const std::string& bundle, std::string& error)
{
    const std::string path = modulePath(bundle);
    // Held by unique_ptr from the start, so each early return below runs the destructor, which
    // unloads the library and calls the exit function only if entered_ was set.
    std::unique_ptr<Module> module(new Module);
    module->handle_ = lumeno_test::openSharedLibrary(path, error);
    if (!module->handle_)
        return nullptr;
#if defined(_WIN32)
    // Optional on Windows; called when present, as hosts do.
    if (auto init = reinterpret_cast<ModuleCall>(sharedLibrarySymbol(module->handle_, "InitDll")); init && !init()) {
        error = path + ": InitDll returned false";
        return nullptr;
    }
    // Set even when InitDll is not exported, so ExitDll is still called if the module has one.
    module->entered_ = true;
#else
    auto entry = reinterpret_cast<ModuleEntryCall>(sharedLibrarySymbol(module->handle_, "ModuleEntry"));
    if (!entry || !sharedLibrarySymbol(module->handle_, "ModuleExit")) {
        error = path + ": ModuleEntry or ModuleExit is missing";
        return nullptr;
    }
    if (!entry(module->handle_)) {
        error = path + ": ModuleEntry returned false";
        return nullptr;
    }
    module->entered_ = true;
#endif
    auto getFactory = reinterpret_cast<GetFactoryProc>(sharedLibrarySymbol(module->handle_, "GetPluginFactory"));
    if (!getFactory) {
        error = path + ": GetPluginFactory is missing";
        return nullptr;
    }
    // This reference belongs to the Module and is given back once, either by releaseFactory or by
    // the destructor.
    module->factory_ = getFactory();
    if (!module->factory_) {
        error = path + ": GetPluginFactory returned null";
        return nullptr;
    }
    return module;
}

Module::~Module()
{
    // The order matters: the factory's release and the exit function are code inside the library,
    // so both must run before it is unloaded. A false from the exit call can only be printed, as a
    // destructor returns nothing.
    if (factory_)
        factory_->release();
    if (!handle_)
        return;
#if defined(_WIN32)
    const char* exitName = "ExitDll";
#else
    const char* exitName = "ModuleExit";
#endif
    if (auto exit = reinterpret_cast<ModuleCall>(sharedLibrarySymbol(handle_, exitName)); exit && entered_ && !exit())
        std::fprintf(stderr, "%s returned false\n", exitName);
    lumeno_test::closeSharedLibrary(handle_);
}

bool Module::exports(const char* name) const { return sharedLibrarySymbol(handle_, name) != nullptr; }

uint32 Module::releaseFactory()
{
    // The factory must not have been released already. Clearing the pointer keeps the destructor
    // from releasing it a second time; from here on factory() returns null.
    const uint32 left = factory_->release();
    factory_ = nullptr;
    return left;
}

// ---------------------------------------------------------------- host objects

tresult HostApplication::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!sameUid(iid, kFUnknownIid) && !sameUid(iid, kIHostApplicationIid))
        return kNoInterface;
    *obj = static_cast<IHostApplication*>(this);
    // Counted, unlike in the stream and queue classes below, because heldByPlugin reports the
    // references beyond the host's own one.
    addRef();
    return kResultOk;
}

tresult HostApplication::getName(String128 name)
{
    const char* text = "Lumeno test host";
    std::size_t i = 0;
    for (; text[i]; ++i)
        name[i] = static_cast<char16>(text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult HostApplication::createInstance(char8*, char8*, void** obj)
{
    if (obj)
        *obj = nullptr;
    return kNotImplemented;
}

tresult MemoryStream::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = sameUid(iid, kFUnknownIid) || sameUid(iid, kIBStreamIid) ? static_cast<IBStream*>(this) : nullptr;
    return *obj ? kResultOk : kNoInterface;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    // Tested before the size, so even a read of zero bytes fails from here on. With failFrom at
    // the end of the data, reading exactly the data succeeds and one more read fails.
    if (position_ >= failFrom)
        return kInternalError;
    // The smallest limit wins: with 10 bytes, position 4, failFrom 7 and 8 bytes asked for, 3 are
    // delivered and the next read fails. The inner min keeps the subtraction from wrapping when a
    // seek went past the end. A short or empty read still returns kResultOk, so the caller must
    // look at the count.
    std::size_t count = std::min({static_cast<std::size_t>(numBytes),
                                  bytes_.size() - std::min(position_, bytes_.size()), chunk, failFrom - position_});
    if (count > 0)  // an empty vector's data() may be null
        std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    // With reportTooMany the sum is numBytes + 1 whatever was copied; the position still moves by
    // the true count.
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(count) + (reportTooMany ? numBytes + 1 - static_cast<int32>(count) : 0);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    if (position_ >= failFrom)
        return kInternalError;
    const std::size_t count = std::min({static_cast<std::size_t>(numBytes), chunk, failFrom - position_});
    // Writing over existing bytes keeps the length; writing past the end grows the vector, and a
    // gap left by an earlier seek is filled with zeros.
    if (bytes_.size() < position_ + count)
        bytes_.resize(position_ + count);
    if (count > 0)
        std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    if (numBytesWritten)
        *numBytesWritten = static_cast<int32>(count);
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    const int64 base = mode == kIBSeekSet   ? 0
                       : mode == kIBSeekCur ? static_cast<int64>(position_)
                                            : static_cast<int64>(bytes_.size());
    // An unknown mode got the end as its base above, so it has to be turned away here. A refusal
    // leaves the position alone, while a position past the end is accepted.
    if ((mode != kIBSeekSet && mode != kIBSeekCur && mode != kIBSeekEnd) || base + pos < 0)
        return kInvalidArgument;
    position_ = static_cast<std::size_t>(base + pos);
    if (result)
        *result = static_cast<int64>(position_);
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = static_cast<int64>(position_);
    return kResultOk;
}

tresult ValueQueue::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = sameUid(iid, kFUnknownIid) || sameUid(iid, kIParamValueQueueIid) ? static_cast<IParamValueQueue*>(this)
                                                                            : nullptr;
    return *obj ? kResultOk : kNoInterface;
}

tresult ValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size())
        return kInvalidArgument;
    sampleOffset = points_[static_cast<std::size_t>(index)].offset;
    value = points_[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult ValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Points stay in the order they are added, neither sorted by offset nor merged, so a test that
    // wants ascending offsets must add them that way.
    index = static_cast<int32>(points_.size());
    points_.push_back(Point{sampleOffset, value});
    return kResultOk;
}

tresult ParameterChanges::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = sameUid(iid, kFUnknownIid) || sameUid(iid, kIParameterChangesIid) ? static_cast<IParameterChanges*>(this)
                                                                             : nullptr;
    return *obj ? kResultOk : kNoInterface;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= queues_.size())
        return nullptr;
    return queues_[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // One queue for each id: asking again for a known id returns the existing queue. The queues
    // are held by pointer, so those already handed out stay valid when the list grows.
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    index = static_cast<int32>(queues_.size());
    queues_.push_back(std::make_unique<ValueQueue>(id));
    return queues_.back().get();
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value)
{
    // Receives first the queue's index, then the point's; neither is needed here.
    int32 index = 0;
    addParameterData(id, index)->addPoint(offset, value, index);
}

// ---------------------------------------------------------------- instances

std::unique_ptr<Instance> Instance::create(Module& module, const Uid& classId, HostApplication* host,
                                           std::string& error)
{
    // Each failure below returns null and destroys this object, whose destructor closes whatever
    // interfaces were obtained so far.
    std::unique_ptr<Instance> instance(new Instance);
    void* made = nullptr;
    const tresult result = module.factory()->createInstance(classId.bytes, kIComponentIid.bytes, &made);
    if (result != kResultOk || !made) {
        error = "createInstance failed: " + std::to_string(result);
        return nullptr;
    }
    instance->component_ = static_cast<IComponent*>(made);
    if (instance->component_->initialize(host) != kResultOk) {
        error = "the component's initialize failed";
        return nullptr;
    }
    // Each successful query is taken to add a reference of its own, which close() gives back
    // separately.
    instance->processor_ = query<IAudioProcessor>(instance->component_, kIAudioProcessorIid);
    instance->controller_ = query<IEditController>(instance->component_, kIEditControllerIid);
    if (!instance->processor_ || !instance->controller_) {
        error = "the component is not also an audio processor and an edit controller";
        return nullptr;
    }
    // As Ardour does: the same object initialized a second time, as controller.
    if (instance->controller_->initialize(host) != kResultOk) {
        error = "the controller's initialize failed";
        return nullptr;
    }
    return instance;
}

Instance::~Instance() { close(); }

uint32 Instance::close()
{
    // Makes a second close harmless, including the one from the destructor after a test has closed
    // the instance itself.
    if (!component_)
        return 0;
    if (processing_) {
        processor_->setProcessing(0);
        component_->setActive(0);
        processing_ = false;
    }
    uint32 left = 0;
    // The object was initialized twice, as component and as controller, so it is terminated twice.
    // The component's reference goes last, so that the count its release returns covers the other
    // two.
    if (controller_) {
        controller_->terminate();
        controller_->release();
    }
    if (processor_)
        processor_->release();
    component_->terminate();
    left = component_->release();
    component_ = nullptr;
    processor_ = nullptr;
    controller_ = nullptr;
    return left;
}

bool Instance::startProcessing(int32 maxBlock, SampleRate rate, int32 sampleSize)
{
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
    SpeakerArrangement in = kStereo;
    SpeakerArrangement out = kStereo;
    // The chain stops at the first refusal, so the order is part of the behaviour. Setup and bus
    // arrangement come before setActive(1) because VST3 wants them done while the component is
    // inactive. close() stops processing only when the whole chain succeeded.
    if (processor_->setupProcessing(setup) != kResultOk || component_->activateBus(kAudio, kInput, 0, 1) != kResultOk ||
        component_->activateBus(kAudio, kOutput, 0, 1) != kResultOk ||
        processor_->setBusArrangements(&in, 1, &out, 1) != kResultTrue || component_->setActive(1) != kResultOk ||
        processor_->setProcessing(1) != kResultOk)
        return false;
    processing_ = true;
    return true;
}

// The cast picks the float constructor, as a bare nullptr would fit both overloads. That one fills
// in the common fields; the 64-bit pointers and sample size must be set after it, or it would
// overwrite them.
StereoBlock::StereoBlock(double* inL, double* inR, double* outL, double* outR, int32 frames, IParameterChanges* changes)
    : StereoBlock(static_cast<float*>(nullptr), nullptr, nullptr, nullptr, frames, changes)
{
    inputs64[0] = inL;
    inputs64[1] = inR;
    outputs64[0] = outL;
    outputs64[1] = outR;
    inBus.channelBuffers64 = inputs64;
    outBus.channelBuffers64 = outputs64;
    data.symbolicSampleSize = kSample64;
}

StereoBlock::StereoBlock(float* inL, float* inR, float* outL, float* outR, int32 frames, IParameterChanges* changes)
    : inputs{inL, inR}, outputs{outL, outR}
{
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
}

tresult Instance::process(float* inL, float* inR, float* outL, float* outR, int32 frames, IParameterChanges* changes)
{
    StereoBlock block(inL, inR, outL, outR, frames, changes);
    block.outBus.silenceFlags = ~0ull;  // the plug-in must say what it wrote
    const tresult result = processor_->process(block.data);
    // The expected flags use only bits 0 and 1: a silent left channel beside a sounding right one
    // gives 1. The all-ones preset can therefore never match, and a plug-in that leaves the flags
    // untouched fails. An empty block is not checked, since without samples both channels would
    // count as silent.
    if (result == kResultOk && frames > 0 && block.outBus.silenceFlags != silentChannels(block.outputs, frames))
        return kInternalError;
    return result;
}

tresult Instance::process(double* inL, double* inR, double* outL, double* outR, int32 frames,
                          IParameterChanges* changes)
{
    StereoBlock block(inL, inR, outL, outR, frames, changes);
    block.outBus.silenceFlags = ~0ull;
    const tresult result = processor_->process(block.data);
    // Reads the 64-bit buffers, because the 32-bit pointers are null in this kind of block.
    if (result == kResultOk && frames > 0 && block.outBus.silenceFlags != silentChannels(block.outputs64, frames))
        return kInternalError;
    return result;
}

std::string ascii(const char16* text, std::size_t capacity)
{
    std::string out;
    // The capacity bounds the scan when there is no terminator. Each unit outside ASCII becomes
    // one '?', so a surrogate pair gives two.
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

}  // namespace vst3host
