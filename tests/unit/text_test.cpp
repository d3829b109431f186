// The display-text helpers of the VST2 layer, against texts worked out by
// hand from their contract: eight characters, truncated, never rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "text.h"

namespace {

// Checks two number-to-text converters and a bounded string copy against expected texts, using
// buffers filled with '#' so that a missing terminator or a write past the limit shows. Table rows
// go through formatted(), which calls the converter with a limit of n characters, checks both
// guard positions and returns the text. The copy is tested directly on its raw bytes, since its
// zero padding would be lost in a string that ends at the first zero.
struct TextCase {
    float value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TextCase's namespace; a
// failing row then prints as value and text.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.value << " -> " << c.text; }

std::string formatted(void (*format)(float, char*, std::size_t), float value, std::size_t n = 8)
{
    // Index n + 1 is read below, so n may be at most 30 here.
    std::vector<char> buffer(32, '#');
    format(value, buffer.data(), n);
    // Holds for short texts too: after "NaN" with n = 8, index 8 must be zero although the
    // returned string already ends at index 3.
    EXPECT_EQ(buffer[n], '\0') << "terminator at index n";
    EXPECT_EQ(buffer[n + 1], '#') << "nothing past index n";
    return std::string(buffer.data());
}

class Float2String : public ::testing::TestWithParam<TextCase> {};

TEST_P(Float2String, WritesTheEightCharacterText)
{
    EXPECT_EQ(formatted(float2string, GetParam().value), GetParam().text);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, Float2String,
    ::testing::Values(TextCase{5000.0f, "5000.000"}, TextCase{15.0f, "15.00000"}, TextCase{1250.0f, "1250.000"},
                      TextCase{16000.0f, "16000.00"}, TextCase{20000.0f, "20000.00"}, TextCase{30000.0f, "30000.00"},
                      TextCase{80.0f, "80.00000"}, TextCase{100.0f, "100.0000"}, TextCase{0.0f, "0.000000"},
                      TextCase{-0.0f, "0.000000"},
                      // Truncated, not rounded: 0.7f is 0.699999988...
                      TextCase{0.7f, "0.699999"}, TextCase{0.1f, "0.100000"}, TextCase{-0.5f, "-0.50000"},
                      TextCase{999999.9375f, "999999.9"}, TextCase{-123456.7f, "-123456."},
                      // Integer parts of seven and eight digits keep every digit.
                      TextCase{1234567.0f, "1234567."}, TextCase{12345678.0f, "12345678"},
                      TextCase{99999992.0f, "99999992"}, TextCase{-1234567.0f, "-1234567"},
                      TextCase{-9999999.0f, "-9999999"}, TextCase{1.0e8f, "Huge!"}, TextCase{-1.0e7f, "Huge!"},
                      TextCase{kInf, "Huge!"}, TextCase{-kInf, "Huge!"},
                      TextCase{std::numeric_limits<float>::quiet_NaN(), "NaN"},
                      // The smallest magnitudes, subnormals among them.
                      TextCase{1.0e-30f, "0.000000"}, TextCase{std::numeric_limits<float>::denorm_min(), "0.000000"},
                      TextCase{-std::numeric_limits<float>::denorm_min(), "-0.00000"}));

TEST(Float2String, IsCutToTheLimit)
{
    EXPECT_EQ(formatted(float2string, 5000.0f, 4), "5000");
    // The sign counts towards the limit, so only one digit is left.
    EXPECT_EQ(formatted(float2string, -6.5f, 2), "-6");
    EXPECT_EQ(formatted(float2string, 1.0f, 0), "");
}

class DB2String : public ::testing::TestWithParam<TextCase> {};

// The input is a linear factor: 0.5 gives -6.0205999, cut to -6.02059 because the sign takes one
// of the eight places, while 2 keeps a sixth decimal.
TEST_P(DB2String, ShowsTheLevelOrMinusInfinity) { EXPECT_EQ(formatted(dB2string, GetParam().value), GetParam().text); }

// 20 log10 2 = 6.0205999132...; 20 log10 10 = 20.
INSTANTIATE_TEST_SUITE_P(Table, DB2String,
                         ::testing::Values(TextCase{1.0f, "0.000000"}, TextCase{0.5f, "-6.02059"},
                                           TextCase{2.0f, "6.020599"}, TextCase{10.0f, "20.00000"},
                                           TextCase{0.0f, "-oo"}, TextCase{-0.0f, "-oo"}, TextCase{-1.0f, "-oo"},
                                           TextCase{-kInf, "-oo"}, TextCase{kInf, "Huge!"},
                                           TextCase{std::numeric_limits<float>::quiet_NaN(), "NaN"}));

TEST(VstStrncpy, CopiesPadsAndTerminatesExactlyNPlusOneBytes)
{
    struct Case {
        const char* source;
        std::size_t n;
        std::string expected;  // the first n + 1 bytes
    };
    // The explicit lengths keep the zeros: "Hz" with n = 8 expects two letters and seven zeros,
    // which a conversion from a plain char pointer would cut to two bytes.
    const Case cases[] = {
        {"High gain", 8, std::string("High gai\0", 9)},
        {"Strength", 8, std::string("Strength\0", 9)},
        {"Hz", 8, std::string("Hz\0\0\0\0\0\0\0", 9)},
        {"", 3, std::string("\0\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(16, '#');
        vst_strncpy(buffer.data(), c.source, c.n);
        EXPECT_EQ(std::string(buffer.data(), c.n + 1), c.expected) << c.source;
        EXPECT_EQ(buffer[c.n + 1], '#') << c.source;
    }
}

}  // namespace
