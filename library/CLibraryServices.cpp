// The library's services made, answered and freed in the engine's start-up and teardown order.
#include "library/CLibraryServices.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSortable.h"
#include "library/CPresetManager.h"
#include "library/CProductMetadata.h"
#include "library/CSkinDefinition.h"
#include "library/CUserManager.h"
#include "library/CWebService.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// Skins made for older preset chunks are not listed.
constexpr int kMinSkinChunkVersion = 61;

void CopyRecord(const SPresetMetadata& entry, SLibraryRecord* record) {
    record->name = entry.m_szName;
    record->path = entry.m_szPath;
    record->bankFile = entry.m_szBankFile;
}

// The holds on the engine: how many, and whether the engine goes with the last. Never freed, so
// that a hold let go while the process's statics are destroyed still finds it.
struct SEngineHolds {
    std::mutex lock;
    int count = 0;
    bool owned = false;
};

SEngineHolds& EngineHolds() {
    static SEngineHolds* holds = new SEngineHolds;
    return *holds;
}

void LetGoOfEngine() {
    SEngineHolds& holds = EngineHolds();
    std::lock_guard<std::mutex> guard(holds.lock);
    if (--holds.count > 0 || !holds.owned) return;
    holds.owned = false;
    CMidiSynthEngine::DeleteInstance();
    DispatchGlobalQueue::global().finish();
    // What the engine's parts posted for the editor names parts that have gone.
    DispatchQueue::main().clear();
#if defined(__GLIBC__)
    // The wave data went back to the heap in pieces the allocator keeps; the host gets the pages.
    malloc_trim(0);
#endif
}

}  // namespace

std::shared_ptr<void> CLibraryServices::Hold(eHostTypes hostType, short versionMajor, short versionMinor,
                                             ePlatformTypes platform, int sampleRate) {
    SEngineHolds& holds = EngineHolds();
    {
        std::lock_guard<std::mutex> guard(holds.lock);
        if (holds.count == 0) holds.owned = CMidiSynthEngine::m_pInstance == nullptr;
        if (CMidiSynthEngine::m_pInstance == nullptr) Start(hostType, versionMajor, versionMinor, platform, sampleRate);
        ++holds.count;
    }
    return std::shared_ptr<void>(&holds, [](void*) { LetGoOfEngine(); });
}

CLibraryServices::~CLibraryServices() {
    for (CSortable* skin : m_Skins) delete skin;
}

std::shared_ptr<CLibraryServices> CLibraryServices::Start(eHostTypes hostType, short versionMajor, short versionMinor,
                                                          ePlatformTypes platform, int sampleRate) {
    std::shared_ptr<CLibraryServices> library = Of(CMidiSynthEngine::m_pInstance);
    if (CMidiSynthEngine::m_pInstance != nullptr && library == nullptr) {
        // An engine started without a library keeps running without one.
        CMidiSynthEngine::GetInstance(hostType, versionMajor, versionMinor, platform, sampleRate, nullptr);
        return nullptr;
    }
    if (library == nullptr) library = std::make_shared<CLibraryServices>();
    CMidiSynthEngine::GetInstance(hostType, versionMajor, versionMinor, platform, sampleRate, library);
    return library;
}

std::shared_ptr<CLibraryServices> CLibraryServices::Of(const CMidiSynthEngine* engine) {
    return engine != nullptr ? std::dynamic_pointer_cast<CLibraryServices>(engine->LibraryOwner()) : nullptr;
}

CWaveTableManager* CLibraryServices::WaveformsOf(const CEngineInterface* engine) {
    CLibraryServices* library = engine != nullptr ? dynamic_cast<CLibraryServices*>(engine->Library()) : nullptr;
    return library != nullptr ? library->Services().waveforms : nullptr;
}

void CLibraryServices::ReloadRunningCatalogue() {
    if (const std::shared_ptr<CLibraryServices> library = Of(CMidiSynthEngine::m_pInstance)) library->LoadCatalogue();
}

const CSkinDefinition* CLibraryServices::GetSkin(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Skins.size())) return nullptr;
    return static_cast<const CSkinDefinition*>(m_Skins[static_cast<size_t>(index)]);
}

// ---- The start-up's steps ----

