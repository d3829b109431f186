// One host thread renames the program while another reads the name back, on
// one instance of each edition. Whatever the interleaving, every name read
// is one of the names written (or the first), whole and terminated: never
// the start of one and the end of another. Under ThreadSanitizer an
// unguarded copy is a report even when no torn name happens to be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "plugin_under_test.h"

namespace {

using lumeno_test::Edition;
using lumeno_test::PoisonedBuffer;

constexpr int kRenames = 20000;
constexpr int kReads = 20000;

// Each name its own characters and length, the longest as long as a program
// name may be, so that any mix of two is none of them.
const std::vector<std::string>& namesWritten()
{
    static const std::vector<std::string> names = {
        std::string(kVstMaxProgNameLen, 'A'), "bb", "Centre cut", "xyz", "Quiet vocal 7",
    };
    return names;
}

class ProgramNameThreads : public ::testing::TestWithParam<Edition> {};

TEST_P(ProgramNameThreads, EveryNameReadIsOneWritten)
{
    auto plugin = lumeno_test::createInstance(GetParam());
    ASSERT_TRUE(plugin);
    const std::string initial = plugin->programName();
    std::vector<std::string> allowed = namesWritten();
    allowed.push_back(initial);

    std::thread renamer([&] {
        const std::vector<std::string>& names = namesWritten();
        for (int i = 0; i < kRenames; ++i) {
            std::string name = names[static_cast<std::size_t>(i) % names.size()];
            plugin->dispatch(effSetProgramName, 0, 0, name.data());
        }
    });

    long torn = 0;
    long unterminated = 0;
    std::string firstTorn;
    std::thread reader([&] {
        for (int i = 0; i < kReads; ++i) {
            PoisonedBuffer buffer;
            plugin->dispatch(effGetProgramName, 0, 0, buffer.data());
            if (buffer.written() > kVstMaxProgNameLen + 1 ||
                std::find(buffer.bytes.begin(), buffer.bytes.begin() + kVstMaxProgNameLen + 1, '\0') ==
                    buffer.bytes.begin() + kVstMaxProgNameLen + 1) {
                ++unterminated;
                continue;
            }
            const std::string name(buffer.data());
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
                if (torn++ == 0)
                    firstTorn = name;
            }
        }
    });

    renamer.join();
    reader.join();
    EXPECT_EQ(unterminated, 0);
    EXPECT_EQ(torn, 0) << "of " << kReads << " reads; the first: '" << firstTorn << "'";
    EXPECT_EQ(plugin->programName(), namesWritten()[(kRenames - 1) % namesWritten().size()]);
}

INSTANTIATE_TEST_SUITE_P(AllEditions, ProgramNameThreads, ::testing::ValuesIn(lumeno_test::allEditions()),
                         [](const auto& info) { return lumeno_test::editionName(info.param.number); });

}  // namespace
