/*
 * Converts an edition's host values to and from a flat byte record. Both directions share the byte
 * helpers and the length calculation, so a layout change must be made in encoder and decoder
 * together.
 */
#include "state_record.h"

#include <cstring>

namespace lumeno {
namespace {

constexpr std::uint8_t kMagic[4] = {'L', 'M', 'V', '3'};

void putU32(std::uint8_t* out, std::uint32_t value)
{
    // Shifts, unlike a plain memory copy, give the same byte order on every CPU: 1 becomes 01 00
    // 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

std::size_t stateBytes(const Edition& edition)
{
    // Three controls give 16 + 4 * 3 = 28 bytes.
    return kStateHeaderBytes + 4 * static_cast<std::size_t>(edition.numParameters);
}

}  // namespace

std::size_t encodeState(const Edition& edition, const float* hostValues, std::uint8_t* out)
{
    // The caller's buffer must hold the whole record; kMaxStateBytes is enough for up to
    // kMaxParameters controls.
    std::memcpy(out, kMagic, sizeof kMagic);
    putU32(out + 4, kStateVersion);
    putU32(out + 8, static_cast<std::uint32_t>(edition.number));
    putU32(out + 12, static_cast<std::uint32_t>(edition.numParameters));
    for (int i = 0; i < edition.numParameters; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &hostValues[i], sizeof bits);
        putU32(out + kStateHeaderBytes + 4 * static_cast<std::size_t>(i), bits);
    }
    return stateBytes(edition);
}

bool decodeState(const Edition& edition, const std::uint8_t* bytes, std::size_t size, float* hostValues)
{
    // The size test must stay first: its short-circuit keeps the header reads after it within
    // bytes.
    if (size != stateBytes(edition) || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        getU32(bytes + 4) != kStateVersion || getU32(bytes + 8) != static_cast<std::uint32_t>(edition.number) ||
        getU32(bytes + 12) != static_cast<std::uint32_t>(edition.numParameters))
        return false;
    // Values are staged here, so a bad last one still leaves hostValues untouched.
    float values[kMaxParameters];
    for (int i = 0; i < edition.numParameters; ++i) {
        const std::uint32_t bits = getU32(bytes + kStateHeaderBytes + 4 * static_cast<std::size_t>(i));
        std::memcpy(&values[i], &bits, sizeof bits);
        // A host value outside 0 to 1 (NaN included) was never saved by us.
        if (!(values[i] >= 0.0f && values[i] <= 1.0f))
            return false;
    }
    std::memcpy(hostValues, values, sizeof(float) * static_cast<std::size_t>(edition.numParameters));
    return true;
}

}  // namespace lumeno
