// libm functions that glibc 2.29 gave new symbol versions: the newer ones
// differ only in how they report errors (errno without the old SVID
// matherr path), and the results the designs use are the same (see
// docs/behaviour.md). The link redirects each call to its wrapper here
// (--wrap), which calls the version every glibc has.
#include "oldest_glibc.h"

#define LUMENO_PIN(name) __asm__(".symver lumeno_oldest_" #name ", " #name "@" LUMENO_OLDEST_GLIBC);

#define LUMENO_PIN_1(name)                          \
    LUMENO_PIN(name)                                \
    extern "C" double lumeno_oldest_##name(double); \
    extern "C" double __wrap_##name(double x) { return lumeno_oldest_##name(x); }
#define LUMENO_PIN_2(name)                                  \
    LUMENO_PIN(name)                                        \
    extern "C" double lumeno_oldest_##name(double, double); \
    extern "C" double __wrap_##name(double x, double y) { return lumeno_oldest_##name(x, y); }

LUMENO_PIN_2(pow)
LUMENO_PIN_1(exp)
LUMENO_PIN_1(exp2)
LUMENO_PIN_1(log)
LUMENO_PIN_1(log2)
