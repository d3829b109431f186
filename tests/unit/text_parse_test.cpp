// Typed texts to host values: every control's display text reads back as
// itself, the unit forms a user types mean the number they say, floors and
// ends show as for any host value, and what is no number is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editions.h"
#include "engine.h"
#include "text_parse.h"

namespace {

using lumeno::Engine;

std::string shown(const Engine& engine, int index, float hostValue)
{
    char text[Engine::kTextLength + 1] = {};
    engine.displayTextOf(index, hostValue, text, Engine::kTextLength);
    return text;
}

float floatOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Host values from 0 to 1: a regular sweep, the defaults and floors, and
// floats spread over every binade by their bit patterns.
std::vector<float> sweep()
{
    std::vector<float> values;
    for (int i = 0; i <= 1000; ++i)
        values.push_back(static_cast<float>(i) / 1000.0f);
    for (float v : {1e-30f, 0.003f, 0.05477225f, 0.054772254f, 0.0547722578f, 0.2499999f, 0.7071068f, 0.9999999f})
        values.push_back(v);
    for (std::uint32_t bits = 0x00000001u; bits < 0x3F800000u; bits += 0x3F800000u / 3001u)
        values.push_back(floatOfBits(bits));
    return values;
}

class TextRoundTrip : public ::testing::TestWithParam<int> {};

// text(value) -> value -> text, the text unchanged, with and without the
// unit; the value found always lies from 0 to 1.
TEST_P(TextRoundTrip, EveryControlsDisplayReadsBackAsItself)
{
    const Engine engine(*lumeno::editionTable(GetParam()));
    const std::vector<float> values = sweep();
    for (int index = 0; index < engine.numParameters(); ++index) {
        const std::string unit = engine.parameter(index)->label;
        int failures = 0;
        for (float value : values) {
            const std::string text = shown(engine, index, value);
            for (const std::string& typed : {text, text + " " + unit, text + unit}) {
                float parsed = -1.0f;
                ASSERT_TRUE(lumeno::hostValueFromText(engine, index, typed.c_str(), &parsed))
                    << "index " << index << ": \"" << typed << "\"";
                EXPECT_TRUE(parsed >= 0.0f && parsed <= 1.0f) << parsed;
                if (shown(engine, index, parsed) != text && ++failures <= 5)
                    ADD_FAILURE() << "index " << index << ": \"" << typed << "\" from " << value << " reads back as "
                                  << parsed << ", shown \"" << shown(engine, index, parsed) << "\"";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEditions, TextRoundTrip, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "edition" + std::to_string(info.param); });

// Editions 2 and 3 have every control: 0 low cut, 1 low gain, 2 high cut,
// 3 high gain, 4 strength, 5 output.
struct TypedCase {
    int index;
    const char* text;
    const char* shows;  // the display text of the value found
    float value;        // the value found exactly, or NaN for any that shows the text
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.index << ": \"" << c.text << "\""; }

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, MeansTheNumberItSays)
{
    const TypedCase& c = GetParam();
    for (int edition : {2, 3}) {
        const Engine engine(*lumeno::editionTable(edition));
        float parsed = -1.0f;
        ASSERT_TRUE(lumeno::hostValueFromText(engine, c.index, c.text, &parsed));
        EXPECT_EQ(shown(engine, c.index, parsed), c.shows);
        if (!std::isnan(c.value)) {
            EXPECT_EQ(parsed, c.value);
        }
    }
}

const float kAny = std::nanf("");

// Expected values worked out from the control rules: the low cut shows
// 5000 x value^2 (15 Hz below its threshold), the high cut 20000 x value
// (5000 Hz below 0.25), the strength 100 x value, a gain 20 log10(value),
// the output 20 log10(2 x value).
INSTANTIATE_TEST_SUITE_P(Table, TypedText,
                         ::testing::Values(
                             // A number, with or without its unit, in any spacing and case; kHz
                             // scaled; a comma for the point.
                             TypedCase{0, "200", "200.0000", 0.2f}, TypedCase{0, "200 Hz", "200.0000", 0.2f},
                             TypedCase{0, " 200hz ", "200.0000", 0.2f}, TypedCase{0, "0.2 kHz", "200.0000", 0.2f},
                             TypedCase{0, "0,2 KHZ", "200.0000", 0.2f}, TypedCase{0, "+200", "200.0000", 0.2f},
                             TypedCase{0, "2e2 Hz", "200.0000", 0.2f}, TypedCase{2, "16 kHz", "16000.00", 0.8f},
                             TypedCase{2, "10000", "10000.00", 0.5f}, TypedCase{4, "80", "80.00000", 0.8f},
                             TypedCase{4, "80 %", "80.00000", 0.8f}, TypedCase{4, "12.5%", "12.50000", 0.125f},
                             TypedCase{1, "0 dB", "0.000000", 1.0f}, TypedCase{5, "0", "0.000000", 0.5f},
                             TypedCase{1, "-6 dB", "-6.00000", kAny}, TypedCase{3, "-20", "-20.0000", kAny},
                             TypedCase{5, "6.020599 dB", "6.020599", kAny}, TypedCase{1, "-0", "-0.00000", kAny},
                             // Silence on the level controls.
                             TypedCase{1, "-oo", "-oo", 0.0f}, TypedCase{3, "-oo dB", "-oo", 0.0f},
                             TypedCase{5, " -OO ", "-oo", 0.0f}, TypedCase{5, "-200 dB", "-200.000", kAny},
                             // Below a floor the floor shows; past an end, the end.
                             TypedCase{0, "5 Hz", "15.00000", kAny}, TypedCase{0, "-100", "15.00000", kAny},
                             TypedCase{0, "15", "15.00000", kAny}, TypedCase{0, "9 kHz", "5000.000", 1.0f},
                             TypedCase{2, "100 Hz", "5000.000", kAny}, TypedCase{2, "30000", "20000.00", 1.0f},
                             TypedCase{4, "-5 %", "0.000000", 0.0f}, TypedCase{4, "250", "100.0000", 1.0f},
                             TypedCase{1, "+12 dB", "0.000000", 1.0f}, TypedCase{5, "20 dB", "6.020599", 1.0f},
                             // Between two display steps: the nearer one.
                             TypedCase{4, "33.333333333", "33.33333", kAny},
                             TypedCase{4, "80.0000001", "80.00000", 0.8f}));

struct RefusedCase {
    int index;
    const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.index << ": \"" << c.text << "\""; }

class RefusedText : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedText, WritesNothing)
{
    const Engine engine(*lumeno::editionTable(2));
    float parsed = 0.25f;
    EXPECT_FALSE(lumeno::hostValueFromText(engine, GetParam().index, GetParam().text, &parsed));
    EXPECT_EQ(parsed, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedText,
    ::testing::Values(RefusedCase{0, ""}, RefusedCase{0, "   "}, RefusedCase{0, "Hz"}, RefusedCase{0, "abc"},
                      RefusedCase{0, "12abc"}, RefusedCase{0, "1.2.3"}, RefusedCase{0, "--5"}, RefusedCase{0, "+-5"},
                      RefusedCase{0, "5 5"}, RefusedCase{0, "nan"}, RefusedCase{0, "inf"}, RefusedCase{0, "-inf"},
                      RefusedCase{0, "1e999"}, RefusedCase{0, "0x10"}, RefusedCase{0, "."},
                      // Another control's unit, or silence where there is none.
                      RefusedCase{0, "6 dB"}, RefusedCase{0, "50 %"}, RefusedCase{0, "-oo"}, RefusedCase{4, "80 Hz"},
                      RefusedCase{4, "-oo"}, RefusedCase{1, "200 Hz"}, RefusedCase{5, "50%"}, RefusedCase{1, "oo"},
                      RefusedCase{1, "-oo-oo"},
                      // Past any control's eight characters by far.
                      RefusedCase{4, "80.000000000000000000000000000000000000000000000000000000000000000000000"},
                      // Indices outside the edition.
                      RefusedCase{-1, "1"}, RefusedCase{6, "1"}));

TEST(TextParse, NullTextOrTargetIsRefused)
{
    const Engine engine(*lumeno::editionTable(1));
    float parsed = 0.25f;
    EXPECT_FALSE(lumeno::hostValueFromText(engine, 0, nullptr, &parsed));
    EXPECT_FALSE(lumeno::hostValueFromText(engine, 0, "1", nullptr));
    EXPECT_EQ(parsed, 0.25f);
}

}  // namespace
