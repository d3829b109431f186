// Replays a byte stream as the calls a CLAP host makes on the built .clap
// files: the first byte picks the edition, then each step is a state load
// (any bytes, or a record of the right shape with awkward values), a flush
// of parameter events of any shape, a text request with awkward doubles, ids
// and capacities, a block of audio from 0 to a few thousand frames with
// events at any offsets and odd port layouts, or a lifecycle call in or out
// of order.
//
// Audio buffers are heap allocations of exactly the block's size, so a read
// or write past them trips AddressSanitizer. Checked as it goes: a refused
// state changes nothing, a state the plug-in saved is accepted back and
// saved again unchanged, every text ends within its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "clap_host.h"
#include "module_session.h"

namespace {

using lumeno_fuzz::ByteReader;
using lumeno_fuzz::fail;

constexpr std::uint32_t kMaxBlock = 4096;

const char* const kFiles[] = {LUMENO_FUZZ_CLAP_FILE1, LUMENO_FUZZ_CLAP_FILE2, LUMENO_FUZZ_CLAP_FILE3};
const char* const kIds[] = {"com.quorrel.lumeno.edition1", "com.quorrel.lumeno.edition2",
                            "com.quorrel.lumeno.edition3"};

// Each module initialised as well as loaded.
claphost::Module& module(int edition)
{
    return lumeno_fuzz::moduleOnce<claphost::Module>(edition, [](int e, std::string& error) {
        auto m = claphost::Module::open(kFiles[e - 1], error);
        if (m && !m->init())
            m.reset();
        return m;
    });
}

clap::clap_id paramId(ByteReader& in, int numParams)
{
    return static_cast<clap::clap_id>(in.parameterIndex(numParams));
}

// Events of any shape: mostly parameter values, some of other types and
// spaces, some records shorter than they claim to be.
void addEvents(ByteReader& in, claphost::EventList& list, int numParams, std::uint32_t frames)
{
    const int count = in.byte() % 9;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t where = in.byte();
        const std::uint32_t time = where < 200 ? where * frames / 200 : in.u32();
        clap::EventParamValue event = claphost::paramEvent(time, paramId(in, numParams), in.hostDouble());
        const std::uint8_t shape = in.byte();
        if (shape & 1)
            event.header.space_id = in.u16();
        if (shape & 2)
            event.header.type = static_cast<std::uint16_t>(in.byte() % 16);
        if (shape & 4) {
            event.note_id = in.i32();
            event.port_index = static_cast<std::int16_t>(in.u16());
            event.key = static_cast<std::int16_t>(in.u16());
        }
        if (shape & 8) {
            event.header.size = in.byte() % sizeof event;
            list.addRaw(&event, event.header.size);
        } else {
            list.add(event);
        }
    }
}

class Session {
public:
    Session(ByteReader& in, int edition, claphost::Module& m)
        : in_(in), numParams_(lumeno_fuzz::kEditionParams[edition - 1])
    {
        std::string error;
        instance_ = claphost::Instance::create(m, host_, kIds[edition - 1], error);
        if (!instance_)
            fail(error.c_str());
        plugin_ = instance_->plugin();
        params_ = instance_->params();
        state_ = instance_->state();
        if (!params_ || !state_ || !instance_->start(44100.0, kMaxBlock))
            fail("no parameters, no state, or activation refused");
    }

    void run()
    {
        lumeno_fuzz::runSteps(in_, frames_, *this);
        roundTrip();
        instance_->close();
    }

    // The steps, as runSteps chooses them.
    void stateOfBytes()
    {
        std::vector<std::uint8_t> bytes(in_.byte());
        for (auto& b : bytes)
            b = in_.byte();
        claphost::InputStream stream(bytes);
        stream.chunk = 1 + in_.byte() % 64;
        const std::uint8_t failure = in_.byte();
        if (failure >= 240)
            stream.failFrom = failure - 240;
        load(stream);
    }

    // A record of the right shape, its fields as the fuzzer chooses.
    void stateOfRecord()
    {
        const std::vector<std::uint8_t> bytes = in_.stateRecord(numParams_);
        claphost::InputStream stream(bytes);
        load(stream);
    }

