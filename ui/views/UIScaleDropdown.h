// The tuning scale of the preset or of the whole instrument as a dropdown whose menu ends with
// the import and export of scales; Scala files dropped on it are saved among the user's scales,
// imported and selected as one edit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIDropInteraction.h"
#include "ui/framework/UIDropdown.h"

class DropScalaFile;

class UIScaleDropdown : public UIDropdown, public UIDropInteractionDelegate {
public:
    static constexpr int kImportScales = -1;
    static constexpr int kExportScales = -2;

    UIScaleDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                    UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle);

    const char* className() const override { return "UIScaleDropdown"; }

    // The dropdown's menu, then the two commands.
    void populateScaleMenu();
    void handleSingleTap(UIGestureRecognizer* recognizer) override;
    bool updateValueFromMenu(UIView* menu) override;

    bool canHandleSession(const std::shared_ptr<UIDropSession>& session) override;
    void performDrop(const std::shared_ptr<UIDropSession>& session) override;
    // Saves the files under the names offered ("NAME.scl"), imports them and selects the first
    // scale placed. A name that climbs folders ("..") is refused with a message.
    void saveDroppedScales(const std::vector<std::shared_ptr<DropScalaFile>>& files,
                           const std::vector<std::string>& suggestedNames);

private:
    // Takes the scale list again, as an import left it.
    void refreshScales();

    std::shared_ptr<UIDropInteraction> _dropInteraction;
};
