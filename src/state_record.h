// A plug-in's saved state in every format that keeps its own (VST3, CLAP):
// the edition's control host values in a small versioned little-endian record.
//
//   bytes 0-3    "LMV3"
//   bytes 4-7    format version, 1
//   bytes 8-11   edition number
//   bytes 12-15  number of controls n
//   then n       host values, IEEE single precision, each 0 to 1
//
// All integers and floats are little-endian. A float goes in bit for bit,
// so a value comes back exactly as it was saved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editions.h"

namespace lumeno {

constexpr std::size_t kStateHeaderBytes = 16;
constexpr std::size_t kMaxStateBytes = kStateHeaderBytes + 4 * kMaxParameters;
constexpr std::uint32_t kStateVersion = 1;

// The record for these host values (one per control); returns its length.
std::size_t encodeState(const Edition& edition, const float* hostValues, std::uint8_t* out);

// True when bytes[0 .. size) is exactly a record of this edition whose every
// value is a number from 0 to 1; only then are hostValues written.
bool decodeState(const Edition& edition, const std::uint8_t* bytes, std::size_t size, float* hostValues);

}  // namespace lumeno
