#include "audiofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

#include "common.h"

namespace render {

namespace {

// Every container libsndfile handles, by extension and by name, plus the
// other spellings people use.
const std::map<std::string, int>& majorFormats()
{
    static const std::map<std::string, int> formats = [] {
        std::map<std::string, int> table;
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0)
                continue;
            if (info.extension)
                table.emplace(lowerCase(info.extension), info.format);
        }
        table.emplace("wav", SF_FORMAT_WAV);
        table.emplace("aif", SF_FORMAT_AIFF);
        table.emplace("aiff", SF_FORMAT_AIFF);
        table.emplace("flac", SF_FORMAT_FLAC);
        table.emplace("ogg", SF_FORMAT_OGG);
        table.emplace("oga", SF_FORMAT_OGG);
        table.emplace("opus", SF_FORMAT_OGG);
        table.emplace("mp3", SF_FORMAT_MPEG);
        return table;
    }();
    return formats;
}

// The containers libsndfile can write without seeking back to its header.
const int kStreamable[] = {SF_FORMAT_AU, SF_FORMAT_FLAC, SF_FORMAT_OGG, SF_FORMAT_MPEG};

struct Subtype {
    const char* name;
    int subtype;
    int bitrateMode;  // -1: the encoder's own (libsndfile's MP3 default is variable)
    const char* words;
    bool integer;
};

const Subtype kSubtypes[] = {
    {"float", SF_FORMAT_FLOAT, -1, "32-bit float", false},
    {"double", SF_FORMAT_DOUBLE, -1, "64-bit float", false},
    {"pcm16", SF_FORMAT_PCM_16, -1, "16-bit", true},
    {"pcm24", SF_FORMAT_PCM_24, -1, "24-bit", true},
    {"pcm32", SF_FORMAT_PCM_32, -1, "32-bit integer", true},
    {"vorbis", SF_FORMAT_VORBIS, -1, "Vorbis", false},
    {"opus", SF_FORMAT_OPUS, -1, "Opus", false},
    {"mp3", SF_FORMAT_MPEG_LAYER_III, -1, "MPEG Layer III", false},
    {"mp3-cbr", SF_FORMAT_MPEG_LAYER_III, SF_BITRATE_MODE_CONSTANT, "MPEG Layer III at a constant bit rate", false},
    {"mp3-abr", SF_FORMAT_MPEG_LAYER_III, SF_BITRATE_MODE_AVERAGE, "MPEG Layer III at an average bit rate", false},
    {"mp3-vbr", SF_FORMAT_MPEG_LAYER_III, SF_BITRATE_MODE_VARIABLE, "MPEG Layer III at a variable bit rate", false},
};

const Subtype* subtypeInfo(AudioFormat format)
{
    for (const Subtype& s : kSubtypes)
        if (s.subtype == format.subtype && s.bitrateMode == format.bitrateMode)
            return &s;
    return nullptr;
}

// The rates that libsndfile's lossy encoders take; sf_format_check does not
// ask, and sf_open would refuse the file only once rendering has begun.
bool encoderTakes(int subtype, int sampleRate)
{
    static const int kMpeg[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    static const int kOpus[] = {8000, 12000, 16000, 24000, 48000};
    const auto listed = [sampleRate](const auto& rates) {
        return std::find(std::begin(rates), std::end(rates), sampleRate) != std::end(rates);
    };
    switch (subtype) {
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return listed(kMpeg);
    case SF_FORMAT_OPUS:
        return listed(kOpus);
    default:
        return true;
    }
}

bool holds(int major, int subtype, int sampleRate)
{
    if (!encoderTakes(subtype, sampleRate))
        return false;
    SF_INFO info{};
    info.format = major | subtype;
    info.channels = 2;
    info.samplerate = sampleRate;
    return sf_format_check(&info) == SF_TRUE;
}

// Read once, before any thread starts: files are created with the mode the
// user's umask gives, as any program's outputs are.
const mode_t kFileMode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

// Moves the finished temporary file to its name without replacing a file
// that appeared meanwhile, on file systems with and without renameat2.
void placeWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw Failure(kExitOutput, to + " appeared while rendering; not replaced (use --force)");
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw Failure(kExitOutput, "cannot move the output to " + to + ": " + std::strerror(errno));
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            throw Failure(kExitOutput, to + " appeared while rendering; not replaced (use --force)");
        throw Failure(kExitOutput, "cannot move the output to " + to + ": " + std::strerror(errno));
    }
    unlink(from.c_str());
}

}  // namespace

bool isStandardStream(const fs::path& path) { return path == "-"; }

std::string inputName(const fs::path& path) { return isStandardStream(path) ? "standard input" : path.string(); }

std::string outputName(const fs::path& path) { return isStandardStream(path) ? "standard output" : path.string(); }

bool streamable(int major)
{
    return std::find(std::begin(kStreamable), std::end(kStreamable), major) != std::end(kStreamable);
}

std::string streamableNames()
{
    std::string names;
    for (int major : kStreamable)
        names += (names.empty() ? "" : ", ") + extensionFor(major);
    return names;
}

int majorFormatFor(const std::string& name)
{
    const auto& formats = majorFormats();
    const auto found = formats.find(lowerCase(name));
    return found == formats.end() ? 0 : found->second;
}

std::string extensionFor(int major)
{
    switch (major) {
    case SF_FORMAT_WAV:
        return "wav";
    case SF_FORMAT_AIFF:
        return "aiff";
    case SF_FORMAT_FLAC:
        return "flac";
    case SF_FORMAT_OGG:
        return "ogg";
    case SF_FORMAT_MPEG:
        return "mp3";
    default:
        break;
    }
    for (const auto& [extension, format] : majorFormats())
        if (format == major)
            return extension;
    return "audio";
}

