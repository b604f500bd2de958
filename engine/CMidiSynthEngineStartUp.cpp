// The engine singleton's construction and teardown: the start-up sequence, with the library's steps in it, and the two folder migrations.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CEnginePresetServices.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/IEngineLibrary.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/RefusedFiles.h"

namespace {

const char* const kConfigurationFileMissing = "Tarvex could not find the following configuration file :\n";

// The settings version this engine writes; older settings drop the cached catalogue files.
constexpr int kSettingsVersion = 154004;

std::string Location(eSettingTypes kind) {
    char buffer[512] = "";
    CMidiSynthEngine::GetPath(buffer, 511, kind);
    return buffer;
}

// Owned texts of a listing, freed with the listing.
struct SFileList {
    std::vector<char*> items;
    SFileList() = default;
    SFileList(const SFileList&) = delete;
    SFileList& operator=(const SFileList&) = delete;
    ~SFileList() {
        for (char* item : items) delete[] item;
    }
};

// A path in folder for a file of that name that nothing holds yet: the name itself, else the
// name with " 2", " 3", ... before its extension.
std::string FreePathIn(const std::string& folder, const char* name) {
    const std::string file = name;
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    const std::string extension = stem.size() == file.size() ? std::string() : file.substr(stem.size());
    std::string path = folder + "/" + file;
    std::error_code ec;
    for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++number)
        path = folder + "/" + stem + " " + std::to_string(number) + extension;
    return path;
}

// Whether both files read whole and hold the same bytes (by size and MD5).
bool SameContents(const char* first, const char* second) {
    char one[33], other[33];
    return CFileHelpers::GetFileSize(first) == CFileHelpers::GetFileSize(second) &&
           CFileHelpers::GetFileMD5Hash(first, one) && CFileHelpers::GetFileMD5Hash(second, other) &&
           std::strcmp(one, other) == 0;
}

// Whether the file of this name is of one of the kinds (lower-case extensions), in any letter case.
bool IsOfKind(const std::string& name, std::initializer_list<const char*> kinds) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(kinds.begin(), kinds.end(), [&extension](const char* kind) { return extension == kind; });
}

// Moves the sounds and presets in each folder within from, and in the folders within those to
// depth levels, into the same places below to where none stands yet. Each folder is one of its
// own name, read through its descriptor: through a link inside (to a folder of the user's),
// nothing is moved, and a link or a folder of a file's name stays where it is.
void MoveLibraryFiles(const COwnFolder& from, const std::string& to, int depth) {
    for (const COwnFolder::SEntry& entry : from.Entries()) {
        if (!S_ISDIR(entry.type)) continue;
        const COwnFolder folder(from, entry.name);
        if (!folder.IsOwn()) continue;
        const std::string target = to + "/" + entry.name;
        CFileHelpers::CreateFolder(target.c_str());
        for (const COwnFolder::SEntry& file : folder.Entries()) {
            // A copy the mirror has written since is the newer one.
            const std::string destination = target + "/" + file.name;
            if (S_ISREG(file.type) && IsOfKind(file.name, {"wav", "aif", "tvpr"}) &&
                !CFileHelpers::FileExists(destination.c_str()))
                CFileHelpers::MoveFileTo((folder.Path() + "/" + file.name).c_str(), destination.c_str());
        }
        if (depth > 0) MoveLibraryFiles(folder, target, depth - 1);
    }
}

// What the sound goes without where a folder of the cache kind is not there to be written.
const char* const kCacheFolderLost = "the sound plays, and what would be kept there is made again at each start";
const char* const kLogFolderLost = "the sound plays, and no log is written";

// Why the folder at path, once a start has tried to make it (made: what that try gave), is no
// folder the program can write into, in words that go after its path: what stands there, or at
// the name above it that stands in the way ("could not be made: it is a link that leads nowhere
// (to /mnt/ram/mirovel)"), or why it could not be made or written into; empty for a folder to
// write into (through a link of the user's to one too).
std::string WhyNoFolder(const std::string& path, const std::error_code& made) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (::access(path.c_str(), W_OK | X_OK) == 0) return std::string();
        return std::string("is a folder the program may not write into (") + std::strerror(errno) + ")";
    }
    const std::string reason = made ? " (" + made.message() + ")" : std::string();
    for (std::filesystem::path at = path; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        const std::string name = at.string();
        if (::lstat(name.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return "could not be made: " + name + " cannot be looked at (" + std::strerror(errno) + ")";
        }
        if (S_ISDIR(info.st_mode))
            return (name == path ? "could not be made" : "could not be made in " + name) + reason;
        std::string kind = platform::KindOf(name, info.st_mode);
        if (S_ISLNK(info.st_mode)) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
            if (!ec) kind += " (to " + target.string() + ")";
        }
        return "could not be made: " + (name == path ? std::string("it") : name) + " is " + kind;
    }
    return "could not be made" + reason;
}

