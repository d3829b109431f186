// The three built .clap files, what a host should find in each, and a
// fixture that loads one and makes one plug-in of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "clap_host.h"

namespace lumeno_clap_test {

struct Edition {
    int number;
    const char* path;  // the built .clap file
    int numParams;
    const char* id;  // the plug-in id, fixed for ever
};

const std::vector<Edition>& allEditions();

std::string editionName(const testing::TestParamInfo<Edition>& info);
inline void PrintTo(const Edition& e, std::ostream* os) { *os << "edition" << e.number; }

// A test parameterised by edition with its module loaded and initialised and
// one plug-in made and initialised.
class ClapEditionTest : public testing::TestWithParam<Edition> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Another plug-in from the same module.
    std::unique_ptr<claphost::Instance> newInstance();

    std::unique_ptr<claphost::Module> module;
    claphost::Host host;
    std::unique_ptr<claphost::Instance> instance;
};

}  // namespace lumeno_clap_test
