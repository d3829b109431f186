// The library's entry point, exported as VSTPluginMain and, for hosts that
// look only for the legacy name, a second time as main.
#include "aeffect.h"
#include "audioeffect.h"
#include "host_entry.h"

#if defined(_WIN32)
// The export list (with main = VSTPluginMain) is the module-definition file.
#define LUMENO_ENTRY extern "C"
#else
#define LUMENO_ENTRY extern "C" __attribute__((visibility("default")))
#endif

LUMENO_ENTRY LUMENO_HOST_ENTRY AEffect* LUMENO_VSTCALL VSTPluginMain(audioMasterCallback audioMaster)
{
    // A host that answers 0 to the version query is not one we can serve.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}

#if defined(__ELF__)
// The same function under its legacy symbol name. An assembler name keeps
// this from being a C++ function called main.
LUMENO_ENTRY AEffect* LUMENO_VSTCALL vstPluginMainLegacy(audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
