// Where the Lumeno editions built or installed with this program live.
#pragma once

#include <string>

namespace render {

// The library of edition 1, 2 or 3: installed next to this program
// (LUMENO_RENDER_INSTALLED_PLUGINS from its folder), in the build tree
// next to it, or where the build put it. Throws Failure(kExitPlugin),
// naming every place looked at, when none holds it.
std::string editionLibrary(int edition);

// The file name of an edition's library, for messages.
std::string editionFileName(int edition);

}  // namespace render
