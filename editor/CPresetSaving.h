// Saving the live preset and managing the current one (save, save as, rename, delete,
// favourites, default, share), and the file dialog they pick names in, with the kind of pick the
// dialog was opened for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CDialogTable;
class CPresetBrowser;
class IEditorContext;
class UIEditorInterface;
class UIView;
class UIViewController;
struct SPresetMetadata;

class CPresetSaving {
public:
    // The title of the saving's questions and messages.

    // What the controller keeps that the saving reads and changes: the current record and its
    // key (the loads set them too), whether a load has started, the views bound by name.
    struct SLinks {
        SPresetMetadata*& record;
        int64_t& key;
        const bool& loadingStarted;
        const std::shared_ptr<UIView>& presetMenu;
        const std::shared_ptr<UIView>& saveButton;
        const std::shared_ptr<UIView>& presetList;
        // Bound while the file dialog is open; let go when it closes.
        std::shared_ptr<UIView>& fileName;
        std::shared_ptr<UIView>& fileFolders;
        const std::shared_ptr<UIView>& fileBanks;
    };

    // The dialog is shown and closed through the editor, the share sheet and the bank's question
    // presented from the owner; the browser shows what a save changed.
    CPresetSaving(IEditorContext& context, UIViewController& owner, UIEditorInterface& editor,
                  const CDialogTable& dialogs, CPresetBrowser& browser, SLinks links)
        : _context(context), _owner(owner), _editor(editor), _dialogs(dialogs), _browser(browser), _links(links) {}
    CPresetSaving(const CPresetSaving&) = delete;
    CPresetSaving& operator=(const CPresetSaving&) = delete;

    void startSavePreset(bool saveAs);
    // ".tvpr" added unless the path ends with it; an existing file is asked about first, and the
    // answer writes the sound of the moment it was asked, or, when another was loaded meanwhile,
    // tells so and writes nothing.
    void savePreset(const std::string& path);
    // The file first: only a file that was written gets its record added or updated (with the
    // file's time); a failed write is told and leaves the library and the preset's name alone.
    // The texts and values written are the live preset's at one instant, between loads.
    bool completeSavePreset(const std::string& path);
    // The browser's fields written into the live preset's texts.
    void onBeforePresetSaved(bool unused);
    void startRenameCurrentPreset();
    // Refused (and told) when the target holds another file or the record has gone; from the
    // dialog, also when another sound was loaded while it was open.
    bool renameCurrentPreset(const std::string& path);
    void deleteCurrentPreset();
    void addCurrentPresetToFavourites();
    void removeCurrentPresetFromFavourites();
    void setCurrentPresetAsDefault();
    // The dialog opens listing the initial folder: a bank of the folder menu is chosen in it.
    void showFileDialog(const std::string& title, const std::string& initialPath, int type);
    void fileDialogNewFolder();
    // Creates the bank from the typed name; false when the name is refused or the folder not made.
    bool createFileDialogBank(const std::string& name);
    void onCloseSaveFileDialog(int command);
    void fileDialogFolderChanged();
    void fileDialogFileSelected();
    int fileDialogType() const { return _dialogType; }
    // The name "Save Preset As" proposes after the current one ("Bass" → "Bass 2"); empty
    // when it proposes none.
    static std::string proposedSaveAsName(const std::string& name);

private:
    // The sound a question or the file dialog is about, as it stood when the user asked: the
    // preset's count of sound changes (each load applied, and each group the user pastes or
    // resets; a knob's edit does not count) and whether a load was under way or not yet shown
    // then. The question and the dialog are modal: only a load changes the count under them.
    struct SAskedSound {
        uint32_t changes = 0;
        bool loading = false;
    };
    SAskedSound askedSound() const;
    // Whether the live sound is another than the one asked about: a load under way when asked,
    // one applied since, or one writing the texts now.
    bool soundChanged(const SAskedSound& asked) const;
    // The alert that the sound changed while the user was asked (during: "the question was
    // open", ...) and that nothing was done.
    void alertSoundChanged(const std::string& during, const std::string& nothingDone);
    void savePreset(const std::string& path, const SAskedSound& asked, const char* during);
    bool completeSavePreset(const std::string& path, const SAskedSound& asked, const char* during);
    void changeCurrentPresetFavourite(bool favourite);
    // The alert of a write that failed: what could not be saved.
    void alertSaveFailed(const std::string& what);

    IEditorContext& _context;
    UIViewController& _owner;
    UIEditorInterface& _editor;
    const CDialogTable& _dialogs;
    CPresetBrowser& _browser;
    SLinks _links;
    int _dialogType = 0;
    // The sound the open file dialog is about.
    SAskedSound _dialogAsked;
};
