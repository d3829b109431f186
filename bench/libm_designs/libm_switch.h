// Which sin, cos and pow the designs call: the system's libm, or (when the
// program is linked with reference_libm.cpp) correctly rounded ones.
#pragma once

namespace libm_switch {
bool haveReference();
void useReference(bool on);  // for the calling thread
void printCounts();          // libm results that differed from the reference
}  // namespace libm_switch
