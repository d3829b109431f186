// Whole reads and writes through a host's IBStream, which may move fewer
// bytes per call than asked.
#pragma once

#include <cstddef>

#include "vst3abi.h"

namespace lumeno_vst3 {

// Reads until capacity bytes are in or the stream has no more; returns the
// number read, or -1 when a read fails.
long readUpTo(vst3::IBStream& stream, void* buffer, std::size_t capacity);

// True when all size bytes were written.
bool writeAll(vst3::IBStream& stream, const void* buffer, std::size_t size);

}  // namespace lumeno_vst3
