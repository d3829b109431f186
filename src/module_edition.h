// The edition a module is built as: LUMENO_EDITION, 1, 2 or 3, set by the
// build. The one place that reads it; everything else takes the table.
#pragma once

#include "editions.h"

#if !defined(LUMENO_EDITION)
#error "LUMENO_EDITION must be defined as 1, 2 or 3"
#elif LUMENO_EDITION != 1 && LUMENO_EDITION != 2 && LUMENO_EDITION != 3
#error "LUMENO_EDITION must be 1, 2 or 3"
#endif

namespace lumeno {
inline const Edition& moduleEdition() { return *editionTable(LUMENO_EDITION); }
}  // namespace lumeno
