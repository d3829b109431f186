// Writes the goldens: each edition's case through its built VST2 module and
// through the second formulation. Only when both give the same bits, with
// no subnormal number anywhere, is the file written.
//
//   golden_tool DIR     writes DIR/edition1.txt, edition2.txt, edition3.txt
//
// Exit status: 0 all written, 1 a disagreement or a module that would not
// load (nothing of that edition written), 2 usage error.
#include <cstdio>
#include <fstream>
#include <string>

#include "golden_case.h"
#include "plugin_under_test.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: golden_tool DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    int status = 0;
    for (const lumeno_test::Edition& edition : lumeno_test::allEditions()) {
        const golden::Case c = golden::goldenCase(edition.number);
        lumeno_test::Stereo module;
        std::string error;
        if (!golden::renderModule(c, edition.path, module, error)) {
            std::fprintf(stderr, "edition %d: %s\n", edition.number, error.c_str());
            status = 1;
            continue;
        }
        bool subnormal = false;
        const lumeno_test::Stereo second = golden::renderSecondFormulation(c, subnormal);
        const std::string difference = lumeno_test::firstDifference(second, module);
        if (!difference.empty() || subnormal) {
            std::fprintf(stderr, "edition %d not written: %s\n", edition.number,
                         subnormal ? "a subnormal number came up" : ("the module differs at " + difference).c_str());
            status = 1;
            continue;
        }
        const std::string path = dir + "/" + golden::fileName(edition.number);
        std::ofstream(path, std::ios::binary) << golden::goldenText(c, module);
        std::printf("%s: %zu frames, the module and the second formulation agree bit for bit\n", path.c_str(),
                    module.frames());
    }
    return status;
}
