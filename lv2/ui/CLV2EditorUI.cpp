// The plug-ins' editor in the host's window: the unit's own editor controller in an X window inside
// the host's, driven from the host's idle calls on the host's UI thread.
#include "lv2/ui/CLV2EditorUI.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/CPresetBrowser.h"
#include "editor/EditorController.h"
#include "lv2/CLV2Plugin.h"
#include "lv2/LV2Ports.h"
#include "platform/audiotoolbox/AUParameterTree.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIInspectable.h"
#include "ui/framework/UISkin.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace {

const void* Feature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    }
    return nullptr;
}

// A scale factor as the editor's art comes in: 2 from 1.5 on, else 1; 0 for none (not a positive
// number).
double ArtScale(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) return 0.0;
    return factor >= 1.5 ? 2.0 : 1.0;
}

// The host's ui:scaleFactor among the options it hands the UI (a float); 0 without it.
float HostScaleFactor(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(Feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(Feature(features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr) return 0.0f;
    const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID type = map->map(map->handle, LV2_ATOM__Float);
    // The list ends with an option of key 0 and no value.
    for (const LV2_Options_Option* option = options; option->key != 0 || option->value != nullptr; ++option) {
        if (option->key != key || option->type != type || option->size != sizeof(float) || option->value == nullptr)
            continue;
        float factor;
        std::memcpy(&factor, option->value, sizeof factor);
        return factor;
    }
    return 0.0f;
}

// The display's scale: the dots per inch its desktop gives the toolkits (Xft.dpi in the resource
// database on the root window, as xrdb writes it) over 96, as the art comes in; 0 without them.
double DisplayScale(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 0.0;
    constexpr std::string_view kSpace = " \t";
    double dpi = 0.0;
    std::string_view rest = resources;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        name.remove_prefix(std::min(name.find_first_not_of(kSpace), name.size()));
        name = name.substr(0, name.find_last_not_of(kSpace) + 1);
        if (name != "Xft.dpi") continue;
        const std::string value(line.substr(colon + 1));
        dpi = std::strtod(value.c_str(), nullptr);
    }
    return ArtScale(dpi / 96.0);
}

// The text a key typed, in UTF-8 (empty for a key that types none, or one held with Control or
// Alt): X's keysyms of Latin-1 are the characters' own codes, those from 0x01000000 on carry the
// code above it.
std::string TypedText(KeySym keysym, unsigned int state) {
    if ((state & (ControlMask | Mod1Mask)) != 0) return {};
    unsigned long code = 0;
    if ((keysym >= 0x20 && keysym < 0x7f) || (keysym >= 0xa0 && keysym <= 0xff))
        code = keysym;
    else if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        code = keysym - 0x01000000;
    if (code == 0 || (code >= 0xd800 && code < 0xe000)) return {};
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
    return text;
}

}  // namespace

