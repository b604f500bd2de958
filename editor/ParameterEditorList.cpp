// The controls bound to one tag number: each shows the tag's value, and a change made by one of
// them is pushed into the others.
#include "editor/ParameterEditorList.h"

#include <algorithm>

#include "ui/framework/UIBaseControl.h"

void ParameterEditorList::addEditor(UIView* control) {
    if (control != nullptr && !contains(control)) m_Editors.push_back(control);
}

void ParameterEditorList::removeEditor(UIView* control) {
    m_Editors.erase(std::remove(m_Editors.begin(), m_Editors.end(), control), m_Editors.end());
}

bool ParameterEditorList::contains(const UIView* control) const {
    return std::find(m_Editors.begin(), m_Editors.end(), control) != m_Editors.end();
}

void ParameterEditorList::setValue(int tag, float value, const UIView* except, bool forceRedraw) const {
    for (UIView* view : m_Editors) {
        if (view == except) continue;
        auto* control = dynamic_cast<UIBaseControl*>(view);
        if (control == nullptr) continue;
        control->setControlTag(tag);
        if (control->getControlValue() != value || forceRedraw) {
            control->setControlValue(value);
            control->setNeedsDisplay();
        }
    }
}
