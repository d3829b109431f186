// The component's saved state: the record written, read back into a fresh
// instance, saved right after a change, and every stream that is not
// exactly a record of this edition refused without a trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "state_record.h"
#include "vst3_editions.h"

using lumeno_vst3_test::allEditions;
using lumeno_vst3_test::Vst3EditionTest;
using vst3host::MemoryStream;
using namespace vst3;

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumeno_test::stateRecord;

// Values away from every default, exact in binary, one per control.
std::vector<float> settings(int count)
{
    // Only the first count values are used, so count must not exceed six. An edition with three
    // controls gets 0.5, 0.75 and 0.625.
    const float all[] = {0.5f, 0.75f, 0.625f, 0.375f, 0.9375f, 0.3125f};
    return std::vector<float>(all, all + count);
}

// Adds one helper to the shared fixture. The tests change values through the controller and look
// for them in the component's record, so they also check that the two share their values.
class State : public Vst3EditionTest {
protected:
    // Writes values[i] to parameter i. A failed ASSERT_EQ leaves only this helper: the calling
    // test is marked failed but carries on.
    void set(const std::vector<float>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(instance->controller()->setParamNormalized(static_cast<ParamID>(i), values[i]), kResultOk);
    }
};

TEST_P(State, SavedRightAfterAChangeTheRecordHoldsIt)
{
    const int n = GetParam().numParams;
    // The record expected from an instance nobody has touched, in parameter order. Three controls
    // pick the short list, anything else the list of six.
    const std::vector<float> defaults =
        n == 3 ? std::vector<float>{0.003f, 0.8f, 0.8f} : std::vector<float>{0.003f, 1.0f, 0.8f, 1.0f, 0.8f, 0.5f};
    EXPECT_EQ(saved(), stateRecord(GetParam().number, defaults)) << "the defaults";
    set(settings(n));
    // No process call in between: the controller's value is the state's.
    EXPECT_EQ(saved(), stateRecord(GetParam().number, settings(n)));
}

TEST_P(State, RestoresIntoAFreshInstanceExactly)
{
    const int n = GetParam().numParams;
    std::vector<float> odd = settings(n);
    odd[0] = 0.1f;  // no short binary fraction, and a low cut that is stored squared
    set(odd);
    MemoryStream stream;
    ASSERT_EQ(instance->component()->getState(&stream), kResultOk);

    auto restored = newInstance();
    ASSERT_TRUE(restored);
    stream.rewind();
    // The setting stays on the stream, so the third instance's setComponentState below also gets
    // its record in single bytes. Both readers must keep reading until the record is complete.
    stream.chunk = 1;  // a host stream that hands over one byte per read
    ASSERT_EQ(restored->component()->setState(&stream), kResultOk);
    EXPECT_EQ(values(restored->controller()), values(instance->controller()));
    MemoryStream again;
    ASSERT_EQ(restored->component()->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes(), stream.bytes());
    // The controller learns the same values from the component's state.
    auto third = newInstance();
    ASSERT_TRUE(third);
    stream.rewind();
    // Only the controller call is made here, with no setState on this instance's component, so the
    // values compared next can have come from nowhere else.
    ASSERT_EQ(third->controller()->setComponentState(&stream), kResultOk);
    EXPECT_EQ(values(third->controller()), values(instance->controller()));
    EXPECT_EQ(third->close(), 0u);
    EXPECT_EQ(restored->close(), 0u);
}

// A stream the component must refuse, as it comes to setState.
struct Refused {
    const char* what;
    // Runs once the stream holds the bytes and before the first read.
    std::function<void(MemoryStream&)> prepare;  // may change the stream's behaviour
    Bytes bytes;
};

