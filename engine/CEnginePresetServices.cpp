#include "engine/CEnginePresetServices.h"

#include <cstdio>

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/SNoiseModel.h"
#include "library/CProductMetadata.h"
#include "library/CSkinDefinition.h"

CMidiSynthEngine* CEnginePresetServices::Engine(CMidiSynthEngine* engine) const {
    return engine != nullptr ? engine : m_pEngine;
}

CMidiSynthEngine* CEnginePresetServices::Engine(CMidiChannel* channel) const {
    if (channel != nullptr && channel->GetEngine() != nullptr) return channel->GetEngine();
    return m_pEngine;
}

int CEnginePresetServices::GetNumberOfHissNoiseModels(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetNumberOfHissNoiseModels() : 0;
}

const char* CEnginePresetServices::GetHissNoiseModelName(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    if (e == nullptr || index < 0 || index >= e->GetNumberOfHissNoiseModels()) return "";
    return e->GetHissNoiseModel(index)->m_szName;
}

int CEnginePresetServices::GetNumberOfScalaScales(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetNumberOfScales() : 0;
}

void CEnginePresetServices::LoadScalaScale(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    if (scale != nullptr) scale->LoadScale();
}

const char* CEnginePresetServices::GetScalaScaleName(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    return scale != nullptr ? scale->GetName() : "";
}

const char* CEnginePresetServices::GetScalaScaleGroup(CMidiSynthEngine* engine, int index) {
    CMidiSynthEngine* e = Engine(engine);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    return scale != nullptr ? scale->GetCategory() : "";
}

int CEnginePresetServices::GetNumberOfWavetables(CMidiSynthEngine*) {
    CWaveTableManager* manager = CMidiSynthEngine::m_pWaveTableManager;
    return manager != nullptr ? manager->GetNumberOfWavetables() : 0;
}

CSkinDefinition* CEnginePresetServices::Skin(CMidiSynthEngine* engine, int index) const {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetSkin(index) : nullptr;
}

int CEnginePresetServices::GetNumberOfSkins(CMidiSynthEngine* engine) {
    CMidiSynthEngine* e = Engine(engine);
    return e != nullptr ? e->GetNumberOfSkins() : 0;
}

const char* CEnginePresetServices::GetSkinFullName(CMidiSynthEngine* engine, int index) {
    CSkinDefinition* skin = Skin(engine, index);
    return skin != nullptr ? skin->GetFullName() : "";
}

const char* CEnginePresetServices::GetSkinName(CMidiSynthEngine* engine, int index) {
    CSkinDefinition* skin = Skin(engine, index);
    return skin != nullptr ? skin->GetSkinName() : "";
}

int CEnginePresetServices::GetSkinScale(CMidiSynthEngine* engine, int index) {
    CSkinDefinition* skin = Skin(engine, index);
    return skin != nullptr ? skin->GetSkinScale() : 100;
}

int CEnginePresetServices::GetNumberOfProductTags(CMidiSynthEngine*) {
    CProductMetadata* catalogue = CMidiSynthEngine::m_pProductMetadata;
    return catalogue != nullptr ? catalogue->GetNumberOfTags() : 0;
}

const char* CEnginePresetServices::GetProductTag(CMidiSynthEngine*, int index) {
    CProductMetadata* catalogue = CMidiSynthEngine::m_pProductMetadata;
    const char* tag = catalogue != nullptr ? catalogue->GetTag(index) : nullptr;
    return tag != nullptr ? tag : "";
}

int CEnginePresetServices::GetScaleIndex(CMidiChannel* channel, const char* name) {
    CMidiSynthEngine* e = Engine(channel);
    return (e != nullptr && name != nullptr) ? e->GetScaleIndex(name) : 0;
}

bool CEnginePresetServices::LoadPresetScale(CMidiChannel* channel, int index, char* name) {
    CMidiSynthEngine* e = Engine(channel);
    CScalaTuneDefinition* scale = e != nullptr ? e->GetScale(index) : nullptr;
    if (scale == nullptr) return false;
    scale->LoadScale();
    if (name != nullptr) snprintf(name, 64, "%s", scale->GetName());
    return true;
}

int CEnginePresetServices::GetEngineSetting(CMidiChannel* channel, int setting) {
    CMidiSynthEngine* e = Engine(channel);
    if (e == nullptr) return 0;
    switch (setting) {
        case 0: return e->GetEngineQuality();
        case 1: return e->GetEngineBufferSize();
        case 2: return e->GetOfflineEngineQuality();
        case 3: return e->GetOfflineEngineBufferSize();
        default: return 0;
    }
}

int CEnginePresetServices::GetSampleRate(CMidiChannel* channel) {
    if (channel != nullptr) return channel->GetSampleRate();
    return m_pEngine != nullptr ? m_pEngine->GetPlaybackRate() : 44100;
}
