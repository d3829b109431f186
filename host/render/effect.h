// The plug-in library being rendered with: where the Lumeno editions are,
// the library loaded once, checked once, and asked for a fresh instance per
// file.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vsthost.h"

namespace render {

struct ParameterInfo {
    std::string name;
    std::string label;
    std::string display;  // with the defaults and the --set values applied
};

// One --set, resolved against the plug-in's parameters.
struct ParameterSetting {
    VstInt32 index;
    float value;  // the host value
};

// The library of edition 1, 2 or 3, built or installed with this program:
// installed beside it (LUMENO_RENDER_INSTALLED_PLUGINS from its folder), in
// the build tree next to it, or where the build put it. Throws
// Failure(kExitPlugin), naming every place looked at, when none holds it.
std::string editionLibrary(int edition);
// The file name of an edition's library, for messages.
std::string editionFileName(int edition);

class EffectLibrary {
public:
    // Loads the library and checks a first instance: a VST2 effect with two
    // inputs and two outputs. Throws Failure(kExitPlugin) otherwise. An
    // edition found by editionLibrary is Lumeno by where it came from; any
    // other library is when it carries Lumeno's unique ID and vendor.
    explicit EffectLibrary(const std::string& path, bool knownLumeno = false);

    // A new, opened instance. Instances are made and closed one at a time,
    // since a plug-in's factory need not be safe to call from several threads.
    std::shared_ptr<vsthost::Plugin> instance() const;

    const std::string& path() const { return path_; }
    const std::string& effectName() const { return effectName_; }
    // Our own plug-in, any edition and any build of it: it designs its
    // filters for 44100 Hz whatever the rate.
    bool isLumeno() const { return isLumeno_; }

    // Resolves NAME=VALUE and INDEX=VALUE. Throws Failure(kExitUsage).
    std::vector<ParameterSetting> resolve(const std::vector<std::string>& settings) const;

    // Every parameter of a fresh instance after the settings.
    std::vector<ParameterInfo> parameters(const std::vector<ParameterSetting>& settings) const;

private:
    std::string path_;
    std::shared_ptr<vsthost::Library> library_;
    std::string effectName_;
    bool isLumeno_ = false;
    std::vector<std::string> names_;
    mutable std::mutex instanceMutex_;
};

// Prints the parameters as a table: index, name, label, display.
void printParameterTable(const std::vector<ParameterInfo>& parameters);

}  // namespace render
