// The VST2 state a host hands to the VST3 class that replaces the VST2
// plug-in in an old project (the class whose id is derived from the VST2
// identity): the VST2 build's one program, as a program record or as a bank
// of that one program, optionally behind the host's own block.
//
//   block (optional, a bank only)  "VstW", size of the rest (8 or more),
//                                  version, bypass; skipped by its size
//   program  0  "CcnK"             bank  0  "CcnK"
//            4  byte size (unused)       4  byte size (unused)
//            8  "FxCk"                   8  "FxBk"
//           12  format version          12  bank version, 1 or more
//           16  unique id               16  unique id
//           20  plug-in version         20  plug-in version
//           24  number of values n      24  number of programs: 1
//           28  name, 28 bytes          28  current program: 0 (version 2
//           56  n values                    and later; reserved in 1)
//                                       32  reserved, 124 bytes
//                                      156  the program record
//
// Every integer is a 32-bit big-endian word and every value a big-endian
// IEEE single, whatever the platform. Bytes after the record are ignored.
// The chunk forms ("FPCh", "FBCh") come only from a VST2 build that saves
// chunks; ours never did, so they are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editions.h"

namespace lumeno_vst3 {

// Room for every record ours could be, a host's block before it and bytes
// after it; a stream is read up to this many bytes.
constexpr std::size_t kMaxVst2StateBytes = 1024;

// Whether this edition's VST3 class is the one hosts take for the VST2 plug-in.
bool takesVst2State(int edition);

// True when bytes[0 .. size) start with a program or bank record with our
// unique id, exactly this edition's number of values and every value a
// finite number; only then are hostValues written, each taken to 0 .. 1 as
// any normalized value is.
bool decodeVst2State(const lumeno::Edition& edition, const std::uint8_t* bytes, std::size_t size, float* hostValues);

}  // namespace lumeno_vst3
