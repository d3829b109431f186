// What the VST3 and CLAP fuzz targets share: the limits of one input, the
// steps it encodes, how a failed host check ends the run, each edition's module loaded once, and the
// entry that picks the edition from an input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "byte_reader.h"

namespace lumeno_fuzz {

constexpr int kMaxSteps = 256;
constexpr long kMaxFramesPerInput = 1L << 15;
// Parameters of editions 1 to 3.
constexpr int kEditionParams[] = {3, 6, 6};

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "host check failed: %s\n", what);
    std::abort();
}

// Each edition's module opened once for the whole run; open(edition, error)
// gives the module, or null and the reason.
template <class Module, class Open>
Module& moduleOnce(int edition, Open open)
{
    static std::unique_ptr<Module> modules[3];
    auto& m = modules[edition - 1];
    if (!m) {
        std::string error;
        m = open(edition, error);
        if (!m) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    return *m;
}

// The steps of one input, each chosen by its first byte modulo 8, until the
// input, the step budget or the frame budget runs out: a state of raw bytes
// or of record shape, a parameter change, a text request, a block of audio
// (twice as likely), a state round trip, or one of the format's lifecycle
// calls. The seed scripts write this encoding.
template <class Session>
void runSteps(ByteReader& in, const long& frames, Session& session)
{
    for (int n = 0; n < kMaxSteps && !in.empty() && frames < kMaxFramesPerInput; ++n) {
        switch (in.byte() % 8) {
        case 0:
            session.stateOfBytes();
            break;
        case 1:
            session.stateOfRecord();
            break;
        case 2:
            session.setParameter();
            break;
        case 3:
            session.text();
            break;
        case 4:
        case 5:
            session.process();
            break;
        case 6:
            session.roundTrip();
            break;
        default:
            session.lifecycle();
            break;
        }
    }
}

// One input: the first byte picks the edition, the rest drives a Session of
// it from start to close.
template <class Session, class ModuleFor>
int runInput(const std::uint8_t* data, std::size_t size, ModuleFor module)
{
    ByteReader in(data, size);
    const int edition = 1 + in.byte() % 3;
    Session session(in, edition, module(edition));
    session.run();
    return 0;
}

}  // namespace lumeno_fuzz
