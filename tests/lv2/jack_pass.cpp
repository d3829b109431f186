// Plays a stereo file into a JACK client's inputs and records its outputs,
// sample-aligned: frame n of the recording is what the client made of frame
// n of the file, as if the client had processed the file offline.
//
//   lv2_jack_pass IN.wav OUT.wav CLIENT IN_L IN_R OUT_L OUT_R SECONDS
//
// The player and the recorder are two JACK clients of this process, so the
// server runs them before and after CLIENT in every cycle; both place their
// frames by the cycle's frame time, counted from the cycle the player
// started in. (jack_rec starts recording whenever it is ready and writes
// what it got; nothing ties its first frame to the player's.) Every port
// connection is made before the player starts. Gives up after SECONDS.
#include <jack/jack.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Loads the input file into memory, streams it through the external client from JACK process
// callbacks, and writes the result once every frame has come back. The main thread fills this
// struct before the clients are activated; from then on the callbacks only read the input and fill
// the output, at its fixed size. The atomics carry the handshake: main arms, the player picks the
// start frame in its next cycle, the recorder places its input relative to that frame and counts
// it, and main polls the count. The output is read only after both clients are closed.
struct Shared {
    std::vector<float> in[2];
    std::vector<float> out[2];
    long frames = 0;
    std::atomic<bool> armed{false};
    std::atomic<bool> started{false};
    std::atomic<jack_nframes_t> start{0};
    std::atomic<long> recorded{0};
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* playPorts[2] = {};
    jack_port_t* recordPorts[2] = {};
};

// Frames since the first played one; wraps with JACK's 32-bit frame time.
long positionOf(jack_nframes_t cycleStart, jack_nframes_t start)
{
    // The subtraction is unsigned and wraps, then the cast makes it signed: a start of 4294967040
    // and a cycle at 256 give 512. A cycle before the start gives a negative position, which the
    // callers' range checks drop.
    return static_cast<long>(static_cast<std::int32_t>(cycleStart - start));
}

int play(jack_nframes_t frames, void* arg)
{
    Shared& s = *static_cast<Shared*>(arg);
    const jack_nframes_t now = jack_last_frame_time(s.player);
    // The start is fixed once, in the first cycle that sees the arming. It is stored before the
    // started flag, so a callback that sees the flag also sees a valid start.
    if (s.armed.load() && !s.started.load()) {
        s.start.store(now);
        s.started.store(true);
    }
    for (int c = 0; c < 2; ++c) {
        auto* buffer = static_cast<float*>(jack_port_get_buffer(s.playPorts[c], frames));
        for (jack_nframes_t n = 0; n < frames; ++n) {
            // Minus one stands for not started and yields silence, as does any position past the
            // end. With 1000 frames in cycles of 256, the fourth cycle begins at 768, so its
            // samples 0 to 231 come from the file and the rest are zero.
            const long at = s.started.load() ? positionOf(now, s.start.load()) + static_cast<long>(n) : -1;
            buffer[n] = at >= 0 && at < s.frames ? s.in[c][static_cast<std::size_t>(at)] : 0.0f;
        }
    }
    return 0;
}

int record(jack_nframes_t frames, void* arg)
{
    Shared& s = *static_cast<Shared*>(arg);
    if (!s.started.load())
        return 0;
    // The position comes from the frame time, not from a running count, so a missed cycle shifts
    // nothing after it. Its frames stay uncounted, and main then runs into the deadline instead of
    // writing a file with a gap.
    const long first = positionOf(jack_last_frame_time(s.recorder), s.start.load());
    long kept = 0;
    for (int c = 0; c < 2; ++c) {
        const auto* buffer = static_cast<const float*>(jack_port_get_buffer(s.recordPorts[c], frames));
        // Reset for each channel, so that a stereo frame counts once: a full cycle of 256 adds
        // 256, not 512.
        kept = 0;
        for (jack_nframes_t n = 0; n < frames; ++n) {
            const long at = first + static_cast<long>(n);
            if (at >= 0 && at < s.frames) {
                s.out[c][static_cast<std::size_t>(at)] = buffer[n];
                ++kept;
            }
        }
    }
    // Added after both channels are stored, so main never sees a count ahead of the samples.
    s.recorded.fetch_add(kept);
    return 0;
}

