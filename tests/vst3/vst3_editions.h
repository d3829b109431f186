// The three built VST3 bundles, what a host should find in each, and a
// fixture that loads one and checks that every reference was given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "vst3_host.h"

namespace lumeno_vst3_test {

struct Edition {
    int number;
    const char* bundle;
    int numParams;
};

const std::vector<Edition>& allEditions();

// The class id by its rule, from text: edition 1 the id derived from the
// VST2 identity ("VST", unique id 5329484 as eight hex digits, "lumeno"
// padded to nine bytes), editions 2 and 3 the ASCII of "LumenoV3EditionN".
vst3::Uid expectedClassId(int edition);

std::string editionName(const testing::TestParamInfo<Edition>& info);
inline void PrintTo(const Edition& e, std::ostream* os) { *os << "edition" << e.number; }

// A test parameterised by edition with its module loaded and one instance
// made; at the end every interface is released, the instance's count must
// come back to zero, and so must the factory's.
class Vst3EditionTest : public testing::TestWithParam<Edition> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Another instance from the same module; closed by the caller.
    std::unique_ptr<vst3host::Instance> newInstance();
    // Every control's normalized value, as this controller reports it.
    std::vector<double> values(vst3::IEditController* controller) const;
    // The bytes the instance's component writes through getState.
    std::vector<std::uint8_t> saved() const;

    std::unique_ptr<vst3host::Module> module;
    vst3host::HostApplication host;
    std::unique_ptr<vst3host::Instance> instance;
};

}  // namespace lumeno_vst3_test
