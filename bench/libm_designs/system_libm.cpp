// The system's libm alone.
#include "libm_switch.h"

namespace libm_switch {
bool haveReference() { return false; }
void useReference(bool) {}
void printCounts() {}
}  // namespace libm_switch
