// What views, controls, hosts and their tests ask of a channel's live preset, without the layout of its record.
#pragma once

#include <cstdint>

class CChunkInstance;
class CComplexMidiSynthPreset;
class CModulateableParameter;
class CParameterValueList;

// The live preset answers it (CComplexMidiSynthPreset); each call behaves as the preset's
// method of that name.
class CLivePresetInterface {
public:
    // The newest preset version the preset reads and the one it writes.
    static constexpr int kVersion = 61;

    // Client callbacks: parameter changed (context, index), preset loaded (context), a third
    // one that the preset stores and never calls, preset loading (context).
    typedef void (*ParameterChangedCallback)(void* context, int index);
    typedef void (*PresetCallback)(void* context);
    virtual void SetClient(void* context, ParameterChangedCallback parameterChanged, PresetCallback presetLoaded,
                           PresetCallback third, PresetCallback presetLoading) = 0;

    // ---- Name and values ----
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual int GetNumberOfParameters() const = 0;
    virtual bool IsParameterDiscrete(int index) const = 0;
    virtual const char* GetParameterName(int index) const = 0;
    virtual int GetParameterIndex(const char* parameterId) const = 0;
    virtual CParameterValueList* GetParameterValueList(int index) const = 0;
    virtual void SetParameterFloatValue(int index, float value, bool notify) = 0;
    virtual void SetParameterNormalizedFloatValue(int index, float normalizedValue, bool notify) = 0;
    virtual float GetParameterFloatValue(int index) const = 0;
    virtual float GetParameterDefaultFloatValue(int index) const = 0;
    virtual char* GetParameterText(int index, char* text, int length, bool compact) const = 0;

    // ---- The texts saved beside the sound ----
    virtual const char* GetPresetId() const = 0;
    virtual const char* GetPresetAuthor() const = 0;
    virtual const char* GetPresetCopyright() const = 0;
    virtual const char* GetPresetDescription() const = 0;
    virtual const char* GetPresetBank() const = 0;
    virtual const char* GetPresetAttributes() const = 0;
    // 0 the categories, 1 the styles.
    virtual const char* GetPresetCategory(int number) const = 0;
    virtual const char* GetScaleName() const = 0;
    virtual int GetPresetScale() const = 0;
    // Whether a load is writing the name, the texts and the scale above outside the preset lock
    // (set and cleared under it): a reader under the lock leaves them until the load is applied.
    virtual bool AreTextsLoading() const = 0;

    // ---- Parameter groups ----
    // Each of these reads the group's values, and those that change the preset stage and apply
    // the change, with the preset lock held by the caller (the render changes the values and a
    // restore rewrites them meanwhile), which they never take themselves; they stage in an area
    // of their own, so that a load staged outside the lock stays staged. A partial preset's load
    // takes its locks itself (LoadParameterGroupFile).
    virtual CChunkInstance* GetChunkInstance(const char* name) const = 0;
    virtual int CopyParameterGroup(CChunkInstance* group) = 0;
    virtual int PasteParameterGroup(CChunkInstance* group) = 0;
    virtual void ResetParameterGroup(CChunkInstance* group) = 0;
    // A partial preset's file loaded onto the group, as one load of the sound among the others:
    // under the load lock from the file's read to the apply (never with the preset lock held), so
    // that a whole preset's load before it lands first and one after it waits, and after the live
    // program changes posted before it have landed (the channel's turn, which the engine gives
    // through its preset services). Its values are staged and its waves resolved and built
    // outside the preset lock, each held by the load until the apply under it moves the choices'
    // references (done by the live render at its next block's start, as every load's apply on
    // another thread). It waits for those loads and that block: the editor runs it off its own
    // thread. 1 applied; 0 and nothing changed for a file that does not read as a partial preset
    // or holds no settings of the group.
    virtual int LoadParameterGroupFile(const char* path, CChunkInstance* group) = 0;
    virtual int IsParameterGroupParametersChanged(CChunkInstance* group) const = 0;
    virtual int AssignChangedParameterGroupParametersToModulationSource(CChunkInstance* group, int sourceNumber) = 0;

    // ---- Modulation matrix and the last played voice ----
    virtual CModulateableParameter* GetModulateableParameter(int index) const = 0;
    virtual int AddModulation(int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
                              int16_t curve) = 0;
    virtual int FindModMatrixIndex(int16_t target, int16_t sourceNumber) const = 0;
    virtual int GetModulationType(int row) const = 0;
    virtual int GetNumberOfUsedModulations() const = 0;
    virtual bool GetLastVoiceModulatedValue(int index, float& value) const = 0;
    virtual bool GetLastVoiceSourceRange(int index, float& minimum, float& maximum) const = 0;
    virtual bool GetLastVoiceSourceOutput(int index, float& value) const = 0;
    virtual bool GetLastVoiceSourcePosition(int index, float& position) const = 0;

    // ---- Controller mappings ----
    virtual void AddControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) = 0;
    virtual void RemoveControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) = 0;
    virtual int GetControllerMappingForParameter(int parameter, int16_t& controller, int16_t& channel,
                                                 int16_t& position) const = 0;

protected:
    ~CLivePresetInterface() = default;
};

// The interface of a live preset (null for null), for code that holds the preset but does not
// include its class.
CLivePresetInterface* LivePresetInterface(CComplexMidiSynthPreset* preset);
const CLivePresetInterface* LivePresetInterface(const CComplexMidiSynthPreset* preset);
