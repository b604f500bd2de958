// The engine's answers to what the live preset and the parameter value lists ask of it.
#pragma once

#include "foundation/CPresetEngineServices.h"

class IEngineLibrary;
class CWaveTableManager;

// Registered by the engine's start-up. Scales, hiss-noise models, wavetable counts, the engine
// settings, the global MIDI mappings, the category scheme and the user's address come from the
// engine it is bound to, skins, product tags and banks from that engine's library; the channel
// answers for its rate, its last voice and its automation ramps; wave resources are that
// engine's waveform manager's (kind 6 its single-cycle tables, kind 8 its wavetables).
class CEnginePresetServices : public CPresetEngineServices {
public:
    void SetEngine(CMidiSynthEngine* engine) { m_pEngine = engine; }
    CMidiSynthEngine* GetEngine() const { return m_pEngine; }

    int GetNumberOfHissNoiseModels(CMidiSynthEngine* engine) override;
    const char* GetHissNoiseModelName(CMidiSynthEngine* engine, int index) override;
    int GetNumberOfScalaScales(CMidiSynthEngine* engine) override;
    void LoadScalaScale(CMidiSynthEngine* engine, int index) override;
    const char* GetScalaScaleName(CMidiSynthEngine* engine, int index) override;
    const char* GetScalaScaleGroup(CMidiSynthEngine* engine, int index) override;
    int GetNumberOfWavetables(CMidiSynthEngine* engine) override;
    int GetNumberOfSkins(CMidiSynthEngine* engine) override;
    const char* GetSkinFullName(CMidiSynthEngine* engine, int index) override;
    const char* GetSkinName(CMidiSynthEngine* engine, int index) override;
    int GetSkinScale(CMidiSynthEngine* engine, int index) override;
    int GetNumberOfProductTags(CMidiSynthEngine* engine) override;
    const char* GetProductTag(CMidiSynthEngine* engine, int index) override;

    int GetScaleIndex(CMidiChannel* channel, const char* name) override;
    bool LoadPresetScale(CMidiChannel* channel, int index, char* name) override;
    int GetEngineSetting(CMidiChannel* channel, int setting) override;
    int GetSampleRate(CMidiChannel* channel) override;
    const float* GetEnvelopeDurations(CMidiChannel* channel) override;
    const int32_t* GetDelays(CMidiChannel* channel) override;
    int GetAutomationRampLength(CMidiChannel* channel) override;
    CSynthVoice* GetLastVoice(CMidiChannel* channel) override;
    CModulationSource* GetModulationSource(CSynthVoice* voice, int index) override;
    bool GetLastVoiceModulators(CMidiChannel* channel, float* values, int count) override;
    bool GetLastVoiceSourceRange(CMidiChannel* channel, int index, float* minimum, float* maximum) override;
    bool GetLastVoiceSourcePosition(CMidiChannel* channel, int index, float* position) override;

    void ReleaseWaveResource(CMidiChannel* channel, int kind, int index) override;
    void LoadWaveResource(CMidiChannel* channel, int kind, int index) override;
    void StageWaveResources(CMidiChannel* channel, const std::function<void()>& stage) override;
    // The channel's turn (CMidiChannel::RunInLoadTurn); a preset of no channel loads at once.
    void RunInLoadTurn(CMidiChannel* channel, const std::function<void()>& load) override;
    int MoveWaveResource(CMidiChannel* channel, int fromKind, int fromResource, int toKind, int toNumber) override;
    int GetNumberOfWaveResources(CMidiChannel* channel, int kind) override;
    int GetWaveResourceIndexByName(CMidiChannel* channel, int kind, const char* name) override;
    int GetWaveResourceIndexByChecksum(CMidiChannel* channel, int kind, long long checksum, int version) override;
    bool GetWaveResourceInfo(CMidiChannel* channel, int kind, int index, long long* checksum, char* name,
                             int size) override;
    int GetWaveFrameOf(CMidiChannel* channel, int index, char* wavetable, int size) override;
    CPresetBank* GetPresetBank(const char* path) override;
    int GetNumberOfGlobalMidiMappings() override;
    bool GetGlobalMidiMapping(int index, int16_t* controller, int16_t* parameter, int16_t* channel) override;
    void MapPresetCategory(CMidiChannel* channel, char* category, char* attributes, int version,
                           int maxLength) override;
    // The setting "User Email Address".
    const char* GetUserEmailAddress() override;
    int GetMaxPolyphony() override;

private:
    // The library of the engine asked about (the bound one for null).
    IEngineLibrary* Library(CMidiSynthEngine* engine) const;
    // The engine asked about: the one given, else the channel's, else the bound one.
    CMidiSynthEngine* Engine(CMidiSynthEngine* engine) const;
    CMidiSynthEngine* Engine(CMidiChannel* channel) const;
    // The waveform manager of the engine asked about (Engine), null without one.
    CWaveTableManager* WaveTables(CMidiChannel* channel) const;

    CMidiSynthEngine* m_pEngine = nullptr;
};
