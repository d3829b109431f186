/*
 * Loads a plug-in library once, checks it through a probe instance, and then serves instances,
 * parameter lookups and parameter listings from it. The constructor keeps the parameter names it
 * read from the probe, so text settings can be turned into index and value pairs without another
 * instance. Opening and closing instances share one mutex, and each instance handed out refers
 * back to the EffectLibrary for it. The EffectLibrary must therefore outlive its instances.
 */
#include "effect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common.h"
#include "identity.h"

namespace render {

namespace {

// For " a b " the first kept character is at 1 and the last at 3, so substr(1, 3) gives "a b".
// Text of blanks alone gives an empty string, and past that test the second search cannot fail.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Empty text is not a number here, and neither is a signed one: "-1" is looked up as a parameter
// name.
bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string channels(VstInt32 count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string loadFailure(const std::string& path, vsthost::LoadError error, const std::string& detail)
{
    std::string message = path + ": " + vsthost::describe(error);
    if (error == vsthost::LoadError::NotSharedLibrary)
        message += " (not a VST2 plug-in)";
    if (!detail.empty())
        message += "\n  " + detail;
    return message;
}

std::shared_ptr<vsthost::Plugin> openInstance(const std::shared_ptr<vsthost::Library>& library)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    std::shared_ptr<vsthost::Plugin> plugin = vsthost::Plugin::create(library, error);
    if (!plugin)
        throw Failure(kExitPlugin, loadFailure(library->path(), error, ""));
    // Runs with instanceMutex_ held, since instance() is the only caller.
    plugin->dispatch(effOpen);
    return plugin;
}

}  // namespace

EffectLibrary::EffectLibrary(const std::string& path, bool knownLumeno) : path_(path)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    std::string detail;
    // A bare file name is a file here, not a name for the loader to search.
    const std::string loadable = path.find('/') == std::string::npos ? "./" + path : path;
    // Messages quote the path as the user gave it, not the "./" form handed to the loader.
    library_ = vsthost::Library::open(loadable, error, &detail);
    if (!library_)
        throw Failure(kExitPlugin, loadFailure(path, error, detail));

    // If a check below throws, the probe is released during unwinding, while instanceMutex_ still
    // exists for its deleter to lock.
    auto probe = instance();
    if (probe->numInputs() != 2 || probe->numOutputs() != 2)
        throw Failure(kExitPlugin, path + ": the plug-in has " + channels(probe->numInputs(), "input") + " and " +
                                       channels(probe->numOutputs(), "output") +
                                       "; lumeno-render drives stereo effects (2 inputs, 2 outputs)");
    const AEffect* effect = probe->effect();
    // Either routine is enough: the replacing one or the older accumulating one.
    if (!effect->processReplacing && !effect->process)
        throw Failure(kExitPlugin, path + ": the plug-in has no processing routine");
    effectName_ = probe->effectName();
    // Lumeno introduces itself to every host by its unique ID and vendor: a
    // renamed copy is still Lumeno; another effect that calls itself Lumeno is not.
    isLumeno_ = knownLumeno || (effect->uniqueID == lumeno::kUniqueId && probe->vendorString() == lumeno::kVendorName);
    // A name's position in names_ is its parameter index, which resolve() relies on.
    for (VstInt32 i = 0; i < probe->numParams(); ++i)
        names_.push_back(probe->parameterName(i));
}

// The caller gets a second shared_ptr around the same object, whose deleter owns the real one.
// When the caller's last copy goes, the deleter takes the mutex and resets the inner pointer, so
// destruction happens under the lock. The lambda is mutable because it resets its own captured
// copy.
std::shared_ptr<vsthost::Plugin> EffectLibrary::instance() const
{
    std::lock_guard<std::mutex> lock(instanceMutex_);
    auto plugin = openInstance(library_);
    // Closing (the destructor's effClose) is serialised like opening.
    return std::shared_ptr<vsthost::Plugin>(plugin.get(), [this, plugin](vsthost::Plugin*) mutable {
        std::lock_guard<std::mutex> closing(instanceMutex_);
        plugin.reset();
    });
}

