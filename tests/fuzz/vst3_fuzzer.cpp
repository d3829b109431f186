// Replays a byte stream as the calls a VST3 host makes on the built bundles:
// the first byte picks the edition, then each step is a component state
// (any bytes, or a record of the right shape with awkward values), a
// parameter set or text request with awkward doubles and ids, a block of
// audio from 0 to a few thousand frames with parameter queues of any shape,
// odd bus layouts and sample sizes, or an activation.
//
// Audio buffers are heap allocations of exactly the block's size, so a read
// or write past them trips AddressSanitizer. Checked as it goes: a state the
// plug-in saved is accepted back and saved again unchanged; every text ends
// within its buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "module_session.h"
#include "vst3_host.h"

namespace {

using lumeno_fuzz::ByteReader;
using lumeno_fuzz::fail;
using namespace vst3;

constexpr int32 kMaxBlock = 4096;

const char* const kBundles[] = {LUMENO_FUZZ_VST3_BUNDLE1, LUMENO_FUZZ_VST3_BUNDLE2, LUMENO_FUZZ_VST3_BUNDLE3};

vst3host::Module& module(int edition)
{
    return lumeno_fuzz::moduleOnce<vst3host::Module>(
        edition, [](int e, std::string& error) { return vst3host::Module::open(kBundles[e - 1], error); });
}

// The edition's class id: the factory's one class.
Uid classId(vst3host::Module& m)
{
    PClassInfo info;
    if (m.factory()->getClassInfo(0, &info) != kResultOk)
        fail("no class info");
    Uid id;
    std::memcpy(id.bytes, info.cid, 16);
    return id;
}

ParamID paramId(ByteReader& in, int numParams)
{
    const std::int32_t index = in.parameterIndex(numParams);
    return static_cast<ParamID>(index);
}

std::vector<std::uint8_t> savedState(vst3host::Instance& instance)
{
    vst3host::MemoryStream stream;
    if (instance.component()->getState(&stream) != kResultOk)
        fail("getState failed");
    return stream.bytes();
}

class Session {
public:
    Session(ByteReader& in, int edition, vst3host::Module& m)
        : in_(in), numParams_(lumeno_fuzz::kEditionParams[edition - 1])
    {
        std::string error;
        instance_ = vst3host::Instance::create(m, classId(m), &host_, error);
        if (!instance_)
            fail(error.c_str());
        // Set up for 64-bit blocks, which reserves their room; 32-bit blocks
        // come as well.
        if (!instance_->startProcessing(kMaxBlock, 44100.0, kSample64))
            fail("startProcessing refused");
    }

    void run()
    {
        lumeno_fuzz::runSteps(in_, frames_, *this);
        roundTrip();
        if (instance_->close() != 0)
            fail("references left after close");
    }

    // The steps, as runSteps chooses them.
    void stateOfBytes()
    {
        std::vector<std::uint8_t> bytes(in_.byte());
        for (auto& b : bytes)
            b = in_.byte();
        vst3host::MemoryStream stream(bytes);
        stream.chunk = 1 + in_.byte() % 64;
        const auto before = savedState(*instance_);
        if (instance_->component()->setState(&stream) != kResultOk && savedState(*instance_) != before)
            fail("a refused state changed the values");
    }

    // A record of the right shape, its fields as the fuzzer chooses.
    void stateOfRecord()
    {
        const std::vector<std::uint8_t> bytes = in_.stateRecord(numParams_);
        vst3host::MemoryStream stream(bytes);
        const auto before = savedState(*instance_);
        if (instance_->controller()->setComponentState(&stream) != kResultOk && savedState(*instance_) != before)
            fail("a refused state changed the values");
    }

    void setParameter() { instance_->controller()->setParamNormalized(paramId(in_, numParams_), in_.hostDouble()); }

    void lifecycle() { instance_->component()->setActive(in_.byte() & 1); }

    void text()
    {
        String128 out;
        std::memset(out, 0x5A, sizeof out);
        if (instance_->controller()->getParamStringByValue(paramId(in_, numParams_), in_.hostDouble(), out) ==
            kResultOk) {
            if (std::find(out, out + 128, 0) == out + 128)
                fail("a display text without a terminator");
        }
        ParameterInfo info;
        instance_->controller()->getParameterInfo(in_.parameterIndex(numParams_), info);
    }

    void process()
    {
        const int32 frames = static_cast<int32>(in_.u16() % (kMaxBlock + 1));
        const std::uint8_t layout = in_.byte();
        vst3host::ParameterChanges changes;
        const int queues = in_.byte() % 5;
        for (int q = 0; q < queues; ++q) {
            const ParamID id = paramId(in_, numParams_);
            const int points = in_.byte() % 5;
            for (int p = 0; p < points; ++p) {
                const std::uint8_t where = in_.byte();
                const int32 offset =
                    where < 200 ? static_cast<int32>(where) * frames / 200 : static_cast<int32>(in_.u32());
                changes.add(id, offset, in_.hostDouble());
            }
        }
        // Four buffers of the block's sample size, each exactly the block long.
        const bool doubles = (layout & 4) != 0;
        std::vector<std::unique_ptr<float[]>> floats;
        std::vector<std::unique_ptr<double[]>> wides;
        const std::size_t length = static_cast<std::size_t>(frames) + (frames == 0);
        float* in[2] = {nullptr, nullptr};
        float* out[2] = {nullptr, nullptr};
        double* in64[2] = {nullptr, nullptr};
        double* out64[2] = {nullptr, nullptr};
        auto buffer = [&](float*& f, double*& d) {
            floats.emplace_back(new float[length]);
            wides.emplace_back(new double[length]);
            for (int32 n = 0; n < frames; ++n) {
                const float v = in_.hostFloat();
                floats.back()[static_cast<std::size_t>(n)] = v;
                wides.back()[static_cast<std::size_t>(n)] = v;
            }
            f = floats.back().get();
            d = wides.back().get();
        };
        buffer(in[0], in64[0]);
        buffer(in[1], in64[1]);
        for (int c = 0; c < 2; ++c) {
            if (layout & 1) {
                out[c] = in[c];
                out64[c] = in64[c];
            } else {
                buffer(out[c], out64[c]);
            }
        }
        AudioBusBuffers inBus{};
        inBus.numChannels = (layout & 2) ? 1 : 2;
        AudioBusBuffers outBus{};
        outBus.numChannels = 2;
        if (doubles) {
            inBus.channelBuffers64 = in64;
            outBus.channelBuffers64 = out64;
        } else {
            inBus.channelBuffers32 = in;
            outBus.channelBuffers32 = out;
        }
        ProcessData data{};
        data.symbolicSampleSize = doubles ? kSample64 : kSample32;
        data.processMode = layout >> 6;
        data.numSamples = (layout & 8) ? -frames : frames;
        data.numInputs = (layout & 16) ? 0 : 1;
        data.numOutputs = 1;
        data.inputs = (layout & 16) ? nullptr : &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = (layout & 32) ? nullptr : &changes;
        instance_->processor()->process(data);
        frames_ += frames;
    }

    void roundTrip()
    {
        const auto saved = savedState(*instance_);
        vst3host::MemoryStream stream(saved);
        if (instance_->component()->setState(&stream) != kResultOk)
            fail("the plug-in refused its own state");
        if (savedState(*instance_) != saved)
            fail("a state read back saves differently");
    }

private:
    ByteReader& in_;
    int numParams_;
    vst3host::HostApplication host_;
    std::unique_ptr<vst3host::Instance> instance_;
    long frames_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumeno_fuzz::runInput<Session>(data, size, module);
}
