// The UI probe: runs a script of one command a line over a channel of the engine: a root view, view
// rows built into it, fingers, clock ticks, main-queue drains, parameters through the live preset,
// alert answers, PNG renders and a JSON dump of the view tree and the controller log.
#include "tools/ui/CUiProbe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "skins/SkinRegistry.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIInspectable.h"
#include "ui/framework/UIMultiview.h"

namespace {

// The finger that tap and drag use.
constexpr int kGestureFinger = 0;
// How long a tap holds the finger down, and the steps of a drag.
constexpr double kTapSeconds = 0.05;
constexpr double kDragStepsPerSecond = 60.0;

// The command forms appear here and again in the "expected:" texts of RunCommand and startEditor;
// a changed command needs both.
const char kHelp[] =
    "usage: mirovel-ui SCRIPT     runs the script, one command a line\n"
    "       mirovel-ui -          reads the script from standard input\n"
    "       mirovel-ui --help     this text\n"
    "\n"
    "Commands (blank lines and lines starting with # are skipped; coordinates are the root's,\n"
    "in points; file names are taken from the script's folder):\n"
    "  root W H [SCALE]          a new root view of W by H points on a screen of scale 1 or 2\n"
    "                            (default 1); starts the clock at 0 and empties the main queue\n"
    "  editor W H [SCREEN_W SCREEN_H]\n"
    "                            the instrument unit and its editor controller, its view W by H\n"
    "                            points in a new root of that size on a screen of SCREEN_W by\n"
    "                            SCREEN_H points (default: the device model's); the fit rule\n"
    "                            picks the skin. From then on the commands drive the real\n"
    "                            editor: rows build into its skin's root view, set and get use\n"
    "                            its unit's preset, png and dump see its views\n"
    "  skin CLASS [SCALE]        a new root of the skin's design size (scale as for root) with\n"
    "                            the skin's whole view tree built into it over the recording\n"
    "                            controller\n"
    "  rows FILE                 builds the view rows of FILE into the root\n"
    "  dialog FILE NAME X Y [modal]  builds the dialog NAME of the rows of FILE and shows it at\n"
    "                            X,Y (-1 centres), over a grey cover when modal\n"
    "  show NAME X Y [modal]     the editor opens its skin's dialog NAME at X,Y (-1 centres) as\n"
    "                            a tap on the dialog's button does, modal when asked; after\n"
    "                            skin CLASS, that skin builds its dialog over the recording\n"
    "                            controller\n"
    "  down ID X Y               puts finger ID down at X,Y\n"
    "  move ID X Y               moves finger ID to X,Y\n"
    "  up ID X Y                 lifts finger ID at X,Y\n"
    "  tap X Y                   a finger down and up at X,Y, 0.05 s apart\n"
    "  drag X1 Y1 X2 Y2 SECONDS  a finger down at X1,Y1, moved in 1/60 s steps to X2,Y2 over\n"
    "                            SECONDS, and lifted there\n"
    "  tick SECONDS              runs what waits on the main queue, then advances the clock:\n"
    "                            timers, recognisers and animations run\n"
    "  drain                     runs what waits on the main queue\n"
    "  set TAG VALUE             sets the parameter of the control tag in the live preset\n"
    "  get TAG                   prints \"TAG VALUE\" with the parameter's value\n"
    "  answer BUTTON             taps the button of that title on the open alert\n"
    "  png FILE [VIEWNAME]       renders the root, or the named view, at the screen scale\n"
    "  dump FILE                 writes the view tree and the controller log as JSON: \"views\"\n"
    "                            (each node's class, name, frame [x, y, w, h] in the root's\n"
    "                            coordinates, tag, value, image_frame (the strip frame it drew\n"
    "                            last), redraws, hidden and children; a tab view lists all its\n"
    "                            pages in order, those it does not show hidden) and\n"
    "                            \"log\" (what the views asked of the recording controller, in\n"
    "                            order), \"skin\" (the editor's skin: name, index, scale;\n"
    "                            null without the editor), \"preset\" (the editor's preset name,\n"
    "                            or null), \"alert\" (the open alert's title and message, or\n"
    "                            null) and \"looks\" (the registries the rows registered: by\n"
    "                            kind and name, the values of the row that registered it last)\n"
    "\n"
    "A bad line stops the script with its number and the reason, and the exit status is 1.\n"
    "The channel is started from the installed resources (MIROVEL_RESOURCE_ROOT, else\n"
    "share/mirovel beside the program or beside its folder).\n";

// Splits at white space and knows no quotes, so a file name with a space becomes two words and
// fails the word count of its command.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The whole word has to be a number: "12x" stops the conversion early and is refused, as are
// "inf", "nan" and a value too large for a double. The value may have been overwritten even when
// this returns false.
bool ToNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ToInt(const std::string& text, int& value) {
    // Nine characters at most keep the number within an int: the largest accepted is 999999999, so
    // no overflow test is needed after strtol.
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size()) return false;
    value = static_cast<int>(v);
    return true;
}