// Makes the folder of that kind ("cache", "log") where it is missing; where no folder to write
// into stands there then, tells it among the start's messages, with what the sound goes without
// (lost), and answers false.
bool TellUnmadeFolder(const std::string& folder, const char* kind, const char* lost) {
    std::error_code made;
    if (!CFileHelpers::DirectoryExists(folder.c_str())) std::filesystem::create_directories(folder, made);
    const std::string why = WhyNoFolder(folder, made);
    if (why.empty()) return true;
    platform::TellUnmadeFolder(folder, "the " + std::string(kind) + " folder " + folder + " " + why + "; " + lost);
    return false;
}

// The services the live preset and the value lists ask of the engine; one per process.
CEnginePresetServices g_EngineServices;

}  // namespace

CMidiSynthEngine* CMidiSynthEngine::GetInstance(eHostTypes hostType, short versionMajor, short versionMinor,
                                                ePlatformTypes platform, int sampleRate,
                                                std::shared_ptr<IEngineLibrary> library) {
    if (m_pInstance == nullptr) {
        m_nReferences = 0;
        // A start-up that throws releases the engine and stores nothing.
        std::unique_ptr<CMidiSynthEngine> engine(new CMidiSynthEngine());
        engine->m_pLibrary = std::move(library);
        try {
            engine->StartUp(hostType, versionMajor, versionMinor, platform, sampleRate);
        } catch (...) {
            engine->ReleaseComponents();
            if (CPresetEngineServices::Get() == &g_EngineServices) CPresetEngineServices::Register(nullptr);
            g_EngineServices.SetEngine(nullptr);
            throw;
        }
        m_pInstance = engine.release();
    }
    ++m_nReferences;
    return m_pInstance;
}

void CMidiSynthEngine::DeleteInstance() {
    CMidiSynthEngine* engine = m_pInstance;
    m_pInstance = nullptr;
    // The workers look at the count before they touch the engine's parts.
    m_nReferences = 0;
    if (engine != nullptr) engine->ReleaseComponents();
    if (CPresetEngineServices::Get() == &g_EngineServices) CPresetEngineServices::Register(nullptr);
    g_EngineServices.SetEngine(nullptr);
    delete engine;
}

