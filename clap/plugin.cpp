#include "plugin.h"

#include <cstring>
#include <new>

#include "engine.h"
#include "event_cursor.h"
#include "fpenv.h"
#include "host_entry.h"
#include "state_record.h"
#include "streams.h"
#include "text.h"
#include "text_parse.h"

namespace lumeno_clap {
namespace {

using lumeno::Engine;

// What the host last did with the instance: only the calls each state
// allows do anything.
struct Instance {
    Instance(const clap::PluginDescriptor* descriptor, const clap::Host* host, const lumeno::Edition& edition)
        : host(host), engine(edition)
    {
        record.desc = descriptor;
        record.plugin_data = this;
    }

    clap::Plugin record{};
    const clap::Host* host;
    const clap::HostParams* hostParams = nullptr;
    Engine engine;
    bool initialised = false;
    bool active = false;
};

Instance& self(const clap::Plugin* plugin) { return *static_cast<Instance*>(plugin->plugin_data); }

bool isParameter(const Instance& instance, clap::clap_id id)
{
    return id < static_cast<clap::clap_id>(instance.engine.numParameters());
}

// A parameter event for one of our ids, whatever its address fields say.
// CLAP hosts keep values as doubles within the range we declare, 0 to 1:
// the engine's normalized values, the VST2 host value as a double.
void applyEvent(Instance& instance, const clap::EventParamValue& event)
{
    if (isParameter(instance, event.param_id))
        instance.engine.setNormalized(static_cast<int>(event.param_id), event.value);
}

// ---------------------------------------------------------------- lifecycle

LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI init(const clap::Plugin* plugin)
{
    Instance& instance = self(plugin);
    if (instance.initialised)
        return false;
    instance.initialised = true;
    // Told after a state load, so that a host's generic editor shows the
    // loaded values.
    if (instance.host && instance.host->get_extension)
        instance.hostParams =
            static_cast<const clap::HostParams*>(instance.host->get_extension(instance.host, clap::kExtParams));
    return true;
}

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI destroy(const clap::Plugin* plugin) { delete &self(plugin); }

// The host's rate does not reach the designs: they run at the engine's
// design rate, as in the VST2 build, so every format sounds the same.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI activate(const clap::Plugin* plugin, double, std::uint32_t, std::uint32_t)
{
    Instance& instance = self(plugin);
    if (!instance.initialised || instance.active)
        return false;
    // A host activates after a stop, a jump or a new setup: nothing of the
    // last run's sound is left in the filters.
    instance.engine.reset();
    instance.active = true;
    return true;
}

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI deactivate(const clap::Plugin* plugin) { self(plugin).active = false; }

// Processing needs nothing beyond activation: blocks run whenever active.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI startProcessing(const clap::Plugin* plugin) { return self(plugin).active; }

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI stopProcessing(const clap::Plugin*) {}

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI reset(const clap::Plugin* plugin)
{
    Instance& instance = self(plugin);
    if (instance.active)
        instance.engine.reset();
}

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI onMainThread(const clap::Plugin*) {}

// ---------------------------------------------------------------- processing

// The block's main stereo port of this direction, when the host gave one.
bool stereoChannels(const clap::AudioBuffer* buffers, std::uint32_t count, float* channels[2])
{
    if (count < 1 || !buffers || buffers[0].channel_count < 2 || !buffers[0].data32)
        return false;
    channels[0] = buffers[0].data32[0];
    channels[1] = buffers[0].data32[1];
    return channels[0] && channels[1];
}

void run(Engine& engine, float* const* inputs, float* const* outputs, std::uint32_t from, std::uint32_t to)
{
    // One engine call takes at most INT_MAX frames; hosts give far fewer.
    constexpr std::uint32_t kMaxCall = 1u << 30;
    while (from < to) {
        const std::uint32_t count = to - from < kMaxCall ? to - from : kMaxCall;
        const float* in[2] = {inputs[0] + from, inputs[1] + from};
        float* out[2] = {outputs[0] + from, outputs[1] + from};
        engine.process(in, out, static_cast<int>(count));
        from += count;
    }
}

// Audio thread: no lock, no allocation, nothing that blocks. Each parameter
// event takes effect at its sample offset: the block is processed in pieces
// between the offsets, as a VST2 host that called setParameter between two
// shorter blocks would have it. An event past the block's end holds from
// the next block.
LUMENO_HOST_ENTRY std::int32_t LUMENO_CLAP_ABI process(const clap::Plugin* plugin, const clap::Process* block)
{
    Instance& instance = self(plugin);
    if (!instance.active || !block)
        return clap::kProcessError;
    const std::uint32_t frames = block->frames_count;
    float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const bool haveOutputs = stereoChannels(block->audio_outputs, block->audio_outputs_count, outputs);
    const bool haveAudio = haveOutputs && stereoChannels(block->audio_inputs, block->audio_inputs_count, inputs);
    const std::uint32_t audioFrames = haveAudio ? frames : 0;

    EventCursor events(block->in_events);
    std::uint32_t done = 0;
    while (const clap::EventParamValue* event = events.next()) {
        const std::uint32_t at = event->header.time < audioFrames ? event->header.time : audioFrames;
        if (at > done) {
            run(instance.engine, inputs, outputs, done, at);
            done = at;
        }
        applyEvent(instance, *event);
    }
    run(instance.engine, inputs, outputs, done, audioFrames);

    if (haveOutputs && frames > 0) {
        block->audio_outputs[0].constant_mask = 0;
        if (!haveAudio) {
            // No input to process: silence, as from a plug-in with nothing in.
            std::memset(outputs[0], 0, sizeof(float) * frames);
            std::memset(outputs[1], 0, sizeof(float) * frames);
        }
    }
    return clap::kProcessContinue;
}

// ---------------------------------------------------------------- audio ports

constexpr clap::clap_id kInputPortId = 0;
constexpr clap::clap_id kOutputPortId = 1;

LUMENO_HOST_ENTRY std::uint32_t LUMENO_CLAP_ABI portCount(const clap::Plugin*, bool) { return 1; }

// One stereo main port each way. The engine reads each frame of both
// channels before it writes that frame, so the host may hand it one buffer
// for input and output.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI portInfo(const clap::Plugin*, std::uint32_t index, bool isInput,
                                                clap::AudioPortInfo* info)
{
    if (index != 0 || !info)
        return false;
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? kInputPortId : kOutputPortId;
    std::strcpy(info->name, isInput ? "Stereo In" : "Stereo Out");
    info->flags = clap::kAudioPortIsMain;
    info->channel_count = 2;
    info->port_type = clap::kPortStereo;
    info->in_place_pair = isInput ? kOutputPortId : kInputPortId;
    return true;
}

const clap::PluginAudioPorts kAudioPorts = {portCount, portInfo};

// ---------------------------------------------------------------- params

LUMENO_HOST_ENTRY std::uint32_t LUMENO_CLAP_ABI paramCount(const clap::Plugin* plugin)
{
    return static_cast<std::uint32_t>(self(plugin).engine.numParameters());
}

// Ids are the VST2 indices, and values the VST2 host values, so automation
// means the same in every format.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI paramInfo(const clap::Plugin* plugin, std::uint32_t index, clap::ParamInfo* info)
{
    const Instance& instance = self(plugin);
    const lumeno::ParameterInfo* parameter =
        index < paramCount(plugin) ? instance.engine.parameter(static_cast<int>(index)) : nullptr;
    if (!parameter || !info)
        return false;
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = clap::kParamIsAutomatable;
    vst_strncpy(info->name, parameter->name, clap::kNameSize - 1);
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = parameter->defaultValue;
    return true;
}

LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI paramValue(const clap::Plugin* plugin, clap::clap_id id, double* value)
{
    const Instance& instance = self(plugin);
    if (!isParameter(instance, id) || !value)
        return false;
    *value = instance.engine.normalized(static_cast<int>(id));
    return true;
}

// The engine's display text and the control's unit, as VST2 hosts show the
// two side by side: "132.3000 Hz". Refused when it does not fit.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI valueToText(const clap::Plugin* plugin, clap::clap_id id, double value,
                                                   char* buffer, std::uint32_t capacity)
{
    const Instance& instance = self(plugin);
    char display[Engine::kTextLength + 1];
    if (!isParameter(instance, id) || !buffer ||
        !instance.engine.displayTextOfNormalized(static_cast<int>(id), value, display, Engine::kTextLength))
        return false;
    const char* label = instance.engine.parameter(static_cast<int>(id))->label;
    const std::size_t displayLength = std::strlen(display);
    const std::size_t labelLength = std::strlen(label);
    const std::size_t length = displayLength + (labelLength > 0 ? 1 + labelLength : 0);
    if (length >= capacity)
        return false;
    std::memcpy(buffer, display, displayLength);
    if (labelLength > 0) {
        buffer[displayLength] = ' ';
        std::memcpy(buffer + displayLength + 1, label, labelLength);
    }
    buffer[length] = '\0';
    return true;
}

