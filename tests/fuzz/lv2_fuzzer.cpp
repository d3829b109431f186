// Replays a byte stream as the calls an LV2 host makes on one edition's
// built library: instances made at any sample rate and cleaned up,
// activate, control ports connected (to floats of every class, to nothing,
// or ports past the last) and written, and run with blocks of 0 to a few
// thousand frames on audio buffers of exactly the block's size, separate,
// in place or crossed.
//
// Every audio buffer is its own heap allocation of exactly the block, so a
// frame too many trips AddressSanitizer.
#include <dlfcn.h>

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "byte_reader.h"

namespace {

using lumeno_fuzz::ByteReader;

constexpr int kSlots = 2;
constexpr int kMaxCallsPerInput = 512;
constexpr std::uint32_t kMaxBlock = 4096;
constexpr std::uint32_t kFirstControl = 4;
constexpr std::uint32_t kMaxControls = 6;

const LV2_Descriptor*& descriptor()
{
    static const LV2_Descriptor* d = nullptr;
    return d;
}

// What the host owns for one instance: one float per control port, which
// stays where it is for as long as the instance lives.
struct Slot {
    LV2_Handle handle = nullptr;
    float controls[kMaxControls] = {};
};

double sampleRate(ByteReader& in)
{
    static const double kRates[] = {44100.0, 48000.0, 96000.0, 8000.0, 1.0, 0.0, -44100.0, 1e9};
    const std::uint8_t choice = in.byte();
    if (choice < 200)
        return kRates[choice % (sizeof kRates / sizeof kRates[0])];
    return static_cast<double>(in.hostFloat());
}

std::uint32_t blockLength(ByteReader& in)
{
    static const std::uint32_t kLengths[] = {0, 1, 2, 3, 7, 64, 256, 512, 1000, 1024, 4096};
    const std::uint8_t choice = in.byte();
    if (choice < 200)
        return kLengths[choice % (sizeof kLengths / sizeof kLengths[0])];
    return in.u16() % (kMaxBlock + 1);
}

void run(Slot& slot, ByteReader& in)
{
    const LV2_Descriptor* d = descriptor();
    const std::uint32_t frames = blockLength(in);
    const std::uint8_t layout = in.byte() % 4;
    std::vector<std::unique_ptr<float[]>> buffers;
    for (int b = 0; b < 4; ++b) {
        buffers.emplace_back(new float[frames ? frames : 1]);
        for (std::uint32_t n = 0; n < frames; ++n)
            buffers.back()[n] = (n & 7) == 0 ? in.hostFloat() : static_cast<float>(in.byte()) / 128.0f - 1.0f;
    }
    float* ports[4] = {buffers[0].get(), buffers[1].get(), buffers[2].get(), buffers[3].get()};
    switch (layout) {
    case 1:  // in place
        ports[2] = ports[0];
        ports[3] = ports[1];
        break;
    case 2:  // crossed: each output on the other channel's input
        ports[2] = ports[1];
        ports[3] = ports[0];
        break;
    case 3:  // no frames need no buffers at all
        if (frames == 0)
            ports[0] = ports[1] = ports[2] = ports[3] = nullptr;
        break;
    default:
        break;
    }
    for (std::uint32_t p = 0; p < 4; ++p)
        d->connect_port(slot.handle, p, ports[p]);
    d->run(slot.handle, frames);
}

void session(ByteReader& in)
{
    const LV2_Descriptor* d = descriptor();
    const LV2_Feature* const features[] = {nullptr};
    Slot slots[kSlots];
    for (int call = 0; call < kMaxCallsPerInput && !in.empty(); ++call) {
        const std::uint8_t step = in.byte();
        Slot& slot = slots[(step >> 4) % kSlots];
        switch (step & 0x0F) {
        case 0:
            if (slot.handle)
                d->cleanup(slot.handle);
            slot.handle = d->instantiate(d, sampleRate(in), "/nonexistent/", features);
            break;
        case 1:
            if (slot.handle)
                d->cleanup(slot.handle);
            slot.handle = nullptr;
            break;
        case 2:
            if (slot.handle)
                d->activate(slot.handle);
            break;
        case 3: {
            // Control ports and the numbers past them; a plug-in must ignore
            // a port it does not have.
            const std::uint32_t port = kFirstControl + in.byte() % (kMaxControls + 4);
            const bool connect = in.byte() & 1;
            float* where = port - kFirstControl < kMaxControls ? &slot.controls[port - kFirstControl] : nullptr;
            if (slot.handle)
                d->connect_port(slot.handle, port, connect ? where : nullptr);
            break;
        }
        case 4:
            slot.controls[in.byte() % kMaxControls] = in.hostFloat();
            break;
        case 5:
            if (slot.handle)
                d->connect_port(slot.handle, in.u32() | kMaxBlock, &slot.controls[0]);
            break;
        default:
            if (slot.handle)
                run(slot, in);
            break;
        }
    }
    for (Slot& slot : slots)
        if (slot.handle)
            d->cleanup(slot.handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    void* library = dlopen(LUMENO_FUZZ_LV2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    const auto entry = library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
    descriptor() = entry ? entry(0) : nullptr;
    if (!descriptor()) {
        std::fprintf(stderr, "%s: no LV2 plug-in (%s)\n", LUMENO_FUZZ_LV2_PLUGIN,
                     library ? "no descriptor" : dlerror());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    session(in);
    return 0;
}