// The dump is a JSON document of the library's, its members in the order they are added.
using DumpValue = nlohmann::ordered_json;

// A number as the dump shows it: six significant digits, a whole number without a fraction, and
// null for a value that is not finite, which JSON cannot hold.
DumpValue DumpNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    // The printed text is read back so that the rounding carries over to the JSON number:
    // 0.100000001 becomes 0.1 and 1234567 becomes 1234570.
    const double shown = std::strtod(text, nullptr);
    // The limit keeps the cast well inside int64_t, and minus zero comes out as a plain 0. Larger
    // whole numbers stay doubles.
    if (shown == std::trunc(shown) && std::fabs(shown) < 1e15) return static_cast<int64_t>(shown);
    return shown;
}

// A text or any other value of the dump as JSON: the bytes of a text that are not UTF-8 as
// U+FFFD, so that the dump is always JSON.
std::string Quoted(const DumpValue& value) { return value.dump(-1, ' ', false, DumpValue::error_handler_t::replace); }

// A value's text on one line: members and elements after ", ", keys before ": ". A "children"
// array of views puts each view on a line of its own, indented by two more than its parent.
void LayOut(const DumpValue& value, std::string& out, int indent) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Quoted(key) + ": ";
            // Only a filled array gets lines of its own; an empty one prints as [] on its parent's
            // line. With indent 2, the children start at column 4 and the closing bracket returns
            // to column 2.
            if (key == "children" && member.is_array() && !member.empty()) {
                out += "[\n";
                for (size_t i = 0; i < member.size(); ++i) {
                    out += std::string(static_cast<size_t>(indent + 2), ' ');
                    LayOut(member[i], out, indent + 2);
                    out += i + 1 < member.size() ? ",\n" : "\n";
                }
                out += std::string(static_cast<size_t>(indent), ' ') + "]";
            } else {
                // The indent is passed on unchanged, because a value on the same line does not go
                // deeper; it matters only if a "children" array turns up further down.
                LayOut(member, out, indent);
            }
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ", ";
            LayOut(value[i], out, indent);
        }
        out += ']';
    } else {
        out += Quoted(value);
    }
}

// Elements or members each on a line of their own, indented by pad; the closing bracket follows
// the last on its line (close) or stands on a line of its own at the outer indent.
void LayOutLines(const DumpValue& value, std::string& out, const std::string& pad, const std::string& close) {
    const bool object = value.is_object();
    out += object ? '{' : '[';
    bool first = true;
    // For an array, items() gives the position as the key, which is why the key is written for
    // objects only.
    for (const auto& [key, member] : value.items()) {
        out += (first ? "\n" : ",\n") + pad;
        first = false;
        if (object) out += Quoted(key) + ": ";
        LayOut(member, out, static_cast<int>(pad.size()));
    }
    // An empty value closes right after its opening bracket, as [] or {}, whatever close holds.
    out += value.empty() ? "" : close;
    out += object ? '}' : ']';
}

}  // namespace

const char* CUiProbe::Help() { return kHelp; }

// The recording controller starts with the channel's preset, or with none when there is no
// channel, and the builder gets that controller's address, so views built by m_Builder report to
// m_Editor.
CUiProbe::CUiProbe(CChannelInterface* channel, std::string baseFolder)
    : m_pChannel(channel),
      m_strBase(std::move(baseFolder)),
      m_Editor(channel != nullptr ? channel->GetPreset() : nullptr),
      m_Builder(&m_Editor) {
    // The log names a view by its first tag, then by its registered name, then by its row's class.
    // A control with the tags "a" and "b" is logged as "a". A view m_Builder did not build falls
    // back to its own class name.
    m_Editor.setDescriber([this](UIView* view) {
        const SBuiltView* info = m_Builder.info(view);
        if (info == nullptr) return std::string(view->className());
        if (!info->tags.empty()) return info->tags.front();
        return info->viewName.empty() ? info->className : info->viewName;
    });
}

// The views go first: a control leaving tells the controller, which must still stand; the named
// views the recording controller holds leave after the builder the log's names come from.
CUiProbe::~CUiProbe() {
    m_pRoot.reset();
    // The describer looks views up in m_Builder, so it is dropped before the members are
    // destroyed. A view that still reports after this is logged by its class name.
    m_Editor.setDescriber(nullptr);
}

