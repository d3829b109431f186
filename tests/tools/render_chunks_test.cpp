// lumeno-render hands libsndfile many blocks per call. The plug-in must still
// get the blocks --block asks for, at the same frames, and the audio must
// come through whole, wherever a chunk of the file ends and however a pipe
// delivers it; a Vorbis encoder, whose output depends on how much each call
// brings, must still get one block per call.
#include <sndfile.h>

#include <algorithm>

#include "audiofile.h"
#include "render_support.h"

namespace render_test {
namespace {

const char* const kBlocks = LUMENO_FIXTURE_BLOCKS_PATH;
constexpr std::size_t kChunk = render::kChunkFrames;

// What the blocks fixture writes for `frames` frames in blocks of `block`,
// the last one shorter: left each frame's place in its block, right the
// block's length.
Audio blockLayout(std::size_t frames, std::size_t block)
{
    Audio layout;
    layout.channels.assign(2, std::vector<float>(frames));
    for (std::size_t n = 0; n < frames; ++n) {
        layout.channels[0][n] = static_cast<float>(n % block);
        layout.channels[1][n] = static_cast<float>(std::min(block, frames - (n - n % block)));
    }
    return layout;
}

struct ChunkCase {
    const char* name;
    std::size_t frames;
    std::size_t block;
    bool mono;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class BlocksAcrossChunks : public RenderTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(BlocksAcrossChunks, SameBlocksAndSamplesAsTheHostLibrary)
{
    const ChunkCase& c = GetParam();
    Audio input = testSignal(c.frames, 21);
    if (c.mono)
        input.channels.pop_back();
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string block = std::to_string(c.block);

    const Outcome blocks = render({"--plugin", kBlocks, "--block", block, "in.wav", "-o", "blocks.wav"});
    ASSERT_EQ(blocks.exitCode, 0) << blocks.err;
    EXPECT_TRUE(sameSamples(blockLayout(c.frames, c.block), readAudio(path("blocks.wav"))));

    const Outcome lumeno = render({"--edition", "2", "--block", block, "in.wav", "-o", "lumeno.wav"});
    ASSERT_EQ(lumeno.exitCode, 0) << lumeno.err;
    EXPECT_TRUE(
        sameSamples(hostRender(editionPath(2), input, static_cast<int>(c.block)), readAudio(path("lumeno.wav"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, BlocksAcrossChunks,
                         ::testing::Values(ChunkCase{"chunks_end_inside_blocks", 3 * kChunk + 777, 1000, false},
                                           ChunkCase{"a_block_per_chunk_ending_with_one", 2 * kChunk, kChunk, false},
                                           ChunkCase{"blocks_longer_than_a_chunk", 2 * kChunk + 5, kChunk * 3 / 2,
                                                     false},
                                           ChunkCase{"shorter_than_a_block", 300, 512, false},
                                           ChunkCase{"mono_across_chunks", kChunk + 4321, 512, true}));

TEST_F(RenderTest, PipeReadsThatComeBackShortStillMakeWholeBlocks)
{
    // A stream that says no length, written 1001 bytes at a time: most reads
    // end inside a frame.
    const std::size_t frames = kChunk + 12345;
    const Audio input = testSignal(frames, 22);
    writeAudio(path("in.au"), input, SF_FORMAT_AU | SF_FORMAT_FLOAT);
    std::string stream = bytesOf(path("in.au"));
    ASSERT_EQ(stream.substr(0, 4), ".snd");
    stream.replace(8, 4, "\xff\xff\xff\xff");  // data size, big-endian

    struct Piped {
        std::vector<std::string> plugin;
        Audio expected;
    };
    const Piped runs[] = {{{"--plugin", kBlocks}, blockLayout(frames, 1000)},
                          {{"--edition", "3"}, hostRender(editionPath(3), input, 1000)}};
    for (const Piped& p : runs) {
        std::vector<std::string> args = p.plugin;
        args.insert(args.end(), {"--block", "1000", "-", "-o", "-"});
        const Outcome run = runPiped(args, dir, stream, 1001);
        ASSERT_EQ(run.exitCode, 0) << p.plugin.back() << ": " << run.err;
        writeBytes(path("out.au"), run.out);
        EXPECT_TRUE(sameSamples(p.expected, readAudio(path("out.au")))) << p.plugin.back();
    }
}

// Writes the samples with one call to libsndfile per block of `block` frames.
void writeInBlocks(const fs::path& path, const Audio& audio, int format, std::size_t block)
{
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (std::size_t start = 0; start < audio.frames(); start += block) {
        const std::size_t n = std::min(block, audio.frames() - start);
        interleaved.clear();
        for (std::size_t i = start; i < start + n; ++i)
            interleaved.insert(interleaved.end(), {audio.channels[0][i], audio.channels[1][i]});
        ASSERT_EQ(sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n)), static_cast<sf_count_t>(n));
    }
    sf_close(file);
}

// An Ogg stream with what libsndfile draws at random zeroed: each page's
// serial number, and the checksum over it.
std::string withoutSerials(std::string ogg)
{
    std::size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const std::size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        if (at + 27 + segments > ogg.size())
            break;
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s)
            body += static_cast<unsigned char>(ogg[at + 27 + s]);
        ogg.replace(at + 14, 4, 4, '\0');
        ogg.replace(at + 22, 4, 4, '\0');
        at += 27 + segments + body;
    }
    EXPECT_EQ(at, ogg.size()) << "not a whole Ogg stream";
    return ogg;
}

TEST_F(RenderTest, VorbisEncoderGetsOneBlockPerCall)
{
    // The encoder extrapolates the stream's start from what its first calls
    // bring: the same samples handed over a chunk at a time encode to other
    // bytes.
    const Audio input = testSignal(kChunk + 5000, 23);
    writeAudio(path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Outcome run = render({"--edition", "1", "--block", "1000", "in.wav", "-o", "out.ogg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    writeInBlocks(path("expected.ogg"), hostRender(editionPath(1), input, 1000), SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                  1000);
    EXPECT_TRUE(withoutSerials(bytesOf(path("out.ogg"))) == withoutSerials(bytesOf(path("expected.ogg"))));
}

}  // namespace
}  // namespace render_test
