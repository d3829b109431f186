#include "audio_buffers.h"

#include <new>

#include "float_rounding.h"

namespace lumeno_vst3 {

namespace {
// More than any host asks for (about 100 s at 44.1 kHz); a larger maximum is
// refused rather than reserved.
constexpr vst3::int32 kMaxFrames = 1 << 22;
}  // namespace

bool Sample64Scratch::reserve(vst3::int32 frames)
{
    if (frames <= capacity_)
        return frames >= 0;
    memory_.reset();
    channels_[0] = channels_[1] = nullptr;
    capacity_ = 0;
    if (frames > kMaxFrames)
        return false;
    memory_.reset(new (std::nothrow) float[2 * static_cast<std::size_t>(frames)]);
    if (!memory_)
        return false;
    channels_[0] = memory_.get();
    channels_[1] = memory_.get() + frames;
    capacity_ = frames;
    return true;
}

void narrow(const double* in, float* out, vst3::int32 frames)
{
    for (vst3::int32 n = 0; n < frames; ++n)
        out[n] = lumeno_fpenv::roundToFloat(in[n]);  // inside the processing call: as x86 flushes
}

void widen(const float* in, double* out, vst3::int32 frames)
{
    for (vst3::int32 n = 0; n < frames; ++n)
        out[n] = static_cast<double>(in[n]);
}

std::uint64_t silenceFlagsOf(const float* const* channels, int count, vst3::int32 frames)
{
    std::uint64_t flags = 0;
    for (int c = 0; c < count; ++c) {
        bool silent = true;
        for (vst3::int32 n = 0; n < frames && silent; ++n)
            silent = channels[c][n] == 0.0f;
        if (silent)
            flags |= std::uint64_t{1} << c;
    }
    return flags;
}

}  // namespace lumeno_vst3