// Points the probe at a window and controller made elsewhere. Unlike newRoot, it leaves the clock,
// the main queue and the screen scale as they are, and it keeps the controller only as a plain
// pointer, so the controller must outlive its use here.
void CUiProbe::attach(std::shared_ptr<UIWindow> window, IEditorController* controller) {
    // The builder holds the address of the controller's editor, so it goes before the controller
    // does.
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pSkin.reset();
    m_pRoot = std::move(window);
    m_pAttached = controller;
    // The recording controller's top view is a plain pointer to the earlier root, which may just
    // have been released.
    m_Editor.setTopView(nullptr);
    // Without a controller there is no editor builder, and rows are then built by m_Builder.
    if (controller != nullptr) m_pEditorBuilder = std::make_unique<UIViewBuilder>(&controller->editor());
}

// Everything tied to the earlier root is released first, from the builder down to the skin, and
// only then are the shared clock, queue and animations reset. The other way round, views on their
// way out could leave work behind for the new root.
void CUiProbe::newRoot(double width, double height, double scale) {
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pAttached = nullptr;
    m_pRoot.reset();
    m_pSkin.reset();
    UIScreen::mainScreen().setScale(scale);
    // A manual clock makes runs repeatable: in this code it moves on only when tap, drag or tick
    // advances it.
    platform::MediaClock::shared().setManual(0.0);
    // The waiting blocks are discarded, not run, since they were posted for views that are gone.
    DispatchQueue::main().clear();
    UIView::forgetRunningAnimations();
    m_pRoot = std::make_shared<UIWindow>(CGRectMake(0, 0, width, height));
    m_pRoot->setBackgroundColor(UIColor::blackColor());
    m_Editor.setTopView(m_pRoot.get());
}

// An absolute path stays as it is, and so does every path when there is no base folder. With the
// base "scripts", "a.png" becomes "scripts/a.png".
std::string CUiProbe::resolve(const std::string& path) const {
    if (path.empty() || path[0] == '/' || m_strBase.empty()) return path;
    return m_strBase + "/" + path;
}

bool CUiProbe::requireRoot(std::string& error) const {
    if (m_pRoot) return true;
    error = "no root view yet (root W H [SCALE] or editor W H comes first)";
    return false;
}

// Stops at the first command that fails; what the earlier ones did, files included, stays. Blank
// and comment lines are counted too, so the number reported is the line's place in the script.
bool CUiProbe::RunScript(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        // A script with CRLF line ends keeps the CR after getline. It would otherwise reach the
        // last word or the button title of answer.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        if (!RunCommand(line, out, error)) {
            err << number << ": " << error << "\n";
            return false;
        }
    }
    return true;
}

