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

class UIDialogContainer;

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

    // False with "FILE:LINE: reason" (or "FILE: reason") in error; nothing is built then. The
    // dialogs of the rows are checked but not built.
    bool buildFile(const std::string& path, UIView& parent, std::string& error);
    bool buildText(const std::string& text, const std::string& source, UIView& parent, std::string& error);
    // The dialog of that name in the rows, modal or not whatever its row says, with its named
    // views in its own table; null with the reason (none when the rows have no such dialog).
    // The rows' registry entries serve the dialog without being registered again.
    std::shared_ptr<UIDialogContainer> buildDialogFromFile(const std::string& path, const std::string& name,
                                                           bool isModal, std::string& error);
    std::shared_ptr<UIDialogContainer> buildDialog(const std::string& text, const std::string& source,
                                                   const std::string& name, bool isModal, std::string& error);
    // The parameter group that the controls made from now on are bound inside (null: the
    // preset's root group).
    void setParameterGroup(CChunkInstance* group) { m_pGroup = group; }

    // The rows of a text, parsed once for every build from the same source while it gives the
    // same text (a few sources are kept, those built from last); null with the reason (no source
    // named) when the text is refused. The rows depend on nothing else: the rows an include names
    // are compiled in, and their first registration stays.
    static std::shared_ptr<const CViewRows> parsedRows(const std::string& text, const std::string& source,
                                                       std::string& error);

    // The whole file; false with "PATH: cannot be read".
    static bool readFile(const std::string& path, std::string& text, std::string& error);

    // Null for a view this builder did not make.
    const SBuiltView* info(const UIView* view) const;
    // The registry entries this builder registered, by kind and name, each as the values of the
    // row that registered it last: what a skin's registries hold, in a form that compares.
    const std::map<std::pair<std::string, std::string>, std::string>& registeredLooks() const {
        return m_RegisteredLooks;
    }

private:
    struct SPlanned {
        const SViewRow* row;
        const SViewClass* viewClass;
        CViewArgs args;
        std::vector<SPlanned> children;
    };
    using LookKey = std::pair<std::string, std::string>;
    using LookMap = std::map<LookKey, std::any>;
    // The rows checked whole: the looks in row order, the views, and the dialogs by name.
    struct SPlan {
        std::vector<std::pair<std::pair<std::string, std::string>, std::any>> looks;
        std::vector<std::string> lookValues;  // each look's values as its row gives them
        std::vector<SPlanned> views;
        std::map<std::string, SPlanned> dialogs;
    };
    // Every row checked; the looks that rows took from the controller rather than from rows above
    // them are added to editorLooks, in row order.
    bool planAll(const CViewRows& rows, SPlan& out, std::vector<LookKey>* editorLooks, std::string& error);
    // What a build needs of rows planAll passed before: their looks made anew, and their views or
    // the named dialog; false (with nothing said) when anything refuses, for planAll to tell why.
    bool planChecked(const CViewRows& rows, const std::vector<LookKey>& editorLooks, const std::string* dialog,
                     SPlan& out);
    // The rows of the text (parsedRows), planned; the error names the source.
    bool prepare(const std::string& text, const std::string& source, const std::string* dialog,
                 std::shared_ptr<const CViewRows>& rows, SPlan& planned, std::string& error);
    bool plan(const SViewRow& row, LookMap& looks, std::vector<SPlanned>& out, std::vector<LookKey>* editorLooks,
              std::string& error);
    // Made, attached to the parent when there is one, its named views also in the dialog's table.
    // A plan is made once: its arguments are handed to the class as they are, with the parent.
    UIViewPtr make(SPlanned& planned, UIView* parent, UIDialogContainer* dialog, std::string& error);
    // A builder that builds again (a skin's dialogs) keeps no entries of views that are gone.
    void forgetReleasedViews();

    UIEditorInterface* m_pEditor;
    CChunkInstance* m_pGroup = nullptr;
    std::map<const UIView*, std::pair<std::weak_ptr<UIView>, SBuiltView>> m_Built;
    std::map<std::pair<std::string, std::string>, std::string> m_RegisteredLooks;
};
