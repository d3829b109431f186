// Pictures through gnuplot: a data file, the script that draws it, and the
// PNG, side by side in one folder so the user can draw it again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace render {

struct Curve {
    std::string title;
    std::vector<double> db;  // one value per frequency
    std::string colour;      // "#rrggbb"
    bool dashed = false;
    int width = 2;           // line width; a wider line stays visible under one drawn on top
};

// Writes folder/NAME.dat and folder/NAME.gp and runs gnuplot in the folder to
// draw folder/NAME.png: level in dB over a log frequency axis. Returns false,
// with the reason in `why`, when gnuplot is not installed; throws
// Failure(kExitRenderFailed) when it fails, Failure(kExitOutput) when a file
// cannot be written.
bool plotResponses(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                   const std::vector<double>& frequencies, const std::vector<Curve>& curves, std::string& why);

}  // namespace render