// Each command checks its word count first, then its root and numbers, then acts, and returns from
// its own block. False always comes with a reason in error, which RunScript prints.
bool CUiProbe::RunCommand(const std::string& line, std::ostream& out, std::string& error) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& command = w[0];
    // Returns false so that a command can leave with "return usage(...)". The form is copied into
    // error, so a temporary string may be passed.
    auto usage = [&](const char* form) {
        error = std::string("expected: ") + form;
        return false;
    };
    // Reads count words from position first without checking the length, so the word count must be
    // tested before the call. For dialog, numbers(3, 2, p) reads X and Y from w[3] and w[4].
    auto numbers = [&](size_t first, size_t count, double* values) {
        for (size_t i = 0; i < count; ++i) {
            if (!ToNumber(w[first + i], values[i])) {
                error = "\"" + w[first + i] + "\" is not a number";
                return false;
            }
        }
        return true;
    };

    if (command == "root") {
        // The third value is the default scale. "root 320 480" has three words, so two numbers are
        // read and the scale stays 1.
        double v[3] = {0, 0, 1};
        if (w.size() < 3 || w.size() > 4) return usage("root W H [SCALE]");
        if (!numbers(1, w.size() - 1, v)) return false;
        if (v[0] < 1 || v[1] < 1 || v[0] > 8192 || v[1] > 8192) {
            error = "the root must be 1 to 8192 points wide and high";
            return false;
        }
        if (v[2] != 1 && v[2] != 2) {
            error = "the screen scale is 1 or 2";
            return false;
        }
        // Reached only after all checks, so a refused root command leaves the earlier root
        // standing.
        newRoot(v[0], v[1], v[2]);
        return true;
    }
    if (command == "skin") {
        double scale = 1;
        if (w.size() < 2 || w.size() > 3) return usage("skin CLASS [SCALE]");
        if (w.size() == 3 && (!numbers(2, 1, &scale) || (scale != 1 && scale != 2))) {
            error = "the screen scale is 1 or 2";
            return false;
        }
        // The skin is made before the root because its design size sets the root's size. An
        // unknown class is refused while the earlier root still stands.
        std::unique_ptr<UISkin> skin = CreateSkin(w[1], &m_Editor);
        if (!skin) {
            error = "no skin class \"" + w[1] + "\"";
            return false;
        }
        newRoot(skin->width(), skin->height(), scale);
        std::shared_ptr<UIFrame> view = skin->createView(error);
        if (!view) return false;
        m_pRoot->addSubview(view);
        // Kept after the build because show asks it for dialogs and builtInfo for its rows. It is
        // stored only now, since newRoot clears m_pSkin.
        m_pSkin = std::move(skin);
        return true;
    }
    if (command == "editor") return startEditor(w, error);
    if (command == "rows") {
        if (w.size() != 2) return usage("rows FILE");
        if (!requireRoot(error)) return false;
        if (controller() != nullptr) {
            // With an editor the rows go into its skin's root view, not into the window around it,
            // and its own builder makes them, so they report to the real editor.
            UIView* top = controller()->editor().getTopView();
            if (top == nullptr) {
                error = "the editor shows no skin";
                return false;
            }
            return m_pEditorBuilder->buildFile(resolve(w[1]), *top, error);
        }
        return m_Builder.buildFile(resolve(w[1]), *m_pRoot, error);
    }
    if (command == "dialog") {
        // The sixth word can only be "modal", so from here on a count of six is itself the modal
        // flag.
        if ((w.size() != 5 && w.size() != 6) || (w.size() == 6 && w[5] != "modal")) {
            return usage("dialog FILE NAME X Y [modal]");
        }
        if (!requireRoot(error)) return false;
        double p[2];
        if (!numbers(3, 2, p)) return false;
        // Built by m_Builder even when an editor is running, so the dialog's controls report to
        // the recording controller.
        auto dialog = m_Builder.buildDialogFromFile(resolve(w[1]), w[2], w.size() == 6, error);
        if (!dialog) return false;
        dialog->setDialogId(w[2]);
        dialog->showDialogAtPoint(CGPointMake(p[0], p[1]));
        return true;
    }
    if (command == "show") {
        if ((w.size() != 4 && w.size() != 5) || (w.size() == 5 && w[4] != "modal")) {
            return usage("show NAME X Y [modal]");
        }
        // Either one will do, but a plain root is not enough: the dialogs come from a skin.
        if (controller() == nullptr && !m_pSkin) {
            error = "show opens a dialog of the editor or of the skin (editor W H or skin CLASS comes first)";
            return false;
        }
        double p[2];
        if (!numbers(2, 2, p)) return false;
        if (controller() == nullptr) {
            // The skin's own dialog over the recording controller, shown as the editor shows it.
            std::string reason;
            auto dialog = m_pSkin->createDialog(w[1], nullptr, w.size() == 5, reason);
            if (!dialog) {
                // An empty reason means the skin does not know the name; otherwise the text says
                // why the build failed.
                error = reason.empty() ? "the skin has no dialog \"" + w[1] + "\"" : reason;
                return false;
            }
            dialog->setDialogId(w[1]);
            dialog->showDialogAtPoint(CGPointMake(p[0], p[1]));
            return true;
        }
        // No button is passed and button coordinates are off, so the point is given to the editor
        // as the script wrote it.
        if (controller()->editor().showDialog(w[1], nullptr, CGPointMake(p[0], p[1]), w.size() == 5, nullptr, false) ==
            nullptr) {
            error = "the editor's skin has no dialog \"" + w[1] + "\"";
            return false;
        }
        return true;
    }
    if (command == "down" || command == "move" || command == "up") {
        if (w.size() != 4) return usage((command + " ID X Y").c_str());
        if (!requireRoot(error)) return false;
        int id = 0;
        double p[2];
        if (!ToInt(w[1], id)) {
            error = "\"" + w[1] + "\" is not a finger id";
            return false;
        }
        if (!numbers(2, 2, p)) return false;
        const CGPoint at = CGPointMake(p[0], p[1]);
        // The window keeps track of the fingers: down fails for a finger that is already down,
        // move and up for one that is not. Any id can be used, so several fingers may be down at
        // once.
        const bool done = command == "down"   ? m_pRoot->touchDown(id, at)
                          : command == "move" ? m_pRoot->touchMove(id, at)
                                              : m_pRoot->touchUp(id, at);
        if (!done) {
            error = "finger " + w[1] + (command == "down" ? " is already down" : " is not down");
            return false;
        }
        return true;
    }
    if (command == "tap") {
        double p[2];
        if (w.size() != 3) return usage("tap X Y");
        if (!requireRoot(error) || !numbers(1, 2, p)) return false;
        // Tap and drag share finger 0 with the script, so an earlier "down 0 X Y" without its up
        // makes them fail here.
        if (!m_pRoot->touchDown(kGestureFinger, CGPointMake(p[0], p[1]))) {
            error = "finger 0, which tap uses, is down";
            return false;
        }
        // The time passes while the finger is down, so a timer due within those 0.05 s fires
        // before the lift.
        platform::MediaClock::shared().advance(kTapSeconds);
        m_pRoot->touchUp(kGestureFinger, CGPointMake(p[0], p[1]));
        return true;
    }
    if (command == "drag") {
        double v[5];
        if (w.size() != 6) return usage("drag X1 Y1 X2 Y2 SECONDS");
        if (!requireRoot(error) || !numbers(1, 5, v)) return false;
        if (v[4] < 0 || v[4] > 3600) {
            error = "a drag lasts 0 to 3600 seconds";
            return false;
        }
        if (!m_pRoot->touchDown(kGestureFinger, CGPointMake(v[0], v[1]))) {
            error = "finger 0, which drag uses, is down";
            return false;
        }
        // One step for each 1/60 s, rounded: 0.5 s gives 30 steps and 0.51 s gives 31. A drag of 0
        // s still gets one step, which also keeps the division below from dividing by zero.
        const int steps = std::max(1, static_cast<int>(std::lround(v[4] * kDragStepsPerSecond)));
        for (int i = 1; i <= steps; ++i) {
            // The duration is divided by the rounded step count, so the steps add up to SECONDS.
            // For 0.51 s each is about 0.01645 s rather than 1/60 s.
            platform::MediaClock::shared().advance(v[4] / steps);
            // The fraction starts one step in and ends at 1, since the touch down has already
            // covered the start. Over 30 steps from x 10 to x 70, the moves go to 12, 14 and so on
            // up to 70.
            const double t = static_cast<double>(i) / steps;
            m_pRoot->touchMove(kGestureFinger, CGPointMake(v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t));
        }
        m_pRoot->touchUp(kGestureFinger, CGPointMake(v[2], v[3]));
        return true;
    }
    if (command == "tick") {
        double s;
        if (w.size() != 2) return usage("tick SECONDS");
        // No root is needed: the clock and the main queue are shared by the whole process.
        if (!numbers(1, 1, &s)) return false;
        if (s < 0 || s > 86400) {
            error = "a tick is 0 to 86400 seconds";
            return false;
        }
        // As a run loop does: what waits on the main queue (a host's or a MIDI controller's
        // change posted by the preset) runs before the timers fire.
        DispatchQueue::main().drain();
        platform::MediaClock::shared().advance(s);
        return true;
    }
    if (command == "drain") {
        if (w.size() != 1) return usage("drain");
        DispatchQueue::main().drain();
        return true;
    }
    if (command == "set" || command == "get") {
        if ((command == "set" && w.size() != 3) || (command == "get" && w.size() != 2)) {
            return usage(command == "set" ? "set TAG VALUE" : "get TAG");
        }
        // The running editor's preset when there is one, else the channel's. The lock below
        // chooses its owner by the same test, so that it guards the preset in use.
        CLivePresetInterface* preset = LivePresetInterface(this->preset());
        if (preset == nullptr) {
            error = "there is no channel";
            return false;
        }
        const int index = preset->GetParameterIndex(w[1].c_str());
        if (index < 0) {
            error = "no parameter has the tag \"" + w[1] + "\"";
            return false;
        }
        // Under the preset lock, as the editor writes and reads the live preset: a running app
        // renders it meanwhile.
        CLockScope<CChannelInterface> lock(controller() != nullptr ? controller()->getSynth() : m_pChannel);
        // The lock is held to the end of this block and let go on each return, including the one
        // for a bad number.
        if (command == "set") {
            double value;
            if (!numbers(2, 1, &value)) return false;
            preset->SetParameterFloatValue(index, static_cast<float>(value), true);
            return true;
        }
        // Printed with the dump's rounding, so get and the values in a dump read alike; a value
        // that is not finite prints as null.
        out << w[1] << " " << DumpNumber(preset->GetParameterFloatValue(index)).dump() << "\n";
        return true;
    }
    if (command == "answer") {
        if (w.size() < 2) return usage("answer BUTTON");
        const std::string button = line.substr(line.find(w[1]));
        std::string title = button;
        while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) title.pop_back();
        // Asked first so that a missing alert and a wrong button title give different messages.
        if (!UIAlertController::currentAlert()) {
            error = "no alert is open";
            return false;
        }
        if (!UIAlertController::answerCurrentAlert(title)) {
            error = "the open alert has no button \"" + title + "\"";
            return false;
        }
        return true;
    }
    if (command == "png") {
        if (w.size() != 2 && w.size() != 3) return usage("png FILE [VIEWNAME]");
        if (!requireRoot(error)) return false;
        UIView* view = w.size() == 3 ? findNamedView(w[2]) : m_pRoot.get();
        // Only a named view can be missing, since the root was checked above, so w[2] exists
        // whenever this message is built.
        if (view == nullptr) {
            error = "no view is named \"" + w[2] + "\"";
            return false;
        }
        const CGRect b = view->bounds();
        // Refused before the image context is opened, as a view without area gives no picture to
        // write.
        if (b.size.width < 1 || b.size.height < 1) {
            error = "the view has no size to render";
            return false;
        }
        // Not opaque, so what the view leaves undrawn stays transparent. The scale multiplies the
        // pixels: a view of 320 by 480 points at scale 2 gives a PNG of 640 by 960.
        UIGraphicsBeginImageContextWithOptions(b.size, false, UIScreen::mainScreen().scale());
        view->drawViewHierarchyInRect(CGRectMake(0, 0, b.size.width, b.size.height), true);
        // The image has to be taken while the context is still current. Nothing returns between
        // begin and end, so the context stack stays balanced.
        UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        // This text stands when there is no image, because the write is then not tried.
        std::string reason = "nothing was drawn";
        if (!image || !CGImageWritePNGFile(image->CGImage(), resolve(w[1]), &reason)) {
            error = "cannot write " + resolve(w[1]) + ": " + reason;
            return false;
        }
        return true;
    }
    if (command == "dump") {
        if (w.size() != 2) return usage("dump FILE");
        if (!requireRoot(error)) return false;
        // The whole text is made before the file is touched.
        const std::string dump = DumpJson();
        std::string reason;
        if (!CFileHelpers::ReplaceFile(resolve(w[1]).c_str(), dump.data(), dump.size(), &reason)) {
            error = "cannot write " + resolve(w[1]) + ": " + reason;
            return false;
        }
        return true;
    }
    error = "unknown command \"" + command + "\" (mirovel-ui --help lists them)";
    return false;
}

