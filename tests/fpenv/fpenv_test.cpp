// Every format's modules compute in their own floating-point environment,
// whatever the host's: a host that flushes subnormals, rounds another way,
// lowers the x87 precision (which the maths library's sin, cos and pow, and
// so the filter designs, depend on) or asks for default NaNs gets from every
// entry the same numbers and texts, bit for bit, as a host in the default
// state, and gets its own state back from every call.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "entries.h"
#include "test_signal.h"

namespace lumeno_fpenv_test {

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table = {
        {"vst2", "VSTPluginMain", vst2_rows::create},
        {"vst2", "dispatcher: open, rate, block size, resume", vst2_rows::setup},
        {"vst2", "setParameter", vst2_rows::setParameter},
        {"vst2", "getParameter", vst2_rows::getParameter},
        {"vst2", "dispatcher: parameter name, label, display", vst2_rows::texts},
        {"vst2", "processReplacing", vst2_rows::processReplacing},
        {"vst2", "process (accumulating)", vst2_rows::process},
        {"vst2", "dispatcher: close", vst2_rows::close},

        {"vst3", "createInstance, initialize", vst3_rows::create},
        {"vst3", "setupProcessing, activateBus, setBusArrangements, setActive, setProcessing",
         vst3_rows::setupProcessing},
        {"vst3", "setParamNormalized", vst3_rows::setParamNormalized},
        {"vst3", "getParamNormalized", vst3_rows::getParamNormalized},
        {"vst3", "getParamStringByValue", vst3_rows::getParamStringByValue},
        {"vst3", "normalizedParamToPlain, plainParamToNormalized", vst3_rows::plainAndNormalized},
        {"vst3", "getParameterInfo", vst3_rows::getParameterInfo},
        {"vst3", "process, with parameter changes", vst3_rows::process},
        {"vst3", "getState", vst3_rows::getState},
        {"vst3", "setState, setComponentState", vst3_rows::setState},
        {"vst3", "setActive off and on, process", vst3_rows::setActive},
        {"vst3", "terminate, release", vst3_rows::close},

        {"clap", "clap_entry init, create_plugin, init", clap_rows::create},
        {"clap", "activate, start_processing", clap_rows::activate},
        {"clap", "params flush", clap_rows::flush},
        {"clap", "params get_value", clap_rows::getValue},
        {"clap", "params value_to_text, text_to_value, get_info", clap_rows::texts},
        {"clap", "process, with parameter events", clap_rows::process},
        {"clap", "state save, load", clap_rows::state},
        {"clap", "stop_processing, deactivate, destroy, deinit", clap_rows::close},

#if defined(LUMENO_FPENV_LV2)
        {"lv2", "instantiate, connect_port", lv2_rows::instantiate},
        {"lv2", "activate", lv2_rows::activate},
        {"lv2", "run", lv2_rows::run},
        {"lv2", "cleanup", lv2_rows::cleanup},
#endif
    };
    return table;
}

namespace {

struct Answers {
    std::vector<Record> records;
    std::vector<std::string> handedBack;  // per row: "" or the first call that changed the host's state
};

Answers runAll(int edition, FpState state)
{
    Session session(edition, state);
    Answers run;
    for (const Entry& entry : entries()) {
        run.records.emplace_back();
        entry.run(session, run.records.back());
        run.handedBack.push_back(session.host.take());
    }
    return run;
}

class HostStateTest : public testing::TestWithParam<std::tuple<int, HostState>> {};

TEST_P(HostStateTest, EveryEntryComputesAsInTheDefaultStateAndHandsTheHostsStateBack)
{
    const int edition = std::get<0>(GetParam());
    ASSERT_TRUE(isDefaultState(readFpState())) << describe(readFpState());

    const Answers expected = runAll(edition, kDefaultState);
    // A flag the host has raised must stay raised.
    const Answers seen = runAll(edition, withInexactRaised(std::get<1>(GetParam()).state));

    for (std::size_t row = 0; row < entries().size(); ++row) {
        const Entry& entry = entries()[row];
        SCOPED_TRACE(std::string(entry.format) + " " + entry.name);
        ASSERT_EQ(expected.records[row].failure, "");
        EXPECT_FALSE(expected.records[row].values.empty() && expected.records[row].texts.empty());
        EXPECT_EQ(seen.records[row].texts, expected.records[row].texts);
        EXPECT_TRUE(seen.records[row].values == expected.records[row].values) << "numbers differ";
        EXPECT_EQ(seen.handedBack[row], "");
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, HostStateTest,
                         testing::Combine(testing::Values(1, 2, 3), testing::ValuesIn(kHostileStates)),
                         [](const auto& info) {
                             return "edition" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace lumeno_fpenv_test
