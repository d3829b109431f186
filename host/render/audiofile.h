// Audio files through libsndfile: formats, a reader that hands out left and
// right, and a writer that only ever shows a complete file under its name.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

namespace render {

namespace fs = std::filesystem;

struct AudioFormat {
    int major = 0;         // SF_FORMAT_WAV, SF_FORMAT_FLAC, ...
    int subtype = 0;       // SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, ...
    int bitrateMode = -1;  // SF_BITRATE_MODE_CONSTANT, ...; -1: the encoder's own
};

// "-" names standard input as an input and standard output as the output.
bool isStandardStream(const fs::path& path);
// "standard input", "standard output", or the path.
std::string inputName(const fs::path& path);
std::string outputName(const fs::path& path);

// The container for a --format name or a file extension (wav, flac, aiff, aif,
// ogg, mp3, w64, caf, ...), any case; 0 when libsndfile knows none by that name.
int majorFormatFor(const std::string& name);
// The containers that libsndfile writes to a pipe, by their usual extensions.
bool streamable(int major);
std::string streamableNames();
// The usual extension of a container, without the dot.
std::string extensionFor(int major);
// A file that a folder scan takes as audio: its extension names a container.
bool looksLikeAudioFile(const fs::path& path);
// "WAV (Microsoft)" and the like.
std::string containerName(int major);
// "WAV (Microsoft), 32-bit float" and the like.
std::string describe(AudioFormat format);

// The format of an output: the container, and the subtype by its --subtype
// name or, when empty, 32-bit float, else 24-bit, Vorbis, MPEG Layer III or
// 16-bit, whichever the container holds first. Throws Failure(kExitUsage)
// when the container cannot hold the subtype at that rate.
AudioFormat chooseFormat(int major, const std::string& subtypeName, int sampleRate);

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

    // Reads up to `frames` frames; a mono file fills left and right alike.
    // Returns the frames read, 0 at the end. Throws Failure(kExitRenderFailed)
    // on a decoding error; only files of one or two channels are read.
    int read(float* left, float* right, int frames);

private:
    fs::path path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::vector<float> interleaved_;
};

// Writes a stereo file to a temporary file in the destination's folder and
// moves it to the destination in publish(). Until then the destination is
// untouched, and a writer destroyed unpublished removes its temporary file.
// The destination "-" is standard output, written as it goes: a stream cut
// short is the reader's to notice (the exit status says so).
class SoundWriter {
public:
    // replace: publish() may replace an existing destination. Throws
    // Failure(kExitOutput) when the temporary file cannot be made, or
    // libsndfile cannot write the format there.
    SoundWriter(const fs::path& destination, AudioFormat format, int sampleRate, bool replace);
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Title, artist and the other text fields, as far as the format keeps them.
    void copyStrings(SNDFILE* from);
    // Throws Failure(kExitRenderFailed) when the write fails.
    void write(const float* left, const float* right, int frames);
    // Throws Failure(kExitRenderFailed) or, when the destination appeared
    // meanwhile and may not be replaced, Failure(kExitOutput).
    void publish();

    // Samples outside -1..1 that an integer format had to clip.
    long long clipped() const { return clipped_; }
    bool integerSamples() const { return integer_; }

private:
    fs::path destination_;
    std::string temporary_;
    bool replace_;
    bool integer_;
    SNDFILE* file_ = nullptr;
    long long clipped_ = 0;
    std::vector<float> interleaved_;
};

}  // namespace render
