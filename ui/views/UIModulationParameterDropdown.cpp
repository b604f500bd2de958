// The target parameter of a modulation slot: its name, "--" for none, and a menu of every parameter
// that can be modulated, one sub-menu per run of a parameter group.
#include "ui/views/UIModulationParameterDropdown.h"

#include <cstring>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "foundation/SParameterGroup.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

namespace {

// A parameter's display name without its group's name and colon.
std::string NameInGroup(const SParameterDefinition& d, const SParameterGroup& g) {
    const size_t n = std::strlen(g.name);
    if (std::strncmp(d.name, g.name, n) != 0 || d.name[n] != ':') return d.name;
    const char* rest = d.name + n + 1;
    while (*rest == ' ') ++rest;
    return rest;
}

}  // namespace

UIModulationParameterDropdown::UIModulationParameterDropdown(CGRect frame, UIImageListPtr backgroundImage,
                                                             CChunkInstance* group, const char* tag,
                                                             UIEditorInterface* editor, std::string viewName,
                                                             UIStylePtr backgroundStyle)
    : UIDropdown(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName),
                 std::move(backgroundStyle)) {
    setOpaque(false);
}

std::string UIModulationParameterDropdown::displayText() const {
    const int k = static_cast<int>(_controlValue);
    if (k == 0) return "--";
    const char* name = _preset != nullptr ? _preset->GetParameterName(k) : nullptr;
    return name != nullptr ? name : "";
}

void UIModulationParameterDropdown::drawRect(CGRect) {
    if (_backgroundStyle) _backgroundStyle->drawText(displayText(), bounds());
}

void UIModulationParameterDropdown::populateTargetMenu() {
    if (_menu) return;
    SMenuLooks looks = menuLooks();
    const char* title = _preset != nullptr ? _preset->GetParameterName(getControlTag()) : nullptr;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string(title != nullptr ? title : ""));
    _menu->addMenuItem("--", 0);
    const CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    if (master == nullptr) return;
    // The parameters in index order: a run of one group is one sub-menu; parameters that take
    // no modulation do not end a run, a parameter of no group does. The definitions know only
    // top-level groups, so every group is a sub-menu of the root.
    const SParameterGroup* previous = nullptr;
    std::shared_ptr<UIKWMenu> current;
    for (int i = 0; i < master->GetNumberOfParameters(); ++i) {
        const SParameterDefinition* d = master->GetParameter(i);
        if (d == nullptr || d->numberOfModulators < 1) continue;
        const SParameterGroup* g = d->pGroup;
        if (g == nullptr) {
            previous = nullptr;
            continue;
        }
        if (g != previous || !current) {
            current = UIKWMenu::initWithParent(_menu.get(), looks, std::string(g->name));
            _menu->addSubMenu(current, g->name);
        }
        current->addMenuItem(NameInGroup(*d, *g), i);
        previous = g;
    }
}

void UIModulationParameterDropdown::handleSingleTap(UIGestureRecognizer*) {
    populateTargetMenu();
    if (_controller == nullptr) return;
    if (_menu->isVisible()) {
        _controller->hideMenu(_menu.get());
        return;
    }
    _popupMenuShown = true;
    _controller->showMenu(_menu.get(), static_cast<int>(_controlValue));
}

bool UIModulationParameterDropdown::updateValueFromMenu(UIView* view) {
    const auto* menu = dynamic_cast<UIKWMenu*>(view);
    const SMenuItem* item = menu != nullptr ? menu->selectedItem() : nullptr;
    if (item == nullptr) return false;
    // No edit is opened, so the choice makes no undo step.
    setControlValue(static_cast<float>(item->id));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
    setNeedsDisplay();
    return true;
}
