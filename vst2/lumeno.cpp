/*
 * Passes a VST2 host's calls on to one engine built for the module's edition. Audio blocks and
 * parameter values go straight through by index, while names and labels are copied into the host's
 * buffers, cut to the VST2 length limits. The program name is the only state kept here besides the
 * engine, and both of its accessors take the same lock.
 */
#include "lumeno.h"

#include <new>

#include "identity.h"
#include "module_edition.h"
#include "text.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    // A failed allocation gives null instead of an exception, and VSTPluginMain hands that null on
    // to the host.
    return new (std::nothrow) Lumeno(audioMaster, lumeno::moduleEdition());
}

// The designs run at the engine's design rate: the host's rate never
// reaches them.
Lumeno::Lumeno(audioMasterCallback audioMaster, const lumeno::Edition& edition)
    : AudioEffectX(audioMaster, 1, edition.numParameters), engine(edition)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(lumeno::kUniqueId);
    canProcessReplacing(true);
    vst_strncpy(programName, "Default", kVstMaxProgNameLen);
}

void Lumeno::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    engine.process(inputs, outputs, sampleFrames);
}

void Lumeno::setParameter(VstInt32 index, float value) { engine.setParameter(index, value); }
float Lumeno::getParameter(VstInt32 index) { return engine.getParameter(index); }

void Lumeno::getParameterName(VstInt32 index, char* text)
{
    // An index the engine has no entry for leaves the host's buffer as it was.
    if (const lumeno::ParameterInfo* info = engine.parameter(index))
        vst_strncpy(text, info->shortName, kVstMaxParamStrLen);
}

void Lumeno::getParameterLabel(VstInt32 index, char* label)
{
    if (const lumeno::ParameterInfo* info = engine.parameter(index))
        vst_strncpy(label, info->label, kVstMaxParamStrLen);
}

void Lumeno::getParameterDisplay(VstInt32 index, char* text) { engine.displayText(index, text, kVstMaxParamStrLen); }

void Lumeno::setProgramName(char* name)
{
    const std::lock_guard<std::mutex> hold(programNameLock);
    // vst_strncpy writes its terminator at index kVstMaxProgNameLen after a full-length name,
    // hence the array's one extra char.
    vst_strncpy(programName, name, kVstMaxProgNameLen);
}

void Lumeno::getProgramName(char* name)
{
    const std::lock_guard<std::mutex> hold(programNameLock);
    vst_strncpy(name, programName, kVstMaxProgNameLen);
}

bool Lumeno::getEffectName(char* name)
{
    vst_strncpy(name, lumeno::kProductName, kVstMaxEffectNameLen);
    return true;
}

bool Lumeno::getVendorString(char* text)
{
    vst_strncpy(text, lumeno::kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool Lumeno::getProductString(char* text)
{
    vst_strncpy(text, lumeno::kProductName, kVstMaxProductStrLen);
    return true;
}

VstInt32 Lumeno::getVendorVersion() { return lumeno::kVendorVersion; }