// Checks all its numbers first, then clears the shared state and brings up the real editor in a
// host's order. The editor builder is made last, so it exists only when a skin was built.
bool CUiProbe::startEditor(const std::vector<std::string>& w, std::string& error) {
    if (w.size() != 3 && w.size() != 5) {
        error = "expected: editor W H [SCREEN_W SCREEN_H]";
        return false;
    }
    // The screen size stays 0 by 0 when the command gives only the view's size.
    double v[4] = {0, 0, 0, 0};
    for (size_t i = 1; i < w.size(); ++i) {
        if (!ToNumber(w[i], v[i - 1])) {
            error = "\"" + w[i] + "\" is not a number";
            return false;
        }
    }
    // Only the numbers given are checked. With three words the loop covers v[0] and v[1], so the
    // zeros left for the screen are not refused.
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (v[i] < 1 || v[i] > 8192) {
            error = "the view and the screen are 1 to 8192 points wide and high";
            return false;
        }
    }
    // The same order as in newRoot: the builder refers to the controller's editor and must go
    // first.
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pAttached = nullptr;
    platform::SetMainScreenBounds(v[2], v[3]);  // 0 by 0: the device model's screen
    UIScreen::mainScreen().setScale(1.0);
    platform::MediaClock::shared().setManual(0.0);
    DispatchQueue::main().clear();
    UIView::forgetRunningAnimations();
    m_pRoot = std::make_shared<UIWindow>(CGRectMake(0, 0, v[0], v[1]));
    m_pRoot->setBackgroundColor(UIColor::blackColor());
    // From here on the views belong to the real editor, so the recording controller has no top
    // view to offer.
    m_Editor.setTopView(nullptr);
    // As a host does it: the view is loaded and sized, then the unit is asked for; the start-up
    // runs from the main queue.
    m_pController = MakeEditorController();
    const UIViewPtr& view = controller()->viewController().view();
    view->setFrame(CGRectMake(0, 0, v[0], v[1]));
    m_pRoot->addSubview(view);
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicDevice;
    NSError unitError;
    if (!controller()->createAudioUnitWithComponentDescription(description, &unitError)) {
        error = "the instrument unit could not be made";
        m_pController.reset();
        return false;
    }
    // Runs the start-up that was posted to the main queue. Without it the skin check below would
    // come before the editor had a chance to build one.
    DispatchQueue::main().drain();
    if (controller()->getCurrentSkin() == nullptr) {
        error = "the editor built no skin";
        // The last message the editor tried to show usually holds the cause, so it is added to the
        // error when there is one.
        if (CUIHelpers::GetMessageCount() > 0) error += ": " + CUIHelpers::GetLastMessageText();
        m_pController.reset();
        return false;
    }
    m_pEditorBuilder = std::make_unique<UIViewBuilder>(&m_pController->editor());
    return true;
}

