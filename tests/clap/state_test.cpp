// The saved state: a little-endian record of the host values, written and
// read through streams that move a few bytes at a time, loaded while
// active as Qtractor does, and every stream that is not exactly a record of
// this edition refused with nothing changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clap_editions.h"
#include "state_record.h"
#include "test_signal.h"

using lumeno_clap_test::allEditions;
using lumeno_clap_test::ClapEditionTest;

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumeno_test::stateRecord;

// Off every default and above every floor, and not values a host's slider
// lands on by chance.
std::vector<float> offDefaults(int count)
{
    // Each value is a multiple of 1/64, so it passes between float and double without rounding and
    // can be compared exactly. There are six, so count must not exceed 6.
    const float all[] = {0.0625f, 0.3125f, 0.671875f, 0.90625f, 0.4375f, 0.0f};
    return std::vector<float>(all, all + count);
}

class State : public ClapEditionTest {
protected:
    // The values as the instance reports them, unrounded, so that comparing two snapshots shows
    // even the smallest change.
    std::vector<double> values() const
    {
        std::vector<double> out;
        for (int i = 0; i < GetParam().numParams; ++i)
            out.push_back(instance->value(static_cast<clap::clap_id>(i)));
        return out;
    }
    bool save(claphost::OutputStream& stream) const
    {
        return instance->state()->save(instance->plugin(), stream.record());
    }
    bool load(claphost::InputStream& stream) const
    {
        return instance->state()->load(instance->plugin(), stream.record());
    }
};

TEST_P(State, SavesTheRecordOfItsValuesThroughShortWrites)
{
    const std::vector<float> wanted = offDefaults(GetParam().numParams);
    claphost::EventList events;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        events.add(0, static_cast<clap::clap_id>(i), wanted[i]);
    // The instance has not been started here, so flush is what delivers the events; no process
    // call is involved. The null argument means the host takes no output events.
    instance->params()->flush(instance->plugin(), events.input(), nullptr);
    // SIZE_MAX sets no practical limit on a write, 1 splits every field, and 5 makes writes
    // straddle the four-byte floats. The bytes must come out the same each time.
    for (std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{5}}) {
        claphost::OutputStream stream;
        stream.chunk = chunk;
        ASSERT_TRUE(save(stream)) << "chunks of " << chunk;
        EXPECT_EQ(stream.bytes, stateRecord(GetParam().number, wanted)) << "chunks of " << chunk;
    }
}

TEST_P(State, LoadsARecordThroughShortReadsBitForBit)
{
    std::vector<float> wanted = offDefaults(GetParam().numParams);
    // The smallest positive float, 2^-149. Any arithmetic under flush-to-zero on the way in or out
    // would turn it into 0.
    wanted[0] = lumeno_test::floatOf(0x00000001u);  // a subnormal, kept exactly
    for (std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{3}}) {
        // A new instance for each chunk size, so values left by an earlier successful load can't
        // hide a later one that stored nothing.
        auto fresh = newInstance();
        ASSERT_TRUE(fresh);
        claphost::InputStream stream(stateRecord(GetParam().number, wanted));
        stream.chunk = chunk;
        ASSERT_TRUE(fresh->state()->load(fresh->plugin(), stream.record())) << "chunks of " << chunk;
        // Compared as bits because a float comparison can treat a subnormal as equal to zero when
        // the processor reads subnormals as zero. Narrowing the reported double is exact if it was
        // widened from a float.
        for (std::size_t i = 0; i < wanted.size(); ++i)
            EXPECT_EQ(lumeno_test::bitsOf(static_cast<float>(fresh->value(static_cast<clap::clap_id>(i)))),
                      lumeno_test::bitsOf(wanted[i]))
                << i;
        claphost::OutputStream again;
        ASSERT_TRUE(fresh->state()->save(fresh->plugin(), again.record()));
        EXPECT_EQ(again.bytes, stateRecord(GetParam().number, wanted));
    }
    // The instances share one host, so its count adds up over the three loads, one per chunk size.
    EXPECT_EQ(host.rescans, 3) << "each load tells the host its values changed";
}

