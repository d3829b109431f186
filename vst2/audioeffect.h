// The plug-in base classes: AudioEffect owns the host-visible record and turns
// host requests into virtual calls; AudioEffectX adds the 2.x requests.
//
// The base never throws and never allocates after construction. It knows
// nothing of any particular effect.
#pragma once

#include "aeffect.h"

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // Audio thread. Writes every output sample of the block.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;

    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);

    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
    virtual void setBlockSize(VstInt32 blockSize) { this->blockSize = blockSize; }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void canProcessReplacing(bool state);

    // The dispatcher's routing of one host request.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

protected:
    audioMasterCallback audioMaster;
    AEffect cEffect;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 curProgram = 0;

private:
    // The deprecated accumulating process: adds what processReplacing makes.
    void processAccumulating(float** inputs, float** outputs, VstInt32 sampleFrames);

    friend struct AudioEffectEntries;
};

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstInt32 canDo(char* text);
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 getPlugCategory() { return kPlugCategEffect; }
    virtual bool canParameterBeAutomated(VstInt32 index);
    virtual bool string2parameter(VstInt32 index, char* text);
    virtual bool getParameterProperties(VstInt32 index, void* properties);
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
};

// The factory each plug-in defines; the entry point's only caller. Returns
// null when no instance could be made.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
