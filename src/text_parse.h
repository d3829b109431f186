// From a typed text to a host value: the inverse of the display texts.
#pragma once

#include "engine.h"

namespace lumeno {

// What a host's generic editor has the user type for control index: a number
// with or without the control's unit ("200", "200 Hz", "1.5 kHz", "80 %",
// "-6 dB"; "-oo" for silence on the level controls), a point or a comma
// before the fraction, spaces around it. The host value written is the one,
// from 0 to 1, whose display text (displayTextOf) is nearest the number
// typed; among those, the one the control's own scale gives for it. So a
// display text read back is the same text again, and a value below a
// control's floor shows the floor. False, with nothing written, for an index
// outside the edition's, a text that is not such a number, or a unit of
// another control.
bool hostValueFromText(const Engine& engine, int index, const char* text, float* hostValue);

}  // namespace lumeno