TEST_P(State, RefusesEveryStreamThatIsNotExactlyItsRecord)
{
    const int n = GetParam().numParams;
    // Editions 2 and 3 are tried with edition 1's record, and edition 1 with edition 2's. The
    // parameter counts used for them below are 3 and 6, so these records differ in length as well
    // as in number.
    const int other = GetParam().number == 1 ? 2 : 1;
    const Bytes good = stateRecord(GetParam().number, offDefaults(n));
    // Edits a copy, so each case differs from the good record only by its own change.
    auto with = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        std::string what;
        Bytes bytes;
        // Adjusts the stream before the load, for cases where the bytes are good but reading them
        // goes wrong; null leaves the stream as it is.
        std::function<void(claphost::InputStream&)> stream;
    };
    std::vector<float> nan = offDefaults(n), above = offDefaults(n), below = offDefaults(n), inf = offDefaults(n);
    // The bad value comes last, so a load that stored values while still checking them would
    // already have changed all the earlier ones.
    nan[n - 1] = lumeno_test::floatOf(0x7FC00000u);
    // The literal rounds to 1 + 2^-23, the next float above 1, so a range check with any tolerance
    // would let it through.
    above[0] = 1.0000001f;
    below[1] = -0.25f;
    inf[0] = lumeno_test::floatOf(0x7F800000u);
    // Most cases break one property and keep the rest valid. Flipping the low bit of byte 12
    // changes the count but not the length, and the doubled record starts with a complete good
    // one, so reading must go on past the expected end to notice the surplus.
    const std::vector<Case> cases = {
        {"empty", {}, nullptr},
        {"one byte short", with([](Bytes& b) { b.pop_back(); }), nullptr},
        {"one byte long", with([](Bytes& b) { b.push_back(0); }), nullptr},
        {"twice the record", with([&](Bytes& b) { b.insert(b.end(), good.begin(), good.end()); }), nullptr},
        {"another magic", with([](Bytes& b) { b[3] = 'X'; }), nullptr},
        {"version 2", stateRecord(GetParam().number, offDefaults(n), 2), nullptr},
        {"version 0", stateRecord(GetParam().number, offDefaults(n), 0), nullptr},
        {"another edition's record", stateRecord(other, offDefaults(other == 1 ? 3 : 6)), nullptr},
        {"this edition's number, another count", with([](Bytes& b) { b[12] ^= 1; }), nullptr},
        {"a NaN", stateRecord(GetParam().number, nan), nullptr},
        {"above 1", stateRecord(GetParam().number, above), nullptr},
        {"below 0", stateRecord(GetParam().number, below), nullptr},
        {"infinity", stateRecord(GetParam().number, inf), nullptr},
        {"a read error half way", good, [](claphost::InputStream& s) { s.failFrom = 10; }},
        {"a read error at once", good, [](claphost::InputStream& s) { s.failFrom = 0; }},
        {"a read that claims too much", good, [](claphost::InputStream& s) { s.reportTooMany = true; }},
    };
    // Values a load would change, so that a partial load shows.
    claphost::EventList events;
    // Gives 0.5, 0.5625, 0.625 and so on, up to 0.8125 for six parameters. None equals the good
    // record's value at the same index, so storing even one value from it would show.
    for (int i = 0; i < n; ++i)
        events.add(0, static_cast<clap::clap_id>(i), 0.5 + 0.0625 * i);
    instance->params()->flush(instance->plugin(), events.input(), nullptr);
    const std::vector<double> before = values();
    // All cases run on the same instance against one snapshot, so every refusal must also leave it
    // fit for the next.
    for (const Case& c : cases) {
        claphost::InputStream stream(c.bytes);
        if (c.stream)
            c.stream(stream);
        EXPECT_FALSE(load(stream)) << c.what;
        EXPECT_EQ(values(), before) << c.what;
    }
    EXPECT_FALSE(instance->state()->load(instance->plugin(), nullptr));
    // A refused load must not tell the host that values changed; the count covers every case above
    // and the null stream.
    EXPECT_EQ(host.rescans, 0);
}

TEST_P(State, FailedWritesReportFailureAndEnd)
{
    // An error from byte 0 hits the very first write. With chunks of 4, an error from byte 7 comes
    // after a write has succeeded, so an early success must not decide the result.
    for (std::size_t failFrom : {std::size_t{0}, std::size_t{7}}) {
        claphost::OutputStream stream;
        stream.failFrom = failFrom;
        stream.chunk = 4;
        EXPECT_FALSE(save(stream)) << "error from byte " << failFrom;
    }
    // A stream that takes nothing must not hold the plug-in for ever.
    claphost::OutputStream stuck;
    stuck.writeNothing = true;
    EXPECT_FALSE(save(stuck));
    // A write that takes no bytes has to end the save at once; trying again would loop without
    // progress.
    EXPECT_LE(stuck.writes, 1);
    EXPECT_FALSE(instance->state()->save(instance->plugin(), nullptr));
}

// Qtractor loads a session's state right after activate, the instance
// about to process: the values reach the blocks, and the host is told.
TEST_P(State, LoadWhileActiveReachesTheNextBlockAndTellsTheHost)
{
    const std::vector<float> wanted = offDefaults(GetParam().numParams);
    // The reference gets the same values as events before it starts, while the instance under test
    // gets them from a load after it starts. Equal output then shows that the loaded values
    // reached the audio and not just the reported parameters.
    auto reference = newInstance();
    ASSERT_TRUE(reference);
    claphost::EventList events;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        events.add(0, static_cast<clap::clap_id>(i), wanted[i]);
    reference->params()->flush(reference->plugin(), events.input(), nullptr);
    ASSERT_TRUE(reference->start());

    ASSERT_TRUE(instance->start());
    claphost::InputStream stream(stateRecord(GetParam().number, wanted));
    ASSERT_TRUE(load(stream));
    // Checked before any block runs: the load itself has to notify the host, and the reference's
    // flush must not have added to the count.
    EXPECT_EQ(host.rescans, 1);

    lumeno_test::Stereo input = lumeno_test::noise(2048, 0x57A7Eu);
    lumeno_test::Stereo a(2048), b(2048);
    // Both instances read the same input and write to separate outputs, so the first call leaves
    // the signal intact for the second.
    ASSERT_EQ(instance->process(input.left.data(), input.right.data(), a.left.data(), a.right.data(), 2048),
              clap::kProcessContinue);
    ASSERT_EQ(reference->process(input.left.data(), input.right.data(), b.left.data(), b.right.data(), 2048),
              clap::kProcessContinue);
    EXPECT_TRUE(a == b);
    // Saving after the block, still active, shows that processing neither replaced nor rounded the
    // loaded values.
    claphost::OutputStream saved;
    ASSERT_TRUE(save(saved));
    EXPECT_EQ(saved.bytes, stateRecord(GetParam().number, wanted));
}

INSTANTIATE_TEST_SUITE_P(Clap, State, testing::ValuesIn(allEditions()), lumeno_clap_test::editionName);

}  // namespace