// What a host's editor has the user type, read as the engine reads its own
// display texts ("250", "250 Hz", "-6 dB", "80 %"), floors applied as the
// host value would have them. The value is widened in the plug-in's
// environment, where a subnormal is kept.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI textToValue(const clap::Plugin* plugin, clap::clap_id id, const char* text,
                                                   double* value)
{
    ScopedPluginFpEnv fpEnv;
    const Instance& instance = self(plugin);
    float hostValue = 0.0f;
    if (!isParameter(instance, id) || !text || !value ||
        !lumeno::hostValueFromText(instance.engine, static_cast<int>(id), text, &hostValue))
        return false;
    *value = hostValue;
    return true;
}

// Changes while no block runs: no offsets, every event at once.
LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI flush(const clap::Plugin* plugin, const clap::InputEvents* in,
                                             const clap::OutputEvents*)
{
    Instance& instance = self(plugin);
    EventCursor events(in);
    while (const clap::EventParamValue* event = events.next())
        applyEvent(instance, *event);
}

const clap::PluginParams kParams = {paramCount, paramInfo, paramValue, valueToText, textToValue, flush};

// ---------------------------------------------------------------- state

// The record is the one the VST3 component saves: the same host values in
// the same bytes. Main thread, active or not: the values reach the audio
// thread through the engine's atomic controls.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI saveState(const clap::Plugin* plugin, const clap::OStream* stream)
{
    const Instance& instance = self(plugin);
    if (!stream)
        return false;
    float values[lumeno::kMaxParameters];
    for (int i = 0; i < instance.engine.numParameters(); ++i)
        values[i] = instance.engine.getParameter(i);
    std::uint8_t bytes[lumeno::kMaxStateBytes];
    const std::size_t size = lumeno::encodeState(instance.engine.edition(), values, bytes);
    return writeAll(*stream, bytes, size);
}

