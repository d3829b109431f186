// The VST2 rows: the built module through the host library, as a host
// drives the AEffect record.
#include <string>

#include "entries.h"

namespace lumeno_fpenv_test {
namespace vst2_rows {
namespace {

const char* const kModules[] = {LUMENO_EDITION1_PATH, LUMENO_EDITION2_PATH, LUMENO_EDITION3_PATH};

bool ready(Session& s, Record& r)
{
    if (!s.vst2)
        r.failure = "no VST2 instance";
    return s.vst2 != nullptr;
}

}  // namespace

void create(Session& s, Record& r)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    s.vst2 = s.host.call([&] {
        auto library = vsthost::Library::open(kModules[s.edition - 1], error);
        return library ? vsthost::Plugin::create(library, error) : nullptr;
    });
    if (!ready(s, r))
        return;
    r.add(std::int64_t{s.vst2->numParams()});
}

void setup(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    r.add(std::int64_t{s.host.call([&] { return s.vst2->dispatch(effOpen); })});
    s.host.call([&] { s.vst2->setSampleRate(48000.0f); });
    s.host.call([&] { s.vst2->setBlockSize(256); });
    s.host.call([&] { s.vst2->resume(); });
    r.add(std::int64_t{s.host.call([&] { return s.vst2->dispatch(effCanBeAutomated, 0); })});
}

// Every control, then a gain (in edition 1 the high cut) at a subnormal
// value: its text comes from the value itself, as parameter calls keep IEEE
// subnormals.
void setParameter(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i)
        s.host.call([&] { s.vst2->setParameter(i, kHostValues[i]); });
    s.host.call([&] { s.vst2->setParameter(1, 1e-40f); });
    r.add(s.host.call([&] { return s.vst2->getParameter(1); }));
    r.texts.push_back(s.host.call([&] { return s.vst2->parameterDisplay(1); }));
    s.host.call([&] { s.vst2->setParameter(1, kHostValues[1]); });
}

void getParameter(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i)
        r.add(s.host.call([&] { return s.vst2->getParameter(i); }));
}

void texts(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    for (int i = 0; i < numParams(s.edition); ++i) {
        r.texts.push_back(s.host.call([&] { return s.vst2->parameterName(i); }));
        r.texts.push_back(s.host.call([&] { return s.vst2->parameterLabel(i); }));
        r.texts.push_back(s.host.call([&] { return s.vst2->parameterDisplay(i); }));
    }
}

namespace {

// Every block through one of the two processing entries; the accumulating
// one adds onto outputs that already hold the input, so the sum is computed
// too.
template <class Entry>
void processBlocks(Session& s, Record& r, Entry entry)
{
    if (!ready(s, r))
        return;
    for (const Block& block : blocks()) {
        Block in = block, out = block;
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {out.left.data(), out.right.data()};
        s.host.call([&] { entry(*s.vst2, inputs, outputs, static_cast<VstInt32>(in.left.size())); });
        r.add(out.left);
        r.add(out.right);
    }
}

}  // namespace

void processReplacing(Session& s, Record& r)
{
    processBlocks(s, r,
                  [](vsthost::Plugin& p, float** in, float** out, VstInt32 n) { p.processReplacing(in, out, n); });
}

void process(Session& s, Record& r)
{
    processBlocks(s, r,
                  [](vsthost::Plugin& p, float** in, float** out, VstInt32 n) { p.processAccumulating(in, out, n); });
}

void close(Session& s, Record& r)
{
    if (!ready(s, r))
        return;
    s.host.call([&] { s.vst2.reset(); });
    r.add(std::int64_t{s.vst2 == nullptr});
}

}  // namespace vst2_rows
}  // namespace lumeno_fpenv_test
