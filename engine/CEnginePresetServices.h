// The engine's answers to what the live preset and the parameter value lists ask of it.
#pragma once

#include "foundation/CPresetEngineServices.h"

class CSkinDefinition;

// Registered by the engine's start-up. Scales, hiss-noise models, skins, wavetable counts and
// the engine settings come from the engine it is bound to, product tags from the catalogue; the
// channel answers for its own rate. Voice and modulation-source look-ups and wave-resource
// references keep the neutral answers of the base until the parts that own them exist.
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

private:
    CSkinDefinition* Skin(CMidiSynthEngine* engine, int index) const;
    // The engine asked about: the one given, else the channel's, else the bound one.
    CMidiSynthEngine* Engine(CMidiSynthEngine* engine) const;
    CMidiSynthEngine* Engine(CMidiChannel* channel) const;

    CMidiSynthEngine* m_pEngine = nullptr;
};
