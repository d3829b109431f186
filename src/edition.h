// The edition this build of the plug-in is: 1, 2 or 3, set by the build.
#pragma once

#if !defined(LUMENO_EDITION)
#error "LUMENO_EDITION must be defined as 1, 2 or 3"
#elif LUMENO_EDITION != 1 && LUMENO_EDITION != 2 && LUMENO_EDITION != 3
#error "LUMENO_EDITION must be 1, 2 or 3"
#endif
