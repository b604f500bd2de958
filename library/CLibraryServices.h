// The one owner of the library's services: it makes the web service, the catalogue, the waveform
// manager, the skin list and the preset library at the engine's start-up steps, answers what the
// engine asks of them, and frees them with the engine's teardown.
#pragma once

#include <memory>
#include <vector>

#include "engine/IEngineLibrary.h"
#include "engine/eHostTypes.h"
#include "foundation/CCommonHelpers.h"
#include "library/SLibraryServices.h"

class CEngineInterface;
class CSkinDefinition;
class CSortable;

class CLibraryServices final : public IEngineLibrary {
public:
    CLibraryServices() = default;
    // The services are freed by the engine's teardown (ReleaseServices), not here: a test lends
    // the record objects of its own. The skin list goes with the object.
    ~CLibraryServices() override;
    CLibraryServices(const CLibraryServices&) = delete;
    CLibraryServices& operator=(const CLibraryServices&) = delete;

    // The running engine's library, or, with no engine running, a new library with which the
    // engine starts (CMidiSynthEngine::GetInstance with these arguments). Each call takes one
    // reference of the engine, as GetInstance does, and throws what its start-up throws. Null
    // when the running engine was started without a library.
    static std::shared_ptr<CLibraryServices> Start(eHostTypes hostType, short versionMajor, short versionMinor,
                                                   ePlatformTypes platform, int sampleRate);
    // A hold on the engine for a host that lets it go with its last unit (a plug-in host): with
    // no engine running, Start with these arguments; the engine is torn down when the last hold
    // goes, unless it ran before the first hold was taken (an app's or a test's engine stays).
    // The teardown ends the engine's and the web service's workers and the global queue's, drops
    // the tasks waiting on the main queue and frees the wave data: nothing of the engine runs
    // after it. Holds are taken and let go under one lock, so that instances made and freed on
    // several threads each find the engine whole. Throws what Start throws, holding nothing.
    static std::shared_ptr<void> Hold(eHostTypes hostType, short versionMajor, short versionMinor,
                                      ePlatformTypes platform, int sampleRate);
    // The library an engine runs with; null for none (or no engine).
    static std::shared_ptr<CLibraryServices> Of(const CMidiSynthEngine* engine);
    // The waveform manager of that library's services; null for none.
    static CWaveTableManager* WaveformsOf(const CEngineInterface* engine);
    // Rebuilds the running engine's catalogue from the newest catalogue file (the web service's
    // reload after a download, the catalogue page's refresh).
    static void ReloadRunningCatalogue();

    // The services as they stand. Tests lend their own objects through it; whatever the record
    // holds at teardown is freed.
    SLibraryServices& Services() { return m_Services; }
    const SLibraryServices& Services() const { return m_Services; }
    const CSkinDefinition* GetSkin(int index) const;

    void LoadSkins(CMidiSynthEngine* engine) override;
    void DropCachedFiles() override;
    void StartWebService(CMidiSynthEngine* engine) override;
    void LoadCatalogue() override;
    CWaveTableManager* MakeWaveformManager(CMidiSynthEngine* engine) override;
    void MakePresetLibrary(CMidiSynthEngine* engine, const char* partial, const char* userPartial,
                           const char* expansions) override;
    void LoadPresetLibrary(const char* presets) override;
    void StopWebService() override;
    void ReleaseServices() override;

    bool GetProgramInMidiBank(short bank, short program, SLibraryRecord* record) override;
    int GetNumberOfProgramsInMidiBank(short bank) override;
    bool MayLoadProgramChange(short bank, short program) const override;
    bool FindPresetByName(const char* name, SLibraryRecord* record) override;
    void SaveLibraryFiles() override;
    CPresetBank* GetPresetBank(const char* path) override;
    int GetNumberOfProductTags() override;
    const char* GetProductTag(int index) override;
    int GetNumberOfSkins() const override { return static_cast<int>(m_Skins.size()); }
    const char* GetSkinFullName(int index) const override;
    const char* GetSkinName(int index) const override;
    int GetSkinScale(int index) const override;

private:
    // Removes the temporary files that killed writes of the library's own files left in the
    // cache and app-group folders (each start, before anything of the library writes there).
    static void RemoveWriteLeftovers();
    SLibraryServices m_Services;
    // Owned CSkinDefinition entries, sorted.
    std::vector<CSortable*> m_Skins;
};
