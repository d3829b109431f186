// Audio file formats through libsndfile: their names, what each holds, and
// how much one call to libsndfile reads or writes.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <string>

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
// Integer samples, which clip what lies outside -1..1.
bool holdsIntegers(AudioFormat format);
// An encoder whose output depends on how many frames each call hands it:
// Vorbis, which extrapolates the stream's start from what the first calls
// bring. Its writer hands it each block as it comes.
bool encodesByCall(AudioFormat format);

// Frames per call to libsndfile when reading and writing: a call moves
// 512 KB of stereo float, so the system calls cost little beside the
// processing, and a reader and a writer hold 1 MB between them.
constexpr int kChunkFrames = 1 << 16;

}  // namespace render