// The editor's preset comes before the channel's, so set and get act on what the editor shows.
// Null when there is neither a controller nor a channel.
CComplexMidiSynthPreset* CUiProbe::preset() const {
    if (controller() != nullptr) return controller()->getPreset();
    return m_pChannel != nullptr ? m_pChannel->GetPreset() : nullptr;
}

// With a controller only its registry is asked; names known to the recording controller are then
// not found. The pointer returned owns nothing and is good only while the view lives.
UIView* CUiProbe::findNamedView(const std::string& name) const {
    if (controller() != nullptr) return controller()->editor().getViewWithName(name).get();
    if (UIViewPtr view = m_Editor.getViewWithName(name)) return view.get();
    return nullptr;
}

// Finds the row a view was built from, asking the probe's builder, then the editor's, then the
// skin. Null means that none of them built it, as for the root window, which newRoot makes
// directly.
const SBuiltView* CUiProbe::builtInfo(const UIView& view) const {
    if (const SBuiltView* info = m_Builder.info(&view)) return info;
    if (m_pEditorBuilder) {
        if (const SBuiltView* info = m_pEditorBuilder->info(&view)) return info;
    }
    // The skin's own rows, of the skin command or of the editor's current skin.
    const UISkin* skin = m_pSkin ? m_pSkin.get() : (controller() != nullptr ? controller()->getCurrentSkin() : nullptr);
    return skin != nullptr ? skin->info(&view) : nullptr;
}

