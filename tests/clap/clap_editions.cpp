/*
 * Holds one static table of editions that drives the parameterised suites, and a fixture whose
 * SetUp has to open and init the module before newInstance can ask its factory for a plug-in.
 */
#include "clap_editions.h"

namespace lumeno_clap_test {

const std::vector<Edition>& allEditions()
{
    static const std::vector<Edition> editions = {
        {1, LUMENO_CLAP_FILE1, 3, "com.quorrel.lumeno.edition1"},
        {2, LUMENO_CLAP_FILE2, 6, "com.quorrel.lumeno.edition2"},
        {3, LUMENO_CLAP_FILE3, 6, "com.quorrel.lumeno.edition3"},
    };
    return editions;
}

std::string editionName(const testing::TestParamInfo<Edition>& info)
{
    return "edition" + std::to_string(info.param.number);
}

void ClapEditionTest::SetUp()
{
    std::string error;
    module = claphost::Module::open(GetParam().path, error);
    ASSERT_TRUE(module) << error;
    ASSERT_TRUE(module->init());
    instance = newInstance();
    ASSERT_TRUE(instance);
}

void ClapEditionTest::TearDown()
{
    // The instance goes first because its code lives in the library that module.reset() unloads;
    // SetUp may have stopped before making one.
    if (instance)
        instance->close();
    instance.reset();
    module.reset();
}

std::unique_ptr<claphost::Instance> ClapEditionTest::newInstance()
{
    std::string error;
    auto made = claphost::Instance::create(*module, host, GetParam().id, error);
    EXPECT_TRUE(made) << error;
    return made;
}

}  // namespace lumeno_clap_test
