// Writes a stereo audio file through libsndfile many blocks at a time, and
// only ever shows a complete file under its name.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audiofile.h"

namespace render {

namespace fs = std::filesystem;

// Writes to a temporary file in the destination's folder and moves it to the
// destination in publish(). Until then the destination is untouched, and a
// writer destroyed unpublished removes its temporary file. The destination
// "-" is standard output, written as it goes: a stream cut short is the
// reader's to notice (the exit status says so).
class SoundWriter {
public:
    // replace: publish() may replace an existing destination. Throws
    // Failure(kExitOutput) when the temporary file cannot be made, or
    // libsndfile cannot write the format there.
    SoundWriter(const fs::path& destination, AudioFormat format, int sampleRate, bool replace);
    // On standard output, writes what is still held first, so that a stream
    // cut short still carries every frame given to write().
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Title, artist and the other text fields, as far as the format keeps them.
    void copyStrings(SNDFILE* from);
    // Holds the frames and hands them to libsndfile kChunkFrames at a time,
    // whatever `frames` is; an encoder that depends on the calls' sizes
    // (encodesByCall) gets them at once. Throws Failure(kExitRenderFailed)
    // when a write fails.
    void write(const float* left, const float* right, int frames);
    // Writes what is held and completes the file. Throws
    // Failure(kExitRenderFailed) or, when the destination appeared meanwhile
    // and may not be replaced, Failure(kExitOutput).
    void publish();

    // Samples outside -1..1 that an integer format had to clip.
    long long clipped() const { return clipped_; }
    bool integerSamples() const { return integer_; }

private:
    // Interleaves frames after those held, and counts what an integer format clips.
    void hold(const float* left, const float* right, int frames);
    // Hands the held frames to libsndfile.
    void flush();

    fs::path destination_;
    std::string temporary_;
    bool replace_;
    bool integer_;
    bool byCall_;
    SNDFILE* file_ = nullptr;
    long long clipped_ = 0;
    std::vector<float> chunk_;  // interleaved, as libsndfile writes it
    int held_ = 0;              // frames in chunk_ not yet written
};

}  // namespace render
