// The command line of lumeno-render.
#pragma once

#include <string>
#include <vector>

namespace render {

struct Options {
    std::string pluginPath;             // --plugin
    int edition = 0;                    // --edition, 0 when not given
    std::vector<std::string> inputs;    // files or folders
    std::string output;                 // -o
    std::vector<std::string> settings;  // --set NAME=VALUE or INDEX=VALUE, in order
    bool list = false;
    int blockSize = 512;
    std::string format;   // --format, empty: from the output's name or the input
    std::string subtype;  // --subtype, empty: 32-bit float where the format holds it
    unsigned jobs = 0;    // -j, 0: one per core
    bool force = false;
    bool quiet = false;
    bool demo = false;
    std::string demoDir;
};

// Parses the command line into options. Returns -1 to go on, or the exit
// status when parsing already ended the run (--help, --version, a usage
// error, each printed).
int parseOptions(int argc, char** argv, Options& options);

}  // namespace render