    void setParameter()
    {
        claphost::EventList list;
        addEvents(in_, list, numParams_, 0);
        params_->flush(plugin_, list.input(), nullptr);
    }

    void text()
    {
        const clap::clap_id id = paramId(in_, numParams_);
        const double value = in_.hostDouble();
        const std::uint32_t capacity = in_.byte() % 40;
        std::unique_ptr<char[]> buffer(new char[capacity + 1]);
        std::memset(buffer.get(), 0x5A, capacity + 1);
        if (params_->value_to_text(plugin_, id, value, buffer.get(), capacity)) {
            if (std::find(buffer.get(), buffer.get() + capacity, '\0') == buffer.get() + capacity)
                fail("a text without a terminator within its buffer");
        }
        if (buffer[capacity] != 0x5A)
            fail("a text written past its buffer");
        std::string typed;
        for (int n = in_.byte() % 16; n > 0; --n)
            typed += static_cast<char>(in_.byte());
        double parsed = 0.0;
        params_->text_to_value(plugin_, id, typed.c_str(), &parsed);
        clap::ParamInfo info;
        params_->get_info(plugin_, static_cast<std::uint32_t>(in_.parameterIndex(numParams_)), &info);
        params_->get_value(plugin_, id, &parsed);
    }

    void process()
    {
        const std::uint32_t frames = in_.u16() % (kMaxBlock + 1);
        const std::uint8_t layout = in_.byte();
        claphost::EventList events;
        addEvents(in_, events, numParams_, frames);
        std::vector<std::unique_ptr<float[]>> buffers;
        auto buffer = [&] {
            buffers.emplace_back(new float[frames + (frames == 0)]);
            for (std::uint32_t n = 0; n < frames; ++n)
                buffers.back()[n] = in_.hostFloat();
            return buffers.back().get();
        };
        float* inL = buffer();
        float* inR = buffer();
        float* outL = (layout & 1) ? inL : buffer();
        float* outR = (layout & 1) ? inR : buffer();
        claphost::StereoBlock block(inL, inR, outL, outR, frames, &events);
        if (layout & 2)
            block.inPort.channel_count = 1;
        if (layout & 4)
            block.process.audio_inputs_count = 0;
        if (layout & 8)
            block.inPort.data32 = nullptr;
        if (layout & 16)
            block.process.in_events = nullptr;
        if (layout & 32) {
            block.process.audio_outputs_count = 0;
            block.process.audio_outputs = nullptr;
        }
        plugin_->process(plugin_, &block.process);
        frames_ += frames;
    }

    void lifecycle()
    {
        switch (in_.byte() % 6) {
        case 0:
            plugin_->activate(plugin_, in_.hostDouble(), 1, kMaxBlock);
            break;
        case 1:
            plugin_->deactivate(plugin_);
            break;
        case 2:
            plugin_->start_processing(plugin_);
            break;
        case 3:
            plugin_->stop_processing(plugin_);
            break;
        case 4:
            plugin_->reset(plugin_);
            break;
        default:
            plugin_->init(plugin_);
            break;
        }
    }

    void roundTrip()
    {
        const auto bytes = saved();
        claphost::InputStream stream(bytes);
        if (!state_->load(plugin_, stream.record()))
            fail("the plug-in refused its own state");
        if (saved() != bytes)
            fail("a state read back saves differently");
    }

private:
    std::vector<std::uint8_t> saved()
    {
        claphost::OutputStream stream;
        if (!state_->save(plugin_, stream.record()))
            fail("save failed");
        return stream.bytes;
    }

    void load(claphost::InputStream& stream)
    {
        const auto before = saved();
        if (!state_->load(plugin_, stream.record()) && saved() != before)
            fail("a refused state changed the values");
    }

    ByteReader& in_;
    int numParams_;
    claphost::Host host_;
    std::unique_ptr<claphost::Instance> instance_;
    const clap::Plugin* plugin_ = nullptr;
    const clap::PluginParams* params_ = nullptr;
    const clap::PluginState* state_ = nullptr;
    long frames_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return lumeno_fuzz::runInput<Session>(data, size, module);
}
