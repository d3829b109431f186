// The module's exports: the factory, and the load and unload calls each
// platform's hosts make. Built once per edition.
#include "factory.h"
#include "host_entry.h"
#include "module_edition.h"

#if defined(_WIN32)
// The export list is the module-definition file: plain, undecorated names.
#define LUMENO_VST3_EXPORT extern "C"
#else
#define LUMENO_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
lumeno_vst3::Factory& moduleFactory()
{
    static lumeno_vst3::Factory factory(lumeno::moduleEdition());
    return factory;
}
}  // namespace

// The caller gets a reference, which it releases when done.
LUMENO_VST3_EXPORT LUMENO_HOST_ENTRY vst3::IPluginFactory* GetPluginFactory()
{
    lumeno_vst3::Factory& factory = moduleFactory();
    factory.addRef();
    return &factory;
}

// Nothing to set up or tear down; hosts refuse a module that says no.
#if defined(_WIN32)
LUMENO_VST3_EXPORT LUMENO_HOST_ENTRY bool InitDll() { return true; }
LUMENO_VST3_EXPORT LUMENO_HOST_ENTRY bool ExitDll() { return true; }
#else
LUMENO_VST3_EXPORT LUMENO_HOST_ENTRY bool ModuleEntry(void*) { return true; }
LUMENO_VST3_EXPORT LUMENO_HOST_ENTRY bool ModuleExit() { return true; }
#endif
