// What the engine asks of the preset library and its neighbours (the web service, the catalogue,
// the skin list, the waveform manager they create): the steps of the start-up that make them, the
// teardown that frees them, and the few questions the engine asks while it runs.
#pragma once

#include <string>

class CMidiSynthEngine;
class CPresetBank;
class CWaveTableManager;

// A preset record of the library as a load needs it: its own file, or its entry of a bank file
// (then name is the entry's name).
struct SLibraryRecord {
    std::string name, path, bankFile;
};

class IEngineLibrary {
public:
    virtual ~IEngineLibrary() = default;

    // ---- The start-up's steps, called in this order by the engine's start-up ----
    // The skin list from the skins folder (a missing folder has given its message).
    virtual void LoadSkins(CMidiSynthEngine* engine) = 0;
    // Settings older than the catalogue's cache format: the cached catalogue files go.
    virtual void DropCachedFiles() = 0;
    // The web service client, with its own worker.
    virtual void StartWebService(CMidiSynthEngine* engine) = 0;
    // The catalogue from its cached file (again after the web service downloaded a new one).
    virtual void LoadCatalogue() = 0;
    // The waveform manager, which the engine holds and hands to its channels and its worker.
    virtual CWaveTableManager* MakeWaveformManager(CMidiSynthEngine* engine) = 0;
    // The preset library over its partial folders (partial when it exists, then userPartial) and
    // the expansions root (when one is set and exists).
    virtual void MakePresetLibrary(CMidiSynthEngine* engine, const char* partial, const char* userPartial,
                                   const char* expansions) = 0;
    // The factory presets folder joins the library, which reads its folders and its presets.
    virtual void LoadPresetLibrary(const char* presets) = 0;

    // ---- Teardown ----
    // The web service goes before the channels (requests under way have ended).
    virtual void StopWebService() = 0;
    // After the channels gave their wave resources back: the preset library, the catalogue and
    // the waveform manager, in that order.
    virtual void ReleaseServices() = 0;

    // ---- While the engine runs ----
    // The record at program of MIDI bank; false without a library or such a program.
    virtual bool GetProgramInMidiBank(short bank, short program, SLibraryRecord* record) = 0;
    // The programs of MIDI bank; -1 without a library.
    virtual int GetNumberOfProgramsInMidiBank(short bank) = 0;
    // Without a lock, for the render thread, as the library's last change left the banks: false
    // when a program change to program (the number plus 128 x the bank-select LSB) of bank loads
    // nothing; true when it may load a preset, or the library cannot tell.
    virtual bool MayLoadProgramChange(short /*bank*/, short /*program*/) const { return true; }
    // The record named name (factory and user presets); false without a library or such a preset.
    virtual bool FindPresetByName(const char* name, SLibraryRecord* record) = 0;
    // The library's own files: its metadata, the MIDI banks, user folders and favourites.
    virtual void SaveLibraryFiles() = 0;
    // The bank file at path, read once and kept; null without a library.
    virtual CPresetBank* GetPresetBank(const char* path) = 0;
    // The catalogue's product tags.
    virtual int GetNumberOfProductTags() = 0;
    virtual const char* GetProductTag(int index) = 0;
    // The skin list, sorted; the texts are null outside it.
    virtual int GetNumberOfSkins() const = 0;
    virtual const char* GetSkinFullName(int index) const = 0;
    virtual const char* GetSkinName(int index) const = 0;
    virtual int GetSkinScale(int index) const = 0;
};
