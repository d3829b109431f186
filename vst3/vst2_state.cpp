/*
 * Turns a saved VST2 program or bank into normalized values for the VST3 class. decodeVst2State
 * steps over an optional host block, and readBank checks its own header before handing the record
 * behind it to readProgram, which is the one place values are read. Reader holds the bytes without
 * owning them, and its word reads rely on a bounds check made first.
 */
#include "vst2_state.h"

#include <cmath>
#include <cstring>

#include "identity.h"

namespace lumeno_vst3 {
namespace {

constexpr std::size_t kBlockHeaderBytes = 8;  // "VstW" and the size of the rest
constexpr std::size_t kProgramHeaderBytes = 56;
constexpr std::size_t kBankHeaderBytes = 156;

// The record's bytes, every read checked against its end.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // Subtracts only after at <= size_ is known, so neither side can wrap: with size_ 100, at 96
    // leaves 4, and a count of 8 is refused where at + count might overflow.
    bool has(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
    bool magicAt(std::size_t at, const char (&magic)[5]) const
    {
        return has(at, 4) && std::memcmp(bytes_ + at, magic, 4) == 0;
    }
    // The big-endian word at; the caller has checked has(at, 4).
    std::uint32_t wordAt(std::size_t at) const
    {
        // Built by shifts, so the machine's byte order plays no part: 3F 80 00 00 gives
        // 0x3F800000, the bits of 1.0f.
        return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 |
               std::uint32_t{bytes_[at + 2]} << 8 | std::uint32_t{bytes_[at + 3]};
    }
    std::int32_t intAt(std::size_t at) const { return static_cast<std::int32_t>(wordAt(at)); }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
};

bool isOurId(const Reader& in, std::size_t record)
{
    return in.intAt(record + 16) == static_cast<std::int32_t>(lumeno::kUniqueId);
}

bool readProgram(const Reader& in, std::size_t at, const lumeno::Edition& edition, float* values)
{
    if (!in.has(at, kProgramHeaderBytes) || !in.magicAt(at, "CcnK") || !in.magicAt(at + 8, "FxCk") ||
        !isOurId(in, at) || in.intAt(at + 24) != edition.numParameters)
        return false;
    const std::size_t first = at + kProgramHeaderBytes;
    const auto count = static_cast<std::size_t>(edition.numParameters);
    if (!in.has(first, 4 * count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t bits = in.wordAt(first + 4 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN fails both comparisons of the clamp below and would pass through it, so it has to be
        // refused here.
        if (!std::isfinite(value))
            return false;
        // VST2 hosts may have set a value past an end; a VST3 value has none.
        values[i] = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    }
    return true;
}

bool readBank(const Reader& in, std::size_t at, const lumeno::Edition& edition, float* values)
{
    // The leading CcnK is left to the caller; this check covers the whole header, so the reads up
    // to offset 28 below need none of their own.
    if (!in.has(at, kBankHeaderBytes) || !in.magicAt(at + 8, "FxBk") || !isOurId(in, at))
        return false;
    const std::int32_t version = in.intAt(at + 12);
    // Our VST2 build has one program, and it is the current one.
    const std::int32_t current = version >= 2 ? in.intAt(at + 28) : 0;
    if (version < 1 || in.intAt(at + 24) != 1 || current != 0)
        return false;
    return readProgram(in, at + kBankHeaderBytes, edition, values);
}

}  // namespace

bool takesVst2State(int edition)
{
    const lumeno::EditionIdentity* identity = lumeno::editionIdentity(edition);
    const lumeno::ClassId vst2 = lumeno::vst2CompatibleClassId(lumeno::kUniqueId, lumeno::kProductName);
    return identity && std::memcmp(identity->vst3ClassId.words, vst2.words, sizeof vst2.words) == 0;
}

bool decodeVst2State(const lumeno::Edition& edition, const std::uint8_t* bytes, std::size_t size, float* hostValues)
{
    const Reader in(bytes, size);
    // Filled first and copied at the end, so a record refused at its last value leaves hostValues
    // untouched.
    float values[lumeno::kMaxParameters];
    bool read = false;
    if (in.magicAt(0, "VstW")) {
        if (!in.has(0, kBlockHeaderBytes))
            return false;
        const std::uint32_t rest = in.wordAt(4);
        if (rest < 8 || !in.has(kBlockHeaderBytes, rest))
            return false;
        // rest is at least 8, so the smallest block puts the bank at 16.
        const std::size_t bank = kBlockHeaderBytes + rest;
        read = in.magicAt(bank, "CcnK") && readBank(in, bank, edition, values);
    } else if (in.magicAt(0, "CcnK") && in.has(0, 12)) {
        read = in.magicAt(8, "FxCk") ? readProgram(in, 0, edition, values) : readBank(in, 0, edition, values);
    }
    if (!read)
        return false;
    std::memcpy(hostValues, values, sizeof(float) * static_cast<std::size_t>(edition.numParameters));
    return true;
}

}  // namespace lumeno_vst3
