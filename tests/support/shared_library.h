// Loads a plug-in's module the way a host does (dlopen with RTLD_NOW |
// RTLD_LOCAL, or LoadLibrary on a path with backslashes), for the test hosts
// of every format.
#pragma once

#include <string>

namespace lumeno_test {

// The module's handle, or null with the reason in error.
void* openSharedLibrary(const std::string& path, std::string& error);
// The address the module exports under name, or null.
void* sharedLibrarySymbol(void* handle, const char* name);
void closeSharedLibrary(void* handle);

}  // namespace lumeno_test