bool looksLikeAudioFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension.size() > 1 && majorFormatFor(extension.substr(1)) != 0;
}

std::string containerName(int major)
{
    SF_FORMAT_INFO info{};
    info.format = major;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        return info.name;
    return extensionFor(major);
}

std::string describe(AudioFormat format)
{
    const Subtype* s = subtypeInfo(format);
    return containerName(format.major) + ", " + (s ? s->words : "other samples");
}

AudioFormat chooseFormat(int major, const std::string& subtypeName, int sampleRate)
{
    if (!subtypeName.empty()) {
        for (const Subtype& s : kSubtypes) {
            if (lowerCase(subtypeName) != s.name)
                continue;
            if (!holds(major, s.subtype, sampleRate))
                throw Failure(kExitUsage, containerName(major) + " cannot hold " + s.words + " samples at " +
                                              std::to_string(sampleRate) + " Hz; choose another --subtype");
            return {major, s.subtype, s.bitrateMode};
        }
        std::string names;
        for (const Subtype& s : kSubtypes)
            names += std::string(names.empty() ? "" : ", ") + s.name;
        throw Failure(kExitUsage, "unknown --subtype " + subtypeName + "; use one of " + names);
    }
    for (int subtype :
         {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_16})
        if (holds(major, subtype, sampleRate))
            return {major, subtype};
    throw Failure(kExitUsage, "lumeno-render cannot write " + extensionFor(major) + " files at " +
                                  std::to_string(sampleRate) + " Hz; choose another --format");
}

SoundReader::SoundReader(const fs::path& path) : path_(path)
{
    if (isStandardStream(path)) {
        if (isatty(STDIN_FILENO))
            throw Failure(kExitInput, "standard input is a terminal; pipe audio into lumeno-render or name a file");
        file_ = sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE);
        if (!file_)
            throw Failure(kExitInput, "standard input: cannot read it as audio: " + std::string(sf_strerror(nullptr)));
        return;
    }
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
    const int channels = info_.channels;
    interleaved_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    const auto got = static_cast<int>(sf_readf_float(file_, interleaved_.data(), frames));
    if (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(kExitRenderFailed, inputName(path_) + ": read error: " + sf_strerror(file_));
    for (int i = 0; i < got; ++i) {
        left[i] = interleaved_[static_cast<std::size_t>(i * channels)];
        right[i] = interleaved_[static_cast<std::size_t>(i * channels + channels - 1)];
    }
    return got;
}

SoundWriter::SoundWriter(const fs::path& destination, AudioFormat format, int sampleRate, bool replace)
    : destination_(destination), replace_(replace)
{
    const Subtype* s = subtypeInfo(format);
    integer_ = s && s->integer;

    int fd = STDOUT_FILENO;
    if (!isStandardStream(destination)) {
        fs::path folder = destination.parent_path();
        if (folder.empty())
            folder = ".";
        std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
        fd = mkstemp(pattern.data());
        if (fd < 0)
            throw Failure(kExitOutput, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
        temporary_ = pattern;
        fchmod(fd, kFileMode);
    }

    SF_INFO info{};
    info.format = format.major | format.subtype;
    info.channels = 2;
    info.samplerate = sampleRate;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, temporary_.empty() ? SF_FALSE : SF_TRUE);
    if (!file_) {
        const std::string why = sf_strerror(nullptr);
        if (!temporary_.empty()) {
            close(fd);
            unlink(temporary_.c_str());
        }
        throw Failure(kExitOutput, outputName(destination) + ": cannot write " + describe(format) + ": " + why);
    }
    if (format.bitrateMode >= 0) {
        int mode = format.bitrateMode;
        sf_command(file_, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (sf_command(file_, SFC_GET_BITRATE_MODE, nullptr, 0) != mode) {
            sf_close(file_);
            if (!temporary_.empty())
                unlink(temporary_.c_str());
            throw Failure(kExitOutput, outputName(destination) + ": libsndfile cannot write " + describe(format));
        }
    }
    // Integer formats clip what lies outside -1..1 instead of wrapping it.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundWriter::~SoundWriter()
{
    if (file_)
        sf_close(file_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

void SoundWriter::copyStrings(SNDFILE* from)
{
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string(from, kind))
            sf_set_string(file_, kind, text);
}

void SoundWriter::write(const float* left, const float* right, int frames)
{
    interleaved_.resize(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        interleaved_[static_cast<std::size_t>(2 * i)] = left[i];
        interleaved_[static_cast<std::size_t>(2 * i + 1)] = right[i];
    }
    if (integer_)
        for (float x : interleaved_)
            if (!(std::fabs(x) <= 1.0f))
                ++clipped_;
    if (sf_writef_float(file_, interleaved_.data(), frames) != frames)
        throw Failure(kExitRenderFailed, outputName(destination_) + ": write error: " + sf_strerror(file_));
}

void SoundWriter::publish()
{
    const int error = sf_close(file_);
    file_ = nullptr;
    if (error != 0)
        throw Failure(kExitRenderFailed, outputName(destination_) + ": write error: " + sf_error_number(error));
    if (temporary_.empty())
        return;  // standard output
    if (replace_) {
        if (std::rename(temporary_.c_str(), destination_.c_str()) != 0)
            throw Failure(kExitOutput,
                          "cannot move the output to " + destination_.string() + ": " + std::strerror(errno));
    } else {
        placeWithoutReplacing(temporary_, destination_.string());
    }
    temporary_.clear();
}

}  // namespace render
