// One edition as a CLAP plug-in: the plug-in record a host drives, the
// engine behind it, and the audio-ports, params and state extensions.
#pragma once

#include "clapabi.h"
#include "editions.h"

namespace lumeno_clap {

// A new instance of the edition, deactivated and not yet initialised, for
// the host that asked; null when there is no memory for one. The host
// frees it with the record's destroy.
const clap::Plugin* createPlugin(const clap::PluginDescriptor* descriptor, const clap::Host* host,
                                 const lumeno::Edition& edition);

}  // namespace lumeno_clap
