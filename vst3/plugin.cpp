#include "plugin.h"

#include <cstring>

#include "audio_buffers.h"
#include "change_cursor.h"
#include "fpenv.h"
#include "state_record.h"
#include "streams.h"
#include "text_parse.h"
#include "utf16.h"
#include "vst2_state.h"

namespace lumeno_vst3 {
namespace {

using namespace vst3;

// The audio bus's two channel pointers, when the host gave them; Sample is
// float or double, by the block's sample size.
template <class Sample>
bool stereoChannels(const AudioBusBuffers* buses, int32 count, Sample* channels[2])
{
    if (count < 1 || !buses || buses[0].numChannels < 2)
        return false;
    Sample* const* buffers = nullptr;
    if constexpr (sizeof(Sample) == sizeof(double))
        buffers = buses[0].channelBuffers64;
    else
        buffers = buses[0].channelBuffers32;
    if (!buffers)
        return false;
    channels[0] = buffers[0];
    channels[1] = buffers[1];
    return channels[0] && channels[1];
}

}  // namespace

Plugin::Plugin(const lumeno::Edition& edition)
    : references_(1), engine_(edition), takesVst2State_(takesVst2State(edition.number))
{
}

tresult Plugin::queryInterface(const char8* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (sameUid(iid, kFUnknownIid) || sameUid(iid, kIPluginBaseIid) || sameUid(iid, kIComponentIid))
        *obj = static_cast<IComponent*>(this);
    else if (sameUid(iid, kIAudioProcessorIid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, kIEditControllerIid))
        *obj = static_cast<IEditController*>(this);
    else if (sameUid(iid, kIProcessContextRequirementsIid))
        *obj = static_cast<IProcessContextRequirements*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 Plugin::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Plugin::release()
{
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult Plugin::initialize(FUnknown*) { return kResultOk; }
tresult Plugin::terminate() { return kResultOk; }

// ---------------------------------------------------------------- component

tresult Plugin::getControllerClassId(char8* classId)
{
    // The component is its own controller: there is no second class.
    if (classId)
        std::memset(classId, 0, 16);
    return kResultFalse;
}

tresult Plugin::setIoMode(int32) { return kResultOk; }

int32 Plugin::getBusCount(int32 type, int32 dir) { return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0; }

tresult Plugin::getBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus)
{
    if (type != kAudio || (dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = 2;
    copyToUtf16(dir == kInput ? "Stereo In" : "Stereo Out", bus.name, 128);
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    return kResultOk;
}

tresult Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult Plugin::activateBus(int32 type, int32 dir, int32 index, TBool)
{
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0 ? kResultOk : kInvalidArgument;
}

tresult Plugin::setActive(TBool state)
{
    // Hosts activate after a stop, a jump or a new setup: nothing of the
    // last run's sound is left in the filters.
    if (state)
        engine_.reset();
    return kResultOk;
}

// The readers compare and clamp the saved floats themselves: in the
// plug-in's environment, where a subnormal is not read as zero.
tresult Plugin::loadComponentState(IBStream* state)
{
    ScopedPluginFpEnv fpEnv;
    if (!state)
        return kInvalidArgument;
    // Room for every form either reader takes; our own record must fill the
    // stream exactly, so a longer stream is not ours.
    static_assert(kMaxVst2StateBytes > lumeno::kMaxStateBytes, "our own record fits");
    int64 start = 0;
    const bool canRewind = state->tell(&start) == kResultOk;
    std::uint8_t bytes[kMaxVst2StateBytes];
    const long size = readUpTo(*state, bytes, sizeof bytes);
    float values[lumeno::kMaxParameters];
    // Both readers see the stream from where the host put it.
    const bool loaded =
        size >= 0 &&
        ((takesVst2State_ && decodeVst2State(engine_.edition(), bytes, static_cast<std::size_t>(size), values)) ||
         lumeno::decodeState(engine_.edition(), bytes, static_cast<std::size_t>(size), values));
    if (!loaded) {
        // Refused with nothing changed, the stream's position included.
        if (canRewind)
            state->seek(start, kIBSeekSet, nullptr);
        return kResultFalse;
    }
    for (int i = 0; i < engine_.numParameters(); ++i)
        engine_.setParameter(i, values[i]);
    return kResultOk;
}

tresult Plugin::saveComponentState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    float values[lumeno::kMaxParameters];
    for (int i = 0; i < engine_.numParameters(); ++i)
        values[i] = engine_.getParameter(i);
    std::uint8_t bytes[lumeno::kMaxStateBytes];
    const std::size_t size = lumeno::encodeState(engine_.edition(), values, bytes);
    return writeAll(*state, bytes, size) ? kResultOk : kResultFalse;
}

// ---------------------------------------------------------------- processor

tresult Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts)
{
    const bool stereo =
        numIns == 1 && numOuts == 1 && inputs && outputs && inputs[0] == kStereo && outputs[0] == kStereo;
    return stereo ? kResultTrue : kResultFalse;
}

tresult Plugin::getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr)
{
    if ((dir != kInput && dir != kOutput) || index != 0)
        return kInvalidArgument;
    arr = kStereo;
    return kResultOk;
}

tresult Plugin::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 Plugin::getLatencySamples() { return 0; }

tresult Plugin::setupProcessing(ProcessSetup& setup)
{
    // The designs run at the engine's own rate: the host's never reaches them.
    if (setup.symbolicSampleSize == kSample32)
        return kResultOk;
    if (setup.symbolicSampleSize == kSample64)
        return scratch64_.reserve(setup.maxSamplesPerBlock) ? kResultOk : kResultFalse;
    return kResultFalse;
}

tresult Plugin::setProcessing(TBool) { return kResultOk; }

// The engine sets the floating-point environment of each of its calls, the
// pieces between the parameter changes included.
tresult Plugin::process(ProcessData& data)
{
    if (data.numSamples < 0)
        return kInvalidArgument;
    if (data.symbolicSampleSize == kSample64)
        return processDoubles(data);
    if (data.symbolicSampleSize != kSample32)
        return kInvalidArgument;
    float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const bool haveOutputs = stereoChannels(data.outputs, data.numOutputs, outputs);
    const bool haveAudio = haveOutputs && stereoChannels(data.inputs, data.numInputs, inputs);
    processBlock(data, inputs, haveOutputs ? outputs : nullptr, haveAudio);
    return kResultOk;
}

// Each double rounded to float, the float path, the results widened: the
// same bits as a host converting for a 32-bit plug-in would get, in place
// or not, and whichever channels alias.
tresult Plugin::processDoubles(ProcessData& data)
{
    // The conversions are ours: rounded as the processing rounds.
    ScopedProcessingFpEnv fpEnv;
    double* inputs[2] = {nullptr, nullptr};
    double* outputs[2] = {nullptr, nullptr};
    const bool haveOutputs = stereoChannels(data.outputs, data.numOutputs, outputs);
    const bool haveAudio = haveOutputs && stereoChannels(data.inputs, data.numInputs, inputs);
    if (haveOutputs && data.numSamples > scratch64_.capacity())
        return kInvalidArgument;  // longer than the host's own maximum
    float* const* block = scratch64_.channels();
    if (haveAudio) {
        narrow(inputs[0], block[0], data.numSamples);
        narrow(inputs[1], block[1], data.numSamples);
    }
    float* floats[2] = {block[0], block[1]};
    processBlock(data, floats, haveOutputs ? floats : nullptr, haveAudio);
    if (haveOutputs) {
        widen(block[0], outputs[0], data.numSamples);
        widen(block[1], outputs[1], data.numSamples);
    }
    return kResultOk;
}

// The block's changes and audio; without input, silence. Each output whose
// block is all zeros is flagged silent.
void Plugin::processBlock(ProcessData& data, float* const* inputs, float* const* outputs, bool haveAudio)
{
    processWithChanges(data.inputParameterChanges, inputs, outputs, haveAudio ? data.numSamples : 0);
    if (!outputs || data.numSamples == 0)
        return;
    if (!haveAudio) {
        // No input to process (a host may switch the input bus off).
        std::memset(outputs[0], 0, sizeof(float) * static_cast<std::size_t>(data.numSamples));
        std::memset(outputs[1], 0, sizeof(float) * static_cast<std::size_t>(data.numSamples));
    }
    data.outputs[0].silenceFlags = silenceFlagsOf(outputs, 2, data.numSamples);
}

// Each change takes effect at its sample offset: the block is processed in
// pieces between the offsets, as a VST2 host that called setParameter
// between two shorter blocks would have it.
void Plugin::processWithChanges(IParameterChanges* changes, float* const* inputs, float* const* outputs, int32 frames)
{
    ChangeCursor cursor(changes, engine_.numParameters());
    int32 done = 0;
    for (;;) {
        int32 offset = 0;
        const bool more = cursor.next(done, offset);
        const int32 until = more && offset < frames ? offset : frames;
        if (until > done) {
            const float* in[2] = {inputs[0] + done, inputs[1] + done};
            float* out[2] = {outputs[0] + done, outputs[1] + done};
            engine_.process(in, out, until - done);
            done = until;
        }
        if (!more)
            break;
        cursor.applyUpTo(offset, [this](ParamID id, ParamValue value) { setFromNormalized(id, value); });
    }
}

uint32 Plugin::getTailSamples() { return kNoTail; }

// ---------------------------------------------------------------- controller

bool Plugin::isParameter(ParamID id) const { return id < static_cast<ParamID>(engine_.numParameters()); }

bool Plugin::setFromNormalized(ParamID id, ParamValue value)
{
    return isParameter(id) && engine_.setNormalized(static_cast<int>(id), value);
}

tresult Plugin::setComponentState(IBStream* state)
{
    // The controller's values are the component's: what setState accepts.
    return loadComponentState(state);
}

// The controller keeps nothing of its own: its state is empty.
tresult Plugin::loadControllerState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    std::uint8_t byte = 0;
    return readUpTo(*state, &byte, 1) == 0 ? kResultOk : kResultFalse;
}

