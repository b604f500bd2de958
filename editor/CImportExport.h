// Files in and out through the document picker: presets, waveforms and scales copied into the
// shared folder and registered, the shared folders and files handed out, the global MIDI-learn
// mappings as a text file, and the MIDI log.
#pragma once

#include <memory>
#include <string>
#include <vector>

class IEditorContext;
class PresetMetadata;
class UIDocumentPickerDelegate;
class UIViewController;

class CImportExport {
public:
    // The picker and the questions are presented from the owner.
    CImportExport(IEditorContext& context, UIViewController& owner);
    ~CImportExport();
    CImportExport(const CImportExport&) = delete;
    CImportExport& operator=(const CImportExport&) = delete;

    // The document picker: presets, waveforms and scales are copied into the shared folder and
    // registered; the exports hand the shared files to the picker. A failed write is told to
    // the user and leaves the library as it was.
    void importPresets();
    void importWaveforms();
    void importScales();
    void importMidiLearnFile();
    // The files of the browser's list (a preset inside a bank file has none of its own).
    void exportPresets(const std::vector<PresetMetadata>* list);
    void exportPreset(const std::string& path);
    void exportWaveforms();
    void exportScales();
    void exportMidiLearnFile();
    void saveMidiLog();
    void exportMidiLog(const std::string& url);
    // What the picker's imports and the dropped files register: the waveform manager's import
    // of files saved in the shared "Waveforms", the engine's of files saved in "Scales".
    bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder, int& index,
                             int& type);
    int importScaleFiles(const std::vector<std::string>& paths, const std::string& folder);
    void importPresetsCompleted();
    // A bank file handed to the app (opened with it or dropped on its window): copied into the
    // user's presets folder and listed with the library, unless the library lists the same file
    // already; a file that is no bank the library reads is refused with its reason. Told in an
    // alert either way; true when the library lists the bank's presets.
    bool importBankFile(const std::string& path);
    // A bank file by its name: ".tvpb" or ".iosb" in any case.
    static bool IsBankFile(const std::string& path);
    void importWaveformsCompleted();
    void importScalesCompleted();
    void documentPickerDidPickDocumentsAtURLs(const std::vector<std::string>& urls);
    // Reads a MIDI-learn file whole, then puts its mappings in place of the global ones; false
    // when it changed nothing (unreadable, or not a MIDI-learn file).
    bool importMidiLearnFileAtPath(const std::string& path);
    // "<Documents>/MidiLearn/<name>" with ".txt" added unless the name ends "txt"; false when the
    // name is refused or the file could not be written (the user is told).
    bool writeMidiLearnFile(const std::string& name);
    const std::string& midiLogFileName() const { return midilogfileName; }
    // The message of a write that failed: what could not be saved.
    static std::string saveFailedMessage(const std::string& what);

private:
    void presentDocumentPicker(std::vector<std::string> typesOrUrls, bool import, bool multiple, int importType);
    void alertSaveFailed(const std::string& what);

    IEditorContext& _context;
    UIViewController& _owner;
    int _importType = -1;
    std::vector<std::string> _importedFiles;
    std::string midilogfileName;
    std::unique_ptr<UIDocumentPickerDelegate> _documentPickerDelegate;
};
