// The CLAP rows: the built .clap file through the tests' CLAP host, as a
// host drives the entry, the factory and the plug-in's extensions.
#include <limits>
#include <string>

#include "entries.h"

namespace lumeno_fpenv_test {
namespace clap_rows {
namespace {

// Drives one CLAP instance through its life: create() makes it, the rows between exercise it, and
// close() ends it. The instance lives in the Session, so settings carry over from row to row:
// getValue() reads what flush() left, and state() saves what process() left. Calls into the module
// go through s.host.call(), while events, buffers and records are prepared outside it. Answers are
// appended to the Record in call order, and two runs are compared position by position, so both
// must take the same path.
const char* const kFiles[] = {LUMENO_CLAP_FILE1, LUMENO_CLAP_FILE2, LUMENO_CLAP_FILE3};

// Values that are no floats, one that rounds to a float subnormal, one
// below the range and NaN.
const double kValues[] = {0.3700000000000001,
                          0.6099999999999999,
                          1e-40,
                          -1e-310,
                          0.8312345678901234,
                          std::numeric_limits<double>::quiet_NaN()};

// After a failed create() the pointer stays null, so each later row notes the failure and returns
// without touching the plug-in.
bool ready(Session& s, Record& r)
{
    if (!s.clap)
        r.failure = "no CLAP instance";
    return s.clap != nullptr;
}

// For every control: each(id, value) for every one of kValues, then
// last(id).
template <class Each, class Last>
void eachControl(const Session& s, Each each, Last last)
{
    for (int i = 0; i < numParams(s.edition); ++i) {
        const auto id = static_cast<clap::clap_id>(i);
        for (double value : kValues)
            each(id, value);
        // Runs after the last test value, NaN, so whatever it sets is what the control keeps.
        last(id);
    }
}

}  // namespace

void create(Session& s, Record& r)
{
    std::string error;
    // Editions count from 1: edition 3 opens kFiles[2].
    s.clapModule = s.host.call([&] { return claphost::Module::open(kFiles[s.edition - 1], error); });
    if (!s.clapModule || !s.host.call([&] { return s.clapModule->init(); })) {
        r.failure = "the CLAP file did not load: " + error;
        return;
    }
    const clap::PluginFactory* factory = s.clapModule->factory();
    const clap::PluginDescriptor* descriptor =
        factory ? s.host.call([&] { return factory->get_plugin_descriptor(factory, 0); }) : nullptr;
    if (!descriptor) {
        r.failure = "no plug-in descriptor";
        return;
    }
    s.clap = s.host.call([&] { return claphost::Instance::create(*s.clapModule, s.clapHost, descriptor->id, error); });
    if (!ready(s, r))
        return;
    // The braces pick the integer overload of add(); a bare bool or 32-bit count would be
    // ambiguous between float, double and std::int64_t.
    r.add(std::int64_t{s.host.call([&] { return s.clap->params()->count(s.clap->plugin()); })});
}

void activate(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    r.add(std::int64_t{s.host.call([&] { return s.clap->start(48000.0, 256); })});
}

// Values set through flush, read back by get_value; then every control at
// the rows' host value, and a gain (in edition 1 the high cut) at a float
// subnormal.
void flush(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    const clap::PluginParams* params = s.clap->params();
    const auto send = [&](clap::clap_id id, double value) {
        claphost::EventList events;
        events.add(0, id, value);
        s.host.call([&] { params->flush(s.clap->plugin(), events.input(), nullptr); });
    };
    eachControl(
        s,
        [&](clap::clap_id id, double value) {
            send(id, value);
            // Reading back after each send records what the plug-in kept, not what was sent.
            r.add(s.host.call([&] { return s.clap->value(id); }));
        },
        [&](clap::clap_id id) { send(id, kHostValues[id]); });
    // Replaces the host value the loop just gave control 1. Nothing is recorded here; getValue()
    // reads the result.
    send(1, 1e-40);
}

void getValue(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The bound is inclusive, so the id one past the last control is asked for too: with 4
    // controls, ids 0 to 4.
    for (int i = 0; i <= numParams(s.edition); ++i)
        r.add(s.host.call([&] { return s.clap->value(static_cast<clap::clap_id>(i)); }));
}

void texts(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    const clap::PluginParams* params = s.clap->params();
    eachControl(
        s,
        [&](clap::clap_id id, double value) {
            // Zeroed, so a call that writes nothing still leaves a valid empty string to record
            // and parse; back starts at -1.0 for the same reason.
            char text[64] = {};
            r.add(std::int64_t{
                s.host.call([&] { return params->value_to_text(s.clap->plugin(), id, value, text, sizeof text); })});
            r.texts.push_back(text);
            double back = -1.0;
            r.add(std::int64_t{s.host.call([&] { return params->text_to_value(s.clap->plugin(), id, text, &back); })});
            r.add(back);
        },
        [&](clap::clap_id id) {
            clap::ParamInfo info{};
            r.add(std::int64_t{s.host.call([&] { return params->get_info(s.clap->plugin(), id, &info); })});
            r.add(info.default_value);
        });
}

// Each block carries changes of the low cut and the strength inside it.
void process(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    const clap::clap_id strength = s.edition == 1 ? 2 : 4;
    for (const Block& block : blocks()) {
        Block in = block, out = block;
        claphost::EventList events;
        // Times are sample offsets in the block and must ascend, as CLAP requires of an event
        // list.
        events.add(64, 0, 0.3123456789);
        events.add(100, strength, 0.6543210987);
        events.add(200, strength, 0.5);
        r.add(std::int64_t{s.host.call([&] {
            return s.clap->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                                   static_cast<std::uint32_t>(in.left.size()), &events);
        })});
        r.add(out.left);
        r.add(out.right);
    }
}

void state(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    claphost::OutputStream saved;
    r.add(std::int64_t{s.host.call([&] { return s.clap->state()->save(s.clap->plugin(), saved.record()); })});
    for (std::uint8_t byte : saved.bytes)
        r.add(std::int64_t{byte});
    // Loads the very bytes just saved, so control 0 should read the same as before the save.
    claphost::InputStream again(saved.bytes);
    r.add(std::int64_t{s.host.call([&] { return s.clap->state()->load(s.clap->plugin(), again.record()); })});
    r.add(s.host.call([&] { return s.clap->value(0); }));
}

void close(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The order matters: the instance's code lives in the module, so the module goes last.
    s.host.call([&] {
        s.clap->close();
        s.clap.reset();
        s.clapModule.reset();
    });
    // Adds a 1, since the test expects every row to record at least one number or text.
    r.add(std::int64_t{s.clap == nullptr});
}

}  // namespace clap_rows
}  // namespace lumeno_fpenv_test