CLV2EditorUI* CLV2EditorUI::Instantiate(bool effect, LV2UI_Write_Function write, LV2UI_Controller controller,
                                        LV2UI_Widget* widget, const LV2_Feature* const* features) {
    auto* plugin = static_cast<CLV2Plugin*>(const_cast<void*>(Feature(features, LV2_INSTANCE_ACCESS_URI)));
    const void* parent = Feature(features, LV2_UI__parent);
    std::string error;
    if (plugin == nullptr)
        error = "the host gives no access to the plug-in's instance";
    else if (parent == nullptr)
        error = "the host gives no parent window";
    if (!error.empty()) {
        std::fprintf(stderr, "Mirovel's editor: %s\n", error.c_str());
        return nullptr;
    }
    std::unique_ptr<CLV2EditorUI> ui(new CLV2EditorUI());
    ui->m_pLink = plugin->EditorLink();
    ui->m_Write = write;
    ui->m_Controller = controller;
    ui->m_pHostResize = static_cast<const LV2UI_Resize*>(Feature(features, LV2_UI__resize));
    if (!ui->Open(effect, plugin->GetUnit().shared_from_this(), reinterpret_cast<Window>(parent),
                  HostScaleFactor(features), error)) {
        std::fprintf(stderr, "Mirovel's editor: %s\n", error.c_str());
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(ui->m_Window);
    return ui.release();
}

bool CLV2EditorUI::Open(bool effect, std::shared_ptr<MirovelAUv3AudioUnit> unit, unsigned long parent, float hostScale,
                        std::string& error) {
    m_pDisplay = XOpenDisplay(nullptr);
    if (m_pDisplay == nullptr) {
        error = "cannot open the X display";
        return false;
    }
    // A key held down repeats as presses alone, without releases between, so that a repeat is
    // told from a press (where the server cannot, every repeat counts as a press, as before).
    XkbSetDetectableAutoRepeat(m_pDisplay, True, nullptr);
    // The scale is the window's from its start: its art is loaded at it and never changes under it.
    const double forced = UIScreen::environmentScale(), host = ArtScale(hostScale), shown = DisplayScale(m_pDisplay);
    m_dScale = forced > 0.0 ? forced : host > 0.0 ? host : shown > 0.0 ? shown : 1.0;
    const UIScreen::CScaleScope scale(m_dScale);
    m_Parent = parent;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_pDisplay, parent, &attributes) == 0) {
        error = "the parent window cannot be read";
        return false;
    }
    m_pUnit = std::move(unit);
    m_nFirstParameterPort = lv2ports::FirstParameterPort(effect);
    if (const std::shared_ptr<AUParameterTree> tree = m_pUnit->parameterTree()) {
        m_Parameters = lv2ports::ParametersInPortOrder(*tree);
        // What the editor sets goes to the host's port; what the host sets (PortEvent) only
        // shows, and never passes through the tree to come back.
        m_nObserver = tree->tokenByAddingParameterObserver([this](AUParameterAddress address, AUValue value) {
            for (size_t i = 0; i < m_Parameters.size(); ++i) {
                if (m_Parameters[i]->address() != address) continue;
                const float v = value;
                m_Write(m_Controller, m_nFirstParameterPort + static_cast<uint32_t>(i), sizeof(float), 0, &v);
                return;
            }
        });
    }

    // The view tree: the editor controller's view fills a window of the host's size; the
    // controller takes the unit once its view is loaded and sized, as a host does it.
    m_nWidth = std::max(PointsOf(attributes.width), 1);
    m_nHeight = std::max(PointsOf(attributes.height), 1);
    m_pWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, m_nWidth, m_nHeight));
    m_pWindow->setBackgroundColor(UIColor::blackColor());
    m_pFrames = std::make_unique<CWindowFrames>(*m_pWindow);
    m_pFrames->setScale(m_dScale);
    m_pEditor = MakeEditorController();
    const UIViewPtr& view = m_pEditor->viewController().view();
    view->setFrame(m_pWindow->bounds());
    m_pWindow->addSubview(view);
    m_pEditor->setAudioUnit(m_pUnit);
    DispatchQueue::main().drain();
    if (m_pEditor->getCurrentSkin() == nullptr) {
        error = "the editor built no skin";
        return false;
    }

    // The least the editor is laid out at is its smallest skin's design size: in a smaller window
    // the skin would be scaled below it, its captions too small to read. The default skin's
    // design size is what the UI asks the host for when the parent window is a host's 1 by 1
    // placeholder; a parent of a size of its own is filled, and one smaller than the least is
    // given the least. These sizes are in points, the window's pixels the scale times them.
    for (const std::unique_ptr<UISkin>& skin : m_pEditor->skins()) {
        m_nLeastWidth = m_nLeastWidth == 0 ? skin->width() : std::min(m_nLeastWidth, skin->width());
        m_nLeastHeight = m_nLeastHeight == 0 ? skin->height() : std::min(m_nLeastHeight, skin->height());
    }
    int width = std::max(m_nWidth, m_nLeastWidth), height = std::max(m_nHeight, m_nLeastHeight);
    if (!m_pEditor->skins().empty() && (attributes.width <= 1 || attributes.height <= 1)) {
        width = m_pEditor->skins().front()->width();
        height = m_pEditor->skins().front()->height();
    }
    XSetWindowAttributes set{};
    set.background_pixel = BlackPixel(m_pDisplay, DefaultScreen(m_pDisplay));
    set.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                     KeyPressMask | KeyReleaseMask;
    m_Window = XCreateWindow(m_pDisplay, parent, 0, 0, static_cast<unsigned>(Pixels(width)),
                             static_cast<unsigned>(Pixels(height)), 0, attributes.depth, InputOutput, attributes.visual,
                             CWBackPixel | CWEventMask, &set);
    m_pVisual = attributes.visual;
    // The least size and the size asked for, as the toolkits' embedding reads them from the
    // window's normal hints (their minimum and natural sizes), so that no host makes the window
    // smaller than the least or opens it at a size of its own first.
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = std::max(Pixels(m_nLeastWidth), 1);
        hints->min_height = std::max(Pixels(m_nLeastHeight), 1);
        hints->base_width = Pixels(width);
        hints->base_height = Pixels(height);
        XSetWMNormalHints(m_pDisplay, m_Window, hints);
        XFree(hints);
    }
    // The host's window size is followed: the UI's window fills it.
    XSelectInput(m_pDisplay, parent, StructureNotifyMask);
    XMapWindow(m_pDisplay, m_Window);
    if (m_pHostResize != nullptr) m_pHostResize->ui_resize(m_pHostResize->handle, Pixels(width), Pixels(height));
    FollowSize(Pixels(width), Pixels(height));
    XFlush(m_pDisplay);
    return true;
}

