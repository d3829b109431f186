// What every part of lumeno-render shares: its exit codes, the exception
// that carries one, the interrupt flag, and the case folding of names.
#pragma once

#include <cctype>
#include <stdexcept>
#include <string>

namespace render {

enum ExitCode : int {
    kExitOk = 0,
    kExitRenderFailed = 1,   // a read or write failed part way, or the plot could not be drawn
    kExitUsage = 2,          // the command line: options, parameter names and values, formats
    kExitPlugin = 3,         // the plug-in library: missing, not VST2, no instance, not 2-in/2-out
    kExitInput = 4,          // an input: missing, unreadable, more than two channels
    kExitOutput = 5,         // an output: exists, would replace an input, cannot be created
    kExitInterrupted = 130,  // SIGINT or SIGTERM; no output was left behind
};

// A failure the user can act on. The message is printed as it is, after
// "error: "; the code becomes the exit status.
class Failure : public std::runtime_error {
public:
    Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// SIGINT and SIGTERM become a flag that the render loops poll between
// blocks, so that an interrupted run removes its temporary files. A second
// signal of the same kind then ends the process at once.
void installInterruptHandlers();
bool interrupted();
// Throws Failure(kExitInterrupted) once a signal has arrived.
void checkInterrupted();

// Names and extensions match in any case.
inline std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace render
