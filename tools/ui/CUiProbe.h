// The UI probe: runs a script of one command a line over a channel of the engine: a root view,
// view rows built into it, fingers, clock ticks, main-queue drains, parameters through the live
// preset, alert answers, PNG renders and a JSON dump of the view tree and the controller log.
// Views answer to a recording stand-in of the controller, or, after the editor command, to the
// real editor controller over an instrument unit of its own.
#pragma once

#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIWindow.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UISkin.h"
#include "ui/framework/UIViewBuilder.h"

class IEditorController;
class CComplexMidiSynthPreset;
class CChannelInterface;

class CUiProbe {
public:
    // The help text: every command and what it does.
    static const char* Help();

    // The channel answers set and get (null: they fail). Relative file names are taken from
    // baseFolder (the script's folder) when set.
    CUiProbe(CChannelInterface* channel, std::string baseFolder);
    ~CUiProbe();
    CUiProbe(const CUiProbe&) = delete;
    CUiProbe& operator=(const CUiProbe&) = delete;

    // Runs the script; a bad line stops it with "LINE: reason" on err and false.
    bool RunScript(std::istream& script, std::ostream& out, std::ostream& err);
    // One command (without its line number in error).
    bool RunCommand(const std::string& line, std::ostream& out, std::string& error);

    UIWindow* root() const { return m_pRoot.get(); }
    const CRecordingEditor& editor() const { return m_Editor; }
    // The real editor controller after the editor command, or the attached one, else null.
    IEditorController* controller() const { return m_pController ? m_pController.get() : m_pAttached; }
    // Drives a running app instead: its window and its editor controller, neither owned. The
    // commands that make a root or an editor leave the app's alone and start the probe's own.
    void attach(std::shared_ptr<UIWindow> window, IEditorController* controller);
    // The JSON document of the dump command.
    std::string DumpJson() const;
    // Whether the root shows a view of that name or class, as the dump names them: in the tree,
    // neither it nor a view above it hidden.
    bool ShowsView(const std::string& nameOrClass) const;

private:
    // A new root window of that size on a screen of that scale; the clock restarts at 0 and the
    // main queue empties.
    void newRoot(double width, double height, double scale);
    std::string resolve(const std::string& path) const;
    bool requireRoot(std::string& error) const;
    bool startEditor(const std::vector<std::string>& words, std::string& error);
    // The live preset that set and get use: the editor's once it exists, else the channel's.
    CComplexMidiSynthPreset* preset() const;
    UIView* findNamedView(const std::string& name) const;
    // What the rows said of the view: the probe's rows, the editor's or the skin's; null for a
    // view no rows made.
    const SBuiltView* builtInfo(const UIView& view) const;
    // The class and the name (empty: none) the dump gives the view.
    std::pair<std::string, std::string> identity(const UIView& view) const;
    // The record of a view and its subtree; a view that is not in the tree (a page its tab view
    // does not show) is placed at the given origin, its parent's in the root's coordinates.
    nlohmann::ordered_json dumpView(const UIView& view, const CGPoint* detachedAt = nullptr) const;

    CChannelInterface* m_pChannel;
    std::string m_strBase;
    std::shared_ptr<UIWindow> m_pRoot;
    CRecordingEditor m_Editor;
    UIViewBuilder m_Builder;
    std::unique_ptr<IEditorController> m_pController;
    IEditorController* m_pAttached = nullptr;
    // The builder of rows once the real editor answers the views.
    std::unique_ptr<UIViewBuilder> m_pEditorBuilder;
    // The skin of the skin command, whose views answer to the recording controller.
    std::unique_ptr<UISkin> m_pSkin;
};