tresult Plugin::saveControllerState(IBStream* state) { return state ? kResultOk : kInvalidArgument; }

int32 Plugin::getParameterCount() { return engine_.numParameters(); }

tresult Plugin::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    const lumeno::ParameterInfo* parameter = engine_.parameter(paramIndex);
    if (!parameter)
        return kInvalidArgument;
    info.id = static_cast<ParamID>(paramIndex);
    copyToUtf16(parameter->name, info.title, 128);
    copyToUtf16(parameter->shortName, info.shortTitle, 128);
    copyToUtf16(parameter->label, info.units, 128);
    info.stepCount = 0;
    info.defaultNormalizedValue = parameter->defaultValue;
    info.unitId = 0;
    info.flags = kCanAutomate;
    return kResultOk;
}

tresult Plugin::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    char text[lumeno::Engine::kTextLength + 1];
    if (!string || !isParameter(id) ||
        !engine_.displayTextOfNormalized(static_cast<int>(id), valueNormalized, text, lumeno::Engine::kTextLength))
        return kInvalidArgument;
    copyToUtf16(text, string, 128);
    return kResultOk;
}

// What a user types into a host's generic editor (text_parse.h). The value
// is widened in the plug-in's environment, where a subnormal is kept.
tresult Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    ScopedPluginFpEnv fpEnv;
    char text[128];
    float hostValue = 0.0f;
    if (!string || !isParameter(id) || !asciiFromUtf16(string, text, sizeof text))
        return kInvalidArgument;
    if (!lumeno::hostValueFromText(engine_, static_cast<int>(id), text, &hostValue))
        return kResultFalse;
    valueNormalized = hostValue;
    return kResultOk;
}

// Plain and normalized are one number: the host value.
ParamValue Plugin::normalizedParamToPlain(ParamID, ParamValue valueNormalized) { return valueNormalized; }
ParamValue Plugin::plainParamToNormalized(ParamID, ParamValue plainValue) { return plainValue; }

ParamValue Plugin::getParamNormalized(ParamID id)
{
    return isParameter(id) ? engine_.normalized(static_cast<int>(id)) : 0.0;
}

tresult Plugin::setParamNormalized(ParamID id, ParamValue value)
{
    return setFromNormalized(id, value) ? kResultOk : kInvalidArgument;
}

tresult Plugin::setComponentHandler(IComponentHandler*) { return kResultOk; }

IPlugView* Plugin::createView(FIDString) { return nullptr; }

uint32 Plugin::getProcessContextRequirements() { return 0; }

}  // namespace lumeno_vst3
