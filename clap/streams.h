// Whole reads and writes through a host's CLAP streams, which may move fewer
// bytes per call than asked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clapabi.h"

namespace lumeno_clap {

// Reads until capacity bytes are in or the stream ends; the number read, or
// -1 when the stream fails or claims more bytes than it was asked for.
long readUpTo(const clap::IStream& stream, std::uint8_t* buffer, std::size_t capacity);

// True when all size bytes were written; a stream that reports an error,
// nothing written or more than asked has failed.
bool writeAll(const clap::OStream& stream, const std::uint8_t* buffer, std::size_t size);

}  // namespace lumeno_clap
