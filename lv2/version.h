// The LV2 release version every edition's Turtle states.
#pragma once

namespace lumeno_lv2 {

// Raise the minor version when a port is added (sessions keep working),
// the micro version for a change hosts need not know about. Removing or
// changing a port needs a new URI.
constexpr int kMinorVersion = 0;
constexpr int kMicroVersion = 0;

}  // namespace lumeno_lv2
