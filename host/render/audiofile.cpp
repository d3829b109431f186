/*
 * Maps between names, file extensions and libsndfile's format numbers, and picks a container and
 * subtype that can be written together. The lookups rest on two tables: extensions to containers,
 * filled from libsndfile on first use, and subtypes with their names and wording. A format is
 * tried against the encoder's sample rates and then libsndfile's own check before it is returned,
 * so an impossible choice fails here and not once rendering has begun.
 */
#include "audiofile.h"

#include <algorithm>
#include <map>

#include "common.h"

namespace render {

namespace {

// Every container libsndfile handles, by extension and by name, plus the
// other spellings people use.
const std::map<std::string, int>& majorFormats()
{
    // Built on the first call and constant from then on; C++ runs the initialiser of a local
    // static once even when several threads arrive together.
    static const std::map<std::string, int> formats = [] {
        std::map<std::string, int> table;
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            // The call takes an index in this field and overwrites it with the format's number.
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0)
                continue;
            if (info.extension)
                table.emplace(lowerCase(info.extension), info.format);
        }
        // emplace leaves an existing key alone, so these add spellings without overriding what
        // libsndfile listed. They name containers only: opus gives Ogg, and the codec is settled
        // by the subtype.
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

// A row is found again by subtype and bit-rate mode together, which is what tells the four MP3
// rows apart. The names are in lower case because chooseFormat lowers what the user typed before
// comparing.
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

// The rate is tested first because libsndfile's check ignores it: Opus in Ogg is refused at 44100
// Hz and accepted at 48000 Hz. The check is made for two channels.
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

// The containers with several spellings are fixed here. The search below returns the
// alphabetically first match, which for AIFF would be aif rather than aiff.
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
    // The size test drops both a name without an extension and one that ends in a bare dot, and
    // keeps substr(1) within the string.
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

// A named subtype is used or refused, never swapped for another. With no name the first fit wins:
// WAV takes 32-bit float, FLAC has no float and takes 24-bit, and Ogg gets as far as Vorbis. MP3
// at 96000 Hz fits nothing in the list and throws.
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

bool holdsIntegers(AudioFormat format)
{
    const Subtype* s = subtypeInfo(format);
    // A format outside the table counts as not integer.
    return s && s->integer;
}

bool encodesByCall(AudioFormat format) { return format.subtype == SF_FORMAT_VORBIS; }

}  // namespace render
