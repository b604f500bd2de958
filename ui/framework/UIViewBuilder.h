// Builds views from view rows into a parent: checks every row against the registry first, so
// that a malformed file builds nothing, then registers its looks with the controller and makes
// its views in row order, children inside their parent.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/CViewRows.h"
#include "ui/framework/UIViewRegistry.h"

// What the builder knows of a view it made.
struct SBuiltView {
    std::string className;
    std::string viewName;
    std::vector<std::string> tags;
    std::string group;
    int line = 0;
};

class UIViewBuilder {
public:
    explicit UIViewBuilder(UIEditorInterface* editor) : m_pEditor(editor) {}

    // False with "FILE:LINE: reason" (or "FILE: reason") in error; nothing is built then.
    bool buildFile(const std::string& path, UIView& parent, std::string& error);
    bool buildText(const std::string& text, const std::string& source, UIView& parent, std::string& error);

    // Null for a view this builder did not make.
    const SBuiltView* info(const UIView* view) const;

private:
    struct SPlanned {
        const SViewRow* row;
        const SViewClass* viewClass;
        CViewArgs args;
        std::vector<SPlanned> children;
    };
    bool plan(const SViewRow& row, std::map<std::pair<std::string, std::string>, std::any>& looks,
              std::vector<SPlanned>& out, std::string& error);
    bool make(const SPlanned& planned, UIView& parent, std::string& error);

    UIEditorInterface* m_pEditor;
    std::map<const UIView*, std::pair<std::weak_ptr<UIView>, SBuiltView>> m_Built;
};
