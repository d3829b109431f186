// Each edition's parameters through the edit controller, against the VST2
// build of the same edition in our VST2 host: the same ids, names, units,
// defaults, display texts and read-back values, for the same floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plugin_under_test.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using namespace vst3;

namespace {

using Parameters = Vst3EditionTest;

// The full names, from the parameter table users read.
std::vector<std::string> fullNames(int edition)
{
    // The position in the list is the parameter's index and id, so the order must follow the
    // edition's own. Edition 1 has three parameters, every other edition these six.
    if (edition == 1)
        return {"LowCut", "HighCut", "Strength"};
    return {"Low cut", "Low gain", "High cut", "High gain", "Strength", "Output"};
}

// Host values around every rule: the floors, the low-cut threshold and its
// neighbours, the defaults, the ends and a few that are no short binary
// fraction.
const float kValues[] = {0.0f,  1e-30f, 0.003f, 0.05477225f, 0.054772254f, 0.0547722578f, 0.1f, 0.2499999f,
                         0.25f, 0.3f,   0.5f,   0.7071068f,  0.8f,         0.9999999f,    1.0f};

// Makes a new instance on each call, owned by the caller. The tests rely on that: until one of
// them sets something, its parameters still have their defaults.
std::unique_ptr<vsthost::Plugin> vst2Of(int edition)
{
    return lumeno_test::createInstance(lumeno_test::edition(edition));
}

TEST_P(Parameters, InfoIsTheVst2Parameters)
{
    auto vst2 = vst2Of(GetParam().number);
    ASSERT_TRUE(vst2);
    IEditController* controller = instance->controller();
    ASSERT_EQ(controller->getParameterCount(), vst2->numParams());
    ASSERT_EQ(controller->getParameterCount(), GetParam().numParams);
    // The full titles are listed by hand because the VST2 side supplies only the names and labels
    // that are compared with the short title and the units.
    const std::vector<std::string> names = fullNames(GetParam().number);
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info;
        // Junk in every field, so one that getParameterInfo leaves unset shows up.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(vst3host::ascii(info.title, 128), names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(vst3host::ascii(info.shortTitle, 128), vst2->parameterName(i));
        EXPECT_EQ(vst3host::ascii(info.units, 128), vst2->parameterLabel(i));
        EXPECT_EQ(info.stepCount, 0);
        // Nothing has been set on the VST2 instance yet, so its current value is the default.
        // Widening a float to double is exact, so the two can be compared with plain equality.
        EXPECT_EQ(info.defaultNormalizedValue, static_cast<double>(vst2->getParameter(i))) << i;
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, kCanAutomate);
        EXPECT_EQ(controller->getParamNormalized(static_cast<ParamID>(i)), info.defaultNormalizedValue);
    }
    ParameterInfo info;
    // Below the range, the first index past the edition's last parameter, and the largest int32.
    for (int32 index : {-1, GetParam().numParams, 0x7FFFFFFF})
        EXPECT_NE(controller->getParameterInfo(index, info), kResultOk) << index;
}

TEST_P(Parameters, TextOfAValueIsTheVst2DisplayOfThatFloat)
{
    auto vst2 = vst2Of(GetParam().number);
    ASSERT_TRUE(vst2);
    IEditController* controller = instance->controller();
    for (int32 i = 0; i < GetParam().numParams; ++i) {
        const ParamValue before = controller->getParamNormalized(static_cast<ParamID>(i));
        for (float value : kValues) {
            // The VST2 display shows the current value only, so it must be set before it can be
            // read. The controller gets the value as an argument instead and must leave its own
            // state alone, as the check after the loop confirms.
            vst2->setParameter(i, value);
            String128 text;
            std::memset(text, 0x5A, sizeof text);
            ASSERT_EQ(controller->getParamStringByValue(static_cast<ParamID>(i), value, text), kResultOk);
            EXPECT_EQ(vst3host::ascii(text, 128), vst2->parameterDisplay(i)) << "parameter " << i << " at " << value;
        }
        EXPECT_EQ(controller->getParamNormalized(static_cast<ParamID>(i)), before) << "a text request set a value";
    }
}

