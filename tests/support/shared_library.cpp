/*
 * Puts the platform's dynamic loader behind one opaque handle: open yields it, symbol lookups take
 * it, and close gives it back to the loader.
 */
#include "shared_library.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace lumeno_test {

void* openSharedLibrary(const std::string& path, std::string& error)
{
#if defined(_WIN32)
    std::string windowsPath = path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    void* handle = reinterpret_cast<void*>(LoadLibraryA(windowsPath.c_str()));
    // error is written only on failure, so after a successful call it still holds whatever the
    // caller had in it.
    if (!handle)
        error = path + ": LoadLibrary error " + std::to_string(GetLastError());
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message as it returns it, so it is called once and the pointer kept.
        const char* why = dlerror();
        error = path + ": " + (why ? why : "dlopen failed");
    }
#endif
    return handle;
}

void* sharedLibrarySymbol(void* handle, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void closeSharedLibrary(void* handle)
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

}  // namespace lumeno_test
