// Loads a VST 2.4 plug-in library and drives its instances exactly as a host
// does: through the exported entry point and the AEffect record only.
#pragma once

#include <memory>
#include <string>

#include "aeffect.h"

namespace vsthost {

enum class LoadError {
    None,
    FileMissing,        // no file at the path
    NotSharedLibrary,   // the file exists but the loader refused it
    NoEntryPoint,       // neither VSTPluginMain nor main is exported
    EntryReturnedNull,  // the entry point made no instance
    WrongMagic,         // the record is not a VST2 effect
};

const char* describe(LoadError error);

class Library {
public:
    // Null on failure, with error (and the loader's own words in detail).
    static std::shared_ptr<Library> open(const std::string& path, LoadError& error, std::string* detail = nullptr);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    VstPluginMainProc entry() const { return entry_; }
    const std::string& path() const { return path_; }

private:
    Library(void* handle, VstPluginMainProc entry, std::string path);
    void* handle_;
    VstPluginMainProc entry_;
    std::string path_;
};

// What our host answers to audioMasterVersion unless told otherwise.
constexpr VstIntPtr kHostVstVersion = 2400;

// One plug-in instance; closing it (effClose) is the destructor's job.
class Plugin {
public:
    static std::unique_ptr<Plugin> create(std::shared_ptr<Library> library, LoadError& error,
                                          VstIntPtr versionAnswer = kHostVstVersion);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect* effect() const { return effect_; }
    VstInt32 numParams() const { return effect_->numParams; }
    VstInt32 numInputs() const { return effect_->numInputs; }
    VstInt32 numOutputs() const { return effect_->numOutputs; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    void setParameter(VstInt32 index, float value) const;
    float getParameter(VstInt32 index) const;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) const;
    void processAccumulating(float** inputs, float** outputs, VstInt32 frames) const;

    // Text requests through a generous buffer, cut at the first zero byte.
    std::string effectName() const;
    std::string vendorString() const;
    std::string productString() const;
    std::string programName() const;
    std::string parameterName(VstInt32 index) const;
    std::string parameterLabel(VstInt32 index) const;
    std::string parameterDisplay(VstInt32 index) const;

    void setSampleRate(float rate) const { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    void setBlockSize(VstInt32 frames) const { dispatch(effSetBlockSize, 0, frames); }
    void resume() const { dispatch(effMainsChanged, 0, 1); }
    void suspend() const { dispatch(effMainsChanged, 0, 0); }

private:
    Plugin(std::shared_ptr<Library> library, AEffect* effect);
    std::string text(VstInt32 opcode, VstInt32 index) const;

    std::shared_ptr<Library> library_;
    AEffect* effect_;
};

// How many times plug-ins called this host back on the calling thread.
long hostCallbackCount();

}  // namespace vsthost
