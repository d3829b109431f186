// The module's one export, clap_entry, and the factory behind it: one
// plug-in, the module's edition. Built once per edition.
#include <atomic>
#include <cstring>

#include "clapabi.h"
#include "host_entry.h"
#include "identity.h"
#include "module_edition.h"
#include "plugin.h"

namespace {

const lumeno::EditionIdentity& identity() { return *lumeno::editionIdentity(lumeno::moduleEdition().number); }

const char* const kFeatures[] = {"audio-effect", "stereo", nullptr};

const clap::PluginDescriptor& descriptor()
{
    static const clap::PluginDescriptor descriptor = {
        clap::kVersion,
        identity().clapId,
        lumeno::kProductName,
        lumeno::kVendorName,
        "",
        "",
        "",
        lumeno::kVersionText,
        lumeno::kShortDescription,
        kFeatures,
    };
    return descriptor;
}

LUMENO_HOST_ENTRY std::uint32_t LUMENO_CLAP_ABI pluginCount(const clap::PluginFactory*) { return 1; }

LUMENO_HOST_ENTRY const clap::PluginDescriptor* LUMENO_CLAP_ABI pluginDescriptor(const clap::PluginFactory*,
                                                                                 std::uint32_t index)
{
    return index == 0 ? &descriptor() : nullptr;
}

LUMENO_HOST_ENTRY const clap::Plugin* LUMENO_CLAP_ABI createPlugin(const clap::PluginFactory*, const clap::Host* host,
                                                                   const char* id)
{
    if (!host || !id || std::strcmp(id, descriptor().id) != 0)
        return nullptr;
    return lumeno_clap::createPlugin(&descriptor(), host, lumeno::moduleEdition());
}

const clap::PluginFactory kFactory = {pluginCount, pluginDescriptor, createPlugin};

// Nothing to set up: init only counts, so that a host and a wrapper that
// both load the module may each pair their own init and deinit.
std::atomic<int> initialisations{0};

LUMENO_HOST_ENTRY bool LUMENO_CLAP_ABI init(const char*)
{
    initialisations.fetch_add(1, std::memory_order_relaxed);
    return true;
}

LUMENO_HOST_ENTRY void LUMENO_CLAP_ABI deinit()
{
    int count = initialisations.load(std::memory_order_relaxed);
    while (count > 0 && !initialisations.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
}

LUMENO_HOST_ENTRY const void* LUMENO_CLAP_ABI factory(const char* id)
{
    return id && std::strcmp(id, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace

#if defined(_WIN32)
// The export list is the module-definition file: the plain name.
#define LUMENO_CLAP_EXPORT extern "C"
#else
#define LUMENO_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A data object, not a function; extern so that the const has a linkage to
// export.
LUMENO_CLAP_EXPORT const clap::PluginEntry clap_entry;
const clap::PluginEntry clap_entry = {clap::kVersion, init, deinit, factory};
