// The edition tables against the published rules, retyped here from the
// rules' own tables rather than from the code: each edition's parameters in
// index order, its six designs, its q, its shelf gain and its mix.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editions.h"
#include "identity.h"

namespace {

using lumeno::ControlId;
using lumeno::Mix;
using lumeno::ShelfGain;
using Kind = Rbjfiltr::Kind;

struct Parameter {
    ControlId control;
    const char* name;
    const char* hostName;  // what a VST2 host receives: the first eight characters
    const char* label;
    float defaultValue;
};

// A chain of three sections of one kind: the first corner at the control's
// stored value times scale, the next two 150 and 250 Hz further on, upwards
// (direction 1) or downwards (-1).
struct Chain {
    Kind kind;
    ControlId control;
    double scale, direction;
};
constexpr double kSpread[3] = {0, 150, 250};

struct Rules {
    int number;
    const char* moduleName;
    std::vector<Parameter> parameters;
    Chain low;   // lp1, lp2, lp3
    Chain high;  // hp1, hp2, hp3
    double q;
    ShelfGain shelfGain;
    Mix mix;
};

// Editions 2 and 3 have the same six controls, in this index order.
const std::vector<Parameter> kSixControls = {
    {ControlId::LowCut, "Low cut", "Low cut", "Hz", 0.003f},
    {ControlId::LowGain, "Low gain", "Low gain", "dB", 1.0f},
    {ControlId::HighCut, "High cut", "High cut", "Hz", 0.8f},
    {ControlId::HighGain, "High gain", "High gai", "dB", 1.0f},
    {ControlId::Strength, "Strength", "Strength", "%", 0.8f},
    {ControlId::Output, "Output", "Output", "dB", 0.5f},
};

// Editions 1 and 2: low-pass corners from 5000 Hz per unit of the low cut
// upwards, high-pass corners from 20000 Hz per unit of the high cut downwards.
constexpr Chain kLowPasses = {Kind::LowPass, ControlId::LowCut, 5000, 1};
constexpr Chain kHighPasses = {Kind::HighPass, ControlId::HighCut, 20000, -1};
// Edition 3: high shelves from 12800 Hz per unit of the low cut upwards,
// low shelves from 7000 Hz per unit of the high cut downwards.
constexpr Chain kHighShelves = {Kind::HighShelf, ControlId::LowCut, 12800, 1};
constexpr Chain kLowShelves = {Kind::LowShelf, ControlId::HighCut, 7000, -1};

const Rules kRules[] = {
    {1,
     "Lumeno",
     {{ControlId::LowCut, "LowCut", "LowCut", "Hz", 0.003f},
      {ControlId::HighCut, "HighCut", "HighCut", "Hz", 0.8f},
      {ControlId::Strength, "Strength", "Strength", "%", 0.8f}},
     kLowPasses,
     kHighPasses,
     0.7,
     ShelfGain::None,
     Mix::CrossFade},
    {2, "Lumeno", kSixControls, kLowPasses, kHighPasses, 0.7, ShelfGain::None, Mix::WeightedCrossFade},
    {3, "lumeno_ver2", kSixControls, kHighShelves, kLowShelves, 0.8, ShelfGain::StrengthToFourth, Mix::Shelves},
};

void PrintTo(const Rules& r, std::ostream* os) { *os << "edition " << r.number; }

void expectDesign(const lumeno::DesignRow& row, const Chain& chain, int place)
{
    EXPECT_EQ(row.kind, chain.kind);
    EXPECT_EQ(row.control, chain.control);
    EXPECT_EQ(row.scale, chain.scale);
    EXPECT_EQ(row.offset, chain.direction * kSpread[place]);
}

class EditionTable : public ::testing::TestWithParam<Rules> {
protected:
    void SetUp() override
    {
        table = lumeno::editionTable(GetParam().number);
        ASSERT_NE(table, nullptr);
    }
    const lumeno::Edition* table = nullptr;
};

TEST_P(EditionTable, ParametersAreTheRulesInIndexOrder)
{
    const Rules& rules = GetParam();
    EXPECT_EQ(table->number, rules.number);
    EXPECT_STREQ(lumeno::editionIdentity(rules.number)->vst2FileName, rules.moduleName);
    ASSERT_EQ(table->numParameters, static_cast<int>(rules.parameters.size()));
    ASSERT_LE(table->numParameters, lumeno::kMaxParameters);
    for (int i = 0; i < table->numParameters; ++i) {
        const lumeno::ParameterInfo& got = table->parameters[i];
        const Parameter& want = rules.parameters[static_cast<std::size_t>(i)];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.control, want.control);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_STREQ(got.shortName, want.hostName);
        EXPECT_EQ(std::string(got.name).substr(0, 8), got.shortName) << "the short name is the name cut at 8";
        EXPECT_STREQ(got.label, want.label);
        EXPECT_EQ(got.defaultValue, want.defaultValue);
    }
}

TEST_P(EditionTable, DesignsQGainAndMixAreTheRules)
{
    const Rules& rules = GetParam();
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(testing::Message() << "section " << place + 1);
        expectDesign(table->chains.low[place], rules.low, place);
        expectDesign(table->chains.high[place], rules.high, place);
    }
    EXPECT_EQ(table->q, rules.q);
    EXPECT_EQ(table->shelfGain, rules.shelfGain);
    EXPECT_EQ(table->mix, rules.mix);
}

INSTANTIATE_TEST_SUITE_P(Rules, EditionTable, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return "edition" + std::to_string(info.param.number); });

TEST(EditionTables, ExistForOneToThreeOnly)
{
    EXPECT_EQ(lumeno::kNumEditions, 3);
    for (int number : {0, 4, -1, 100})
        EXPECT_EQ(lumeno::editionTable(number), nullptr) << number;
}

}  // namespace