void CLibraryServices::LoadSkins(CMidiSynthEngine*) {
    char resources[512] = "";
    CMidiSynthEngine::GetPath(resources, 511, eSettingOtherResourcesFolder);
    char folder[256];
    snprintf(folder, sizeof(folder), "%s/Skins", resources);
    if (!CFileHelpers::DirectoryExists(folder)) {
        CMidiSynthEngine::ShowStartUpMessage("Tarvex could not find the skins folder :\n", folder);
        return;
    }
    struct SFolders {
        std::vector<char*> items;
        ~SFolders() {
            for (char* item : items) delete[] item;
        }
    } skins;
    CFileHelpers::GetSubDirectories(folder, skins.items, true);
    for (const char* skinFolder : skins.items) {
        char file[256];
        if (snprintf(file, sizeof(file), "%s/interface.xml", skinFolder) >= static_cast<int>(sizeof(file))) continue;
        if (!CFileHelpers::FileExists(file)) continue;
        std::unique_ptr<CSkinDefinition> skin(new CSkinDefinition(file));
        if (skin->GetSkinChunkVersion() >= kMinSkinChunkVersion) m_Skins.push_back(skin.release());
    }
    CSortable::Sort(m_Skins, 0, -999);
}

void CLibraryServices::DropCachedFiles() {
    // The catalogue is cached where the web service downloads it (the cache folder); the
    // app-group copy is an older place of it.
    const std::string caches[] = {
        std::string(CMidiSynthEngine::AllDocumentsFolder) + "/TarvexProducts.xml",
        std::string(CMidiSynthEngine::UserDocumentsFolder) + "/TarvexProducts.xml",
        CPresetManager::GetPresetMetadataPath(),
    };
    // Each only as the program's own file at its name: a folder, a pipe or a socket the user put
    // there is left with what it holds.
    for (const std::string& file : caches) CFileReplacement::RemoveOwnName(file);
}

void CLibraryServices::RemoveWriteLeftovers() {
    // A write of one of the library's own files killed before its rename (or a download killed
    // before its bytes were whole) leaves its temporary file beside it, which no later write
    // takes again: it goes at the next start, unless a live writer (the app and a plug-in share
    // these folders) holds the folder, and only by a name such a write made
    // (CFileReplacement::IsTemporaryNameOf), never a file of another name or of a name only like it.
    const auto leftoversOf = [](std::vector<std::string> names) {
        return [names = std::move(names)](const std::string& name) {
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& own) { return CFileReplacement::IsTemporaryNameOf(name, own); });
        };
    };
    const auto nameOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    COwnFolder::CleanUp(std::string(CMidiSynthEngine::AllDocumentsFolder),
                        leftoversOf({CProductMetadata::kCatalogueFile, CProductMetadata::kNKSFile}));
    // The app-group folder holds the user's folders too; of the files written at its top, those
    // of the library, the last sound and the list of sent crash reports.
    COwnFolder::CleanUp(
        std::string(CMidiSynthEngine::UserDocumentsFolder),
        leftoversOf({nameOf(CPresetManager::GetPresetMetadataPath()), nameOf(CPresetManager::GetFavouritePresetsPath()),
                     nameOf(CPresetManager::GetMidiBanksPath()), nameOf(CChannelInterface::GetLastUsedPresetPath()),
                     CWebService::kSentCrashLogsFile}));
    // A package's content, of the names its package gives, each written beside its name first.
    COwnFolder::CleanUp(std::string(CMidiSynthEngine::AllDocumentsFolder) + "/" + CUserManager::kNksFolder,
                        CFileReplacement::IsTemporaryName);
    // The products' pictures, each downloaded beside its name first; their folder is the app's
    // own only inside a downloads folder of its own.
    COwnFolder downloads(CEngineGlobals::GetPath(eSettingDownloadsFolder));
    if (!downloads.OwnOrTold()) return;
    COwnFolder pictures(downloads, CProductMetadata::kPicturesFolder);
    if (pictures.OwnOrTold()) pictures.RemoveFiles(CFileReplacement::IsTemporaryName);
}

void CLibraryServices::StartWebService(CMidiSynthEngine* engine) {
    RemoveWriteLeftovers();
    m_Services.webService = new CWebService(engine);
    CWebService::SetProductMetadataLoader(&CLibraryServices::ReloadRunningCatalogue);
}

