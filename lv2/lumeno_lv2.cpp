// The LV2 plug-in of one edition: a thin shell that maps LV2's calls onto
// the engine. The plug-in needs no host feature; everything it knows comes
// from the engine's table and the ports.
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/core/lv2.h>

#include "engine.h"
#include "host_entry.h"
#include "identity.h"
#include "module_edition.h"
#include "ports.h"

namespace {

using lumeno::Engine;
using lumeno_lv2::kFirstControlPort;

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Instance {
    explicit Instance(const lumeno::Edition& edition) : engine(edition)
    {
        for (int i = 0; i < engine.numParameters(); ++i)
            applied[i] = bitsOf(engine.getParameter(i));
    }

    // A control goes to the engine only when its bits changed, as a VST2
    // host sets a parameter only when it moves; comparing bits, a NaN is
    // never "changed" by itself and -0 is not +0.
    void applyControls()
    {
        for (int i = 0; i < engine.numParameters(); ++i) {
            if (!controls[i])
                continue;
            const float value = *controls[i];
            const std::uint32_t bits = bitsOf(value);
            if (bits != applied[i]) {
                applied[i] = bits;
                engine.setParameter(i, value);
            }
        }
    }

    Engine engine;
    const float* inputs[2] = {};
    float* outputs[2] = {};
    const float* controls[lumeno::kMaxParameters] = {};
    // The bits of each control the engine holds: at first the defaults.
    std::uint32_t applied[lumeno::kMaxParameters] = {};
};

// The host's rate does not reach the designs: they run at the engine's
// design rate, as in the VST2 build, so every format sounds the same.
LUMENO_HOST_ENTRY LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new (std::nothrow) Instance(lumeno::moduleEdition());
}

// Any time between other calls, on whichever thread the host likes: only
// the pointer is stored, the data behind it is read in run.
LUMENO_HOST_ENTRY void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    Instance& self = *static_cast<Instance*>(handle);
    switch (port) {
    case lumeno_lv2::kInLeft:
    case lumeno_lv2::kInRight:
        self.inputs[port - lumeno_lv2::kInLeft] = static_cast<const float*>(data);
        return;
    case lumeno_lv2::kOutLeft:
    case lumeno_lv2::kOutRight:
        self.outputs[port - lumeno_lv2::kOutLeft] = static_cast<float*>(data);
        return;
    default:
        if (port >= kFirstControlPort && port - kFirstControlPort < static_cast<uint32_t>(self.engine.numParameters()))
            self.controls[port - kFirstControlPort] = static_cast<const float*>(data);
        return;
    }
}

// A host activates before the first run and to restart the plug-in: the
// filter histories go back to silence (a VST2 host never asks for that).
LUMENO_HOST_ENTRY void activate(LV2_Handle handle) { static_cast<Instance*>(handle)->engine.reset(); }

// Audio thread: no allocation, no lock. Inputs and outputs may share
// buffers; no frames reads no audio pointer. The engine sets the
// floating-point environment of each call itself.
LUMENO_HOST_ENTRY void run(LV2_Handle handle, uint32_t frames)
{
    Instance& self = *static_cast<Instance*>(handle);
    self.applyControls();
    // One engine call takes at most INT_MAX frames; hosts give far fewer.
    constexpr uint32_t kMaxCall = 1u << 30;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = frames - done < kMaxCall ? frames - done : kMaxCall;
        const float* inputs[2] = {self.inputs[0] + done, self.inputs[1] + done};
        float* outputs[2] = {self.outputs[0] + done, self.outputs[1] + done};
        self.engine.process(inputs, outputs, static_cast<int>(count));
        done += count;
    }
}

LUMENO_HOST_ENTRY void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

LUMENO_HOST_ENTRY const void* extensionData(const char*) { return nullptr; }

}  // namespace

// One plug-in per library: the module's edition.
extern "C" __attribute__((visibility("default"))) LUMENO_HOST_ENTRY const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    static const LV2_Descriptor descriptor = {
        lumeno::editionIdentity(lumeno::moduleEdition().number)->lv2Uri,
        instantiate,
        connectPort,
        activate,
        run,
        nullptr,
        cleanup,
        extensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