// Each case starts from a record this edition would accept and spoils one aspect of it or of its
// delivery, so an acceptance points to the check that failed. The short cases cover every length
// from 0 to one byte under the full record.
std::vector<Refused> refusedStreams(int edition, int n)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Bytes good = stateRecord(edition, settings(n));
    std::vector<Refused> cases;
    auto plain = [](MemoryStream&) {};
    for (std::size_t length = 0; length < good.size(); ++length)
        cases.push_back({"short", plain, Bytes(good.begin(), good.begin() + static_cast<long>(length))});
    // This case and the next begin with a complete good record, so they are refused only if the
    // reader also looks for bytes after its end.
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"one byte long", plain, longer});
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    cases.push_back({"two records", plain, twice});
    Bytes magic = good;
    magic[3] = '2';
    cases.push_back({"wrong magic", plain, magic});
    cases.push_back({"version 0", plain, stateRecord(edition, settings(n), 0)});
    cases.push_back({"version 2", plain, stateRecord(edition, settings(n), 2)});
    // The controls stay those of this edition, so the edition number is what differs from the good
    // record.
    cases.push_back({"another edition", plain, stateRecord(edition == 1 ? 2 : 1, settings(n))});
    cases.push_back({"edition 4", plain, stateRecord(4, settings(n))});
    std::vector<float> fewer = settings(n);
    fewer.pop_back();
    cases.push_back({"a control short", plain, stateRecord(edition, fewer)});
    std::vector<float> more = settings(n);
    more.push_back(0.5f);
    cases.push_back({"a control too many", plain, stateRecord(edition, more)});
    Bytes count = good;
    // Overwriting the outer two of the count's four bytes makes it huge in either byte order, such
    // as 0x7F0000FF with the lowest byte first. A reader must not size or read anything by it
    // before checking it.
    count[12] = 0xFF;
    count[15] = 0x7F;
    cases.push_back({"a huge count", plain, count});
    // The range ends are probed as closely as float allows: 1.0000001f is the next float above 1,
    // and the negative denormal the nearest below 0. NaN compares false with everything, so a test
    // for below 0 or above 1 alone would let it through.
    for (float bad : {nan, -nan, inf, -inf, -0.5f, 1.0000001f, 2.0f, -std::numeric_limits<float>::denorm_min()}) {
        std::vector<float> values = settings(n);
        // The bad value sits in the last control, behind valid ones. A reader that applied values
        // as it went would already have changed the earlier controls.
        values[static_cast<std::size_t>(n - 1)] = bad;
        cases.push_back({"a value that is no host value", plain, stateRecord(edition, values)});
    }
    // These last three carry the good record, so the refusal has to come from how the stream
    // behaves.
    cases.push_back({"a read that fails at once", [](MemoryStream& s) { s.failFrom = 0; }, good});
    cases.push_back({"a read that fails midway", [](MemoryStream& s) { s.failFrom = 9; }, good});
    cases.push_back({"a read that claims too much", [](MemoryStream& s) { s.reportTooMany = true; }, good});
    return cases;
}

TEST_P(State, RefusesEveryOtherStreamAndKeepsItsValues)
{
    const int n = GetParam().numParams;
    std::vector<float> kept = settings(n);
    // The good record holds 0.5 here. With equal values, a refused stream that was partly applied
    // would go unnoticed.
    kept[0] = 0.25f;
    set(kept);
    const Bytes before = saved();
    for (const Refused& c : refusedStreams(GetParam().number, n)) {
        MemoryStream stream(c.bytes);
        c.prepare(stream);
        EXPECT_NE(instance->component()->setState(&stream), kResultOk) << c.what << ", " << c.bytes.size() << " bytes";
        // The component may have consumed part of the stream, and the controller has to judge it
        // from the start.
        stream.rewind();
        EXPECT_NE(instance->controller()->setComponentState(&stream), kResultOk) << c.what;
        // One comparison covers both refusals. It stops the test at the first change, since later
        // cases compare with the same bytes.
        ASSERT_EQ(saved(), before) << c.what << ": the values changed";
    }
    EXPECT_NE(instance->component()->setState(nullptr), kResultOk);
    EXPECT_NE(instance->component()->getState(nullptr), kResultOk);
    EXPECT_EQ(saved(), before);
}

TEST_P(State, ReportsAStreamThatTakesNoBytes)
{
    MemoryStream full;
    full.failFrom = 5;
    EXPECT_NE(instance->component()->getState(&full), kResultOk);
    MemoryStream slow;
    // At most three bytes are taken per write, so getState has to go on with the remainder until
    // the whole record is out.
    slow.chunk = 3;
    ASSERT_EQ(instance->component()->getState(&slow), kResultOk);
    EXPECT_EQ(slow.bytes(), saved());
}

TEST_P(State, ControllerStateIsEmpty)
{
    IEditController* controller = instance->controller();
    MemoryStream stream;
    ASSERT_EQ(controller->getState(&stream), kResultOk);
    EXPECT_TRUE(stream.bytes().empty());
    stream.rewind();
    // The empty stream just saved must load again, whereas the component refuses an empty one as a
    // short record.
    EXPECT_EQ(controller->setState(&stream), kResultOk);
    // The component's record is not the controller's.
    MemoryStream component(saved());
    EXPECT_NE(controller->setState(&component), kResultOk);
    EXPECT_NE(controller->setState(nullptr), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(Vst3, State, testing::ValuesIn(allEditions()), lumeno_vst3_test::editionName);

}  // namespace
