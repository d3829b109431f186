// Reads an audio file through libsndfile many blocks at a time and hands it
// out as left and right, in whatever counts the block loop asks for.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace render {

namespace fs = std::filesystem;

class SoundReader {
public:
    // Opens a file, or standard input for "-". Throws Failure(kExitInput)
    // when it is missing or unreadable.
    explicit SoundReader(const fs::path& path);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    // 0 when unknown: a pipe's header need not tell the length.
    sf_count_t frames() const { return info_.seekable ? info_.frames : 0; }
    int major() const { return info_.format & SF_FORMAT_TYPEMASK; }
    SNDFILE* handle() const { return file_; }

    // Reads the next `frames` frames, fewer only at the end of the input; a
    // mono file fills left and right alike. Returns the frames read, 0 at the
    // end. The file is read kChunkFrames at a time whatever `frames` is, so
    // a pipe's short reads never shorten a block. Throws
    // Failure(kExitRenderFailed) on a decoding error; only files of one or
    // two channels are read.
    int read(float* left, float* right, int frames);

private:
    // The next chunk from libsndfile; false at the end of the input.
    bool refill();

    fs::path path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::vector<float> chunk_;  // interleaved, as libsndfile reads it
    std::size_t chunkFrames_ = 0;
    std::size_t position_ = 0;  // the next frame of the chunk to hand out
};

}  // namespace render