TEST_P(Parameters, SetValueReadsBackAsTheVst2OneOfTheSameFloat)
{
    auto vst2 = vst2Of(GetParam().number);
    ASSERT_TRUE(vst2);
    IEditController* controller = instance->controller();
    for (int32 i = 0; i < GetParam().numParams; ++i) {
        const auto id = static_cast<ParamID>(i);
        for (float value : kValues) {
            vst2->setParameter(i, value);
            ASSERT_EQ(controller->setParamNormalized(id, value), kResultOk);
            // The measure is what the VST2 build reads back, not the value sent: where a parameter
            // has a floor, the two may differ.
            EXPECT_EQ(controller->getParamNormalized(id), static_cast<double>(vst2->getParameter(i)))
                << "parameter " << i << " at " << value;
        }
        // A double that is no float is the float a host's control holds.
        vst2->setParameter(i, 0.1f);
        // The double 0.1 and the float 0.1f are different numbers, the float being about
        // 0.1000000015. The controller has to narrow what it is given, or it would read back the
        // double.
        ASSERT_EQ(controller->setParamNormalized(id, 0.1), kResultOk);
        EXPECT_EQ(controller->getParamNormalized(id), static_cast<double>(vst2->getParameter(i)));
    }
}

TEST_P(Parameters, ValuesOutsideTheRangeGoToItsEndsAndNaNChangesNothing)
{
    IEditController* controller = instance->controller();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double readsBack;
    };
    // The strength (id 2 in edition 1, 4 in the others) has no floor: it
    // reads back what it got.
    const ParamID strength = GetParam().number == 1 ? 2 : 4;
    // 1e300 is finite but far too large for a float, so the value must be limited to the range
    // before it is narrowed. Infinity has to end at 1 in the same way.
    for (const Case& c : {Case{-0.5, 0.0}, Case{-inf, 0.0}, Case{1.5, 1.0}, Case{inf, 1.0}, Case{1e300, 1.0}}) {
        ASSERT_EQ(controller->setParamNormalized(strength, c.value), kResultOk) << c.value;
        EXPECT_EQ(controller->getParamNormalized(strength), c.readsBack) << c.value;
    }
    // 0.625 is five eighths, exact as a float and as a double, so it can be compared with
    // equality. Being neither an end nor zero, it would also show if NaN had been turned into one
    // of those.
    ASSERT_EQ(controller->setParamNormalized(strength, 0.625), kResultOk);
    EXPECT_NE(controller->setParamNormalized(strength, std::nan("")), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(strength), 0.625);
    String128 text;
    EXPECT_NE(controller->getParamStringByValue(strength, std::nan(""), text), kResultOk);
}

TEST_P(Parameters, PlainValueIsTheNormalizedValue)
{
    IEditController* controller = instance->controller();
    for (int32 i = 0; i < GetParam().numParams; ++i) {
        // Here the values stay doubles: 0.1 and 0.3 must come back unchanged, so these conversions
        // may not narrow to float as setting a parameter does.
        for (double value : {0.0, 0.1, 0.3, 0.5, 0.8, 1.0}) {
            EXPECT_EQ(controller->normalizedParamToPlain(static_cast<ParamID>(i), value), value);
            EXPECT_EQ(controller->plainParamToNormalized(static_cast<ParamID>(i), value), value);
        }
    }
}

std::vector<TChar> utf16(const std::string& text)
{
    // Copies each char into one 16-bit unit, which is right for ASCII only. Texts with other
    // characters are written as u"" literals below.
    std::vector<TChar> out(text.begin(), text.end());
    // The controller is given no length, so this zero is what ends the string.
    out.push_back(0);
    return out;
}

