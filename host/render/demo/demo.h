// lumeno-render --demo: the test mix through the three editions, a table
// of what each does to each part, and a picture of their responses.
#pragma once

#include <string>

#include "console.h"

namespace render {

// Writes into `folder` (made if missing); files there are replaced only
// with `replace`. Returns the exit status.
int runDemo(const std::string& folder, bool replace, int blockSize, Console& console);

}  // namespace render