// Gives the class and name shown in the dump and matched by ShowsView. The class is the one
// written in the row where there is one, else the view's own.
std::pair<std::string, std::string> CUiProbe::identity(const UIView& view) const {
    const SBuiltView* info = builtInfo(view);
    // A view a skin built is known by the name it registered under.
    std::string name = info != nullptr ? info->viewName : m_Editor.nameOfView(&view);
    // Only a name still empty is taken from the view itself, so a registered name wins.
    if (const auto* base = dynamic_cast<const UIBaseView*>(&view); base != nullptr && name.empty()) {
        name = base->getViewName();
    }
    return {info != nullptr ? info->className : view.className(), name};
}

bool CUiProbe::ShowsView(const std::string& nameOrClass) const {
    const std::function<bool(const UIView&)> shows = [&](const UIView& view) {
        // A hidden view ends the search of its branch, so a visible child inside it does not count
        // as shown. The lambda is held in a std::function because it has to call itself.
        if (view.isHidden()) return false;
        const auto [kind, name] = identity(view);
        if (kind == nameOrClass || name == nameOrClass) return true;
        for (const auto& sub : view.subviews())
            if (shows(*sub)) return true;
        return false;
    };
    return m_pRoot && shows(*m_pRoot);
}

// Writes one view and, by recursion, all below it. detachedAt is null for a view that hangs in the
// root's tree; for a tab page not shown, and everything in it, it is the parent's origin in root
// coordinates.
DumpValue CUiProbe::dumpView(const UIView& view, const CGPoint* detachedAt) const {
    const SBuiltView* info = builtInfo(view);
    const auto* inspectable = dynamic_cast<const UIInspectable*>(&view);
    // In the root's coordinates, the ones the touch commands take; a page its tab view does not
    // show stands where it would when shown.
    CGRect f = m_pRoot ? view.convertRect(view.bounds(), m_pRoot.get()) : view.frame();
    // A detached page has no path of parents to the root, so its place is added up instead. With
    // the tab view at 100,40 and a page at 0,20 inside it, the page is put at 100,60, and a
    // control at 5,5 on that page at 105,65.
    if (detachedAt != nullptr) {
        f.origin = CGPointMake(detachedAt->x + view.frame().origin.x, detachedAt->y + view.frame().origin.y);
    }
    DumpValue record;
    const auto [kind, name] = identity(view);
    record["class"] = kind;
    record["name"] = !name.empty() ? DumpValue(name) : DumpValue(nullptr);
    record["frame"] = {DumpNumber(f.origin.x), DumpNumber(f.origin.y), DumpNumber(f.size.width),
                       DumpNumber(f.size.height)};
    // Creates the member as null, which remains for a view without tags; one tag is written as a
    // string, several as an array. The reference is used only before the next member is added,
    // because ordered_json keeps its members in a vector that may move as it grows.
    DumpValue& tag = record["tag"];
    if (info != nullptr && info->tags.size() == 1) tag = info->tags[0];
    if (info != nullptr && info->tags.size() > 1) tag = info->tags;
    // A view that cannot be inspected and one without a value both end as null, which keeps them
    // apart from a real value of 0.
    const auto value = inspectable != nullptr ? inspectable->inspectedValue() : std::nullopt;
    const auto frame = inspectable != nullptr ? inspectable->inspectedImageFrame() : std::nullopt;
    record["value"] = value ? DumpNumber(*value) : DumpValue(nullptr);
    record["image_frame"] = frame ? DumpValue(*frame) : DumpValue(nullptr);
    record["redraws"] = view.redrawCount();
    record["hidden"] = view.isHidden() || detachedAt != nullptr;
    // A tab view holds all its pages, in page order, the ones it does not show hidden; then its
    // other subviews.
    struct SChild {
        const UIView* view;
        bool detached;
    };
    std::vector<SChild> children;
    const auto* tabs = dynamic_cast<const UIMultiview*>(&view);
    if (tabs != nullptr) {
        // A page whose superview is not this tab view is one it does not show, and it is marked
        // detached.
        for (const auto& page : tabs->getChildViews()) children.push_back({page.get(), page->superview() != &view});
    }
    for (const auto& sub : view.subviews()) {
        bool isPage = false;
        // The page being shown is among the subviews as well and would be listed twice. With pages
        // A (shown) and B and a further subview C, the children come out as A, B, C.
        for (const SChild& child : children) isPage = isPage || child.view == sub.get();
        if (!isPage) children.push_back({sub.get(), false});
    }
    // This must stay the last member added to record: a further one could move the members and
    // leave dumped pointing at freed memory.
    DumpValue& dumped = record["children"] = DumpValue::array();
    // A local copy that lives through the recursion below, so the children can be given its
    // address.
    const CGPoint origin = f.origin;
    for (const SChild& child : children)
        dumped.push_back(dumpView(*child.view, child.detached || detachedAt != nullptr ? &origin : nullptr));
    return record;
}

