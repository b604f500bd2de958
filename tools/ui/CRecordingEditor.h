// The stand-in of the editor controller until it exists: it keeps the registries, answers
// with the channel's live preset and records in order what the views and controls ask of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/framework/UIEditorInterface.h"

class CRecordingEditor : public UIEditorInterface {
public:
    explicit CRecordingEditor(CComplexMidiSynthPreset* preset = nullptr) : m_pPreset(preset) {}
    // The named views go first: a control leaving calls back into the log while it still stands.
    ~CRecordingEditor() override { m_Views.clear(); }

    void addLook(const std::string& kind, const std::string& name, std::any look) override;
    std::any getLook(const std::string& kind, const std::string& name) const override;
    void addView(const UIViewPtr& view, const std::string& name) override;
    UIViewPtr getViewWithName(const std::string& name) const override;
    // The name the view is registered under, or "" for none.
    std::string nameOfView(const UIView* view) const;
    void beginEdit(UIView* control) override;
    void endEdit(UIView* control) override;
    void cancelEdit(UIView* control) override;
    void onControlValueChanged(UIView* control) override;
    void addEditor(UIView* control, int parameterIndex) override;
    void removeEditor(UIView* control, int parameterIndex) override;
    UIView* getCurrentMenu() const override { return m_pMenu; }
    void hideMenu(UIView* menu) override;
    void closeDialog(UIView* dialog) override;
    UIView* getEditControl() const override { return m_pEditControl; }
    void addAnimatedControl(UIView* view) override;
    void removeAnimatedControl(UIView* view) override;
    void onMidiMessageReceivedFromUI(const uint8_t* message) override;
    void addMidiListener(UIView* view) override;
    void removeMidiListener(UIView* view) override;
    bool showPopupMenuForControl(UIView* control) override;
    void hidePopupMenuForControl(UIView* control) override;
    void onModulationSourceDragged(int16_t source, int16_t parameterIndex) override;
    void onModulationAmountChanged(int16_t row, float amount) override;
    int getModulationSourceIndex() const override { return m_nModulationSource; }
    // Stores the source and redraws the listeners.
    void setModulationSourceIndex(int source) override;
    void addModulationSourceListener(UIView* view) override { m_SourceListeners.push_back(view); }
    void removeModulationSourceListener(UIView* view) override { std::erase(m_SourceListeners, view); }
    CComplexMidiSynthPreset* getPreset() const override { return m_pPreset; }
    // No render beside it: the preset read as it is.
    void readPreset(const std::function<void(const CLivePresetInterface&)>& read) const override;
    void writePreset(const std::function<void(CLivePresetInterface&)>& write) override;
    UIView* getTopView() const override { return m_pTopView; }
    // Answers with the dialog set for the name (null when none).
    UIView* showDialog(const std::string& name, CChunkInstance* group, CGPoint point, bool isModal, UIView* pushButton,
                       bool useButtonCoordinates) override;
    void onPresetDragged(int presetIndex, UIView* listbox, int row) override;
    // The keyboard's view of the engine, as a test sets it.
    void getPitchBendRange(int& up, int& down) const override {
        up = m_nBendUp;
        down = m_nBendDown;
    }
    void setPitchBendRange(int up, int down) {
        m_nBendUp = up;
        m_nBendDown = down;
    }
    bool getScaleKeyMarks(int scaleIndex, SScaleKeyMarks& marks) override {
        auto it = m_Scales.find(scaleIndex);
        if (it == m_Scales.end()) return false;
        marks = it->second;
        return true;
    }
    void setScaleKeyMarks(int scaleIndex, const SScaleKeyMarks& marks) { m_Scales[scaleIndex] = marks; }
    // Logs the files and answers the position set for the import (-1 until set).
    int importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) override {
        std::string line = "importScaleFiles: " + folder;
        for (const std::string& path : paths) line += " " + path;
        m_Log.push_back(line);
        return m_nScalePosition;
    }
    void setImportedScalePosition(int position) { m_nScalePosition = position; }
    // The waveform menu's sources as a test sets them; loads are logged.
    std::vector<SWaveformMenuEntry> getWaveformMenuEntries(int type) override { return m_WaveformEntries[type]; }
    void setWaveformMenuEntries(int type, std::vector<SWaveformMenuEntry> entries) {
        m_WaveformEntries[type] = std::move(entries);
    }
    // Logs the files and answers waveform number 12 of type 6.
    bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& folder, int& index,
                             int& type) override {
        std::string line = "importWaveformFiles: " + folder;
        for (const std::string& path : paths) line += " " + path;
        m_Log.push_back(line);
        index = 12;
        type = 6;
        return true;
    }
    float getLastVoiceLfoPosition(int) const override { return m_fLfoPosition; }
    void setLastVoiceLfoPosition(float position) { m_fLfoPosition = position; }
    void loadWaveform(int type, int index) override {
        m_Log.push_back("loadWaveform: " + std::to_string(type) + " " + std::to_string(index));
    }
    void setDialog(const std::string& name, UIView* dialog) { m_Dialogs[name] = dialog; }
    // The menus of UIKWMenu are shown and hidden for real.
    void showMenu(UIView* menu, int value) override;
    void onMenuSelected(int tag, int id) override;
    void learnMidiController(int parameterIndex, bool global) override;
    void removeGlobalMidiMapping(int parameterIndex) override;

    // The preset browser's controls: the library and default preset a test sets; the rest logged.
    CPresetManager* getPresetManager() const override { return m_pPresetManager; }
    void setPresetManager(CPresetManager* manager) { m_pPresetManager = manager; }
    std::string getDefaultPreset() const override { return m_strDefaultPreset; }
    void setDefaultPreset(std::string name) { m_strDefaultPreset = std::move(name); }
    void onPresetMetadataChanged(SPresetMetadata* record, UIView* control) override;
    void loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file) override;
    void loadPartialPreset(const std::string& path, CChunkInstance*, const std::string& groupName) override {
        m_Log.push_back("loadPartialPreset:" + path + ":" + groupName);
    }
    bool syncUserFilesWithCloud() override {
        m_Log.push_back("syncUserFilesWithCloud");
        return true;
    }
    void downloadOnlineLibraryFromCloud() override { m_Log.push_back("downloadOnlineLibraryFromCloud"); }
    void SaveSettings() override { m_Log.push_back("SaveSettings"); }
    void importMidiLearnFile() override { m_Log.push_back("importMidiLearnFile"); }
    void exportMidiLearnFile() override { m_Log.push_back("exportMidiLearnFile"); }
    void saveMidiLog() override { m_Log.push_back("saveMidiLog"); }

    bool uploadPresetToOnlineLibrary(bool currentOnly) override {
        m_Log.push_back(std::string("uploadPresetToOnlineLibrary: ") + (currentOnly ? "YES" : "NO"));
        return true;
    }
    // The catalogue's product pictures: the folders a test sets (empty: none); a download is
    // logged and its finish kept for the test to run.
    void setProductPictureFolders(std::string installed, std::string downloaded) {
        m_strInstalledPictures = std::move(installed);
        m_strDownloadedPictures = std::move(downloaded);
    }
    std::string getProductPictureFolder(bool downloaded) const override {
        return downloaded ? m_strDownloadedPictures : m_strInstalledPictures;
    }
    bool downloadProductPicture(const std::string& url, const std::string& path,
                                std::function<void()> finished) override {
        m_Log.push_back("downloadProductPicture: " + url + " " + path);
        m_PictureFinished = std::move(finished);
        return true;
    }
    const std::function<void()>& pictureFinished() const { return m_PictureFinished; }

    void setTopView(UIView* view) { m_pTopView = view; }
    // The menu getCurrentMenu answers until hideMenu.
    void setCurrentMenu(UIView* menu) { m_pMenu = menu; }
    // How a control is named in the log (its tag, say); the class name when unset.
    void setDescriber(std::function<std::string(UIView*)> describe) { m_Describe = std::move(describe); }
    // The views that hear the engine's MIDI, in the order they asked.
    const std::vector<UIView*>& midiListeners() const { return m_MidiListeners; }
    // One line a call: the selector and its arguments.
    const std::vector<std::string>& log() const { return m_Log; }

private:
    std::string describe(UIView* control) const;

    CComplexMidiSynthPreset* m_pPreset;
    CPresetManager* m_pPresetManager = nullptr;
    std::string m_strDefaultPreset;
    UIView* m_pTopView = nullptr;
    UIView* m_pEditControl = nullptr;
    UIView* m_pMenu = nullptr;
    int m_nModulationSource = 0;
    std::vector<UIView*> m_SourceListeners;
    std::map<std::pair<std::string, std::string>, std::any> m_Looks;
    std::map<std::string, UIViewPtr> m_Views;
    std::map<std::string, UIView*> m_Dialogs;
    std::function<std::string(UIView*)> m_Describe;
    std::vector<UIView*> m_MidiListeners;
    int m_nBendUp = 2, m_nBendDown = 2;
    int m_nScalePosition = -1;
    float m_fLfoPosition = -1.0f;
    std::map<int, std::vector<SWaveformMenuEntry>> m_WaveformEntries;
    std::map<int, SScaleKeyMarks> m_Scales;
    std::vector<std::string> m_Log;
    std::string m_strInstalledPictures, m_strDownloadedPictures;
    std::function<void()> m_PictureFinished;
};
