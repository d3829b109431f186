/*
 * Loops over a host stream's partial transfers, counting the bytes moved so that the next call
 * starts where the last one stopped; a failed call or an impossible count ends the loop.
 */
#include "streams.h"

namespace lumeno_vst3 {

long readUpTo(vst3::IBStream& stream, void* buffer, std::size_t capacity)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < capacity) {
        vst3::int32 got = 0;
        const auto want = static_cast<vst3::int32>(capacity - done);
        if (stream.read(bytes + done, want, &got) != vst3::kResultOk)
            return done > 0 ? static_cast<long>(done) : -1;  // a stream may fail a read past its end
        // A count above want would push done past capacity, so it ends the loop as zero does;
        // whatever arrived before is still returned.
        if (got <= 0 || got > want)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

bool writeAll(vst3::IBStream& stream, const void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(buffer));
    std::size_t done = 0;
    while (done < size) {
        vst3::int32 put = 0;
        const auto want = static_cast<vst3::int32>(size - done);
        if (stream.write(bytes + done, want, &put) != vst3::kResultOk || put <= 0 || put > want)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace lumeno_vst3
