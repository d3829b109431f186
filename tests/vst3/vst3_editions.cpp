/*
 * Lists the editions under test and gives the fixture their tests share. SetUp opens the edition's
 * bundle and makes one instance; a test can make more through newInstance, and they share one host
 * object, so TearDown can count what is still held on it. The class id asked of the factory is
 * worked out here from text, so a plug-in with another id fails at creation.
 */
#include "vst3_editions.h"

#include <cstdio>
#include <cstdlib>

namespace lumeno_vst3_test {

const std::vector<Edition>& allEditions()
{
    static const std::vector<Edition> editions = {
        {1, LUMENO_VST3_BUNDLE1, 3},
        {2, LUMENO_VST3_BUNDLE2, 6},
        {3, LUMENO_VST3_BUNDLE3, 6},
    };
    return editions;
}

namespace {

std::string hexOf(const std::string& bytes)
{
    std::string hex;
    char two[3];
    // An unsigned byte keeps values from 0x80 up from being sign-extended into more than two
    // digits.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        hex += two;
    }
    return hex;
}

}  // namespace

vst3::Uid expectedClassId(int edition)
{
    std::string text;
    if (edition == 1) {
        char uniqueId[9];
        std::snprintf(uniqueId, sizeof uniqueId, "%08X", 5329484u);
        // 6 + 8 + 18 digits make 32: 565354, 0051524C, then the nine padded bytes. The zeros need
        // a counted string, as a literal would end at its first NUL.
        text = hexOf("VST") + uniqueId + hexOf(std::string("lumeno") + std::string(3, '\0'));
    } else {
        text = hexOf("LumenoV3Edition" + std::to_string(edition));
    }
    EXPECT_EQ(text.size(), 32u);
    vst3::uint32 words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<vst3::uint32>(
            std::strtoul(text.substr(8 * static_cast<std::size_t>(i), 8).c_str(), nullptr, 16));
    return vst3::makeUid(words[0], words[1], words[2], words[3]);
}

std::string editionName(const testing::TestParamInfo<Edition>& info)
{
    return "edition" + std::to_string(info.param.number);
}

void Vst3EditionTest::SetUp()
{
    std::string error;
    module = vst3host::Module::open(GetParam().bundle, error);
    ASSERT_TRUE(module) << error;
    instance = newInstance();
    ASSERT_TRUE(instance);
}

void Vst3EditionTest::TearDown()
{
    // The instance closes before the host is checked, so its references are back by then. The
    // pointers are tested because TearDown runs even after SetUp has failed.
    if (instance) {
        EXPECT_EQ(instance->close(), 0u) << "the instance still holds references";
    }
    EXPECT_EQ(host.heldByPlugin(), 0u) << "the plug-in kept the host context";
    if (module && module->factory()) {
        EXPECT_EQ(module->releaseFactory(), 0u) << "the factory still counts references";
    }
}

std::unique_ptr<vst3host::Instance> Vst3EditionTest::newInstance()
{
    std::string error;
    auto made = vst3host::Instance::create(*module, expectedClassId(GetParam().number), &host, error);
    EXPECT_TRUE(made) << error;
    return made;
}

std::vector<double> Vst3EditionTest::values(vst3::IEditController* controller) const
{
    std::vector<double> out;
    for (int i = 0; i < GetParam().numParams; ++i)
        out.push_back(controller->getParamNormalized(static_cast<vst3::ParamID>(i)));
    return out;
}

std::vector<std::uint8_t> Vst3EditionTest::saved() const
{
    vst3host::MemoryStream stream;
    EXPECT_EQ(instance->component()->getState(&stream), vst3::kResultOk);
    return stream.bytes();
}

}  // namespace lumeno_vst3_test
