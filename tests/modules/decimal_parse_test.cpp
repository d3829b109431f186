// The modules' own from_chars for double (module_runtime/decimal_parse)
// against the C++ library's, which the rest of the build links: the same
// value bits, end and error for every text, in every format.
#include "decimal_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const std::chars_format kDecimal[] = {std::chars_format::general, std::chars_format::fixed,
                                      std::chars_format::scientific};
const std::chars_format kEvery[] = {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific,
                                    std::chars_format::hex};

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <std::size_t N>
void expectSameParse(const std::string& text, const std::chars_format (&formats)[N])
{
    for (std::chars_format format : formats) {
        double ours = 42.0, library = 42.0;
        const char* first = text.data();
        const char* last = first + text.size();
        const std::from_chars_result a = lumeno_runtime::parseDouble(first, last, ours, format);
        const std::from_chars_result b = std::from_chars(first, last, library, format);
        SCOPED_TRACE("\"" + text + "\" in format " + std::to_string(static_cast<int>(format)));
        EXPECT_EQ(a.ptr - first, b.ptr - first);
        EXPECT_EQ(a.ec, b.ec);
        // NaN payloads are not compared: the plug-in refuses every NaN.
        if (!(ours != ours && library != library)) {
            EXPECT_EQ(bitsOf(ours), bitsOf(library));
        }
    }
}

TEST(ModuleFromChars, ParsesEveryTextAsTheLibraryDoes)
{
    const char* texts[] = {
        "0",
        "-0",
        "15.00000",
        "16000.00",
        "-6.020600",
        "80.00000",
        ".5",
        "-.5e3",
        ".",
        "-",
        "",
        "+1",
        " 1",
        "1e",
        "1e+",
        "1e-3x",
        "1.5abc",
        "0x10",
        "0x1p3",
        "1p3",
        "a.bp-2",
        "A.8P+1",
        "ff",
        "1e-310",
        "4.9e-324",
        "2e-324",
        "1e-400",
        "1e309",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "2.2250738585072011e-308",
        "00000000000000000000000000000001.5",
        "inf",
        "-INFINITY",
        "infin",
        "nan",
        "NaN(abc_1)",
        "nan(",
        "nan()x",
        "1e99999999999999999999",
        "123456789012345678901234567890e-10",
        "0.1000000000000000055511151231257827",
        "9007199254740993",
        "1,5",
        "1..2",
        "e5",
        "-e5",
        "1E5",
        "1e05",
        "0.0000001p-3",
    };
    for (const char* text : texts)
        expectSameParse(text, kEvery);
    // A long one, past the parser's stack buffer.
    expectSameParse("0." + std::string(300, '0') + "123e+300", kEvery);
}

// Decimal formats only: GCC 12's hex parser reads "1p+-5" as 1p-5, against
// the pattern of <charconv> (one sign at most); plug-in code parses decimal.
TEST(ModuleFromChars, RandomTextsParseAsTheLibraryDoes)
{
    const char alphabet[] = "0123456789.-+eEpPxXabcfinINAF()_ ";
    std::mt19937 generator(20261221);
    std::uniform_int_distribution<int> length(0, 24), pick(0, sizeof alphabet - 2);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = length(generator); n > 0; --n)
            text += alphabet[pick(generator)];
        expectSameParse(text, kDecimal);
    }
}

}  // namespace
