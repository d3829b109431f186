// The LV2 rows: the built library through its descriptor, as a host drives
// it: control ports hold host values, run reads them.
#include <lv2/core/lv2.h>

#include "entries.h"

namespace lumeno_fpenv_test {
namespace lv2_rows {
namespace {

// Indexed by edition - 1, so editions run from 1 to 3.
const char* const kLibraries[] = {LUMENO_LV2_EDITION1_LIBRARY, LUMENO_LV2_EDITION2_LIBRARY,
                                  LUMENO_LV2_EDITION3_LIBRARY};
// Ports 0 to 3 are audio, left and right in, then left and right out; control i is port 4 + i.
constexpr std::uint32_t kFirstControl = 4;

const LV2_Descriptor* descriptor(Session& s) { return s.lv2Library ? s.lv2Library->descriptor() : nullptr; }

bool ready(Session& s, Record& r)
{
    // Each row asks this before it uses the instance, so a failed instantiate is reported as a
    // failure instead of ending in a null pointer.
    if (!s.lv2)
        r.failure = "no LV2 instance";
    return s.lv2 != nullptr;
}

}  // namespace

void instantiate(Session& s, Record& r)
{
    s.lv2Library = s.host.call([&] { return std::make_unique<lumeno_test::Lv2Library>(kLibraries[s.edition - 1]); });
    const LV2_Descriptor* d = descriptor(s);
    if (!d) {
        r.failure = "the LV2 library did not load";
        return;
    }
    // A feature list ends with a null pointer, so this one is empty.
    const LV2_Feature* const features[] = {nullptr};
    s.lv2 = s.host.call([&] { return d->instantiate(d, 48000.0, "/nowhere/", features); });
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i) {
        // The port gets an address, not a value, so the storage lives in the session: run()
        // changes a control later without connecting it again.
        s.lv2Controls[i] = kHostValues[i];
        s.host.call([&] { d->connect_port(s.lv2, kFirstControl + static_cast<std::uint32_t>(i), &s.lv2Controls[i]); });
    }
    r.add(std::int64_t{d->run != nullptr});
}

void activate(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    s.host.call([&] { descriptor(s)->activate(s.lv2); });
    r.add(std::int64_t{1});
}

// Blocks with the controls the host set, then one with a gain (in edition 1
// the high cut) at a float subnormal.
void run(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    const LV2_Descriptor* d = descriptor(s);
    // One round more than there are blocks: with three, b goes from 0 to 3, and round 3 repeats
    // block 2 with control 1 changed.
    for (std::size_t b = 0; b <= blocks().size(); ++b) {
        const Block& block = blocks()[b < blocks().size() ? b : blocks().size() - 1];
        if (b == blocks().size())
            s.lv2Controls[1] = 1e-40f;
        Block in = block, out = block;
        float* ports[4] = {in.left.data(), in.right.data(), out.left.data(), out.right.data()};
        // The buffers are new in each round, so the audio ports must be connected again before
        // run.
        for (std::uint32_t p = 0; p < 4; ++p)
            s.host.call([&] { d->connect_port(s.lv2, p, ports[p]); });
        s.host.call([&] { d->run(s.lv2, static_cast<std::uint32_t>(in.left.size())); });
        r.add(out.left);
        r.add(out.right);
    }
}

void cleanup(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    // The instance goes before the library that holds its code, and both in one call, so unloading
    // is checked too.
    s.host.call([&] {
        descriptor(s)->cleanup(s.lv2);
        s.lv2Library.reset();
    });
    s.lv2 = nullptr;
    r.add(std::int64_t{1});
}

}  // namespace lv2_rows
}  // namespace lumeno_fpenv_test