void CLibraryServices::LoadCatalogue() {
    delete m_Services.catalogue;
    m_Services.catalogue = nullptr;
    m_Services.catalogue = new CProductMetadata();
}

CWaveTableManager* CLibraryServices::MakeWaveformManager(CMidiSynthEngine* engine) {
    m_Services.waveforms = new CWaveTableManager(engine);
    return m_Services.waveforms;
}

void CLibraryServices::MakePresetLibrary(CMidiSynthEngine* engine, const char* partial, const char* userPartial,
                                         const char* expansions) {
    m_Services.presets = new CPresetManager(engine);
    if (CFileHelpers::DirectoryExists(partial)) m_Services.presets->AddPartialPresetSearchPath(partial);
    m_Services.presets->AddPartialPresetSearchPath(userPartial);
    if (expansions != nullptr && expansions[0] != '\0' && CFileHelpers::DirectoryExists(expansions))
        m_Services.presets->AddPresetSearchPath(expansions, true);
}

void CLibraryServices::LoadPresetLibrary(const char* presets) {
    if (m_Services.presets == nullptr) return;
    m_Services.presets->AddPresetSearchPath(presets, true);
    m_Services.presets->LoadUserPresetFolders();
    m_Services.presets->LoadPresets();
}

// ---- Teardown ----

void CLibraryServices::StopWebService() {
    if (m_Services.webService != nullptr) CWebService::SetProductMetadataLoader(nullptr);
    delete m_Services.webService;
    m_Services.webService = nullptr;
}

void CLibraryServices::ReleaseServices() {
    delete m_Services.presets;
    m_Services.presets = nullptr;
    delete m_Services.catalogue;
    m_Services.catalogue = nullptr;
    delete m_Services.waveforms;
    m_Services.waveforms = nullptr;
    for (CSortable* skin : m_Skins) delete skin;
    m_Skins.clear();
}

// ---- While the engine runs ----

bool CLibraryServices::GetProgramInMidiBank(short bank, short program, SLibraryRecord* record) {
    SPresetMetadata entry;
    if (m_Services.presets == nullptr || !m_Services.presets->GetProgramInMidiBank(bank, program, &entry)) return false;
    CopyRecord(entry, record);
    return true;
}

int CLibraryServices::GetNumberOfProgramsInMidiBank(short bank) {
    return m_Services.presets != nullptr ? m_Services.presets->GetNumberOfProgramsInMidiBank(bank) : -1;
}

bool CLibraryServices::MayLoadProgramChange(short bank, short program) const {
    return m_Services.presets != nullptr && m_Services.presets->MayLoadProgramChange(bank, program);
}

bool CLibraryServices::FindPresetByName(const char* name, SLibraryRecord* record) {
    const SPresetMetadata* entry =
        m_Services.presets != nullptr ? m_Services.presets->FindPresetByName(name, true) : nullptr;
    if (entry == nullptr) return false;
    CopyRecord(*entry, record);
    return true;
}

void CLibraryServices::SaveLibraryFiles() {
    CPresetManager* library = m_Services.presets;
    if (library == nullptr) return;
    library->SavePresetMetadata();
    library->SaveMidiBanks();
    library->SaveUserPresetFolders();
    library->SaveFavouritePresets();
}

CPresetBank* CLibraryServices::GetPresetBank(const char* path) {
    return m_Services.presets != nullptr ? m_Services.presets->GetBank(path) : nullptr;
}

int CLibraryServices::GetNumberOfProductTags() {
    return m_Services.catalogue != nullptr ? m_Services.catalogue->GetNumberOfTags() : 0;
}

const char* CLibraryServices::GetProductTag(int index) {
    return m_Services.catalogue != nullptr ? m_Services.catalogue->GetTag(index) : nullptr;
}

const char* CLibraryServices::GetSkinFullName(int index) const {
    const CSkinDefinition* skin = GetSkin(index);
    return skin != nullptr ? skin->GetFullName() : nullptr;
}

const char* CLibraryServices::GetSkinName(int index) const {
    const CSkinDefinition* skin = GetSkin(index);
    return skin != nullptr ? skin->GetSkinName() : nullptr;
}

int CLibraryServices::GetSkinScale(int index) const {
    const CSkinDefinition* skin = GetSkin(index);
    return skin != nullptr ? skin->GetSkinScale() : 100;
}