CLV2EditorUI::~CLV2EditorUI() {
    // The editor goes first: its views and timers, then what it drew into.
    CloseEditor();
    if (m_pSurface != nullptr) cairo_surface_destroy(m_pSurface);
    if (m_pDisplay != nullptr) {
        if (m_Window != 0) XDestroyWindow(m_pDisplay, m_Window);
        XCloseDisplay(m_pDisplay);
    }
}

void CLV2EditorUI::CloseEditor() {
    if (m_nObserver != 0 && m_pUnit) {
        if (const std::shared_ptr<AUParameterTree> tree = m_pUnit->parameterTree())
            tree->removeParameterObserver(m_nObserver);
    }
    m_nObserver = 0;
    if (m_pWindow) m_pWindow->cancelAllTouches();
    if (m_pAlertPanel) m_pAlertPanel->removeFromSuperview();
    m_pAlertPanel.reset();
    m_pEditor.reset();
    m_pFrames.reset();
    m_pWindow.reset();
    m_Parameters.clear();
    m_pUnit.reset();
}

template <typename What>
bool CLV2EditorUI::WithPlugin(What what) {
    {
        const CLockScope<CLock> linkLock(&m_pLink->lock);
        if (m_pLink->plugin != nullptr) {
            what(*m_pLink->plugin);
            return true;
        }
    }
    CloseEditor();
    return false;
}

int CLV2EditorUI::PointsOf(int pixels) const { return static_cast<int>(std::ceil(pixels / m_dScale)); }

int CLV2EditorUI::Pixels(int points) const { return static_cast<int>(std::lround(points * m_dScale)); }

void CLV2EditorUI::FollowSize(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || !m_pEditor) return;
    // A window below the least shows part of the editor laid out at the least; one of an odd
    // number of pixels at scale 2 is laid out half a pixel wider, which it leaves out.
    const int width = std::max(PointsOf(windowWidth), m_nLeastWidth),
              height = std::max(PointsOf(windowHeight), m_nLeastHeight);
    if (width != m_nWidth || height != m_nHeight) {
        m_nWidth = width;
        m_nHeight = height;
        const CGRect bounds = CGRectMake(0, 0, width, height);
        m_pWindow->setFrame(bounds);
        m_pEditor->viewController().view()->setFrame(bounds);
        // An alert's panel covers the window: the next pass makes it anew at the new size.
        if (m_pAlertPanel) m_pAlertPanel->removeFromSuperview();
        m_pAlertPanel.reset();
    }
    if (m_pSurface == nullptr)
        m_pSurface =
            cairo_xlib_surface_create(m_pDisplay, m_Window, static_cast<Visual*>(m_pVisual), windowWidth, windowHeight);
    else
        cairo_xlib_surface_set_size(m_pSurface, windowWidth, windowHeight);
    m_pFrames->setNeedsWhole();
}

