// Replays a byte stream as the calls a host makes on one edition's built
// library: instances made and closed through the entry point, dispatcher
// requests of every opcode with index, value, opt and a pointer as large as
// the request's contract allows, parameter traffic with awkward floats, and
// processing of blocks from INT32_MIN to a few thousand frames on buffers of
// exactly the block's size, separate, in place or crossed.
//
// Every host buffer is its own heap allocation of exactly the contracted
// size, so one byte too many trips AddressSanitizer. Text answers are checked
// for a terminator within the buffer and printable characters before it.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "vsthost.h"

namespace {

using lumeno_fuzz::ByteReader;

// Opcodes the ABI header leaves unnamed, by their numbers.
constexpr VstInt32 kEffEditDraw = 16;
constexpr VstInt32 kEffGetErrorText = 46;
constexpr VstInt32 kEffGetMidiKeyName = 66;
constexpr VstInt32 kEffGetSpeakerArrangement = 69;
constexpr VstInt32 kEffShellGetNextPlugin = 70;
constexpr VstInt32 kEffBeginLoadBank = 75;
constexpr VstInt32 kEffBeginLoadProgram = 76;
constexpr VstInt32 kHighestOpcode = 80;

constexpr int kSlots = 3;  // instances alive at once
constexpr int kMaxCallsPerInput = 1024;
constexpr long kMaxFramesPerInput = 1L << 16;
constexpr VstInt32 kMaxBlock = 4096;

[[noreturn]] void fail(const char* what, VstInt32 opcode, VstInt32 index)
{
    std::fprintf(stderr, "host check failed: %s (opcode %d, index %d)\n", what, opcode, index);
    std::abort();
}

// With LUMENO_FUZZ_TRACE set, every host call is printed: replaying a
// finding with it shows the calls that led there.
bool tracing()
{
    static const bool enabled = std::getenv("LUMENO_FUZZ_TRACE") != nullptr;
    return enabled;
}

#define TRACE(...)                             \
    do {                                       \
        if (tracing())                         \
            std::fprintf(stderr, __VA_ARGS__); \
    } while (0)

#define FUZZ_CHECK(condition, what, opcode, index) \
    do {                                           \
        if (!(condition))                          \
            fail(what, opcode, index);             \
    } while (0)

// A host-owned buffer of exactly `size` bytes, pre-filled with a poison byte.
class HostBuffer {
public:
    static constexpr unsigned char kPoison = 0xA5;

    explicit HostBuffer(std::size_t size) : size_(size), bytes_(new unsigned char[size])
    {
        std::memset(bytes_.get(), kPoison, size);
    }
    char* text() { return reinterpret_cast<char*>(bytes_.get()); }
    void* data() { return bytes_.get(); }
    const void* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    bool untouched() const
    {
        return std::all_of(bytes_.get(), bytes_.get() + size_, [](unsigned char b) { return b == kPoison; });
    }
    bool fullyWritten() const
    {
        return std::none_of(bytes_.get(), bytes_.get() + size_, [](unsigned char b) { return b == kPoison; });
    }
    // A terminator inside the buffer and only printable ASCII before it.
    bool wellFormedText(bool printable) const
    {
        const unsigned char* begin = bytes_.get();
        const unsigned char* end = std::find(begin, begin + size_, 0);
        if (end == begin + size_)
            return false;
        return !printable || std::all_of(begin, end, [](unsigned char b) { return b >= 0x20 && b < 0x7F; });
    }
    std::string asString() const { return std::string(reinterpret_cast<const char*>(bytes_.get())); }

private:
    std::size_t size_;
    std::unique_ptr<unsigned char[]> bytes_;
};

// An input text of `length` non-zero bytes and its terminator, in a buffer
// of exactly length + 1 bytes.
std::unique_ptr<HostBuffer> inputText(ByteReader& in)
{
    static const char* const kKnown[] = {
        "plugAsChannelInsert",
        "plugAsSend",
        "2in2out",
        "bypass",
        "receiveVstEvents",
        "receiveVstMidiEvent",
        "sendVstEvents",
        "midiProgramNames",
        "hasCockosExtensions",
        "",
        "Default",
        "a program name that is far longer than any limit a host would use",
    };
    constexpr std::size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];
    const std::uint8_t choice = in.byte();
    if (choice < 96) {
        const char* known = kKnown[choice % kKnownCount];
        auto text = std::make_unique<HostBuffer>(std::strlen(known) + 1);
        std::memcpy(text->data(), known, text->size());
        return text;
    }
    const std::size_t length = in.byte() % 72;
    auto text = std::make_unique<HostBuffer>(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = in.byte();
        text->text()[i] = static_cast<char>(b == 0 ? 'x' : b);
    }
    text->text()[length] = '\0';
    return text;
}

