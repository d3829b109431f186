// The VST3 rows: the built bundle through the tests' VST3 host, as a host
// drives the component, the processor and the controller.
#include <cstring>
#include <limits>
#include <string>

#include "entries.h"

namespace lumeno_fpenv_test {
namespace vst3_rows {
namespace {

using namespace ::vst3;

const char* const kBundles[] = {LUMENO_VST3_BUNDLE1, LUMENO_VST3_BUNDLE2, LUMENO_VST3_BUNDLE3};

// Normalized values that are no floats (their rounding to float depends on
// the rounding mode), one that rounds to a float subnormal, and negative
// ones a host may send, which the plug-in takes to 0.
const double kNormalized[] = {0.3700000000000001, 0.6099999999999999, 1e-40, -1e-310, 0.8312345678901234, 1.5};

// Sets the failure and returns false when there is no instance, so a row that follows a failed
// create stops before it dereferences a null pointer.
bool ready(Session& s, Record& r)
{
    if (!s.vst3)
        r.failure = "no VST3 instance";
    return s.vst3 != nullptr;
}

}  // namespace

// Opens the edition's bundle, takes the class ID from the factory's first class and creates the
// instance from it. The module stays in the session because the instance runs its code until
// close() releases both.
void create(Session& s, Record& r)
{
    std::string error;
    s.vst3Module = s.host.call([&] { return vst3host::Module::open(kBundles[s.edition - 1], error); });
    if (!s.vst3Module) {
        r.failure = error;
        return;
    }
    // Zeroed first, so a getClassInfo that fails without writing leaves a zero class ID instead of
    // indeterminate bytes.
    PClassInfo info{};
    r.add(std::int64_t{s.host.call([&] { return s.vst3Module->factory()->getClassInfo(0, &info); })});
    Uid classId{};
    std::memcpy(classId.bytes, info.cid, sizeof classId.bytes);
    s.vst3 = s.host.call([&] { return vst3host::Instance::create(*s.vst3Module, classId, &s.vst3Host, error); });
    if (!ready(s, r))
        return;
    r.add(std::int64_t{s.host.call([&] { return s.vst3->controller()->getParameterCount(); })});
}

void setupProcessing(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The 256 frames are the length of each block from blocks(), so every later process call fits
    // the size announced here.
    r.add(std::int64_t{s.host.call([&] { return s.vst3->startProcessing(256, 48000.0); })});
}

void setParamNormalized(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    IEditController* c = s.vst3->controller();
    // Each value is read back right after it is set, so the record holds both the result code and
    // what the controller made of the value, 1.5 above the range included.
    for (int i = 0; i < numParams(s.edition); ++i) {
        for (double value : kNormalized) {
            r.add(std::int64_t{s.host.call([&] { return c->setParamNormalized(static_cast<ParamID>(i), value); })});
            r.add(s.host.call([&] { return c->getParamNormalized(static_cast<ParamID>(i)); }));
        }
        // For NaN only the result code is recorded. The host value set next gives the later rows a
        // known starting point whatever the NaN did.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        r.add(std::int64_t{s.host.call([&] { return c->setParamNormalized(static_cast<ParamID>(i), nan); })});
        s.host.call([&] { return c->setParamNormalized(static_cast<ParamID>(i), kHostValues[i]); });
    }
    // A gain (in edition 1 the high cut) left at a float subnormal.
    s.host.call([&] { return c->setParamNormalized(1, 1e-40); });
}

void getParamNormalized(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The loop goes one past the last control, so the answer for an ID equal to the count is
    // recorded too: ID 3 in edition 1, ID 6 in the others.
    for (int i = 0; i <= numParams(s.edition); ++i)
        r.add(s.host.call([&] { return s.vst3->controller()->getParamNormalized(static_cast<ParamID>(i)); }));
}

void getParamStringByValue(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i)
        for (double value : kNormalized) {
            // Cleared for each value, so a call that writes nothing records an empty text and not
            // the text of the value before.
            String128 text{};
            r.add(std::int64_t{s.host.call(
                [&] { return s.vst3->controller()->getParamStringByValue(static_cast<ParamID>(i), value, text); })});
            r.texts.push_back(vst3host::ascii(text, 128));
        }
}

void plainAndNormalized(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    IEditController* c = s.vst3->controller();
    // Not a round trip: each function gets the same raw value for parameter 0, so a deviation in
    // one cannot be hidden by the other.
    for (double value : kNormalized) {
        r.add(s.host.call([&] { return c->normalizedParamToPlain(0, value); }));
        r.add(s.host.call([&] { return c->plainParamToNormalized(0, value); }));
    }
}

void getParameterInfo(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i) {
        // Zeroed for each control, so a refused call adds a zero default and an empty title, not
        // leftovers from the control before.
        ParameterInfo info{};
        r.add(std::int64_t{s.host.call([&] { return s.vst3->controller()->getParameterInfo(i, info); })});
        r.add(info.defaultNormalizedValue);
        r.texts.push_back(vst3host::ascii(info.title, 128));
    }
}

