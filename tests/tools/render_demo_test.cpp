// lumeno-render --demo: its files, and a table in which each edition takes
// the centre voice down further than the instruments at the sides.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "render_support.h"

namespace render_test {
namespace {

// edition -> part -> level change in dB, from the printed tables.
std::map<int, std::map<std::string, double>> tables(const std::string& out)
{
    std::map<int, std::map<std::string, double>> result;
    const std::regex heading(R"(^edition ([123]) \(.*)");
    const std::regex row(R"(^  (centre voice|side instruments|centre bass|centre hi-hat)\s.*\s(-?[0-9]+\.[0-9]) dB$)");
    std::istringstream lines(out);
    int edition = 0;
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, heading))
            edition = std::stoi(match[1]);
        else if (edition && std::regex_match(line, match, row))
            result[edition][match[1]] = std::stod(match[2]);
    }
    return result;
}

TEST_F(RenderTest, DemoTakesTheCentreVoiceDownMoreThanTheSides)
{
    const Outcome run = render({"--demo", "demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto levels = tables(run.out);
    ASSERT_EQ(levels.size(), 3u) << run.out;
    for (const auto& [edition, parts] : levels) {
        ASSERT_EQ(parts.size(), 4u) << "edition " << edition << "\n" << run.out;
        EXPECT_LT(parts.at("centre voice"), parts.at("side instruments")) << "edition " << edition;
        EXPECT_LT(parts.at("centre voice"), -6.0) << "edition " << edition;
    }

    std::vector<std::string> expected = {"demo-edition1.wav", "demo-edition2.wav", "demo-edition3.wav",
                                         "demo-mix.wav",      "demo-response.dat", "demo-response.gp"};
    if (gnuplotInstalled()) {
        expected.push_back("demo-response.png");
        EXPECT_EQ(bytesOf(path("demo/demo-response.png")).substr(0, 4), "\x89PNG");
    } else {
        EXPECT_NE(run.err.find("gnuplot is not installed"), std::string::npos) << run.err;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(path("demo")), expected);

    // The WAVs are what they say: the mix, and the mix through each edition.
    const Audio mix = readAudio(path("demo/demo-mix.wav"));
    EXPECT_EQ(mix.channels.size(), 2u);
    EXPECT_EQ(mix.rate, 44100);
    EXPECT_EQ(mix.frames(), 4u * 44100u);
    for (int e = 1; e <= 3; ++e)
        EXPECT_TRUE(sameSamples(hostRender(editionPath(e), mix, 512),
                                readAudio(path("demo/demo-edition" + std::to_string(e) + ".wav"))))
            << "edition " << e;

    // A second run keeps the first run's files unless told otherwise.
    const std::string before = bytesOf(path("demo/demo-mix.wav"));
    const Outcome again = render({"--demo", "demo"});
    EXPECT_EQ(again.exitCode, 5);
    EXPECT_NE(again.err.find("--force replaces them"), std::string::npos) << again.err;
    EXPECT_EQ(bytesOf(path("demo/demo-mix.wav")), before);
    const Outcome forced = render({"--demo", "demo", "--force", "--quiet"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out, run.out) << "the demo is the same on every run";
}

}  // namespace
}  // namespace render_test