// What a host buffer of a request holds and how large the contract says it is.
enum class PtrKind {
    None,              // ptr is not used by the request
    TextOut,           // the plug-in writes a terminated text of at most size - 1 characters
    TextIn,            // the host passes a terminated text
    RecordOut,         // the plug-in may fill a record of exactly size bytes
    PointerSlot,       // the plug-in may store one pointer
    ChunkIn,           // value is the size of the data at ptr
    Events,            // a list of MIDI events
    Arrangements,      // value and ptr each point at a speaker arrangement
    ArrangementSlots,  // value and ptr each point at a pointer slot
};

struct Contract {
    PtrKind kind;
    std::size_t size;
};

// What each request's ptr is, from the VST 2.4 interface. Requests whose
// record this host cannot size (offline tasks, variable I/O, MIDI program
// names, editor windows) always get a null pointer, as from a host that
// does not use them.
Contract contractFor(VstInt32 opcode)
{
    switch (opcode) {
    case effSetProgramName:
    case effString2Parameter:
    case effCanDo:
        return {PtrKind::TextIn, 0};
    case effGetProgramName:
    case effGetProgramNameIndexed:
        return {PtrKind::TextOut, kVstMaxProgNameLen + 1};
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        return {PtrKind::TextOut, kVstMaxParamStrLen + 1};
    case effGetEffectName:
        return {PtrKind::TextOut, kVstMaxEffectNameLen + 1};
    case effGetVendorString:
        return {PtrKind::TextOut, kVstMaxVendorStrLen + 1};
    case effGetProductString:
        return {PtrKind::TextOut, kVstMaxProductStrLen + 1};
    case kEffGetErrorText:
        return {PtrKind::TextOut, 256};
    case kEffShellGetNextPlugin:
        return {PtrKind::TextOut, 64};
    case effEditGetRect:
    case effGetChunk:
        return {PtrKind::PointerSlot, sizeof(void*)};
    case kEffEditDraw:
        return {PtrKind::RecordOut, 8};  // ERect
    case effGetInputProperties:
    case effGetOutputProperties:
        return {PtrKind::RecordOut, 128};  // VstPinProperties
    case effGetParameterProperties:
        return {PtrKind::RecordOut, 152};  // VstParameterProperties
    case kEffGetMidiKeyName:
        return {PtrKind::RecordOut, 80};
    case kEffBeginLoadBank:
    case kEffBeginLoadProgram:
        return {PtrKind::RecordOut, 64};  // VstPatchChunkInfo
    case effSetChunk:
        return {PtrKind::ChunkIn, 0};
    case effProcessEvents:
        return {PtrKind::Events, 0};
    case effSetSpeakerArrangement:
        return {PtrKind::Arrangements, 0};
    case kEffGetSpeakerArrangement:
        return {PtrKind::ArrangementSlots, 0};
    default:
        return {PtrKind::None, 0};
    }
}

// A VstEvents list: count, a pointer-sized reserved field, then the event
// pointers; each event a 32-byte MIDI event.
struct EventList {
    std::unique_ptr<HostBuffer> header;
    std::vector<std::unique_ptr<HostBuffer>> events;
};

