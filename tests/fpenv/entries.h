// The entries of every format's built modules that reach the engine, as a
// table of host calls. A row drives one entry (or one group of entries a
// host calls together) of one format through its interface, inside
// session.host.call(), and writes down everything the module gave back.
// The rows of a format run in table order on one instance, which the
// format's first row makes and its last one ends. A new format adds its
// instance to Session, a file of rows, and the rows to the table
// (fpenv_test.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap_host.h"
#include "host_fp_state.h"
#include "vst3_host.h"
#include "vsthost.h"

#if defined(LUMENO_FPENV_LV2)
#include "lv2_library.h"
#endif

namespace lumeno_fpenv_test {

// What the module gave back, compared bit for bit: numbers by their bits,
// texts as bytes.
struct Record {
    std::vector<std::uint64_t> values;
    std::vector<std::string> texts;
    std::string failure;  // the row could not run (a module did not load)

    void add(float value);
    void add(double value);
    void add(std::int64_t value) { values.push_back(static_cast<std::uint64_t>(value)); }
    void add(const std::vector<float>& samples);
    bool operator==(const Record& o) const { return values == o.values && texts == o.texts; }
};

// One edition's instances of every format, as one host holds them.
struct Session {
    Session(int edition, FpState state) : edition(edition), host(state) {}

    int edition;
    Host host;

    std::unique_ptr<vsthost::Plugin> vst2;

    std::unique_ptr<vst3host::Module> vst3Module;
    vst3host::HostApplication vst3Host;
    std::unique_ptr<vst3host::Instance> vst3;

    std::unique_ptr<claphost::Module> clapModule;
    claphost::Host clapHost;
    std::unique_ptr<claphost::Instance> clap;

#if defined(LUMENO_FPENV_LV2)
    std::unique_ptr<lumeno_test::Lv2Library> lv2Library;
    void* lv2 = nullptr;  // the LV2_Handle
    float lv2Controls[6] = {};
#endif
};

struct Entry {
    const char* format;
    const char* name;
    void (*run)(Session& session, Record& record);
};

// The table: every format's rows.
const std::vector<Entry>& entries();

// The editions' parameter counts, and the host values the rows set: values
// that design every section away from its defaults, with long display texts
// and a shelf gain (edition 3) that is not a round number.
int numParams(int edition);
extern const float kHostValues[6];

// Blocks of noise, in the test's own (default) state: first at a subnormal
// level, from silent histories, where flushing changes inputs, histories
// and outputs, then just above the normal range, then at half scale.
struct Block {
    std::vector<float> left, right;
};
const std::vector<Block>& blocks();

// The per-format rows, in vst2_entries.cpp, vst3_entries.cpp,
// clap_entries.cpp and lv2_entries.cpp.
namespace vst2_rows {
void create(Session&, Record&);
void setup(Session&, Record&);
void setParameter(Session&, Record&);
void getParameter(Session&, Record&);
void texts(Session&, Record&);
void processReplacing(Session&, Record&);
void process(Session&, Record&);
void close(Session&, Record&);
}  // namespace vst2_rows

namespace vst3_rows {
void create(Session&, Record&);
void setupProcessing(Session&, Record&);
void setParamNormalized(Session&, Record&);
void getParamNormalized(Session&, Record&);
void getParamStringByValue(Session&, Record&);
void plainAndNormalized(Session&, Record&);
void getParameterInfo(Session&, Record&);
void process(Session&, Record&);
void getState(Session&, Record&);
void setState(Session&, Record&);
void setActive(Session&, Record&);
void close(Session&, Record&);
}  // namespace vst3_rows

namespace clap_rows {
void create(Session&, Record&);
void activate(Session&, Record&);
void flush(Session&, Record&);
void getValue(Session&, Record&);
void texts(Session&, Record&);
void process(Session&, Record&);
void state(Session&, Record&);
void close(Session&, Record&);
}  // namespace clap_rows

#if defined(LUMENO_FPENV_LV2)
namespace lv2_rows {
void instantiate(Session&, Record&);
void activate(Session&, Record&);
void run(Session&, Record&);
void cleanup(Session&, Record&);
}  // namespace lv2_rows
#endif

}  // namespace lumeno_fpenv_test
