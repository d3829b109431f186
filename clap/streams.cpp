/*
 * Repeats a host's stream callback until a whole buffer has moved, since one call may move only
 * part of it. Both functions check each returned count against what was asked before adding it, so
 * the offset never passes the end of the buffer.
 */
#include "streams.h"

namespace lumeno_clap {

long readUpTo(const clap::IStream& stream, std::uint8_t* buffer, std::size_t capacity)
{
    if (!stream.read)
        return -1;
    std::size_t done = 0;
    while (done < capacity) {
        const auto want = static_cast<std::uint64_t>(capacity - done);
        const std::int64_t got = stream.read(&stream, buffer + done, want);
        // Zero is the end of the stream, not an error, so a short count is a valid result.
        if (got == 0)
            break;
        if (got < 0 || static_cast<std::uint64_t>(got) > want)
            return -1;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

bool writeAll(const clap::OStream& stream, const std::uint8_t* buffer, std::size_t size)
{
    if (!stream.write)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const auto want = static_cast<std::uint64_t>(size - done);
        const std::int64_t put = stream.write(&stream, buffer + done, want);
        // Nothing written is no progress: a stream that keeps saying so
        // would hold the host's main thread for ever.
        if (put <= 0 || static_cast<std::uint64_t>(put) > want)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace lumeno_clap
