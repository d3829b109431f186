// The built plug-ins against the checked-in goldens. A difference means the
// processing changed: if that was meant, bless.sh writes new goldens and
// their diff is the review. The second formulation is held against the same
// files, so a failure also tells which side moved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "golden_case.h"
#include "plugin_under_test.h"

namespace {

using lumeno_test::Edition;

class Golden : public ::testing::TestWithParam<Edition> {
protected:
    void SetUp() override
    {
        const std::string path = std::string(LUMENO_GOLDEN_DIR) + "/" + golden::fileName(GetParam().number);
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << "cannot read " << path;
        std::ostringstream text;
        text << file.rdbuf();
        ASSERT_TRUE(golden::parseGolden(text.str(), expected)) << path << " is not a golden file";
        ASSERT_EQ(expected.frames(), golden::goldenCase(GetParam().number).frames);
    }
    lumeno_test::Stereo expected;
};

TEST_P(Golden, BuiltModuleGivesTheGoldenBits)
{
    lumeno_test::Stereo module;
    std::string error;
    ASSERT_TRUE(golden::renderModule(golden::goldenCase(GetParam().number), GetParam().path, module, error)) << error;
    EXPECT_EQ(lumeno_test::firstDifference(expected, module), "");
}

TEST_P(Golden, SecondFormulationGivesTheGoldenBits)
{
    bool subnormal = false;
    const auto second = golden::renderSecondFormulation(golden::goldenCase(GetParam().number), subnormal);
    EXPECT_EQ(lumeno_test::firstDifference(expected, second), "");
    EXPECT_FALSE(subnormal) << "the goldens must not depend on how subnormal numbers are treated";
}

INSTANTIATE_TEST_SUITE_P(AllEditions, Golden, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