EventList eventList(ByteReader& in)
{
    EventList list;
    const std::size_t count = in.byte() % 5;
    const std::size_t pointerArray = 2 * sizeof(void*);  // after the count and the reserved field
    list.header = std::make_unique<HostBuffer>(pointerArray + count * sizeof(void*));
    std::memset(list.header->data(), 0, list.header->size());
    const VstInt32 numEvents = static_cast<VstInt32>(count);
    std::memcpy(list.header->data(), &numEvents, sizeof numEvents);
    for (std::size_t i = 0; i < count; ++i) {
        auto event = std::make_unique<HostBuffer>(32);
        const VstInt32 fields[6] = {1, 32, static_cast<VstInt32>(in.byte()), 0, 0, 0};  // MIDI, size, delta
        std::memcpy(event->data(), fields, sizeof fields);
        const std::uint32_t midi = in.u32();
        std::memcpy(event->text() + 24, &midi, sizeof midi);
        std::memset(event->text() + 28, 0, 4);
        void* address = event->data();
        std::memcpy(list.header->text() + pointerArray + i * sizeof(void*), &address, sizeof address);
        list.events.push_back(std::move(event));
    }
    return list;
}

// A VstSpeakerArrangement: type, channel count, then 112 bytes per speaker.
std::unique_ptr<HostBuffer> speakerArrangement(ByteReader& in)
{
    const VstInt32 channels = in.byte() % 9;
    auto arrangement = std::make_unique<HostBuffer>(8 + static_cast<std::size_t>(channels) * 112);
    std::memset(arrangement->data(), 0, arrangement->size());
    static const VstInt32 kTypes[] = {-2, -1, 0, 1, 2, 15, 28};
    const VstInt32 header[2] = {kTypes[in.byte() % 7], channels};
    std::memcpy(arrangement->data(), header, sizeof header);
    return arrangement;
}

VstIntPtr pointerValue(void* p)
{
    VstIntPtr value;
    std::memcpy(&value, &p, sizeof value);
    return value;
}

VstInt32 hostOpcode(ByteReader& in)
{
    const std::uint8_t choice = in.byte();
    if (choice < 0xF0)
        return choice % (kHighestOpcode + 1);
    switch (choice & 7) {
    case 0:
        return -1;
    case 1:
        return std::numeric_limits<VstInt32>::min();
    case 2:
        return static_cast<VstInt32>(0xDEADBEEFu - 0x100000000LL);
    case 3:
        return 30514;
    case 4:
        return kHighestOpcode + 1 + in.byte();
    default:
        return in.i32();
    }
}

VstIntPtr hostValue(ByteReader& in)
{
    const std::uint8_t choice = in.byte();
    switch (choice % 8) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return -1;
    case 3:
        return in.byte();
    case 4:
        return static_cast<VstIntPtr>(in.u16()) - 32768;
    case 5:
        return std::numeric_limits<VstIntPtr>::min();
    case 6:
        return std::numeric_limits<VstIntPtr>::max();
    default:
        return in.intptr();
    }
}

// One instance with what the host knows it set.
struct Instance {
    std::unique_ptr<vsthost::Plugin> plugin;
    std::string programName = "Default";
};

class HostSession {
public:
    HostSession(std::shared_ptr<vsthost::Library> library, ByteReader& in) : library_(std::move(library)), in_(in) {}

    void run()
    {
        open(0, vsthost::kHostVstVersion);
        for (int call = 0; call < kMaxCallsPerInput && !in_.empty(); ++call)
            step();
        // Closing whatever is still open is part of every session.
        for (Instance& slot : slots_)
            slot.plugin.reset();
    }

private:
    void open(int slot, VstIntPtr versionAnswer)
    {
        vsthost::LoadError error = vsthost::LoadError::None;
        TRACE("[%d] entry point, host version %lld\n", slot, static_cast<long long>(versionAnswer));
        slots_[slot].plugin = vsthost::Plugin::create(library_, error, versionAnswer);
        slots_[slot].programName = "Default";
        if (versionAnswer == 0)
            FUZZ_CHECK(!slots_[slot].plugin, "an instance for a host that answers version 0", -1, 0);
        else
            FUZZ_CHECK(slots_[slot].plugin, "no instance from the entry point", -1, 0);
    }

    void step()
    {
        const std::uint8_t op = in_.byte();
        const int slot = (op >> 4) % kSlots;
        Instance& instance = slots_[slot];
        if (!instance.plugin) {
            static const VstIntPtr kVersionAnswers[] = {vsthost::kHostVstVersion, 0, 1, -1, 2300};
            open(slot, kVersionAnswers[in_.byte() % 5]);
            return;
        }
        switch (op & 0x0F) {
        case 0:
        case 1:
        case 2:
        case 3:
            dispatch(instance, hostOpcode(in_));
            break;
        case 4:
        case 5:
            parameterText(instance);
            break;
        case 6:
        case 7: {
            const VstInt32 index = in_.parameterIndex(numParams(instance));
            const float value = in_.hostFloat();
            TRACE("[%d] setParameter(%d, %a)\n", slot, index, static_cast<double>(value));
            instance.plugin->setParameter(index, value);
            break;
        }
        case 8: {
            const VstInt32 index = in_.parameterIndex(numParams(instance));
            TRACE("[%d] getParameter(%d)\n", slot, index);
            const float value = instance.plugin->getParameter(index);
            if (index < 0 || index >= numParams(instance))
                FUZZ_CHECK(value == 0.0f, "getParameter outside the range is not 0", -1, index);
            break;
        }
        case 9:
        case 10:
        case 11:
            process(instance);
            break;
        case 12:
            TRACE("[%d] close\n", slot);
            instance.plugin.reset();  // effClose
            break;
        default:
            dispatch(instance, static_cast<VstInt32>(in_.byte() % (kHighestOpcode + 1)));
            break;
        }
    }

    static VstInt32 numParams(const Instance& instance) { return instance.plugin->numParams(); }

    void parameterText(Instance& instance)
    {
        static const VstInt32 kOpcodes[] = {effGetParamName, effGetParamLabel, effGetParamDisplay};
        const VstInt32 opcode = kOpcodes[in_.byte() % 3];
        const VstInt32 index = in_.parameterIndex(numParams(instance));
        HostBuffer text(kVstMaxParamStrLen + 1);
        TRACE("dispatch(%d, %d) into %zu bytes\n", opcode, index, text.size());
        const VstIntPtr result = instance.plugin->dispatch(opcode, index, 0, text.text(), 0.0f);
        checkText(instance, opcode, index, result, text);
    }

    void dispatch(Instance& instance, VstInt32 opcode)
    {
        if (opcode == effClose) {
            TRACE("dispatch(effClose)\n");
            instance.plugin.reset();  // the host's Plugin sends effClose as it goes
            return;
        }
        const VstInt32 index = (in_.byte() & 1) ? in_.parameterIndex(numParams(instance)) : in_.i32();
        VstIntPtr value = hostValue(in_);
        const float opt = in_.hostFloat();
        const bool giveBuffer = (in_.byte() & 3) != 0;
        const Contract contract = contractFor(opcode);
        const vsthost::Plugin& plugin = *instance.plugin;
        TRACE("dispatch(%d, %d, %lld, %s, %a)\n", opcode, index, static_cast<long long>(value),
              giveBuffer && contract.kind != PtrKind::None ? "buffer" : "null", static_cast<double>(opt));

        switch (contract.kind) {
        case PtrKind::None: {
            const VstIntPtr result = plugin.dispatch(opcode, index, value, nullptr, opt);
            if (opcode < 0 || opcode > kHighestOpcode)
                FUZZ_CHECK(result == 0, "an unknown request did not answer 0", opcode, index);
            if (opcode == effGetProgram)
                FUZZ_CHECK(result == 0, "a program other than 0", opcode, index);
            break;
        }
        case PtrKind::TextOut: {
            if (!giveBuffer) {
                const VstIntPtr result = plugin.dispatch(opcode, index, value, nullptr, opt);
                FUZZ_CHECK(result == 0, "a text request without a buffer answered non-zero", opcode, index);
                break;
            }
            HostBuffer text(contract.size);
            const VstIntPtr result = plugin.dispatch(opcode, index, value, text.text(), opt);
            checkText(instance, opcode, index, result, text);
            break;
        }
        case PtrKind::TextIn: {
            std::unique_ptr<HostBuffer> text = giveBuffer ? inputText(in_) : nullptr;
            plugin.dispatch(opcode, index, value, text ? text->data() : nullptr, opt);
            if (opcode == effSetProgramName && text)
                instance.programName = text->asString().substr(0, kVstMaxProgNameLen);
            break;
        }
        case PtrKind::RecordOut:
        case PtrKind::PointerSlot: {
            std::unique_ptr<HostBuffer> record = giveBuffer ? std::make_unique<HostBuffer>(contract.size) : nullptr;
            plugin.dispatch(opcode, index, value, record ? record->data() : nullptr, opt);
            break;
        }
        case PtrKind::ChunkIn: {
            std::unique_ptr<HostBuffer> chunk;
            if (giveBuffer) {
                chunk = std::make_unique<HostBuffer>(in_.byte());
                value = static_cast<VstIntPtr>(chunk->size());
            } else {
                value = 0;
            }
            plugin.dispatch(opcode, index, value, chunk ? chunk->data() : nullptr, opt);
            break;
        }
        case PtrKind::Events: {
            EventList events;
            if (giveBuffer)
                events = eventList(in_);
            plugin.dispatch(opcode, index, value, events.header ? events.header->data() : nullptr, opt);
            break;
        }
        case PtrKind::Arrangements: {
            std::unique_ptr<HostBuffer> input = giveBuffer ? speakerArrangement(in_) : nullptr;
            std::unique_ptr<HostBuffer> output = giveBuffer ? speakerArrangement(in_) : nullptr;
            plugin.dispatch(opcode, index, input ? pointerValue(input->data()) : 0, output ? output->data() : nullptr,
                            opt);
            break;
        }
        case PtrKind::ArrangementSlots: {
            std::unique_ptr<HostBuffer> input = giveBuffer ? std::make_unique<HostBuffer>(sizeof(void*)) : nullptr;
            std::unique_ptr<HostBuffer> output = giveBuffer ? std::make_unique<HostBuffer>(sizeof(void*)) : nullptr;
            plugin.dispatch(opcode, index, input ? pointerValue(input->data()) : 0, output ? output->data() : nullptr,
                            opt);
            break;
        }
        }
    }

