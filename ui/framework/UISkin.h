// One complete layout of the editor for a device size and art theme: its name, design size
// and device family, and how it builds its view tree (from its view rows) and its dialogs.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UIViewBuilder.h"

class CChunkInstance;
class UIEditorInterface;

struct SSkinInfo {
    std::string name;  // the skin's class name
    int width = 0;     // design size in points
    int height = 0;
    bool standaloneSkin = false;
    bool iPhoneSkin = false;
    bool iPadSkin = false;
    // The skin's view rows: a file of the installed resource folder (an absolute path is taken
    // as it is); none builds an empty root.
    std::string rowsFile;
    // Or the rows compiled into the program, and the file name their errors name.
    const char* rowsText = nullptr;
    std::string rowsSource = {};
};

class UISkin {
public:
    UISkin(UIEditorInterface* controller, SSkinInfo info)
        : _controller(controller), m_Info(std::move(info)), m_Builder(controller) {}
    virtual ~UISkin() = default;

    // The root view of the design size with the skin's rows built into it, or the rows' own root
    // when they make one UIFrame and nothing else; null with the reason when the rows are refused.
    virtual std::shared_ptr<UIFrame> createView(std::string& error);
    // The named dialog from the skin's rows, its controls bound inside the group and modal as
    // asked; null for a name the skin does not know (the reason in error).
    virtual std::shared_ptr<UIDialogContainer> createDialog(const std::string& name, CChunkInstance* group,
                                                            bool isModal);
    std::shared_ptr<UIDialogContainer> createDialog(const std::string& name, CChunkInstance* group, bool isModal,
                                                    std::string& error);

    const std::string& name() const { return m_Info.name; }
    int width() const { return m_Info.width; }
    int height() const { return m_Info.height; }
    bool standaloneSkin() const { return m_Info.standaloneSkin; }
    bool iPhoneSkin() const { return m_Info.iPhoneSkin; }
    bool iPadSkin() const { return m_Info.iPadSkin; }
    UIEditorInterface* controller() const { return _controller; }
    // The rows compiled in (null when the skin reads a file or has none) and their file name.
    const char* rowsText() const { return m_Info.rowsText; }
    const std::string& rowsSource() const { return m_Info.rowsSource; }
    // What the rows said of a view this skin built (its class, view name and tags), for as long
    // as the view lives; null for any other view.
    const SBuiltView* info(const UIView* view) const { return m_Builder.info(view); }
    // The registry entries the skin's rows registered (UIViewBuilder::registeredLooks).
    const std::map<std::pair<std::string, std::string>, std::string>& registeredLooks() const {
        return m_Builder.registeredLooks();
    }

protected:
    UIEditorInterface* _controller;

private:
    // The rows file, found in the installed resource folder unless its path is absolute.
    bool rowsPath(std::string& path, std::string& error) const;
    // The rows compiled in, or those of the rows file.
    bool rows(std::string& text, std::string& source, std::string& error) const;

    SSkinInfo m_Info;
    // One builder for the root and the dialogs, which keeps what it made.
    UIViewBuilder m_Builder;
};