// The record's reader checks the saved floats itself: in the plug-in's
// environment, where a subnormal is not read as zero.
LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI loadState(const clap::Plugin* plugin, const clap::IStream* stream)
{
    ScopedPluginFpEnv fpEnv;
    Instance& instance = self(plugin);
    if (!stream)
        return false;
    // One byte more than any record: a longer stream is not ours either.
    std::uint8_t bytes[lumeno::kMaxStateBytes + 1];
    const long size = readUpTo(*stream, bytes, sizeof bytes);
    float values[lumeno::kMaxParameters];
    if (size < 0 || !lumeno::decodeState(instance.engine.edition(), bytes, static_cast<std::size_t>(size), values))
        return false;
    for (int i = 0; i < instance.engine.numParameters(); ++i)
        instance.engine.setParameter(i, values[i]);
    if (instance.hostParams && instance.hostParams->rescan)
        instance.hostParams->rescan(instance.host, clap::kParamRescanValues);
    return true;
}

const clap::PluginState kState = {saveState, loadState};

// ---------------------------------------------------------------- extensions

LUMENO_HOST_ENTRY const void* LUMENO_CLAP_ABI extension(const clap::Plugin*, const char* id)
{
    if (!id)
        return nullptr;
    if (std::strcmp(id, clap::kExtAudioPorts) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, clap::kExtParams) == 0)
        return &kParams;
    if (std::strcmp(id, clap::kExtState) == 0)
        return &kState;
    return nullptr;
}

}  // namespace

const clap::Plugin* createPlugin(const clap::PluginDescriptor* descriptor, const clap::Host* host,
                                 const lumeno::Edition& edition)
{
    auto* instance = new (std::nothrow) Instance(descriptor, host, edition);
    if (!instance)
        return nullptr;
    clap::Plugin& record = instance->record;
    record.init = init;
    record.destroy = destroy;
    record.activate = activate;
    record.deactivate = deactivate;
    record.start_processing = startProcessing;
    record.stop_processing = stopProcessing;
    record.reset = reset;
    record.process = process;
    record.get_extension = extension;
    record.on_main_thread = onMainThread;
    return &record;
}

}  // namespace lumeno_clap