// Fails also when fewer frames could be read than the header announces. The output gets the
// input's length here, so the recorder needs no allocation in its callback.
bool readStereo(const char* path, Shared& s)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file || info.channels != 2) {
        std::fprintf(stderr, "%s: not a stereo file\n", path);
        if (file)
            sf_close(file);
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    s.frames = static_cast<long>(read);
    // Splits the interleaved samples: the right sample of frame 3 is at index 7.
    for (int c = 0; c < 2; ++c) {
        s.in[c].resize(static_cast<std::size_t>(read));
        s.out[c].assign(static_cast<std::size_t>(read), 0.0f);
        for (sf_count_t n = 0; n < read; ++n)
            s.in[c][static_cast<std::size_t>(n)] = frames[static_cast<std::size_t>(2 * n + c)];
    }
    return read == info.frames;
}

bool writeStereo(const char* path, const Shared& s, int rate)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        // No handle exists after a failed open, so the error is asked for with null.
        std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(s.frames) * 2);
    for (long n = 0; n < s.frames; ++n)
        for (int c = 0; c < 2; ++c)
            frames[static_cast<std::size_t>(2 * n + c)] = s.out[c][static_cast<std::size_t>(n)];
    const sf_count_t written = sf_writef_float(file, frames.data(), s.frames);
    sf_close(file);
    return written == s.frames;
}

jack_client_t* open(const char* name)
{
    jack_status_t status;
    // With no server running this fails instead of launching one.
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    if (!client)
        std::fprintf(stderr, "cannot open JACK client %s (status 0x%x)\n", name, static_cast<unsigned>(status));
    return client;
}

bool waitForPorts(const std::vector<std::string>& ports, std::chrono::steady_clock::time_point deadline,
                  jack_client_t* client)
{
    for (const std::string& port : ports) {
        while (!jack_port_by_name(client, port.c_str())) {
            // Checked only after a failed lookup, so a port that already exists is accepted even
            // past the deadline. All ports share this one deadline, and so does the recording
            // later.
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "no JACK port %s\n", port.c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 9) {
        std::fputs("usage: lv2_jack_pass IN.wav OUT.wav CLIENT IN_L IN_R OUT_L OUT_R SECONDS\n", stderr);
        return 2;
    }
    const std::string client = argv[3];
    const std::string targetIn[2] = {client + ":" + argv[4], client + ":" + argv[5]};
    const std::string targetOut[2] = {client + ":" + argv[6], client + ":" + argv[7]};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[8]));

    static Shared s;
    if (!readStereo(argv[1], s))
        return 1;
    s.player = open("lumeno-play");
    s.recorder = open("lumeno-record");
    if (!s.player || !s.recorder)
        return 1;
    const char* names[2] = {"l", "r"};
    for (int c = 0; c < 2; ++c) {
        s.playPorts[c] = jack_port_register(s.player, names[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        s.recordPorts[c] = jack_port_register(s.recorder, names[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!s.playPorts[c] || !s.recordPorts[c]) {
            std::fputs("cannot register JACK ports\n", stderr);
            return 1;
        }
    }
    // JACK wants the callbacks set before activation, and the ports must exist by then because the
    // callbacks fetch their buffers from the first cycle on.
    jack_set_process_callback(s.player, play, &s);
    jack_set_process_callback(s.recorder, record, &s);
    // Only ports of active clients can be connected, so both run already while the connections are
    // made; the player sends silence until armed.
    if (jack_activate(s.player) || jack_activate(s.recorder)) {
        std::fputs("cannot activate the JACK clients\n", stderr);
        return 1;
    }
    if (!waitForPorts({targetIn[0], targetIn[1], targetOut[0], targetOut[1]}, deadline, s.player))
        return 1;
    for (int c = 0; c < 2; ++c) {
        // The source comes first, the destination second. Our own port names are asked from JACK,
        // which may have renamed a client whose name was taken.
        if (jack_connect(s.player, jack_port_name(s.playPorts[c]), targetIn[c].c_str()) ||
            jack_connect(s.recorder, targetOut[c].c_str(), jack_port_name(s.recordPorts[c]))) {
            std::fprintf(stderr, "cannot connect to %s\n", client.c_str());
            return 1;
        }
    }
    s.armed.store(true);
    while (s.recorded.load() < s.frames) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "recorded %ld of %ld frames in time\n", s.recorded.load(), s.frames);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int rate = static_cast<int>(jack_get_sample_rate(s.player));
    // Ends the callbacks before the output is read.
    jack_deactivate(s.recorder);
    jack_deactivate(s.player);
    jack_client_close(s.recorder);
    jack_client_close(s.player);
    return writeStereo(argv[2], s, rate) ? 0 : 1;
}
