// The VST2 plug-in: the engine behind AudioEffectX. Every answer comes from
// the engine's tables; this class only translates.
#pragma once

#include <mutex>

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

    // Any host thread, never the audio thread.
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
    // Set and read on any host thread, never by the audio path, so the lock
    // that keeps a reader from seeing half of a new name blocks no block.
    std::mutex programNameLock;
    char programName[kVstMaxProgNameLen + 1];
};
