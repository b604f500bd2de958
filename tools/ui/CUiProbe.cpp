// The UI probe: runs a script of one command a line over a channel of the engine: a root view, view
// rows built into it, fingers, clock ticks, main-queue drains, parameters through the live preset,
// alert answers, PNG renders and a JSON dump of the view tree and the controller log.
#include "tools/ui/CUiProbe.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "engine/CMidiChannel.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "skins/SkinRegistry.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIInspectable.h"
#include "ui/framework/UIMultiview.h"

namespace {

// The finger that tap and drag use.
constexpr int kGestureFinger = 0;
// How long a tap holds the finger down, and the steps of a drag.
constexpr double kTapSeconds = 0.05;
constexpr double kDragStepsPerSecond = 60.0;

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

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool ToNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ToInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size()) return false;
    value = static_cast<int>(v);
    return true;
}

std::string JsonString(const std::string& text) { return CCommonHelpers::JsonQuoted(text); }

std::string JsonNumber(double v) { return CCommonHelpers::JsonNumber(v); }

bool WriteFile(const std::string& path, const std::string& contents) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        if (!out) return false;
        out << contents;
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

const char* CUiProbe::Help() { return kHelp; }

CUiProbe::CUiProbe(CMidiChannel* channel, std::string baseFolder)
    : m_pChannel(channel),
      m_strBase(std::move(baseFolder)),
      m_Editor(channel != nullptr ? channel->GetPreset() : nullptr),
      m_Builder(&m_Editor) {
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
    m_Editor.setDescriber(nullptr);
}

void CUiProbe::attach(std::shared_ptr<UIWindow> window, BaseViewController* controller) {
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pSkin.reset();
    m_pRoot = std::move(window);
    m_pAttached = controller;
    m_Editor.setTopView(nullptr);
    if (controller != nullptr) m_pEditorBuilder = std::make_unique<UIViewBuilder>(controller);
}

void CUiProbe::newRoot(double width, double height, double scale) {
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pAttached = nullptr;
    m_pRoot.reset();
    m_pSkin.reset();
    UIScreen::mainScreen().setScale(scale);
    platform::MediaClock::shared().setManual(0.0);
    DispatchQueue::main().clear();
    m_pRoot = std::make_shared<UIWindow>(CGRectMake(0, 0, width, height));
    m_pRoot->setBackgroundColor(UIColor::blackColor());
    m_Editor.setTopView(m_pRoot.get());
}

std::string CUiProbe::resolve(const std::string& path) const {
    if (path.empty() || path[0] == '/' || m_strBase.empty()) return path;
    return m_strBase + "/" + path;
}

bool CUiProbe::requireRoot(std::string& error) const {
    if (m_pRoot) return true;
    error = "no root view yet (root W H [SCALE] or editor W H comes first)";
    return false;
}

bool CUiProbe::RunScript(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        if (!RunCommand(line, out, error)) {
            err << number << ": " << error << "\n";
            return false;
        }
    }
    return true;
}

