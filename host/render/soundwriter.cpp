/*
 * Interleaves left and right into a chunk and hands it to libsndfile, writing either to standard
 * output or to a temporary file that publish moves to its final name. Frames pass from write
 * through hold into chunk_, and flush empties it. A non-empty temporary_ marks a file not yet
 * published, which the destructor deletes. The order is construct, write, then publish once, since
 * publish closes the handle the other methods use.
 */
#include "soundwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common.h"

namespace render {

namespace {

// Read once, before any thread starts: files are created with the mode the
// user's umask gives, as any program's outputs are.
const mode_t kFileMode = [] {
    // The mask can only be read by setting it, so it is zero for a moment and then put back. A
    // mask of 022 gives files the mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

// Moves the finished temporary file to its name without replacing a file
// that appeared meanwhile, on file systems with and without renameat2.
void placeWithoutReplacing(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the check and the move one step, so no file can slip in between them.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw Failure(kExitOutput, to + " appeared while rendering; not replaced (use --force)");
    // These three errors mean that the kernel or the file system lacks the flag; the rest are real
    // failures of the move.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw Failure(kExitOutput, "cannot move the output to " + to + ": " + std::strerror(errno));
    // A hard link also fails when the name is taken, which keeps the promise not to replace. The
    // file has both names until the unlink below.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            throw Failure(kExitOutput, to + " appeared while rendering; not replaced (use --force)");
        throw Failure(kExitOutput, "cannot move the output to " + to + ": " + std::strerror(errno));
    }
    unlink(from.c_str());
}

}  // namespace

SoundWriter::SoundWriter(const fs::path& destination, AudioFormat format, int sampleRate, bool replace)
    : destination_(destination), replace_(replace), integer_(holdsIntegers(format)), byCall_(encodesByCall(format))
{
    int fd = STDOUT_FILENO;
    if (!isStandardStream(destination)) {
        fs::path folder = destination.parent_path();
        if (folder.empty())
            folder = ".";
        // The temporary file sits beside the destination because a rename cannot cross file
        // systems. mkstemp overwrites the six X's in place, so pattern then holds the real name,
        // such as .out.wav.a1B2c3 for out.wav.
        std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
        fd = mkstemp(pattern.data());
        if (fd < 0)
            throw Failure(kExitOutput, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
        temporary_ = pattern;
        // mkstemp creates the file readable by its owner alone; this gives it the usual mode.
        fchmod(fd, kFileMode);
    }

    SF_INFO info{};
    info.format = format.major | format.subtype;
    info.channels = 2;
    info.samplerate = sampleRate;
    // With SF_TRUE, sf_close also closes the descriptor; standard output stays open for the
    // process.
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
        // Reading the mode back shows whether the encoder took it.
        if (sf_command(file_, SFC_GET_BITRATE_MODE, nullptr, 0) != mode) {
            // The destructor does not run for a constructor that throws, so the handle and the
            // temporary file are released here.
            sf_close(file_);
            if (!temporary_.empty())
                unlink(temporary_.c_str());
            throw Failure(kExitOutput, outputName(destination) + ": libsndfile cannot write " + describe(format));
        }
    }
    // Integer formats clip what lies outside -1..1 instead of wrapping it.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    chunk_.resize(static_cast<std::size_t>(kChunkFrames) * 2);
}

SoundWriter::~SoundWriter()
{
    if (file_) {
        if (temporary_.empty()) {
            try {
                // An exception leaving a destructor would end the process, so it is caught here. A
                // temporary file needs no flush, as it is about to be deleted.
                flush();
            } catch (const Failure&) {
                // The stream is cut short either way; the exit status says so.
            }
        }
        sf_close(file_);
    }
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
    if (byCall_) {
        // The chunk grows to the largest call, so the frames go out in one piece. Nothing is held
        // on entry, because each such call ends in a flush.
        chunk_.resize(std::max(chunk_.size(), static_cast<std::size_t>(frames) * 2));
        hold(left, right, frames);
        flush();
        return;
    }
    for (int done = 0; done < frames;) {
        // With room for 100 frames and 250 arriving, the first pass takes 100 and flushes; the
        // others start the emptied chunk.
        const int n = std::min(frames - done, kChunkFrames - held_);
        hold(left + done, right + done, n);
        done += n;
        if (held_ == kChunkFrames)
            flush();
    }
}

void SoundWriter::hold(const float* left, const float* right, int frames)
{
    float* to = chunk_.data() + static_cast<std::size_t>(held_) * 2;
    for (int i = 0; i < frames; ++i) {
        to[2 * i] = left[i];
        to[2 * i + 1] = right[i];
    }
    // The negated test also counts NaN, while exactly 1 or -1 does not count. Samples are counted,
    // so a frame with both sides too loud adds two.
    if (integer_)
        for (int i = 0; i < 2 * frames; ++i)
            if (!(std::fabs(to[i]) <= 1.0f))
                ++clipped_;
    held_ += frames;
}

void SoundWriter::flush()
{
    const int frames = held_;
    // Cleared before the write, so that after a failure the destructor does not send the same
    // frames again.
    held_ = 0;
    if (frames > 0 && sf_writef_float(file_, chunk_.data(), frames) != frames)
        throw Failure(kExitRenderFailed, outputName(destination_) + ": write error: " + sf_strerror(file_));
}

void SoundWriter::publish()
{
    flush();
    const int error = sf_close(file_);
    // Cleared before the error check, or the destructor would close the handle a second time.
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
    // Reached only after a successful move; if the move throws, the name is still set and the
    // destructor removes the temporary file.
    temporary_.clear();
}

}  // namespace render
