/*
 * Loads a plug-in library, calls its entry point to make instances and forwards calls through the
 * function pointers of the AEffect record. Library::open yields a shared Library, and
 * Plugin::create turns it into a Plugin that holds a share of it, so the code stays loaded while
 * an instance lives. Plug-ins call back into hostCallback, whose version answer and call counter
 * are kept per thread. Failures of loading and creation come back as a null pointer with a
 * LoadError.
 */
#include "vsthost.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vsthost {

namespace {

// The callback has no parameter for host data, so create passes the version through this variable.
// Being per thread, it lets two threads create plug-ins with different answers.
thread_local VstIntPtr tVersionAnswer = kHostVstVersion;
thread_local long tCallbackCount = 0;

VstIntPtr LUMENO_VSTCALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    ++tCallbackCount;
    switch (opcode) {
    case audioMasterVersion:
        return tVersionAnswer;
    case audioMasterGetSampleRate:
        // This and the block size are fixed answers; setSampleRate and setBlockSize on a Plugin do
        // not change them.
        return 44100;
    case audioMasterGetBlockSize:
        return 512;
    case audioMasterGetVendorString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), "Lumeno");
        return 1;
    case audioMasterGetProductString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), "vsthost");
        return 1;
    default:
        // Zero tells the plug-in that the host does not handle the request.
        return 0;
    }
}

#if defined(_WIN32)
void* loadModule(const std::string& path, std::string& why)
{
    // LoadLibrary wants backslashes. A file that is no DLL must fail the
    // call, not open an error dialog.
    std::string windowsPath = path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    DWORD previousMode = 0;
    // Sets the mode of this thread alone, so other threads keep theirs; it is restored after the
    // load.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    // Fetched before the mode is restored, since a later system call may overwrite the code.
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (!module)
        why = "LoadLibrary error " + std::to_string(error);
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void unloadModule(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* loadModule(const std::string& path, std::string& why)
{
    // RTLD_NOW resolves undefined functions at once, so a missing one fails the load here and not
    // in the middle of a later call. RTLD_LOCAL keeps the library's symbols from serving libraries
    // loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        why = dlerror();
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void unloadModule(void* handle) { dlclose(handle); }
#endif

}  // namespace

const char* describe(LoadError error)
{
    switch (error) {
    case LoadError::None:
        return "no error";
    case LoadError::FileMissing:
        return "the file does not exist";
    case LoadError::NotSharedLibrary:
        return "the file is not a loadable shared library";
    case LoadError::NoEntryPoint:
        return "the library exports neither VSTPluginMain nor main: not a VST2 plug-in";
    case LoadError::EntryReturnedNull:
        return "the plug-in's entry point returned no instance";
    case LoadError::WrongMagic:
        return "the entry point returned a record without the VST2 magic number";
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return "unknown error";
}

Library::Library(void* handle, VstPluginMainProc entry, std::string path)
    : handle_(handle), entry_(entry), path_(std::move(path))
{
}

Library::~Library() { unloadModule(handle_); }

std::shared_ptr<Library> Library::open(const std::string& path, LoadError& error, std::string* detail)
{
    std::error_code ec;
    // A folder is not a regular file either, so it is reported as FileMissing too. The error_code
    // overload keeps the check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = LoadError::FileMissing;
        return nullptr;
    }
    std::string why;
    void* handle = loadModule(path, why);
    if (!handle) {
        error = LoadError::NotSharedLibrary;
        if (detail)
            *detail = why;
        return nullptr;
    }
    // The VST 2.4 name is tried first, and main, which older plug-ins export, only when it is
    // absent.
    void* entry = findSymbol(handle, "VSTPluginMain");
    if (!entry)
        entry = findSymbol(handle, "main");
    if (!entry) {
        // No Library owns the handle yet, so it is released by hand.
        unloadModule(handle);
        error = LoadError::NoEntryPoint;
        return nullptr;
    }
    error = LoadError::None;
    // The constructor is private, which std::make_shared could not reach. From here on the last
    // shared owner unloads the module.
    return std::shared_ptr<Library>(new Library(handle, reinterpret_cast<VstPluginMainProc>(entry), path));
}

Plugin::Plugin(std::shared_ptr<Library> library, AEffect* effect) : library_(std::move(library)), effect_(effect) {}

// Members are destroyed after this body, so library_ still keeps the plug-in's code loaded while
// effClose runs.
Plugin::~Plugin() { dispatch(effClose); }

std::unique_ptr<Plugin> Plugin::create(std::shared_ptr<Library> library, LoadError& error, VstIntPtr versionAnswer)
{
    // Set before the entry call because a plug-in may ask for the version while it is being made.
    // With a versionAnswer of 2300, it hears 2300 during the entry call and kHostVstVersion in
    // later callbacks on this thread.
    tVersionAnswer = versionAnswer;
    AEffect* effect = library->entry()(&hostCallback);
    tVersionAnswer = kHostVstVersion;
    if (!effect) {
        error = LoadError::EntryReturnedNull;
        return nullptr;
    }
    // Checked before any function pointer of the record is used. The Plugin, whose destructor
    // would dispatch effClose, is built only after this test.
    if (effect->magic != kEffectMagic) {
        // Not a record we know how to close: leave it alone.
        error = LoadError::WrongMagic;
        return nullptr;
    }
    error = LoadError::None;
    return std::unique_ptr<Plugin>(new Plugin(std::move(library), effect));
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    // The record goes along as the first argument because these are plain C function pointers,
    // with no object of their own.
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void Plugin::setParameter(VstInt32 index, float value) const { effect_->setParameter(effect_, index, value); }

float Plugin::getParameter(VstInt32 index) const { return effect_->getParameter(effect_, index); }

void Plugin::processReplacing(float** inputs, float** outputs, VstInt32 frames) const
{
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

void Plugin::processAccumulating(float** inputs, float** outputs, VstInt32 frames) const
{
    // Unlike processReplacing, this adds to what the outputs already hold, so the caller must fill
    // them beforehand, with zeros to hear the plug-in alone.
    effect_->process(effect_, inputs, outputs, frames);
}

std::string Plugin::text(VstInt32 opcode, VstInt32 index) const
{
    // Far larger than any limit: plug-ins in the wild overrun them.
    std::vector<char> buffer(512, '\0');
    // The buffer starts as zeros, so a request the plug-in leaves unanswered gives an empty
    // string.
    dispatch(opcode, index, 0, buffer.data());
    // Ends the text inside the buffer even if the plug-in filled all of it, leaving at most 511
    // characters.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

std::string Plugin::effectName() const { return text(effGetEffectName, 0); }
std::string Plugin::vendorString() const { return text(effGetVendorString, 0); }
std::string Plugin::productString() const { return text(effGetProductString, 0); }
std::string Plugin::programName() const { return text(effGetProgramName, 0); }
std::string Plugin::parameterName(VstInt32 index) const { return text(effGetParamName, index); }
std::string Plugin::parameterLabel(VstInt32 index) const { return text(effGetParamLabel, index); }
std::string Plugin::parameterDisplay(VstInt32 index) const { return text(effGetParamDisplay, index); }

// The count is not reset between plug-ins, so a caller compares two readings: 12 before a call and
// 15 after it mean three callbacks. Those made on other threads are not included.
long hostCallbackCount() { return tCallbackCount; }

}  // namespace vsthost