bool CUiProbe::RunCommand(const std::string& line, std::ostream& out, std::string& error) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& command = w[0];
    auto usage = [&](const char* form) {
        error = std::string("expected: ") + form;
        return false;
    };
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
        std::unique_ptr<UISkin> skin = CreateSkin(w[1], &m_Editor);
        if (!skin) {
            error = "no skin class \"" + w[1] + "\"";
            return false;
        }
        newRoot(skin->width(), skin->height(), scale);
        std::shared_ptr<UIFrame> view = skin->createView(error);
        if (!view) return false;
        m_pRoot->addSubview(view);
        m_pSkin = std::move(skin);
        return true;
    }
    if (command == "editor") return startEditor(w, error);
    if (command == "rows") {
        if (w.size() != 2) return usage("rows FILE");
        if (!requireRoot(error)) return false;
        if (controller() != nullptr) {
            UIView* top = controller()->getTopView();
            if (top == nullptr) {
                error = "the editor shows no skin";
                return false;
            }
            return m_pEditorBuilder->buildFile(resolve(w[1]), *top, error);
        }
        return m_Builder.buildFile(resolve(w[1]), *m_pRoot, error);
    }
    if (command == "dialog") {
        if ((w.size() != 5 && w.size() != 6) || (w.size() == 6 && w[5] != "modal")) {
            return usage("dialog FILE NAME X Y [modal]");
        }
        if (!requireRoot(error)) return false;
        double p[2];
        if (!numbers(3, 2, p)) return false;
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
                error = reason.empty() ? "the skin has no dialog \"" + w[1] + "\"" : reason;
                return false;
            }
            dialog->setDialogId(w[1]);
            dialog->showDialogAtPoint(CGPointMake(p[0], p[1]));
            return true;
        }
        if (controller()->showDialog(w[1], nullptr, CGPointMake(p[0], p[1]), w.size() == 5, nullptr, false) ==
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
        if (!m_pRoot->touchDown(kGestureFinger, CGPointMake(p[0], p[1]))) {
            error = "finger 0, which tap uses, is down";
            return false;
        }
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
        const int steps = std::max(1, static_cast<int>(std::lround(v[4] * kDragStepsPerSecond)));
        for (int i = 1; i <= steps; ++i) {
            platform::MediaClock::shared().advance(v[4] / steps);
            const double t = static_cast<double>(i) / steps;
            m_pRoot->touchMove(kGestureFinger, CGPointMake(v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t));
        }
        m_pRoot->touchUp(kGestureFinger, CGPointMake(v[2], v[3]));
        return true;
    }
    if (command == "tick") {
        double s;
        if (w.size() != 2) return usage("tick SECONDS");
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
        if (command == "set") {
            double value;
            if (!numbers(2, 1, &value)) return false;
            preset->SetParameterFloatValue(index, static_cast<float>(value), true);
            return true;
        }
        out << w[1] << " " << JsonNumber(preset->GetParameterFloatValue(index)) << "\n";
        return true;
    }
    if (command == "answer") {
        if (w.size() < 2) return usage("answer BUTTON");
        const std::string button = line.substr(line.find(w[1]));
        std::string title = button;
        while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) title.pop_back();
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
        if (view == nullptr) {
            error = "no view is named \"" + w[2] + "\"";
            return false;
        }
        const CGRect b = view->bounds();
        if (b.size.width < 1 || b.size.height < 1) {
            error = "the view has no size to render";
            return false;
        }
        UIGraphicsBeginImageContextWithOptions(b.size, false, UIScreen::mainScreen().scale());
        view->drawViewHierarchyInRect(CGRectMake(0, 0, b.size.width, b.size.height), true);
        UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        if (!image || !CGImageWritePNGFile(image->CGImage(), resolve(w[1]))) {
            error = "cannot write " + resolve(w[1]);
            return false;
        }
        return true;
    }
    if (command == "dump") {
        if (w.size() != 2) return usage("dump FILE");
        if (!requireRoot(error)) return false;
        if (!WriteFile(resolve(w[1]), DumpJson())) {
            error = "cannot write " + resolve(w[1]);
            return false;
        }
        return true;
    }
    error = "unknown command \"" + command + "\" (mirovel-ui --help lists them)";
    return false;
}

