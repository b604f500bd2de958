// The engine singleton, its start-up so far, channel creation, the sample-rate change and the aligned allocator.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "engine/CEnginePresetServices.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "platform/uikit/CUIHelpers.h"

CMidiSynthEngine* CMidiSynthEngine::m_pInstance = nullptr;
int CMidiSynthEngine::m_nReferences = 0;
eHostTypes CMidiSynthEngine::m_HostType = eHostTypeUnknown;
ePlatformTypes CMidiSynthEngine::m_HostPlatform = ePlatformWindows;
int16_t CMidiSynthEngine::m_HostVersionMajor = 0;
int16_t CMidiSynthEngine::m_HostVersionMinor = 0;
int32_t CMidiSynthEngine::m_RandomSeed = 0;
int CMidiSynthEngine::CPUHasSIMDSupport = 0;
int16_t CMidiSynthEngine::m_nBeatsPerMinuteTempo = 0;
CWebService* CMidiSynthEngine::m_pWebService = nullptr;
CProductMetadata* CMidiSynthEngine::m_pProductMetadata = nullptr;
CPresetManager* CMidiSynthEngine::m_pPresetManager = nullptr;

namespace {

const char* const kMessageTitle = "Mirovel iOS";

// A fixed text followed by a path, at most 255 characters in all.
void ShowStartUpMessage(const char* text, const char* path) {
    char message[256];
    snprintf(message, sizeof(message), "%s%s", text, path != nullptr ? path : "");
    CUIHelpers::DisplayMessage(nullptr, kMessageTitle, message, eMessageBoxButtonsOK, eMessageBoxTypeError);
}

// The services the live preset and the value lists ask of the engine; one per process.
CEnginePresetServices g_EngineServices;

}  // namespace

CMidiSynthEngine::CChannelList::~CChannelList() {
    for (CMidiChannel* channel : *this) delete channel;
    clear();
}

CMidiSynthEngine* CMidiSynthEngine::GetInstance(eHostTypes hostType, short versionMajor, short versionMinor,
                                                ePlatformTypes platform, int sampleRate) {
    if (m_pInstance == nullptr) {
        m_nReferences = 0;
        // A start-up that throws releases the engine and stores nothing.
        std::unique_ptr<CMidiSynthEngine> engine(new CMidiSynthEngine());
        engine->StartUp(hostType, versionMajor, versionMinor, platform, sampleRate);
        m_pInstance = engine.release();
    }
    ++m_nReferences;
    return m_pInstance;
}

void CMidiSynthEngine::DeleteInstance() {
    CMidiSynthEngine* engine = m_pInstance;
    m_pInstance = nullptr;
    m_nReferences = 0;
    if (CPresetEngineServices::Get() == &g_EngineServices) CPresetEngineServices::Register(nullptr);
    g_EngineServices.SetEngine(nullptr);
    delete engine;
}

void CMidiSynthEngine::StartUp(eHostTypes hostType, short versionMajor, short versionMinor, ePlatformTypes platform,
                               int sampleRate) {
    m_HostType = hostType;
    m_HostPlatform = platform;
    m_HostVersionMajor = versionMajor;
    m_HostVersionMinor = versionMinor;
    m_RandomSeed = static_cast<int32_t>(time(nullptr));
    g_EngineServices.SetEngine(this);
    CPresetEngineServices::Register(&g_EngineServices);

    // Without the installed resources the engine keeps its defaults, silently.
    char bundle[512];
    if (!CUIHelpers::GetDllPath(bundle, 511)) return;

    CFileHelpers::GetPublicDocumentsFolder(AllDocumentsFolder, 511);
    if (!CFileHelpers::DirectoryExists(AllDocumentsFolder)) CFileHelpers::CreateFolder(AllDocumentsFolder);
    CFileHelpers::GetAppGroupDocumentsFolder(UserDocumentsFolder, 511);
    if (!CFileHelpers::DirectoryExists(UserDocumentsFolder)) CFileHelpers::CreateFolder(UserDocumentsFolder);
    for (const char* name : {"Logs", "WaveformCache", "WavetableCache"}) {
        const std::string folder = std::string(AllDocumentsFolder) + "/" + name;
        if (!CFileHelpers::DirectoryExists(folder.c_str()) && !CFileHelpers::CreateFolder(folder.c_str())) {
            ShowStartUpMessage("Could not create directory:\n", folder.c_str());
            return;
        }
    }
    for (const char* name : {"Config", "Presets", "Partial Presets", "Samples", "Waveforms"}) {
        const std::string folder = std::string(UserDocumentsFolder) + "/" + name;
        if (!CFileHelpers::DirectoryExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
    }
    ReadPathsFromFile();

    LoadSettings();
    LoadScalaTuneDefinitions();
    if (GetSettingsVersion() < 154004) {
        for (const char* name : {"TarvexProducts.xml", "MirovelPresets.xml"}) {
            const std::string file = std::string(UserDocumentsFolder) + "/" + name;
            CFileHelpers::DeleteExistingFile(file.c_str());
        }
    }

    InitializeStaticTables();

    char otherResources[512] = "";
    GetPath(otherResources, 511, eSettingOtherResourcesFolder);
    const std::string metadataPath = std::string(otherResources) + "/ParameterMetadata.xml";
    if (!CFileHelpers::FileExists(metadataPath.c_str())) {
        ShowStartUpMessage("Tarvex could not find the following configuration file :\n", metadataPath.c_str());
        return;
    }
    LoadSubphattyEnvelope();
    LoadProphet6Envelope();
    LoadOberheim6Envelope();
    LoadNoiseModels();
    CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(metadataPath.c_str(), this);
    CComplexMidiSynthPreset::InitializeParameterMetadata();
    const std::string hostIdsPath = std::string(otherResources) + "/HostParameterIds.txt";
    if (!CFileHelpers::FileExists(hostIdsPath.c_str())) {
        ShowStartUpMessage("Tarvex could not find the following configuration file :\n", hostIdsPath.c_str());
        return;
    }
    CParameterMetadata::GetInstance()->LoadHostParameterIds(hostIdsPath.c_str());

    CPUHasSIMDSupport = 1;
    m_nSampleRate = sampleRate;
    m_nBeatsPerMinuteTempo = 120;
    SetSettingsVersion(154004);
    CalculateEnvelopeDurations();
    CalculateFilterTables();
}

CMidiChannel* CMidiSynthEngine::NewEffect(ePluginFormats format) {
    m_EngineLock.Lock();
    CMidiChannel* channel = nullptr;
    try {
        channel = new CMidiChannel(this, m_nSampleRate, format);
        m_Channels.push_back(channel);
    } catch (...) {
        delete channel;
        m_EngineLock.Unlock();
        throw;
    }
    m_EngineLock.Unlock();
    return channel;
}

CMidiChannel* CMidiSynthEngine::GetChannel(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Channels.size())) return nullptr;
    return m_Channels[static_cast<size_t>(index)];
}

void CMidiSynthEngine::SetPlaybackRate(int sampleRate) {
    // A rate of 0 or below has no tables; it is ignored.
    if (sampleRate <= 0 || sampleRate == m_nSampleRate) return;
    m_nSampleRate = sampleRate;
    CalculateEnvelopeDurations();
    CalculateFilterTables();
    for (CMidiChannel* channel : m_Channels) channel->SetPlaybackRate(sampleRate, -1);
}

float* CMidiSynthEngine::Allocate32ByteAlignedMemory(int count, void** raw, int elementSize) {
    return CCommonHelpers::Allocate32ByteAlignedMemory(count, raw, elementSize);
}
