// What identifies each edition to LV2 hosts. A URI fixes its port set, and
// editions 1 and 2 have different controls, so each edition has its own.
#pragma once

namespace lumeno_lv2 {

// Null for an edition number outside 1 .. 3.
inline const char* pluginUri(int edition)
{
    switch (edition) {
    case 1:
        return "urn:quorrel:lumeno:edition1";
    case 2:
        return "urn:quorrel:lumeno:edition2";
    case 3:
        return "urn:quorrel:lumeno:edition3";
    default:
        return nullptr;
    }
}

// The project every edition belongs to.
constexpr const char* kProjectUri = "urn:quorrel:lumeno";

// Raise the minor version when a port is added (sessions keep working),
// the micro version for a change hosts need not know about. Removing or
// changing a port needs a new URI.
constexpr int kMinorVersion = 0;
constexpr int kMicroVersion = 0;

}  // namespace lumeno_lv2