bool CUiProbe::startEditor(const std::vector<std::string>& w, std::string& error) {
    if (w.size() != 3 && w.size() != 5) {
        error = "expected: editor W H [SCREEN_W SCREEN_H]";
        return false;
    }
    double v[4] = {0, 0, 0, 0};
    for (size_t i = 1; i < w.size(); ++i) {
        if (!ToNumber(w[i], v[i - 1])) {
            error = "\"" + w[i] + "\" is not a number";
            return false;
        }
    }
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (v[i] < 1 || v[i] > 8192) {
            error = "the view and the screen are 1 to 8192 points wide and high";
            return false;
        }
    }
    m_pEditorBuilder.reset();
    m_pController.reset();
    m_pAttached = nullptr;
    platform::SetMainScreenBounds(v[2], v[3]);  // 0 by 0: the device model's screen
    UIScreen::mainScreen().setScale(1.0);
    platform::MediaClock::shared().setManual(0.0);
    DispatchQueue::main().clear();
    m_pRoot = std::make_shared<UIWindow>(CGRectMake(0, 0, v[0], v[1]));
    m_pRoot->setBackgroundColor(UIColor::blackColor());
    m_Editor.setTopView(nullptr);
    // As a host does it: the view is loaded and sized, then the unit is asked for; the start-up
    // runs from the main queue.
    m_pController = std::make_unique<BaseViewController>();
    const UIViewPtr& view = controller()->view();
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
    DispatchQueue::main().drain();
    if (controller()->getCurrentSkin() == nullptr) {
        error = "the editor built no skin";
        if (CUIHelpers::GetMessageCount() > 0) error += ": " + CUIHelpers::GetLastMessageText();
        m_pController.reset();
        return false;
    }
    m_pEditorBuilder = std::make_unique<UIViewBuilder>(m_pController.get());
    return true;
}

CComplexMidiSynthPreset* CUiProbe::preset() const {
    if (controller() != nullptr) return controller()->getPreset();
    return m_pChannel != nullptr ? m_pChannel->GetPreset() : nullptr;
}

UIView* CUiProbe::findNamedView(const std::string& name) const {
    if (controller() != nullptr) return controller()->getViewWithName(name).get();
    if (UIViewPtr view = m_Editor.getViewWithName(name)) return view.get();
    return nullptr;
}

const SBuiltView* CUiProbe::builtInfo(const UIView& view) const {
    if (const SBuiltView* info = m_Builder.info(&view)) return info;
    if (m_pEditorBuilder) {
        if (const SBuiltView* info = m_pEditorBuilder->info(&view)) return info;
    }
    // The skin's own rows, of the skin command or of the editor's current skin.
    const UISkin* skin = m_pSkin ? m_pSkin.get() : (controller() != nullptr ? controller()->getCurrentSkin() : nullptr);
    return skin != nullptr ? skin->info(&view) : nullptr;
}

void CUiProbe::dumpView(const UIView& view, std::string& json, int indent, const CGPoint* detachedAt) const {
    const std::string pad(static_cast<size_t>(indent), ' ');
    const SBuiltView* info = builtInfo(view);
    const auto* inspectable = dynamic_cast<const UIInspectable*>(&view);
    // In the root's coordinates, the ones the touch commands take; a page its tab view does not
    // show stands where it would when shown.
    CGRect f = m_pRoot ? view.convertRect(view.bounds(), m_pRoot.get()) : view.frame();
    if (detachedAt != nullptr) {
        f.origin = CGPointMake(detachedAt->x + view.frame().origin.x, detachedAt->y + view.frame().origin.y);
    }
    json += pad + "{\"class\": " + JsonString(info != nullptr ? info->className : view.className());
    // A view a skin built is known by the name it registered under.
    std::string name = info != nullptr ? info->viewName : m_Editor.nameOfView(&view);
    if (const auto* base = dynamic_cast<const UIBaseView*>(&view); base != nullptr && name.empty()) {
        name = base->getViewName();
    }
    json += ", \"name\": " + (!name.empty() ? JsonString(name) : "null");
    json += ", \"frame\": [" + JsonNumber(f.origin.x) + ", " + JsonNumber(f.origin.y) + ", " +
            JsonNumber(f.size.width) + ", " + JsonNumber(f.size.height) + "]";
    std::string tag = "null";
    if (info != nullptr && info->tags.size() == 1) tag = JsonString(info->tags[0]);
    if (info != nullptr && info->tags.size() > 1) {
        tag = "[";
        for (size_t i = 0; i < info->tags.size(); ++i) tag += (i > 0 ? ", " : "") + JsonString(info->tags[i]);
        tag += "]";
    }
    json += ", \"tag\": " + tag;
    const auto value = inspectable != nullptr ? inspectable->inspectedValue() : std::nullopt;
    const auto frame = inspectable != nullptr ? inspectable->inspectedImageFrame() : std::nullopt;
    json += ", \"value\": " + (value ? JsonNumber(*value) : std::string("null"));
    json += ", \"image_frame\": " + (frame ? std::to_string(*frame) : std::string("null"));
    json += ", \"redraws\": " + std::to_string(view.redrawCount());
    json += std::string(", \"hidden\": ") + (view.isHidden() || detachedAt != nullptr ? "true" : "false");
    json += ", \"children\": [";
    // A tab view holds all its pages, in page order, the ones it does not show hidden; then its
    // other subviews.
    struct SChild {
        const UIView* view;
        bool detached;
    };
    std::vector<SChild> children;
    const auto* tabs = dynamic_cast<const UIMultiview*>(&view);
    if (tabs != nullptr) {
        for (const auto& page : tabs->getChildViews()) children.push_back({page.get(), page->superview() != &view});
    }
    for (const auto& sub : view.subviews()) {
        bool isPage = false;
        for (const SChild& child : children) isPage = isPage || child.view == sub.get();
        if (!isPage) children.push_back({sub.get(), false});
    }
    if (children.empty()) {
        json += "]}";
        return;
    }
    json += "\n";
    const CGPoint origin = f.origin;
    for (size_t i = 0; i < children.size(); ++i) {
        dumpView(*children[i].view, json, indent + 2,
                 children[i].detached || detachedAt != nullptr ? &origin : nullptr);
        json += i + 1 < children.size() ? ",\n" : "\n";
    }
    json += pad + "]}";
}