// A host's generic editor hands back what the user typed: a shown text reads
// back as itself, with the unit or without; what is no number, a character
// outside ASCII or an unknown id is refused and writes nothing.
TEST_P(Parameters, TypedTextIsTheValueThatShowsIt)
{
    IEditController* controller = instance->controller();
    for (int32 i = 0; i < GetParam().numParams; ++i) {
        const auto id = static_cast<ParamID>(i);
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        const std::string unit = vst3host::ascii(info.units, 128);
        for (float value : kValues) {
            String128 shown;
            ASSERT_EQ(controller->getParamStringByValue(id, value, shown), kResultOk);
            const std::string text = vst3host::ascii(shown, 128);
            for (const std::string& typed : {text, text + " " + unit}) {
                // Starts outside the range, so a call that reports success without writing a
                // result fails the range check below.
                ParamValue parsed = -1.0;
                std::vector<TChar> string = utf16(typed);
                ASSERT_EQ(controller->getParamValueByString(id, string.data(), parsed), kResultOk) << typed;
                EXPECT_TRUE(parsed >= 0.0 && parsed <= 1.0) << parsed;
                EXPECT_EQ(parsed, static_cast<double>(static_cast<float>(parsed))) << "a float, as a VST2 host holds";
                String128 again;
                // The round trip is checked on the text, not on the number. Several values can
                // share one rounded display text, so the parsed value need not be the one that was
                // first shown, only one that shows the same.
                ASSERT_EQ(controller->getParamStringByValue(id, parsed, again), kResultOk);
                EXPECT_EQ(vst3host::ascii(again, 128), text) << typed;
            }
        }
        // Passed to every refused call and never reset, so a single write by any of them shows up
        // in the check at the end.
        ParamValue untouched = 0.25;
        // The last two start with a valid number, followed by a no-break space and a degree sign.
        // A parser that stopped after the digits would accept them, but the whole text has to be
        // refused.
        for (const std::u16string& bad :
             {std::u16string(u"abc"), std::u16string(u""), std::u16string(u"80\u00a0%"), std::u16string(u"1\u00b0")}) {
            std::vector<TChar> string(bad.begin(), bad.end());
            string.push_back(0);
            EXPECT_NE(controller->getParamValueByString(id, string.data(), untouched), kResultOk);
        }
        EXPECT_NE(controller->getParamValueByString(id, nullptr, untouched), kResultOk);
        EXPECT_EQ(untouched, 0.25);
    }
    // A text that would be read as a number for a known parameter, so the unknown id is the only
    // reason to refuse it.
    std::vector<TChar> one = utf16("1");
    ParamValue untouched = 0.25;
    EXPECT_NE(controller->getParamValueByString(static_cast<ParamID>(GetParam().numParams), one.data(), untouched),
              kResultOk);
    EXPECT_EQ(untouched, 0.25);
    // The VST2 strength scale: 80 % is the host value 0.8 exactly.
    const auto strength = static_cast<ParamID>(GetParam().number == 1 ? 2 : 4);
    std::vector<TChar> eighty = utf16("80 %");
    ParamValue parsed = 0.0;
    ASSERT_EQ(controller->getParamValueByString(strength, eighty.data(), parsed), kResultOk);
    // The double 0.8 would not pass: 0.8f widened is about 0.8000000119, so the parsed percentage
    // has to be narrowed to a float.
    EXPECT_EQ(parsed, static_cast<double>(0.8f));
}

TEST_P(Parameters, IdsOutsideTheEditionAreRefusedAndTouchNothing)
{
    IEditController* controller = instance->controller();
    // The first id past the edition's last and three fixed ones. In an edition with six parameters
    // the first two are the same id; in edition 1 they are 3 and 6, so ids that only the larger
    // editions have are tried as well.
    const std::vector<ParamID> outside = {static_cast<ParamID>(GetParam().numParams), 6, 0x7FFFFFFF, kNoParamId};
    for (ParamID id : outside) {
        String128 text;
        std::memset(text, 0x5A, sizeof text);
        EXPECT_NE(controller->getParamStringByValue(id, 0.5, text), kResultOk) << id;
        // Two fill bytes make one 16-bit character, so 0x5A5A means the first character is
        // untouched, without even an empty string written there.
        EXPECT_EQ(text[0], 0x5A5A) << "the text buffer was written for id " << id;
        EXPECT_NE(controller->setParamNormalized(id, 0.5), kResultOk) << id;
        // Reading has no result code to report a failure with, so an unknown id simply reads as 0.
        EXPECT_EQ(controller->getParamNormalized(id), 0.0) << id;
    }
    // After all the refused writes, each real parameter must still have its default. This would
    // catch an id that was wrapped or clamped into the valid range instead of being refused.
    for (int32 i = 0; i < GetParam().numParams; ++i) {
        ParameterInfo info;
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(controller->getParamNormalized(static_cast<ParamID>(i)), info.defaultNormalizedValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Vst3, Parameters, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace
