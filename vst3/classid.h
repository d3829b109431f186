// The class id of each edition's VST3 plug-in. Hosts find a plug-in in a
// saved project by its class id, so these never change.
#pragma once

#include "vst3abi.h"

namespace lumeno_vst3 {

// The id that lets a VST3 host take this plug-in for the VST2 one in an old
// project: "VST", the VST2 unique id 0x0051524C as eight hex digits, then
// "lumeno" (the name in lower case, zero-padded to nine characters).
// All three VST2 editions share that identity, so only one VST3 class can
// carry the id. Edition 1 does: it is the original Lumeno, and its VST2
// library is the one named after the plug-in, so a project that names the
// VST2 plug-in most likely holds edition 1's three controls, which then
// come back under the same parameter ids.
constexpr vst3::Uid kVst2CompatibleClassId = vst3::makeUid(0x56535400, 0x51524C6C, 0x756D656E, 0x6F000000);

// The other editions: "LumenoV3Edition2" and "LumenoV3Edition3" in ASCII.
constexpr vst3::Uid kEdition2ClassId = vst3::makeUid(0x4C756D65, 0x6E6F5633, 0x45646974, 0x696F6E32);
constexpr vst3::Uid kEdition3ClassId = vst3::makeUid(0x4C756D65, 0x6E6F5633, 0x45646974, 0x696F6E33);

// Null for an edition number that does not exist.
constexpr const vst3::Uid* classIdOf(int edition)
{
    switch (edition) {
    case 1:
        return &kVst2CompatibleClassId;
    case 2:
        return &kEdition2ClassId;
    case 3:
        return &kEdition3ClassId;
    default:
        return nullptr;
    }
}

}  // namespace lumeno_vst3
