// load_cycles FORMAT MODULE [CYCLES]: loads a plug-in module, makes what a
// host makes of it first (a VST2 effect, the VST3 factory, an LV2
// instance, the CLAP entry's factory), takes that down and unloads the
// module, CYCLES times (200) in one process. The heap in use after the
// last cycle must be what it was after the first: a module that leaves a
// block behind on every unload costs a host that memory for as long as it
// runs. The first cycles are the loader's: glibc's dynamic loader (2.35
// on) grows a table of loaded objects of its own during the first few
// loads of any library, an empty one too, and keeps it; so the count
// starts once that has settled.
#include <dlfcn.h>
#include <malloc.h>

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aeffect.h"
#include "vst3abi.h"

namespace {

VstIntPtr LUMENO_VSTCALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

void* symbolOf(void* handle, const char* name)
{
    void* found = dlsym(handle, name);
    if (!found) {
        std::fprintf(stderr, "the module exports no %s\n", name);
        std::exit(1);
    }
    return found;
}

void openVst2(void* handle, const std::string&)
{
    auto entry = reinterpret_cast<VstPluginMainProc>(symbolOf(handle, "VSTPluginMain"));
    AEffect* effect = entry(hostCallback);
    if (!effect || effect->magic != kEffectMagic) {
        std::fprintf(stderr, "VSTPluginMain made no effect\n");
        std::exit(1);
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void openVst3(void* handle, const std::string&)
{
    using EntryCall = bool (*)(void*);
    using ExitCall = bool (*)();
    using FactoryCall = vst3::IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryCall>(symbolOf(handle, "ModuleEntry"));
    auto leave = reinterpret_cast<ExitCall>(symbolOf(handle, "ModuleExit"));
    auto factoryOf = reinterpret_cast<FactoryCall>(symbolOf(handle, "GetPluginFactory"));
    vst3::IPluginFactory* factory = entry(handle) ? factoryOf() : nullptr;
    if (!factory || factory->countClasses() < 1) {
        std::fprintf(stderr, "the module gave no factory with a class\n");
        std::exit(1);
    }
    factory->release();
    leave();
}

void openLv2(void* handle, const std::string& path)
{
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(symbolOf(handle, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = entry(0);
    const std::string bundle = path.substr(0, path.rfind('/') + 1);
    const LV2_Feature* const features[] = {nullptr};
    LV2_Handle instance = descriptor ? descriptor->instantiate(descriptor, 48000.0, bundle.c_str(), features) : nullptr;
    if (!instance) {
        std::fprintf(stderr, "the module made no LV2 instance\n");
        std::exit(1);
    }
    descriptor->cleanup(instance);
}

// The CLAP entry and the start of its plug-in factory, as a host declares
// them: a version of three 32-bit numbers, then the calls.
struct ClapEntry {
    std::uint32_t version[3];
    bool (*init)(const char* path);
    void (*deinit)();
    const void* (*getFactory)(const char* id);
};
struct ClapPluginFactory {
    std::uint32_t (*getPluginCount)(const ClapPluginFactory* factory);
};

void openClap(void* handle, const std::string& path)
{
    const auto* entry = static_cast<const ClapEntry*>(symbolOf(handle, "clap_entry"));
    if (!entry->init(path.c_str())) {
        std::fprintf(stderr, "clap_entry.init refused\n");
        std::exit(1);
    }
    const auto* factory = static_cast<const ClapPluginFactory*>(entry->getFactory("clap.plugin-factory"));
    if (!factory || factory->getPluginCount(factory) < 1) {
        std::fprintf(stderr, "the module gave no plug-in factory with a plug-in\n");
        std::exit(1);
    }
    entry->deinit();
}

// Bytes of heap in use. The bullseye stage builds this program against
// glibc 2.31, which has only the older mallinfo (int fields).
std::size_t heapInUse()
{
#if __GLIBC_PREREQ(2, 33)
    return mallinfo2().uordblks;
#else
    return static_cast<unsigned>(mallinfo().uordblks);
#endif
}

using OpenCall = void (*)(void*, const std::string&);

OpenCall openerFor(const std::string& format)
{
    if (format == "vst2")
        return openVst2;
    if (format == "vst3")
        return openVst3;
    if (format == "lv2")
        return openLv2;
    if (format == "clap")
        return openClap;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenCall open = argc >= 3 ? openerFor(argv[1]) : nullptr;
    if (!open) {
        std::fprintf(stderr, "usage: load_cycles vst2|vst3|lv2|clap MODULE [CYCLES]\n");
        return 2;
    }
    const std::string path = argv[2];
    const int cycles = argc > 3 ? std::atoi(argv[3]) : 200;
    constexpr int kSettlingCycles = 10;
    std::size_t afterFirst = 0;
    std::size_t afterSettling = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        open(handle, path);
        dlclose(handle);
        if (cycle == 1)
            afterFirst = heapInUse();
        if (cycle == kSettlingCycles)
            afterSettling = heapInUse();
    }
    if (cycles <= kSettlingCycles) {
        std::fprintf(stderr, "more than %d cycles, please\n", kSettlingCycles);
        return 2;
    }
    const std::size_t afterLast = heapInUse();
    const long growth = static_cast<long>(afterLast) - static_cast<long>(afterSettling);
    std::printf(
        "%s: heap in use after cycle 1: %zu bytes, after cycle %d: %zu, after cycle %d: %zu (%+ld, %+ld per cycle)\n",
        path.c_str(), afterFirst, kSettlingCycles, afterSettling, cycles, afterLast, growth,
        growth / (cycles - kSettlingCycles));
    return growth == 0 ? 0 : 1;
}
