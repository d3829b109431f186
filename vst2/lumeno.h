// The VST2 plug-in: the engine behind AudioEffectX. Every answer comes from
// the engine's tables; this class only translates.
#pragma once

#include "audioeffect.h"
#include "engine.h"

class Lumeno : public AudioEffectX {
public:
    Lumeno(audioMasterCallback audioMaster, const lumeno::Edition& edition);

    // Audio thread: no lock, no allocation, nothing that blocks.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Any host thread.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void setProgramName(char* name) override;
    void getProgramName(char* name) override;

    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

private:
    lumeno::Engine engine;
    char programName[kVstMaxProgNameLen + 1];
};
