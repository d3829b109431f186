// wav_tool write RATE FILE: the test signal of render_cases.h as a stereo
// 32-bit float WAV file at RATE.
// wav_tool data FILE OUTPUT: the samples of a WAV file's data chunk, raw,
// so that two files written by different libsndfile versions (whose
// headers differ) compare by their samples alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render_cases.h"

namespace {

// Writes the test signal as a float WAV file, or copies the data chunk out of an existing one. The
// small helpers store and read integers low byte first, as WAV needs, whatever the byte order of
// the machine. Writing builds the complete file in memory before opening the output; extracting
// reads the complete input, then walks its chunks until it meets the data.
void put32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}
void put16(std::vector<unsigned char>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}
// Needs four readable bytes. The top byte is widened to unsigned before its shift, because 128 or
// more shifted by 24 does not fit a signed int.
std::uint32_t get32(const unsigned char* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

int writeSignal(std::uint32_t rate, const char* path)
{
    const render_cases::Stereo signal = render_cases::testSignal();
    const std::uint32_t dataBytes = render_cases::kFrames * 2 * 4;
    std::vector<unsigned char> bytes{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. With 65536 bytes of samples that is 65572.
    put32(bytes, 36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(bytes, 16);
    put16(bytes, 3);  // IEEE float
    put16(bytes, 2);
    put32(bytes, rate);
    // Bytes per second: a frame is two 4-byte samples, so 48000 Hz gives 384000.
    put32(bytes, rate * 8);
    put16(bytes, 8);
    put16(bytes, 32);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(bytes, dataBytes);
    for (int i = 0; i < render_cases::kFrames; ++i) {
        for (float sample : {signal.left[i], signal.right[i]}) {
            std::uint32_t bits;
            std::memcpy(&bits, &sample, 4);
            put32(bytes, bits);
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and success needs both the write and the close
    // to succeed.
    return file && std::fclose(file) == 0 && written ? 0 : 1;
}

int extractData(const char* path, const char* outPath)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    // The first chunk starts after the 12 bytes of RIFF, size and WAVE. A chunk header takes 8
    // bytes, so the walk stops when fewer are left.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = get32(&bytes[at + 4]);
        // A data chunk is taken only if its stated size fits in the bytes that were read.
        if (std::memcmp(&bytes[at], "data", 4) == 0 && at + 8 + size <= bytes.size()) {
            std::FILE* out = std::fopen(outPath, "wb");
            const bool written = out && std::fwrite(&bytes[at + 8], 1, size, out) == size;
            return out && std::fclose(out) == 0 && written ? 0 : 1;
        }
        at += 8 + size + (size & 1);
    }
    std::fprintf(stderr, "%s: no data chunk\n", path);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return writeSignal(static_cast<std::uint32_t>(std::atoi(argv[2])), argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "data") == 0)
        return extractData(argv[2], argv[3]);
    std::fprintf(stderr, "usage: wav_tool write RATE FILE | wav_tool data FILE OUTPUT\n");
    return 2;
}
