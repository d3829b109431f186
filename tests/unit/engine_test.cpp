// lumeno::Engine driven directly, without a plug-in format: its controls,
// their texts, the reset and the edges of process(). Expected texts and
// values are worked out from the parameter rules, not read from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "control_rules.h"
#include "editions.h"
#include "engine.h"
#include "test_signal.h"

namespace {

using lumeno::Engine;
using lumeno_test::Stereo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Must stay at 30 or below, because Text::wellFormed reads index n + 1 of a 32-byte buffer.
constexpr std::size_t kText = Engine::kTextLength;

using lumeno_test::Control;
constexpr Control LowCut = Control::LowCut, HighCut = Control::HighCut, Strength = Control::Strength;
constexpr Control LowGain = Control::LowGain, HighGain = Control::HighGain, Output = Control::Output;

// Parameter indices as the rules number them: edition 1 low cut, high cut,
// strength; editions 2 and 3 low cut, low gain, high cut, high gain,
// strength, output. -1 where the edition has no such control.
int indexOf(int edition, Control c)
{
    // Both rows are laid out in the order low cut, high cut, strength, low gain, high gain,
    // output, and the cast relies on Control's enumerators having the same order. HighGain is the
    // fifth entry, so it gives 3 in editions 2 and 3, and -1 in edition 1.
    static const int kEdition1[] = {0, 1, 2, -1, -1, -1};
    static const int kEditions23[] = {0, 2, 4, 1, 3, 5};
    return (edition == 1 ? kEdition1 : kEditions23)[static_cast<int>(c)];
}

// A text buffer pre-filled with a poison byte, so that an overrun or an
// untouched buffer shows.
struct Text {
    // Any value but zero would do: a zero could not be told from a terminator or from padding.
    static constexpr char kPoison = '\x5A';
    std::vector<char> bytes = std::vector<char>(32, kPoison);
    char* data() { return bytes.data(); }
    // strnlen stops at the end of the buffer, since a buffer nobody wrote to holds no zero byte at
    // all.
    std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
    bool untouched() const { return bytes == std::vector<char>(32, kPoison); }
    // n characters at most, zero bytes up to index n, nothing beyond.
    bool wellFormed(std::size_t n) const
    {
        // Starts at the first zero byte and runs through index n, so leftovers behind the
        // terminator count as a failure. With n = 3 and the text "NaN" only index 3 is looked at.
        for (std::size_t i = text().size(); i <= n; ++i)
            if (bytes[i] != '\0')
                return false;
        return bytes[n + 1] == kPoison;
    }
};

std::string displayOf(const Engine& engine, int index)
{
    Text t;
    engine.displayText(index, t.data(), kText);
    EXPECT_TRUE(t.wellFormed(kText)) << "index " << index;
    return t.text();
}

// Input and output never share memory here. The call moves the engine's filter histories on, so
// the result depends on the blocks the engine was given before.
Stereo process(Engine& engine, const Stereo& input)
{
    Stereo out(input.frames());
    const float* in[2] = {input.left.data(), input.right.data()};
    float* o[2] = {out.left.data(), out.right.data()};
    engine.process(in, o, static_cast<int>(input.frames()));
    return out;
}

// The test parameter is the edition number. It has to be one editionTable knows, because table()
// dereferences the result unchecked.
class EngineTest : public ::testing::TestWithParam<int> {
protected:
    int edition() const { return GetParam(); }
    const lumeno::Edition& table() const { return *lumeno::editionTable(edition()); }
    int index(Control c) const { return indexOf(edition(), c); }
    bool has(Control c) const { return index(c) >= 0; }
};

TEST_P(EngineTest, StartsAtTheDefaultsWithTheirTexts)
{
    const Engine engine(table());
    ASSERT_EQ(engine.numParameters(), edition() == 1 ? 3 : 6);
    struct Default {
        Control control;
        float value;
        const char* text;
    };
    // The same texts are expected of every edition. The low cut's 0.003 reads 0.003 * 5000 = 15 Hz
    // in edition 3 too, although that edition's designs use another scale. Gains at 1.0 and the
    // output at 0.5 both read 0 dB. Each text is eight characters long.
    const Default defaults[] = {
        {LowCut, 0.003f, "15.00000"}, {HighCut, 0.8f, "16000.00"},  {Strength, 0.8f, "80.00000"},
        {LowGain, 1.0f, "0.000000"},  {HighGain, 1.0f, "0.000000"}, {Output, 0.5f, "0.000000"},
    };
    for (const Default& d : defaults) {
        if (!has(d.control))
            continue;
        EXPECT_EQ(engine.getParameter(index(d.control)), d.value) << d.text;
        EXPECT_EQ(displayOf(engine, index(d.control)), d.text);
        // Fatal on failure, since the next line dereferences the pointer.
        ASSERT_NE(engine.parameter(index(d.control)), nullptr);
        EXPECT_EQ(engine.parameter(index(d.control))->defaultValue, d.value);
    }
}

TEST_P(EngineTest, EachControlStoresByItsRuleAndReadsBack)
{
    for (const lumeno_test::RuleCase& c : lumeno_test::kRuleCases) {
        if (!has(c.control))
            continue;
        SCOPED_TRACE(testing::Message() << "index " << index(c.control) << " set to " << c.set);
        // A new engine for each case, so that the comparison with a fresh one below sees the
        // effect of this single set.
        Engine engine(table());
        engine.setParameter(index(c.control), c.set);
        // The value read back has its own column because a control's rule may store something
        // other than what was set.
        EXPECT_EQ(engine.getParameter(index(c.control)), c.readBack);
        EXPECT_EQ(displayOf(engine, index(c.control)), c.display);
        // No other control moved.
        const Engine fresh(table());
        for (int i = 0; i < engine.numParameters(); ++i) {
            if (i != index(c.control)) {
                EXPECT_EQ(displayOf(engine, i), displayOf(fresh, i)) << "index " << i;
            }
        }
    }
}

TEST_P(EngineTest, NotANumberIsStoredAsSuch)
{
    Engine engine(table());
    for (int i = 0; i < engine.numParameters(); ++i) {
        engine.setParameter(i, kNaN);
        EXPECT_TRUE(std::isnan(engine.getParameter(i))) << i;
        EXPECT_EQ(displayOf(engine, i), "NaN") << i;
    }
}

TEST_P(EngineTest, IndicesOutsideTheEditionAreIgnored)
{
    Engine engine(table());
    const Engine fresh(table());
    // The edition's own count is the first index past its end: 3 for edition 1, 6 for the others.
    // For edition 1, 6 lies further out.
    for (int bad : {-1, engine.numParameters(), 6, 100, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(engine.parameter(bad), nullptr);
        // 0.9 is no control's default, so a stray write is not mistaken for the starting value in
        // the comparison after the loop.
        engine.setParameter(bad, 0.9f);
        EXPECT_EQ(engine.getParameter(bad), 0.0f);
        Text shown, shownOf;
        engine.displayText(bad, shown.data(), kText);
        engine.displayTextOf(bad, 0.5f, shownOf.data(), kText);
        EXPECT_TRUE(shown.untouched());
        EXPECT_TRUE(shownOf.untouched());
    }
    for (int i = 0; i < engine.numParameters(); ++i) {
        EXPECT_EQ(engine.getParameter(i), fresh.getParameter(i)) << i;
        EXPECT_EQ(displayOf(engine, i), displayOf(fresh, i)) << i;
    }
}

// displayTextOf(v) is what displayText shows once v is set, byte for byte
// and at any length, and it leaves the control alone.
TEST_P(EngineTest, DisplayTextOfAValueIsTheTextOnceItIsSet)
{
    // Its square is 0.003, the low cut's default. The list takes this float and the next one up,
    // to cover both sides of the threshold.
    const float threshold = 0.05477225575f;  // the float nearest the low cut's threshold
    const float values[] = {0.0f,  -0.0f, 0.003f,  0.05f,  threshold, std::nextafter(threshold, 1.0f),
                            0.25f, 0.3f,  0.5f,    0.8f,   1.0f,      1.5f,
                            -3.0f, 1e6f,  5000.0f, 1e-40f, kNaN,      kInf,
                            -kInf};
    // The length of 3 cuts the texts short, so truncation and padding have to agree as well.
    for (int i = 0; i < table().numParameters; ++i)
        for (float v : values)
            for (std::size_t n : {kText, std::size_t{3}}) {
                SCOPED_TRACE(testing::Message() << "index " << i << ", value " << v << ", " << n << " characters");
                Engine engine(table());
                Text of, before, after;
                engine.displayText(i, before.data(), n);
                engine.displayTextOf(i, v, of.data(), n);
                engine.displayText(i, after.data(), n);
                EXPECT_EQ(after.bytes, before.bytes) << "displayTextOf changed the control";
                EXPECT_TRUE(of.wellFormed(n));
                engine.setParameter(i, v);
                Text set;
                engine.displayText(i, set.data(), n);
                // Compares all 32 bytes, including the poison behind the text, and so works for
                // NaN, where comparing values would not.
                EXPECT_EQ(of.bytes, set.bytes);
            }
}

TEST_P(EngineTest, ResetClearsTheHistoriesAndNothingElse)
{
    // Assigned by index, not by control: 0.7 is the high cut in edition 1 but the low gain in
    // editions 2 and 3. Edition 1 uses the first three only.
    const float settings[] = {0.3f, 0.7f, 0.6f, 1.2f, 0.35f, 0.9f};
    // All three get the same settings. Only reset and kept process the first block, and only reset
    // is then cleared, so fresh must stay unused until its comparison.
    Engine reset(table()), kept(table()), fresh(table());
    for (Engine* e : {&reset, &kept, &fresh})
        for (int i = 0; i < e->numParameters(); ++i)
            e->setParameter(i, settings[i]);
    const Stereo first = lumeno_test::noise(512, 1), second = lumeno_test::noise(512, 2);
    process(reset, first);
    process(kept, first);
    reset.reset();
    for (int i = 0; i < reset.numParameters(); ++i)
        EXPECT_EQ(reset.getParameter(i), fresh.getParameter(i)) << i;
    const Stereo afterReset = process(reset, second);
    EXPECT_TRUE(afterReset == process(fresh, second)) << "as a new engine";
    // Without this check the test would also pass if the first block had no influence on the
    // second.
    EXPECT_FALSE(afterReset == process(kept, second)) << "the first block left a history to clear";
}

// A block of no frames reads no pointer; the next one carries on as if it
// had not been.
TEST_P(EngineTest, EmptyAndNegativeBlocksTouchNothing)
{
    Engine engine(table()), plain(table());
    const Stereo first = lumeno_test::noise(256, 3), second = lumeno_test::noise(256, 4);
    process(engine, first);
    process(plain, first);
    // Null pointer arrays make any access to a channel a crash rather than a silent read.
    for (int frames : {0, -1, std::numeric_limits<int>::min()})
        engine.process(nullptr, nullptr, frames);
    EXPECT_TRUE(process(engine, second) == process(plain, second));
}

// A further edition needs a table of its own, and indexOf treats every number other than 1 as
// having the six-control layout.
INSTANTIATE_TEST_SUITE_P(AllEditions, EngineTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "edition" + std::to_string(info.param); });

}  // namespace