    // The plug-in answers its own text requests with exactly the buffer's
    // bytes (text, zero padding, terminator); a parameter text for an index
    // it does not have leaves the buffer as it was; any other request
    // either leaves it or writes a terminated text.
    void checkText(const Instance& instance, VstInt32 opcode, VstInt32 index, VstIntPtr result, const HostBuffer& text)
    {
        switch (opcode) {
        case effGetParamName:
        case effGetParamLabel:
        case effGetParamDisplay:
            FUZZ_CHECK(result == 0, "a parameter text request answered non-zero", opcode, index);
            if (index < 0 || index >= numParams(instance)) {
                FUZZ_CHECK(text.untouched(), "text written for a parameter that does not exist", opcode, index);
                return;
            }
            FUZZ_CHECK(text.fullyWritten(), "parameter text not written to its limit", opcode, index);
            FUZZ_CHECK(text.wellFormedText(true), "parameter text not terminated or not printable", opcode, index);
            return;
        case effGetProgramName: {
            // The name last set (any bytes but zero), then zeros to the end.
            std::string expected = instance.programName;
            expected.resize(text.size(), '\0');
            FUZZ_CHECK(std::memcmp(text.data(), expected.data(), text.size()) == 0,
                       "program name is not the one last set, zero-padded to its limit", opcode, index);
            return;
        }
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
            FUZZ_CHECK(result == 1, "an identity request did not answer 1", opcode, index);
            FUZZ_CHECK(text.fullyWritten(), "identity text not written to its limit", opcode, index);
            FUZZ_CHECK(text.wellFormedText(true), "identity text not terminated or not printable", opcode, index);
            return;
        default:
            FUZZ_CHECK(text.untouched() || text.wellFormedText(false), "text written without a terminator", opcode,
                       index);
            return;
        }
    }

    enum class Layout { Separate, InPlace, Crossed };

    // Input samples from a small generator: silence, noise, loud noise,
    // noise strewn with NaN, infinities and subnormals, or any bit pattern.
    static void fillInput(float* channel, std::size_t length, std::uint8_t kind, std::uint32_t seed)
    {
        std::uint32_t state = seed | 1u;
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::denorm_min(),
                                         FLT_MAX,
                                         -FLT_MAX,
                                         0.0f};
        for (std::size_t i = 0; i < length; ++i) {
            float& sample = channel[i];
            const float noise = static_cast<float>(static_cast<double>(next()) / 2147483648.0 - 1.0);
            switch (kind % 5) {
            case 0:
                sample = 0.0f;
                break;
            case 1:
                sample = noise;
                break;
            case 2:
                sample = noise * 1e30f;
                break;
            case 3:
                sample = next() % 16 == 0 ? kSpecial[next() % 7] : noise;
                break;
            default:
                sample = ByteReader::floatFromBits(next());
                break;
            }
        }
    }

    VstInt32 blockFrames()
    {
        const std::uint8_t choice = in_.byte();
        switch (choice % 10) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
        case 3:
            return 1 + in_.byte() % 64;
        case 4:
        case 5:
            return in_.u16() % (kMaxBlock + 1);
        case 6:
            return -1 - in_.byte();
        case 7:
            return std::numeric_limits<VstInt32>::min();
        case 8:
            return std::numeric_limits<VstInt32>::min() + 1;
        default: {
            const VstInt32 any = in_.i32();
            return any < 0 ? any : -1 - (any & 0xFFFF);
        }
        }
    }

    void process(Instance& instance)
    {
        VstInt32 frames = blockFrames();
        if (frames > 0 && framesThisInput_ + frames > kMaxFramesPerInput)
            frames = 0;
        if (frames > 0)
            framesThisInput_ += frames;
        const Layout layout = static_cast<Layout>(in_.byte() % 3);
        const bool accumulating = (in_.byte() % 8) == 0;
        const std::uint8_t kind = in_.byte();
        const std::uint32_t seed = in_.u32();

        // Each channel its own allocation of exactly the block; a block of
        // no frames or a negative count gets empty ones, so any access at
        // all is an overrun.
        const std::size_t length = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        std::unique_ptr<float[]> heap[4];
        float* channels[4];
        for (int c = 0; c < 4; ++c) {
            heap[c].reset(new float[length]);
            channels[c] = heap[c].get();
        }
        fillInput(channels[0], length, kind, seed);
        fillInput(channels[1], length, kind, seed * 2654435761u);
        // A signalling NaN that no arithmetic result can equal: any output
        // sample still holding it after a replacing call was never written.
        const float unwritten = ByteReader::floatFromBits(0x7FA5A5A5u);
        std::fill(channels[2], channels[2] + length, unwritten);
        std::fill(channels[3], channels[3] + length, unwritten);

        float* inputs[2] = {channels[0], channels[1]};
        float* outputs[2] = {channels[2], channels[3]};
        if (layout == Layout::InPlace) {
            outputs[0] = channels[0];
            outputs[1] = channels[1];
        } else if (layout == Layout::Crossed) {
            outputs[0] = channels[1];
            outputs[1] = channels[0];
        }

        static const char* const kLayoutNames[] = {"separate", "in place", "crossed"};
        TRACE("%s(%d frames, %s, input kind %d)\n", accumulating ? "process" : "processReplacing", frames,
              kLayoutNames[static_cast<int>(layout)], kind % 5);
        if (accumulating) {
            instance.plugin->processAccumulating(inputs, outputs, frames);
            return;
        }
        instance.plugin->processReplacing(inputs, outputs, frames);
        if (layout == Layout::Separate) {
            for (std::size_t i = 0; i < length; ++i) {
                std::uint32_t bits[2];
                std::memcpy(&bits[0], &outputs[0][i], 4);
                std::memcpy(&bits[1], &outputs[1][i], 4);
                FUZZ_CHECK(bits[0] != 0x7FA5A5A5u && bits[1] != 0x7FA5A5A5u, "an output sample was not written", -1,
                           static_cast<VstInt32>(i));
            }
        }
    }

    std::shared_ptr<vsthost::Library> library_;
    ByteReader& in_;
    std::array<Instance, kSlots> slots_;
    long framesThisInput_ = 0;
};

std::shared_ptr<vsthost::Library>& library()
{
    static std::shared_ptr<vsthost::Library> loaded;
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    std::string detail;
    library() = vsthost::Library::open(LUMENO_FUZZ_PLUGIN, error, &detail);
    if (!library()) {
        std::fprintf(stderr, "%s: %s %s\n", LUMENO_FUZZ_PLUGIN, vsthost::describe(error), detail.c_str());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    HostSession session(library(), in);
    session.run();
    return 0;
}