// Each block carries changes of the low cut and the strength inside it, so
// it is processed in pieces, designs included.
void process(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The strength is the last but one of six controls, but the last of three in edition 1.
    const ParamID strength = s.edition == 1 ? 2 : 4;
    for (const Block& block : blocks()) {
        Block in = block, out = block;
        vst3host::ParameterChanges changes;
        // The offsets 64, 100 and 200 lie inside the 256 frames, and the two for the strength are
        // in ascending order. The first two values are not exact floats, so converting them
        // depends on the rounding mode; 0.5 is exact.
        changes.add(0, 64, 0.3123456789);
        changes.add(strength, 100, 0.6543210987);
        changes.add(strength, 200, 0.5);
        r.add(std::int64_t{s.host.call([&] {
            return s.vst3->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                                   static_cast<int32>(in.left.size()), &changes);
        })});
        r.add(out.left);
        r.add(out.right);
    }
}

void getState(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    vst3host::MemoryStream stream;
    // The stream is local and outlives the call, so its bytes can be recorded one by one after the
    // test's own state is back.
    r.add(std::int64_t{s.host.call([&] { return s.vst3->component()->getState(&stream); })});
    for (std::uint8_t byte : stream.bytes())
        r.add(std::int64_t{byte});
}

// The state just saved, and the same with a value at the negative float
// subnormal 0x80000001, which lies below 0 and is refused.
void setState(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    vst3host::MemoryStream saved;
    s.host.call([&] { return s.vst3->component()->getState(&saved); });
    std::vector<std::uint8_t> bytes = saved.bytes();
    vst3host::MemoryStream again(bytes);
    r.add(std::int64_t{s.host.call([&] { return s.vst3->component()->setState(&again); })});
    // The component has already read this stream, so without the rewind the controller would start
    // where that read stopped.
    again.rewind();
    r.add(std::int64_t{s.host.call([&] { return s.vst3->controller()->setComponentState(&again); })});
    // Twenty bytes are four 4-byte header fields and one 4-byte value, the layout
    // ByteReader::stateRecord also writes. The test also keeps size() - 4 from wrapping on an
    // empty state; a shorter one is loaded again unaltered.
    if (bytes.size() >= 20) {
        const std::size_t last = bytes.size() - 4;  // the last control's value, little-endian
        // Stored low byte first, 01 00 00 80 reads as 0x80000001. With denormals taken as zero, a
        // float comparison would see this value as equal to 0, so refusing it needs a check that
        // does not depend on the host's mode.
        bytes[last] = 0x01;
        bytes[last + 1] = bytes[last + 2] = 0x00;
        bytes[last + 3] = 0x80;
    }
    vst3host::MemoryStream below(bytes);
    r.add(std::int64_t{s.host.call([&] { return s.vst3->component()->setState(&below); })});
    r.add(s.host.call([&] { return s.vst3->controller()->getParamNormalized(0); }));
}

void setActive(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // Switched off and on again before the block, so the output recorded below comes from a
    // restarted component. The block is the last one, at level 0.5, and carries no parameter
    // changes.
    r.add(std::int64_t{s.host.call([&] { return s.vst3->component()->setActive(0); })});
    r.add(std::int64_t{s.host.call([&] { return s.vst3->component()->setActive(1); })});
    Block in = blocks().back(), out = in;
    s.host.call([&] {
        return s.vst3->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                               static_cast<int32>(in.left.size()));
    });
    r.add(out.left);
    r.add(out.right);
}

void close(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The result of closing is recorded while the instance still exists; the pointers are released
    // in a call of their own.
    r.add(std::int64_t{s.host.call([&] { return s.vst3->close(); })});
    s.host.call([&] {
        // The instance must go first, since its destructor may still need code from the module.
        // Doing both inside the call also checks the state after the unload.
        s.vst3.reset();
        s.vst3Module.reset();
    });
}

}  // namespace vst3_rows
}  // namespace lumeno_fpenv_test