int CLV2EditorUI::Resize(int width, int height) {
    if (!m_pEditor) return 1;
    XResizeWindow(m_pDisplay, m_Window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    FollowSize(width, height);
    return 0;
}

void CLV2EditorUI::HandleEvent(const _XEvent& event) {
    const double now = CACurrentMediaTime();
    switch (event.type) {
        case Expose: m_pFrames->setNeedsWhole(); break;
        case ConfigureNotify:
            if (event.xconfigure.window == m_Parent) {
                XResizeWindow(m_pDisplay, m_Window,
                              static_cast<unsigned>(std::max(event.xconfigure.width, Pixels(m_nLeastWidth))),
                              static_cast<unsigned>(std::max(event.xconfigure.height, Pixels(m_nLeastHeight))));
            } else if (event.xconfigure.window == m_Window) {
                FollowSize(event.xconfigure.width, event.xconfigure.height);
            }
            break;
        case ButtonPress: {
            const CGPoint at = PointAt(event.xbutton.x, event.xbutton.y);
            // X gives each notch of the wheel as a press (and a release) of a button of its own:
            // 4 away from the user, 5 towards; 6 and 7, sideways, scroll nothing.
            if (event.xbutton.button == Button1)
                m_pFrames->mouseDown(at, now);
            else if (event.xbutton.button == Button4)
                m_pFrames->wheel(at, 1.0, now);
            else if (event.xbutton.button == Button5)
                m_pFrames->wheel(at, -1.0, now);
            break;
        }
        case ButtonRelease:
            if (event.xbutton.button == Button1) m_pFrames->mouseUp(PointAt(event.xbutton.x, event.xbutton.y), now);
            break;
        case MotionNotify: m_pFrames->mouseMove(PointAt(event.xmotion.x, event.xmotion.y), now); break;
        case KeyRelease:
            if (event.xkey.keycode == m_nHeldKey) m_nHeldKey = 0;
            break;
        case KeyPress: {
            XKeyEvent key = event.xkey;
            // A press of the key already down, within a second of its last press or repeat (the
            // slowest repeat's delay), is its repeat: it answers no alert. A release the window
            // never saw, its focus gone, holds a key for no longer than that.
            const bool repeated = key.keycode == m_nHeldKey && key.time - m_nHeldSince < 1000;
            m_nHeldSince = key.time;
            m_nHeldKey = key.keycode;
            KeySym keysym = NoSymbol;
            char ignored[32];
            XLookupString(&key, ignored, sizeof ignored, &keysym, nullptr);
            if (keysym == XK_BackSpace)
                m_pFrames->pressKey(CWindowFrames::EKey::Backspace, repeated);
            else if (keysym == XK_Return || keysym == XK_KP_Enter || keysym == XK_ISO_Enter)
                m_pFrames->pressKey(CWindowFrames::EKey::Return, repeated);
            else if (keysym == XK_Escape)
                m_pFrames->pressKey(CWindowFrames::EKey::Escape, repeated);
            else if (const std::string text = TypedText(keysym, key.state); !text.empty())
                m_pFrames->typeText(text);
            break;
        }
        default: break;
    }
}

void CLV2EditorUI::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (!m_pEditor || format != 0 || size != sizeof(float) || port < m_nFirstParameterPort) return;
    const size_t index = port - m_nFirstParameterPort;
    if (index >= m_Parameters.size()) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    // The host's view of a port the unit has set since (a restore sets it back) is not shown.
    bool own = false;
    if (!WithPlugin([&](CLV2Plugin& plugin) { own = plugin.IsHostsOwnValue(index, value); }) || !own) return;
    // The event tells the editor what the host's port holds; the render takes the port's value
    // itself (the host writes it there), so the sound is left to it. The value is shown even where
    // the unit holds it already: the editor may show an earlier event's since (a host echoes the
    // editor's own writes after it, the last one last).
    m_pUnit->showHostValue(*m_Parameters[index], value);
}

void CLV2EditorUI::CentreSkin() {
    UIView* top = m_pEditor->editor().getTopView();
    if (top == nullptr) return;
    CGRect frame = top->frame();
    const CGPoint centred =
        CGPointMake(std::floor((m_nWidth - frame.size.width) / 2.0), std::floor((m_nHeight - frame.size.height) / 2.0));
    if (frame.origin.x == centred.x && frame.origin.y == centred.y) return;
    frame.origin = centred;
    top->setFrame(frame);
}

