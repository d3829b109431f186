// One edition as a VST3 plug-in: a single object that is the component (its
// buses, processing and saved state) and its own edit controller (the
// parameter list and texts). Controller and processor share one engine, so
// a value the controller sets is in the next saved state at once, without
// waiting for a process call. Every interface method is an entry a host
// calls (LUMENO_HOST_ENTRY: on 32-bit x86 it realigns the host's stack).
#pragma once

#include <atomic>

#include "audio_buffers.h"
#include "engine.h"
#include "host_entry.h"
#include "vst3abi.h"

namespace lumeno_vst3 {

// IComponent and IEditController both have setState and getState with one
// signature; one overrider could not tell the component's state from the
// controller's. Each side routes them to functions of its own.
template <class Plugin>
class ComponentSide : public vst3::IComponent {
public:
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setState(vst3::IBStream* state) final
    {
        return static_cast<Plugin*>(this)->loadComponentState(state);
    }
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getState(vst3::IBStream* state) final
    {
        return static_cast<Plugin*>(this)->saveComponentState(state);
    }

protected:
    ~ComponentSide() = default;
};

template <class Plugin>
class ControllerSide : public vst3::IEditController {
public:
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setState(vst3::IBStream* state) final
    {
        return static_cast<Plugin*>(this)->loadControllerState(state);
    }
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getState(vst3::IBStream* state) final
    {
        return static_cast<Plugin*>(this)->saveControllerState(state);
    }

protected:
    ~ControllerSide() = default;
};

class Plugin final : public ComponentSide<Plugin>,
                     public vst3::IAudioProcessor,
                     public ControllerSide<Plugin>,
                     public vst3::IProcessContextRequirements {
public:
    explicit Plugin(const lumeno::Edition& edition);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // FUnknown, for every interface at once.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API queryInterface(const vst3::char8* iid, void** obj) override;
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API addRef() override;
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API release() override;

    // IPluginBase, for the component and the controller: a host may call
    // initialize once for each.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API initialize(vst3::FUnknown* context) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API terminate() override;

    // IComponent
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getControllerClassId(vst3::char8* classId) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setIoMode(vst3::int32 mode) override;
    LUMENO_HOST_ENTRY vst3::int32 LUMENO_VST3_API getBusCount(vst3::int32 type, vst3::int32 dir) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getBusInfo(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                                               vst3::BusInfo& bus) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getRoutingInfo(vst3::RoutingInfo& inInfo,
                                                                   vst3::RoutingInfo& outInfo) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API activateBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                                                vst3::TBool state) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setActive(vst3::TBool state) override;

    // IAudioProcessor. process runs on the audio thread: no lock, no
    // allocation, nothing that blocks.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs,
                                                                       vst3::int32 numIns,
                                                                       vst3::SpeakerArrangement* outputs,
                                                                       vst3::int32 numOuts) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getBusArrangement(vst3::int32 dir, vst3::int32 index,
                                                                      vst3::SpeakerArrangement& arr) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API getLatencySamples() override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setupProcessing(vst3::ProcessSetup& setup) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setProcessing(vst3::TBool state) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API process(vst3::ProcessData& data) override;
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API getTailSamples() override;

    // IEditController. Any thread.
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setComponentState(vst3::IBStream* state) override;
    LUMENO_HOST_ENTRY vst3::int32 LUMENO_VST3_API getParameterCount() override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getParameterInfo(vst3::int32 paramIndex,
                                                                     vst3::ParameterInfo& info) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getParamStringByValue(vst3::ParamID id,
                                                                          vst3::ParamValue valueNormalized,
                                                                          vst3::String128 string) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                                          vst3::ParamValue& valueNormalized) override;
    LUMENO_HOST_ENTRY vst3::ParamValue LUMENO_VST3_API
    normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    LUMENO_HOST_ENTRY vst3::ParamValue LUMENO_VST3_API plainParamToNormalized(vst3::ParamID id,
                                                                              vst3::ParamValue plainValue) override;
    LUMENO_HOST_ENTRY vst3::ParamValue LUMENO_VST3_API getParamNormalized(vst3::ParamID id) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setParamNormalized(vst3::ParamID id,
                                                                       vst3::ParamValue value) override;
    LUMENO_HOST_ENTRY vst3::tresult LUMENO_VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
    LUMENO_HOST_ENTRY vst3::IPlugView* LUMENO_VST3_API createView(vst3::FIDString name) override;

    // IProcessContextRequirements: Lumeno needs no transport or tempo.
    LUMENO_HOST_ENTRY vst3::uint32 LUMENO_VST3_API getProcessContextRequirements() override;

    // The two sides' states (ComponentSide, ControllerSide).
    vst3::tresult loadComponentState(vst3::IBStream* state);
    vst3::tresult saveComponentState(vst3::IBStream* state);
    vst3::tresult loadControllerState(vst3::IBStream* state);
    vst3::tresult saveControllerState(vst3::IBStream* state);

private:
    ~Plugin() = default;  // release() deletes
    bool isParameter(vst3::ParamID id) const;
    bool setFromNormalized(vst3::ParamID id, vst3::ParamValue value);
    vst3::tresult processDoubles(vst3::ProcessData& data);
    void processBlock(vst3::ProcessData& data, float* const* inputs, float* const* outputs, bool haveAudio);
    void processWithChanges(vst3::IParameterChanges* changes, float* const* inputs, float* const* outputs,
                            vst3::int32 frames);

    std::atomic<vst3::uint32> references_;
    lumeno::Engine engine_;
    // The VST2-compatible class also takes the VST2 build's state (vst2_state.h).
    const bool takesVst2State_;
    Sample64Scratch scratch64_;  // 64-bit blocks as floats
};

}  // namespace lumeno_vst3