void CMidiSynthEngine::ReleaseComponents() {
    m_WorkerThread.Join();
    // Requests under way on the global queue hold the service and the catalogue; they end
    // (each has its time-out) before either goes. None of them waits on the main thread.
    if (!DispatchGlobalQueue::global().isCurrentThread()) DispatchGlobalQueue::global().waitUntilIdle();
    if (m_pLibrary) m_pLibrary->StopWebService();
    // Channels give their wave resources back to the manager, so they go first.
    m_EngineLock.Lock();
    for (CMidiChannel* channel : m_Channels) delete channel;
    m_Channels.clear();
    m_EngineLock.Unlock();
    m_WorkerThread.SetWaveTables(nullptr);
    if (m_pLibrary) m_pLibrary->ReleaseServices();
    m_pWaveTables = nullptr;
    // Definitions loaded for this engine point back at it.
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    if (metadata->GetEngine() == this) metadata->Clear();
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

    // Folders. What the cache folder and those in it would hold the engine keeps in memory or
    // makes again, and a log it cannot write it leaves: one that cannot be made (a link that
    // leads nowhere where a cleared RAM disk was, a file in its place) is told, and the sound
    // plays without it. The app group's are made when possible.
    CFileHelpers::GetPublicDocumentsFolder(AllDocumentsFolder, 511);
    if (TellUnmadeFolder(AllDocumentsFolder, "cache", kCacheFolderLost)) {
        TellUnmadeFolder(std::string(AllDocumentsFolder) + "/Logs", "log", kLogFolderLost);
        for (const char* name : {"WaveformCache", "WavetableCache"})
            TellUnmadeFolder(std::string(AllDocumentsFolder) + "/" + name, "cache", kCacheFolderLost);
    }
    CFileHelpers::GetAppGroupDocumentsFolder(UserDocumentsFolder, 511);
    if (!CFileHelpers::DirectoryExists(UserDocumentsFolder)) CFileHelpers::CreateFolder(UserDocumentsFolder);
    for (const char* name : {"Config", "Presets", "Partial Presets", "Samples", "Waveforms"}) {
        const std::string folder = std::string(UserDocumentsFolder) + "/" + name;
        if (!CFileHelpers::DirectoryExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
    }
    ReadPathsFromFile();

    MovePresetBanksToPublicDocumentsFolder();
    MoveOnlineLibraryToPublicDocumentsFolder();
    if (m_pLibrary) m_pLibrary->LoadSkins(this);

    LoadSettings();
    LoadScalaTuneDefinitions();
    if (GetSettingsVersion() < kSettingsVersion && m_pLibrary) m_pLibrary->DropCachedFiles();

    if (m_pLibrary) m_pLibrary->StartWebService(this);

    m_ExpansionFolders.clear();
    if (GetExpansionsRootFolder()[0] != '\0') {
        SFileList folders;
        CFileHelpers::GetSubDirectories(GetExpansionsRootFolder(), folders.items, true);
        for (const char* folder : folders.items) m_ExpansionFolders.emplace_back(folder);
    }

    InitializeStaticTables();
    if (m_pLibrary) m_pLibrary->LoadCatalogue();

    m_pWaveTables = m_pLibrary ? m_pLibrary->MakeWaveformManager(this) : nullptr;
    if (m_pWaveTables != nullptr)
        for (int index = 0; index < 5; ++index) m_pWaveTables->LoadWavetable(index);
    m_WorkerThread.SetWaveTables(m_pWaveTables);

    const std::string otherResources = Location(eSettingOtherResourcesFolder);
    const std::string metadataPath = otherResources + "/ParameterMetadata.xml";
    if (!CFileHelpers::FileExists(metadataPath.c_str())) {
        ShowStartUpMessage(kConfigurationFileMissing, metadataPath.c_str());
        return;
    }
    LoadSubphattyEnvelope();
    LoadProphet6Envelope();
    LoadOberheim6Envelope();
    LoadNoiseModels();
    // An unreadable or wrong definitions file has given its message. The start-up ends there as
    // for a missing one: the engine makes no channels (NewEffect), and the final save cannot
    // drop the global MIDI mappings that name parameters it does not know.
    const bool definitionsLoaded =
        CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(metadataPath.c_str(), this) == 1;
    CComplexMidiSynthPreset::InitializeParameterMetadata();
    if (!definitionsLoaded) return;
    const std::string hostIdsPath = otherResources + "/HostParameterIds.txt";
    if (!CFileHelpers::FileExists(hostIdsPath.c_str())) {
        ShowStartUpMessage(kConfigurationFileMissing, hostIdsPath.c_str());
        return;
    }
    CParameterMetadata::GetInstance()->LoadHostParameterIds(hostIdsPath.c_str());
    LoadGlobalMidiMappings();

    const std::string presets = Location(eSettingPresetsFolder);
    const std::string partial = Location(eSettingPartialPresetsFolder);
    if (!CFileHelpers::DirectoryExists(presets.c_str())) {
        ShowStartUpMessage("Tarvex could not find the factory presets folder :\n", presets.c_str());
        return;
    }
    if (m_pLibrary)
        m_pLibrary->MakePresetLibrary(this, partial.c_str(), Location(eSettingUserPartialPresetsFolder).c_str(),
                                      GetExpansionsRootFolder());

    CPUHasSIMDSupport = 1;
    m_nSampleRate = sampleRate;
    m_nBeatsPerMinuteTempo = 120;
    SetSettingsVersion(kSettingsVersion);
    CalculateEnvelopeDurations();
    CalculateFilterTables();

    RegisterJobHandlers();
    // Served from here on, so that an offline render that waits for a load from its first call
    // does not find the queue unserved before the thread has begun.
    m_WorkerThread.GetMessageQueue()->SetServed(true);
    if (m_WorkerThread.Start() != 0) m_WorkerThread.GetMessageQueue()->SetServed(false);

    if (m_pLibrary) m_pLibrary->LoadPresetLibrary(presets.c_str());
    SaveSettings();
}

// ---- Start-up operations ----

void CMidiSynthEngine::ShowStartUpMessage(const char* text, const char* path) {
    std::string message = std::string(text) + (path != nullptr ? path : "");
    if (message.size() > 255) message.resize(255);
    CUIHelpers::DisplayMessage(nullptr, CUIHelpers::kMessageTitle, message.c_str(), eMessageBoxButtonsOK,
                               eMessageBoxTypeError);
}

const char* CMidiSynthEngine::GetExpansionFolder(int index) const {
    if (index < 0 || index >= static_cast<int>(m_ExpansionFolders.size())) return nullptr;
    return m_ExpansionFolders[static_cast<size_t>(index)].c_str();
}

void CMidiSynthEngine::MovePresetBanksToPublicDocumentsFolder() {
    // The banks' public documents folder on this platform is the user's own "Presets", which the
    // library lists: a bank stays where the user put it. Earlier starts moved the banks at its
    // top into the cache folder's "Presets", where nothing reads them and a clean-up of the cache
    // deletes them: what they moved comes back once, beside what the user has put there since.
    if (AllDocumentsFolder[0] == '\0' || UserDocumentsFolder[0] == '\0') return;
    const std::string moved = std::string(AllDocumentsFolder) + "/Presets";
    const std::string presets = std::string(UserDocumentsFolder) + "/Presets";
    // Only the program's own folder: through a link at its name, the folder of the user's it
    // leads to keeps its files.
    const COwnFolder folder(moved);
    if (!folder.OwnOrTold()) return;
    std::error_code same;
    if (moved == presets || std::filesystem::equivalent(moved, presets, same)) return;
    if (!CFileHelpers::DirectoryExists(presets.c_str())) CFileHelpers::CreateFolder(presets.c_str());
    for (const COwnFolder::SEntry& entry : folder.Entries()) {
        // Only the banks and their archives as files: a link or a folder of such a name stays.
        if (!S_ISREG(entry.type) || !IsOfKind(entry.name, {"tvpb", "tvar"})) continue;
        const std::string file = moved + "/" + entry.name;
        const std::string kept = presets + "/" + entry.name;
        // The same bank put back by the user already needs no second copy.
        if (CFileHelpers::FileExists(kept.c_str()) && SameContents(file.c_str(), kept.c_str())) {
            CFileHelpers::DeleteExistingFile(file.c_str());
            continue;
        }
        CFileHelpers::MoveFileTo(file.c_str(), FreePathIn(presets, entry.name.c_str()).c_str());
    }
    // Emptied, the folder goes, so that nothing is brought back twice; a file that could not be
    // moved keeps it for the next start.
    std::error_code ec;
    if (std::filesystem::is_empty(moved, ec) && !ec) std::filesystem::remove(moved, ec);
}

void CMidiSynthEngine::MoveOnlineLibraryToPublicDocumentsFolder() {
    // The downloaded public library lives where the mirror writes it and the preset manager
    // reads it. Earlier starts moved it from there into the public documents folder, where
    // neither looks: what they moved comes back, and the library's own folder is never emptied.
    char live[512] = {};
    GetPath(live, 511, eSettingOnlineLibraryFolder);
    const std::string newFolder = live;
    const std::string oldFolder = std::string(AllDocumentsFolder) + "/OnlineLibrary";
    if (newFolder.empty() || AllDocumentsFolder[0] == '\0') return;
    const COwnFolder folder(oldFolder);
    if (!folder.OwnOrTold()) return;
    std::error_code same;
    if (std::filesystem::equivalent(oldFolder, newFolder, same) || oldFolder == newFolder) return;
    MoveLibraryFiles(folder, newFolder, 64);
}

void CMidiSynthEngine::ReleaseInstance() {
    if (m_pInstance == nullptr) return;
    // The worker may be loading a program change; it ends before the settings are written.
    m_pInstance->m_WorkerThread.Join();
    m_pInstance->SaveSettings();
    DeleteInstance();
}
