// The controls bound to one tag number: each shows the tag's value, and a change made by one of
// them is pushed into the others.
#pragma once

#include <vector>

class UIView;

class ParameterEditorList {
public:
    // A control is listed once, however often it is added.
    void addEditor(UIView* control);
    // Every occurrence; a control that is not listed changes nothing.
    void removeEditor(UIView* control);
    void removeAllEditors() { m_Editors.clear(); }
    bool contains(const UIView* control) const;
    const std::vector<UIView*>& editors() const { return m_Editors; }
    bool empty() const { return m_Editors.empty(); }

    // The value of tag number `tag` reaches every listed control but `except`: it takes the tag
    // as its current one and, when the value differs or a redraw is forced, the value and a
    // redraw.
    void setValue(int tag, float value, const UIView* except, bool forceRedraw) const;

private:
    std::vector<UIView*> m_Editors;
};