// Gathers everything into one JSON value first, then writes the text by hand through LayOut and
// LayOutLines, so that two dumps can be compared line by line.
std::string CUiProbe::DumpJson() const {
    DumpValue dump;
    dump["views"] = m_pRoot ? dumpView(*m_pRoot) : DumpValue(nullptr);
    // Made an array at once, so that an empty log prints as [] and not as null.
    dump["log"] = DumpValue::array();
    for (const std::string& line : m_Editor.log()) dump["log"].push_back(line);
    const UISkin* skin = controller() != nullptr ? controller()->getCurrentSkin() : nullptr;
    // Null is set first, which fixes the member's place in the order and remains when there is no
    // skin.
    dump["skin"] = nullptr;
    if (skin != nullptr) {
        dump["skin"] = {{"name", skin->name()},
                        {"index", controller()->getCurrentSkinIndex()},
                        {"scale", DumpNumber(controller()->getScaleFactor())}};
    }
    // The name read as the editor reads the live preset, under the preset lock.
    dump["preset"] = nullptr;
    // The name is filled in from inside the callback, so without a controller or a live preset the
    // member keeps its null.
    if (controller() != nullptr && LivePresetInterface(controller()->getPreset()) != nullptr)
        controller()->editor().readPreset(
            [&](const CLivePresetInterface& preset) { dump["preset"] = DumpValue(preset.GetName()); });
    dump["alert"] = nullptr;
    if (const auto alert = UIAlertController::currentAlert())
        dump["alert"] = {{"title", alert->title()}, {"message", alert->message()}};
    // The registries the rows registered: the probe's own rows, then the skin's.
    std::map<std::pair<std::string, std::string>, std::string> looks = m_Builder.registeredLooks();
    const UISkin* built = m_pSkin ? m_pSkin.get() : skin;
    if (built != nullptr) {
        for (const auto& entry : built->registeredLooks()) looks[entry.first] = entry.second;
    }
    // The last member added to dump, because kinds refers into it and is used to the end. The
    // lookups by key further down find members that already exist and so move nothing.
    DumpValue& kinds = dump["looks"] = DumpValue::object();
    // The first index creates the object of a kind when its first entry arrives; the second puts
    // the registry in it by name.
    for (const auto& [key, values] : looks) kinds[key.first][key.second] = values;

    // One view a line, the tree's indent two spaces a level; a log line and a kind of registry
    // a line, each registry a line below its kind.
    std::string out = "{\"views\":\n  ";
    // The root view stands at column 2, after the two spaces written above, so its children start
    // at column 4.
    LayOut(dump["views"], out, 2);
    out += ",\n\"log\": ";
    // The closing bracket of the log gets a line of its own, so adding a log line does not change
    // the line of the bracket.
    LayOutLines(dump["log"], out, "  ", "\n");
    for (const char* key : {"skin", "preset", "alert"}) {
        out += ",\n" + Quoted(key) + ": ";
        LayOut(dump[key], out, 0);
    }
    out += ",\n\"looks\": {";
    bool firstKind = true;
    for (const auto& [kind, registries] : kinds.items()) {
        out += std::string(firstKind ? "\n  " : ",\n  ") + Quoted(kind) + ": ";
        firstKind = false;
        // Four spaces put each registry below its kind, and the empty close leaves the brace on
        // the line of the last one.
        LayOutLines(registries, out, "    ", "");
    }
    // Without any registry the object closes on the same line as {}; otherwise its brace stands on
    // a line of its own.
    out += kinds.empty() ? "}" : "\n}";
    out += "}\n";
    return out;
}
