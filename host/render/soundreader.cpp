/*
 * Decodes an audio file or standard input through libsndfile into separate left and right float
 * buffers. The constructor opens the input or throws, read copies frames out of an interleaved
 * chunk, and refill decodes the next chunk once position_ has caught up with chunkFrames_. Both
 * counts start at zero, so the first read triggers the first decode.
 */
#include "soundreader.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "audiofile.h"
#include "common.h"

namespace render {

SoundReader::SoundReader(const fs::path& path) : path_(path)
{
    if (isStandardStream(path)) {
        if (isatty(STDIN_FILENO))
            throw Failure(kExitInput, "standard input is a terminal; pipe audio into lumeno-render or name a file");
        // SF_FALSE keeps sf_close from closing descriptor 0, which this class did not open.
        file_ = sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE);
        if (!file_)
            throw Failure(kExitInput, "standard input: cannot read it as audio: " + std::string(sf_strerror(nullptr)));
        return;
    }
    // The error_code overloads return false instead of throwing, so a path that cannot be examined
    // still ends in a Failure.
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw Failure(kExitInput, path.string() + ": no such file");
    if (fs::is_directory(path, ec))
        throw Failure(kExitInput, path.string() + ": is a folder");
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw Failure(kExitInput, path.string() + ": cannot read it as audio: " + sf_strerror(nullptr));
}

SoundReader::~SoundReader()
{
    if (file_)
        sf_close(file_);
}

int SoundReader::read(float* left, float* right, int frames)
{
    const auto channels = static_cast<std::size_t>(info_.channels);
    const auto wanted = static_cast<std::size_t>(frames);
    std::size_t done = 0;
    while (done < wanted) {
        // A successful refill brings at least one frame, so n is never zero and the loop advances.
        // With 300 frames left in the chunk, a request for 1000 copies 300, refills, then copies
        // up to 700 more.
        if (position_ == chunkFrames_ && !refill())
            break;
        const std::size_t n = std::min(wanted - done, chunkFrames_ - position_);
        const float* from = chunk_.data() + position_ * channels;
        if (channels == 2) {
            // A constant stride, so that the compiler can vectorise it.
            for (std::size_t i = 0; i < n; ++i) {
                left[done + i] = from[2 * i];
                right[done + i] = from[2 * i + 1];
            }
        } else {  // mono: both channels alike
            std::copy_n(from, n, left + done);
            std::copy_n(from, n, right + done);
        }
        position_ += n;
        done += n;
    }
    return static_cast<int>(done);
}

bool SoundReader::refill()
{
    // Allocated here, not on opening: the planning opens every input at once,
    // the render only a few.
    chunk_.resize(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(info_.channels));
    const sf_count_t got = sf_readf_float(file_, chunk_.data(), kChunkFrames);
    // Zero frames can mean the end or a decoding error; only sf_error tells them apart.
    if (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(kExitRenderFailed, inputName(path_) + ": read error: " + sf_strerror(file_));
    chunkFrames_ = static_cast<std::size_t>(got);
    position_ = 0;
    return got > 0;
}

}  // namespace render
