// The UI probe: runs a script of one command a line over a channel of the engine: a root view,
// view rows built into it, fingers, clock ticks, main-queue drains, parameters through the live
// preset, alert answers, PNG renders and a JSON dump of the view tree and the controller log.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIWindow.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIViewBuilder.h"

class CMidiChannel;

class CUiProbe {
public:
    // The help text: every command and what it does.
    static const char* Help();

    // The channel answers set and get (null: they fail). Relative file names are taken from
    // baseFolder (the script's folder) when set.
    CUiProbe(CMidiChannel* channel, std::string baseFolder);
    // The views go first: a control leaving tells the controller, which must still stand;
    // the named views the controller holds leave after the builder the log's names come from.
    ~CUiProbe() {
        m_pRoot.reset();
        m_Editor.setDescriber(nullptr);
    }

    // Runs the script; a bad line stops it with "LINE: reason" on err and false.
    bool RunScript(std::istream& script, std::ostream& out, std::ostream& err);
    // One command (without its line number in error).
    bool RunCommand(const std::string& line, std::ostream& out, std::string& error);

    UIWindow* root() const { return m_pRoot.get(); }
    const CRecordingEditor& editor() const { return m_Editor; }
    // The JSON document of the dump command.
    std::string DumpJson() const;

private:
    std::string resolve(const std::string& path) const;
    bool requireRoot(std::string& error) const;
    UIView* findNamedView(const std::string& name) const;
    void dumpView(const UIView& view, std::string& json, int indent) const;

    CMidiChannel* m_pChannel;
    std::string m_strBase;
    std::shared_ptr<UIWindow> m_pRoot;
    CRecordingEditor m_Editor;
    UIViewBuilder m_Builder;
};