std::vector<ParameterSetting> EffectLibrary::resolve(const std::vector<std::string>& settings) const
{
    const auto count = static_cast<VstInt32>(names_.size());
    std::vector<ParameterSetting> resolved;
    for (const std::string& setting : settings) {
        // Splits at the last '=', so a name may contain one itself: "a=b=0.5" sets "a=b" to 0.5.
        const auto equals = setting.rfind('=');
        if (equals == std::string::npos)
            throw Failure(kExitUsage, "--set " + setting + ": expected NAME=VALUE or INDEX=VALUE");
        const std::string key = trimmed(setting.substr(0, equals));
        const std::string valueText = trimmed(setting.substr(equals + 1));

        // strtof reports a range error through errno but does not clear it on success, so an old
        // value would look like a failure.
        errno = 0;
        char* end = nullptr;
        const float value = std::strtof(valueText.c_str(), &end);
        // The end pointer refuses trailing text such as "0.5x". The range test is written as a
        // negation so that NaN, which fails every comparison, is refused too.
        if (valueText.empty() || *end != '\0' || errno == ERANGE || !(value >= 0.0f && value <= 1.0f))
            throw Failure(kExitUsage, "--set " + setting + ": the value must be a host value from 0 to 1");

        VstInt32 index = -1;
        if (allDigits(key)) {
            // Nine digits reach at most 999999999, which fits VstInt32. A longer key skips the
            // conversion and becomes count, which the next test rejects.
            index = key.size() <= 9 ? static_cast<VstInt32>(std::stol(key)) : count;
            if (index >= count)
                throw Failure(kExitUsage, "--set " + setting + ": no parameter " + key + "; the plug-in has " +
                                              std::to_string(count) + " (0 to " + std::to_string(count - 1) + ")");
        } else {
            // A host sees names cut at kVstMaxParamStrLen characters ("High gai"),
            // so a name of that length or more also matches its longer forms.
            const std::string wanted = lowerCase(key);
            // With the key "High gain", a plug-in name "High gai" equals the first eight
            // characters and goes into cut. If two parameters are both cut to "High gai", both
            // match and the user has to give an index.
            std::vector<VstInt32> exact, cut;
            for (VstInt32 i = 0; i < count; ++i) {
                const std::string name = lowerCase(trimmed(names_[static_cast<std::size_t>(i)]));
                if (name == wanted)
                    exact.push_back(i);
                else if (name.size() >= kVstMaxParamStrLen && wanted.compare(0, name.size(), name) == 0)
                    cut.push_back(i);
            }
            // Cut names count only when no name matches in full, so a full match is not made
            // ambiguous by a shortened one.
            const std::vector<VstInt32>& matches = exact.empty() ? cut : exact;
            if (matches.empty()) {
                std::string known;
                for (const std::string& name : names_)
                    known += (known.empty() ? "" : ", ") + trimmed(name);
                throw Failure(kExitUsage, "--set " + setting + ": the plug-in has no parameter named \"" + key +
                                              "\"; it has: " + known);
            }
            if (matches.size() > 1)
                throw Failure(kExitUsage, "--set " + setting + ": \"" + key +
                                              "\" names several parameters; use the index (see --list)");
            index = matches.front();
        }
        // Order and repeats are kept; parameters() applies the settings in this order, so a later
        // value for the same index is set last.
        resolved.push_back({index, value});
    }
    return resolved;
}

std::vector<ParameterInfo> EffectLibrary::parameters(const std::vector<ParameterSetting>& settings) const
{
    auto plugin = instance();
    // All settings go in before any text is read, so the displays reflect them together.
    for (const ParameterSetting& s : settings)
        plugin->setParameter(s.index, s.value);
    std::vector<ParameterInfo> info;
    for (VstInt32 i = 0; i < plugin->numParams(); ++i)
        info.push_back({plugin->parameterName(i), plugin->parameterLabel(i), plugin->parameterDisplay(i)});
    return info;
}

void printParameterTable(const std::vector<ParameterInfo>& parameters)
{
    // The starting widths are the lengths of the headings "name" and "label", which keeps the
    // columns aligned even when the entries are shorter or there are none.
    std::size_t nameWidth = 4, labelWidth = 5;
    for (const ParameterInfo& p : parameters) {
        nameWidth = std::max(nameWidth, p.name.size());
        labelWidth = std::max(labelWidth, p.label.size());
    }
    const int nw = static_cast<int>(nameWidth), lw = static_cast<int>(labelWidth);
    std::printf("index  %-*s  %-*s  display\n", nw, "name", lw, "label");
    for (std::size_t i = 0; i < parameters.size(); ++i)
        std::printf("%5zu  %-*s  %-*s  %s\n", i, nw, parameters[i].name.c_str(), lw, parameters[i].label.c_str(),
                    parameters[i].display.c_str());
}

}  // namespace render