std::string CUiProbe::DumpJson() const {
    std::string json = "{\"views\":\n";
    if (m_pRoot)
        dumpView(*m_pRoot, json, 2);
    else
        json += "  null";
    json += ",\n\"log\": [";
    const auto& log = m_Editor.log();
    for (size_t i = 0; i < log.size(); ++i) json += (i > 0 ? ",\n  " : "\n  ") + JsonString(log[i]);
    json += log.empty() ? "]" : "\n]";
    json += ",\n\"skin\": ";
    const UISkin* skin = controller() != nullptr ? controller()->getCurrentSkin() : nullptr;
    if (skin != nullptr) {
        json += "{\"name\": " + JsonString(skin->name()) +
                ", \"index\": " + std::to_string(controller()->getCurrentSkinIndex()) +
                ", \"scale\": " + JsonNumber(controller()->getScaleFactor()) + "}";
    } else {
        json += "null";
    }
    const CLivePresetInterface* preset =
        controller() != nullptr ? LivePresetInterface(controller()->getPreset()) : nullptr;
    json += ",\n\"preset\": " + (preset != nullptr ? JsonString(preset->GetName()) : std::string("null"));
    json += ",\n\"alert\": ";
    if (const auto alert = UIAlertController::currentAlert())
        json += "{\"title\": " + JsonString(alert->title()) + ", \"message\": " + JsonString(alert->message()) + "}";
    else
        json += "null";
    // The registries the rows registered: the probe's own rows, then the skin's.
    std::map<std::pair<std::string, std::string>, std::string> looks = m_Builder.registeredLooks();
    const UISkin* built = m_pSkin ? m_pSkin.get() : skin;
    if (built != nullptr) {
        for (const auto& entry : built->registeredLooks()) looks[entry.first] = entry.second;
    }
    json += ",\n\"looks\": {";
    std::string kind;
    for (const auto& [key, values] : looks) {
        if (key.first != kind) {
            json += std::string(kind.empty() ? "\n  " : "},\n  ") + JsonString(key.first) + ": {";
            kind = key.first;
        } else {
            json += ",";
        }
        json += "\n    " + JsonString(key.second) + ": " + JsonString(values);
    }
    json += kind.empty() ? "}" : "}\n}";
    json += "}\n";
    return json;
}