int CLV2EditorUI::Idle() {
    // An editor whose instance is gone draws nothing more: the host is told it closed.
    if (!m_pEditor || !WithPlugin([](CLV2Plugin&) {})) return 1;
    while (XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        HandleEvent(event);
    }
    platform::MediaClock::shared().runDue();
    DispatchQueue::main().drain();
    WriteUnitChanges();
    if (!m_pEditor) return 1;
    CAlertPanel::Follow(
        *m_pWindow, std::dynamic_pointer_cast<UIAlertController>(m_pEditor->viewController().presentedViewController()),
        m_pAlertPanel);
    CentreSkin();
    if (m_pFrames->isDue()) Present();
    return 0;
}

void CLV2EditorUI::WriteUnitChanges() {
    if (!WithPlugin([&](CLV2Plugin& plugin) { plugin.TakeUnitChanges(m_UnitChanges); })) return;
    for (const auto& [parameter, value] : m_UnitChanges)
        m_Write(m_Controller, m_nFirstParameterPort + parameter, sizeof(float), 0, &value);
}

void CLV2EditorUI::Present() {
    CWindowFrames::SFrame frame;
    if (!m_pFrames->draw(frame) || m_pSurface == nullptr) return;
    cairo_surface_t* picture = frame.image->surface();
    cairo_surface_flush(picture);
    cairo_t* cr = cairo_create(m_pSurface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m_pSurface);
    XFlush(m_pDisplay);
    ++m_nFrames;
    if (frame.partial) ++m_nPartialFrames;
}

std::string CLV2EditorUI::SkinName() const {
    const UISkin* skin = m_pEditor ? m_pEditor->getCurrentSkin() : nullptr;
    return skin != nullptr ? skin->name() : std::string();
}

int CLV2EditorUI::SkinIndex() const { return m_pEditor ? m_pEditor->getCurrentSkinIndex() : -1; }

float CLV2EditorUI::Scale() const { return m_pEditor ? m_pEditor->getScaleFactor() : 0.0f; }

CGRect CLV2EditorUI::SkinFrame() const {
    UIView* top = m_pEditor ? m_pEditor->editor().getTopView() : nullptr;
    return top != nullptr ? top->frame() : CGRectZero;
}

double CLV2EditorUI::ImageScaleAt(CGPoint point) const {
    if (!m_pWindow) return 0.0;
    for (UIView* view = m_pWindow->hitTest(point, nullptr); view != nullptr; view = view->superview()) {
        const auto* drawn = dynamic_cast<const UIBaseView*>(view);
        const UIImageListPtr strip = drawn != nullptr ? drawn->getBackgroundImage() : nullptr;
        if (const UIImagePtr image = strip ? strip->getSelectedImage() : nullptr) return image->scale();
    }
    return 0.0;
}

bool CLV2EditorUI::ControlAt(CGPoint point, double& value, int& imageFrame) const {
    if (!m_pWindow) return false;
    for (UIView* view = m_pWindow->hitTest(point, nullptr); view != nullptr; view = view->superview()) {
        const auto* inspectable = dynamic_cast<const UIInspectable*>(view);
        const std::optional<double> shown = inspectable != nullptr ? inspectable->inspectedValue() : std::nullopt;
        if (!shown) continue;
        value = *shown;
        imageFrame = inspectable->inspectedImageFrame().value_or(-1);
        return true;
    }
    return false;
}

namespace {

bool ShowsDialog(const UIView& view) {
    if (view.isHidden()) return false;
    if (dynamic_cast<const UIDialogContainer*>(&view) != nullptr) return true;
    for (const UIViewPtr& child : view.subviews()) {
        if (ShowsDialog(*child)) return true;
    }
    return false;
}

}  // namespace

const char* CLV2EditorUI::FrontPanel() const {
    if (!m_pEditor) return "";
    const std::shared_ptr<UIViewController>& presented = m_pEditor->viewController().presentedViewController();
    if (dynamic_cast<const UIAlertController*>(presented.get()) != nullptr) return "alert";
    if (ShowsDialog(*m_pWindow)) return "dialog";
    if (m_pEditor->editor().getCurrentMenu() != nullptr) return "menu";
    return "";
}

std::string CLV2EditorUI::EditedText() const {
    const auto* field = dynamic_cast<const UITextField*>(UIView::currentFirstResponder());
    return field != nullptr && m_pWindow && field->isDescendantOfView(m_pWindow.get()) ? field->text() : std::string();
}

std::string CLV2EditorUI::PresetName() const {
    SPresetTexts texts;
    return m_pEditor && texts.Read(m_pEditor->editor()) ? texts.name : std::string();
}
