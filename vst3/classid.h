// Each edition's VST3 class id, laid out from its identity row as this
// platform's VST3 ABI wants the bytes.
#pragma once

#include "identity.h"
#include "vst3abi.h"

namespace lumeno_vst3 {

constexpr vst3::Uid uidOf(const lumeno::ClassId& id)
{
    return vst3::makeUid(id.words[0], id.words[1], id.words[2], id.words[3]);
}

}  // namespace lumeno_vst3
