// The plug-ins' editor as a host opens it: the bundle's X11 UI over a lilv instance, in a parent
// window of the test's own on an X server of the test's own; the skin it picks for the window's
// size, the host's resize followed, a knob's drag written to the host's port and the host's port
// event shown, the editor closed over its menus, dialogs and alerts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv2/ui/CLV2EditorUI.h"
#include "support/XvfbServer.h"
#include "tests/lv2/LilvHost.h"
#include "tests/lv2/XWindowProbe.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using lv2test::CInstance;

struct SWrite {
    uint32_t port = 0;
    float value = 0.0f;
};

// A host of the UI: its X server (or another host's), its window, the instance and what the UI
// asked of it.
class EditorHost {
public:
    explicit EditorHost(const EditorHost* sharing = nullptr) {
        std::string display;
        if (sharing != nullptr) {
            display = sharing->m_Display;
        } else {
            m_pServer = std::make_unique<testsupport::XvfbServer>(m_Folder, 1600, 1200);
            display = m_pServer->Display();
        }
        if (display.empty()) return;
        m_Display = display;
        setenv("DISPLAY", display.c_str(), 1);
        m_pDisplay = XOpenDisplay(display.c_str());
    }
    ~EditorHost() {
        Close();
        if (m_pDisplay != nullptr) {
            if (m_Parent != 0) XDestroyWindow(m_pDisplay, m_Parent);
            XCloseDisplay(m_pDisplay);
        }
        if (m_pServer) m_pServer->Stop();
    }

    bool Ready() const { return m_pDisplay != nullptr; }

    // Opens the instrument's editor in a parent window of the size (the device family by its
    // model); false when the UI refuses.
    bool Open(const char* deviceModel, int width, int height, int top = 0) {
        return OpenInstance(deviceModel) && OpenUI(width, height, top);
    }
    // The editor at the blue iPad skin's design size, drawn.
    bool OpenBlueIPad() {
        return Open("iPad", 1024, 335) && IdleUntil([&] { return SkinName() == "MrvIPadBlueAU" && Frames() > 0; });
    }
    // The instrument's instance alone.
    bool OpenInstance(const char* deviceModel) {
        setenv("MIROVEL_DEVICE_MODEL", deviceModel, 1);
        m_pInstance = std::make_unique<CInstance>(lv2test::kInstrumentURI, 48000);
        return m_pInstance->instance() != nullptr;
    }

    // The editor of the open instance, again, in a new parent window of the size (that far down
    // the screen).
    bool OpenUI(int width, int height, int top = 0) {
        m_Parent = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, top, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(m_pDisplay, m_Parent);
        XSync(m_pDisplay, False);
        const LilvPlugin* plugin = lv2test::Plugin(lv2test::kInstrumentURI);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        std::string binary;
        LILV_FOREACH(uis, i, uis) {
            const LilvUI* ui = lilv_uis_get(uis, i);
            if (std::strcmp(lilv_node_as_uri(lilv_ui_get_uri(ui)), "urn:dravo-audio:mirovel#ui") != 0) continue;
            char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
            binary = path;
            lilv_free(path);
        }
        lilv_uis_free(uis);
        if (binary.empty()) return false;
        m_pModule = dlopen(binary.c_str(), RTLD_NOW);
        if (m_pModule == nullptr) return false;
        auto function = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(m_pModule, "lv2ui_descriptor"));
        for (uint32_t i = 0; function != nullptr && (m_pDescriptor = function(i)) != nullptr; ++i) {
            if (std::strcmp(m_pDescriptor->URI, "urn:dravo-audio:mirovel#ui") == 0) break;
        }
        if (m_pDescriptor == nullptr) return false;
        m_Resize = LV2UI_Resize{this, [](LV2UI_Feature_Handle self, int w, int h) {
                                    static_cast<EditorHost*>(self)->m_Asked.push_back({w, h});
                                    return 0;
                                }};
        const LV2_Feature map = {LV2_URID__map, lv2test::UridMap()};
        const LV2_Feature access = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(m_pInstance->instance())};
        const LV2_Feature parent = {LV2_UI__parent, reinterpret_cast<void*>(m_Parent)};
        const LV2_Feature resize = {LV2_UI__resize, &m_Resize};
        LV2_URID_Map* urids = lv2test::UridMap();
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids->map(urids->handle, LV2_UI__scaleFactor), sizeof(float),
             urids->map(urids->handle, LV2_ATOM__Float), &m_fScaleFactor},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature option = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature* features[] = {&map,   &access, &parent, &resize, m_fScaleFactor > 0 ? &option : nullptr,
                                         nullptr};
        LV2UI_Widget widget = nullptr;
        m_UI = m_pDescriptor->instantiate(
            m_pDescriptor, lv2test::kInstrumentURI, "",
            [](LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
                if (format != 0 || size != sizeof(float)) return;
                SWrite write;
                write.port = port;
                std::memcpy(&write.value, buffer, sizeof(float));
                static_cast<EditorHost*>(self)->m_Writes.push_back(write);
            },
            this, &widget, features);
        if (m_UI == nullptr) return false;
        m_Child = reinterpret_cast<Window>(widget);
        m_pIdle = static_cast<const LV2UI_Idle_Interface*>(m_pDescriptor->extension_data(LV2_UI__idleInterface));
        m_pInspect = static_cast<const SLV2EditorInspect*>(m_pDescriptor->extension_data(CLV2EditorUI::kInspectURI));
        return m_pIdle != nullptr && m_pInspect != nullptr;
    }

    void Close() {
        CloseUI();
        m_pInstance.reset();
    }

    // The host frees the instance and keeps its editor (as a host's teardown or crash path may).
    void FreeInstance() { m_pInstance.reset(); }

    // The host's cleanup of the editor; the instance stays.
    void CloseUI() {
        if (m_UI != nullptr) m_pDescriptor->cleanup(m_UI);
        m_UI = nullptr;
        if (m_Parent != 0 && m_pDisplay != nullptr) XDestroyWindow(m_pDisplay, m_Parent);
        m_Parent = 0;
        m_Asked.clear();
        m_Writes.clear();
    }

    CInstance& Instance() { return *m_pInstance; }

    // Idle calls until the condition holds (true) or a generous limit passes (false).
    template <typename Condition>
    bool IdleUntil(Condition condition) {
        // A bound for an editor that never comes to it, generous enough for a machine that runs
        // each test on a small share of a core.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            XSync(m_pDisplay, False);
            EXPECT_EQ(m_pIdle->idle(m_UI), 0);
            if (condition()) return true;
        }
        return false;
    }
    // Idle calls of this editor and of another one the host shows beside it, until the condition
    // holds (each one's idle runs the process's queue and clock for both).
    template <typename Condition>
    bool IdleBothUntil(EditorHost& other, Condition condition) {
        return IdleUntil([&] {
            other.IdlePasses(1);
            return condition();
        });
    }
    // Idle calls, a host's few milliseconds apart, until what opened has come to rest: a dozen
    // calls in a row draw nothing (false when that does not happen within a generous limit).
    bool Settle() {
        long frames = Frames();
        int still = 0;
        return IdleUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            still = Frames() == frames ? still + 1 : 0;
            frames = Frames();
            return still >= 12;
        });
    }
    // One idle call: what it answers (0 while the editor is open).
    int Idle() {
        XSync(m_pDisplay, False);
        return m_pIdle->idle(m_UI);
    }
    void IdlePasses(int passes) {
        for (int i = 0; i < passes; ++i) {
            XSync(m_pDisplay, False);
            m_pIdle->idle(m_UI);
        }
    }

    std::string SkinName() const { return m_pInspect->skinName(m_UI); }
    std::vector<double> SkinFrame() const {
        double f[4];
        m_pInspect->skinFrame(m_UI, f);
        return {f[0], f[1], f[2], f[3]};
    }
    std::string FrontPanel() const { return m_pInspect->frontPanel(m_UI); }
    std::string EditedText() const { return m_pInspect->editedText(m_UI); }
    std::string PresetName() const { return m_pInspect->presetName(m_UI); }
    long Frames() const { return m_pInspect->frames(m_UI); }
    long PartialFrames() const { return m_pInspect->partialFrames(m_UI); }
    struct SControl {
        bool found = false;
        double value = 0;
        int imageFrame = -1;
    };
    SControl ControlAt(double x, double y) const {
        SControl c;
        c.found = m_pInspect->controlAt(m_UI, x, y, &c.value, &c.imageFrame);
        return c;
    }

    // The editor's window: its size and the least size its normal hints give the host.
    std::vector<int> WindowSize() const {
        XWindowAttributes a;
        if (XGetWindowAttributes(m_pDisplay, m_Child, &a) == 0) return {};
        return {a.width, a.height};
    }
    std::vector<int> LeastSize() const {
        XSizeHints hints{};
        long supplied = 0;
        if (XGetWMNormalHints(m_pDisplay, m_Child, &hints, &supplied) == 0 || (hints.flags & PMinSize) == 0) return {};
        return {hints.min_width, hints.min_height};
    }

    // The display's resources as xrdb puts them on the root window ("Xft.dpi:\t192\n"; null: none),
    // which a UI reads as it opens its connection.
    void SetResources(const char* resources) {
        const Window root = DefaultRootWindow(m_pDisplay);
        if (resources == nullptr)
            XDeleteProperty(m_pDisplay, root, XA_RESOURCE_MANAGER);
        else
            XChangeProperty(m_pDisplay, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources),
                            static_cast<int>(std::strlen(resources)));
        XSync(m_pDisplay, False);
    }

    void ResizeParent(int width, int height) {
        XResizeWindow(m_pDisplay, m_Parent, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(m_pDisplay, False);
    }

    // The mouse's left button down at one place, moved and lifted at another, as X sends it.
    void Drag(int x1, int y1, int x2, int y2) {
        SendButton(ButtonPress, x1, y1);
        IdlePasses(2);
        for (int i = 1; i <= 8; ++i) {
            lv2test::SendDrag(m_pDisplay, m_Child, x1 + (x2 - x1) * i / 8, y1 + (y2 - y1) * i / 8);
            IdlePasses(1);
        }
        SendButton(ButtonRelease, x2, y2);
        IdlePasses(2);
    }

    // The wheel turned by notches (positive: away from the user) with the pointer at one place,
    // as X sends it: a press and a release of button 4 (away) or 5 a notch; sideways, 6 or 7.
    void Wheel(int x, int y, int notches, bool sideways = false) {
        const unsigned away = sideways ? 6 : Button4, towards = sideways ? 7 : Button5;
        for (int i = 0; i < std::abs(notches); ++i) {
            SendButton(ButtonPress, x, y, notches > 0 ? away : towards);
            SendButton(ButtonRelease, x, y, notches > 0 ? away : towards);
            IdlePasses(1);
        }
        IdlePasses(2);
    }

    // Keys pressed over the editor's window, as X sends them.
    void Key(unsigned long keysym, bool shift = false, bool control = false) {
        lv2test::SendKey(m_pDisplay, m_Child, keysym, shift, control);
        IdlePasses(2);
    }
    // Only its press (held down: a later press before the release is its repeat), or only its release.
    void KeyDown(unsigned long keysym, bool down) {
        lv2test::SendKey(m_pDisplay, m_Child, keysym, false, false, down, !down);
        IdlePasses(2);
    }
    void Type(const std::string& text) {
        lv2test::SendText(m_pDisplay, m_Child, text);
        IdlePasses(2);
    }

    // The pixels the editor's window shows in a rectangle.
    std::vector<unsigned long> Pixels(int x, int y, int width, int height) {
        return lv2test::WindowPixels(m_pDisplay, m_Child, x, y, width, height);
    }

    // The left button pressed and released at one place.
    void Tap(int x, int y) {
        SendButton(ButtonPress, x, y);
        IdlePasses(2);
        SendButton(ButtonRelease, x, y);
        IdlePasses(2);
    }

    void PortEvent(uint32_t port, float value) { m_pDescriptor->port_event(m_UI, port, sizeof(float), 0, &value); }
    double ImageScaleAt(double x, double y) const { return m_pInspect->imageScaleAt(m_UI, x, y); }

    // The ui:scaleFactor the next UI opened is given among the host's options (0: no options).
    float m_fScaleFactor = 0.0f;
    std::vector<std::vector<int>> m_Asked;
    std::vector<SWrite> m_Writes;

private:
    void SendButton(int type, int x, int y, unsigned button = Button1) {
        lv2test::SendButton(m_pDisplay, m_Child, type == ButtonPress, x, y, button);
    }

    testsupport::TempFolder m_Folder;
    std::unique_ptr<testsupport::XvfbServer> m_pServer;
    std::string m_Display;
    Display* m_pDisplay = nullptr;
    Window m_Parent = 0;
    Window m_Child = 0;
    std::unique_ptr<CInstance> m_pInstance;
    void* m_pModule = nullptr;
    const LV2UI_Descriptor* m_pDescriptor = nullptr;
    LV2UI_Handle m_UI = nullptr;
    const LV2UI_Idle_Interface* m_pIdle = nullptr;
    const SLV2EditorInspect* m_pInspect = nullptr;
    LV2UI_Resize m_Resize{};
};

#define REQUIRE_X(host)                                                                 \
    if (!testsupport::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed"; \
    ASSERT_TRUE((host).Ready()) << "the test's X server did not start"

TEST(LV2EditorUITest, TheWindowsSizePicksTheUnitsSkinScaledToFitAndCentred) {
    struct SCase {
        const char* device;
        int width, height;
        const char* skin;
        std::vector<double> frame;
    };
    // At their design sizes the skins fill the window; a wider window takes the largest skin the
    // fit rule allows, scaled up and centred.
    const std::vector<SCase> cases = {
        {"iPad", 1024, 335, "MrvIPadBlueAU", {0, 0, 1024, 335}},
        {"iPad", 1024, 670, "MrvIPadBlueAU2", {0, 0, 1024, 670}},
        {"iPhone", 667, 315, "MrvIPhone678AU2", {0, 0, 667, 315}},
        {"iPad", 1280, 480, "MrvIPadBlueAU", {0, 30, 1280, 418.75}},
    };
    EditorHost host;
    REQUIRE_X(host);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(host.Open(c.device, c.width, c.height));
        EXPECT_TRUE(host.IdleUntil([&] { return host.SkinName() == c.skin && host.SkinFrame() == c.frame; }))
            << host.SkinName() << " at " << host.SkinFrame()[0] << "," << host.SkinFrame()[1] << " "
            << host.SkinFrame()[2] << "x" << host.SkinFrame()[3];
        EXPECT_GT(host.Frames(), 0);
        host.Close();
    }
}

// A parent window below the smallest skin of the device's list (a toolkit's first size before
// its layout): the editor's window takes that skin's design size where the parent is smaller,
// tells the host it as its least, and its first frame shows the skin at its design size, not
// scaled down to the parent.
TEST(LV2EditorUITest, AParentSmallerThanTheSmallestSkinGetsThatSkinAtItsDesignSizeFromTheFirstFrame) {
    struct SCase {
        const char* device;
        int width, height;
        std::vector<int> window, least;
        const char* skin;
        std::vector<double> frame;
    };
    const std::vector<SCase> cases = {
        {"iPad", 640, 480, {1024, 480}, {1024, 335}, "MrvIPadBlueAU", {0, 72, 1024, 335}},
        {"iPhone", 400, 150, {667, 202}, {667, 202}, "MrvIPhone678AU", {0, 0, 667, 202}},
    };
    EditorHost host;
    REQUIRE_X(host);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(host.Open(c.device, c.width, c.height));
        EXPECT_EQ(host.WindowSize(), c.window);
        EXPECT_EQ(host.LeastSize(), c.least);
        ASSERT_TRUE(host.IdleUntil([&] { return host.Frames() > 0; }));
        EXPECT_EQ(host.Frames(), 1);
        EXPECT_EQ(host.SkinName(), c.skin);
        EXPECT_EQ(host.SkinFrame(), c.frame);
        // The host's window smaller still: the editor takes the least, shown in part.
        host.ResizeParent(c.width / 2, c.height / 2);
        EXPECT_TRUE(host.IdleUntil([&] { return host.WindowSize() == c.least; }));
        EXPECT_TRUE(host.IdleUntil([&] {
            return host.SkinFrame() ==
                   std::vector<double>{0, 0, static_cast<double>(c.least[0]), static_cast<double>(c.least[1])};
        }));
        host.Close();
    }
}

TEST(LV2EditorUITest, AskesTheHostForTheDefaultSkinsSizeAndFollowsTheHostsWindow) {
    EditorHost host;
    REQUIRE_X(host);
    // A host's placeholder parent of 1 by 1: the UI asks for the default skin's design size.
    ASSERT_TRUE(host.Open("iPad", 1, 1));
    ASSERT_EQ(host.m_Asked.size(), 1u);
    EXPECT_EQ(host.m_Asked[0], (std::vector<int>{1024, 335}));
    EXPECT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU"; }));
    host.ResizeParent(1024, 670);
    EXPECT_TRUE(host.IdleUntil([&] {
        return host.SkinName() == "MrvIPadBlueAU2" && host.SkinFrame() == std::vector<double>{0, 0, 1024, 670};
    })) << host.SkinName();
}

// The editor's scale: the host's ui:scaleFactor, else the display's Xft.dpi over 96, unless a
// test's MIROVEL_SCREEN_SCALE picks it. At 2 the window has two pixels a point (the size asked of
// the host, the least, the mouse) and the controls draw the double-resolution art; at 1 the 1x art.
TEST(LV2EditorUITest, TheEditorsScaleIsTheHostsOptionElseTheDisplaysAndPicksItsArt) {
    struct SCase {
        float option;
        const char* resources;
        const char* environment;
        int scale;
    };
    const std::vector<SCase> cases = {
        {0.0f, nullptr, nullptr, 1},
        {0.0f, "Xft.dpi:\t96\n", nullptr, 1},
        {0.0f, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", nullptr, 2},
        {0.0f, "Xft.dpi:\t144\n", nullptr, 2},
        {2.0f, "Xft.dpi:\t96\n", nullptr, 2},
        {1.0f, "Xft.dpi:\t192\n", nullptr, 1},
        {2.0f, "Xft.dpi:\t192\n", "1", 1},
    };
    EditorHost host;
    REQUIRE_X(host);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string("option ") + std::to_string(c.option) + ", resources " +
                     (c.resources != nullptr ? c.resources : "none") + ", MIROVEL_SCREEN_SCALE " +
                     (c.environment != nullptr ? c.environment : "unset"));
        host.SetResources(c.resources);
        if (c.environment != nullptr) setenv("MIROVEL_SCREEN_SCALE", c.environment, 1);
        host.m_fScaleFactor = c.option;
        const bool opened = host.Open("iPad", 1, 1);
        unsetenv("MIROVEL_SCREEN_SCALE");
        ASSERT_TRUE(opened);
        const int s = c.scale;
        EXPECT_EQ(host.m_Asked, (std::vector<std::vector<int>>{{1024 * s, 335 * s}}));
        EXPECT_EQ(host.WindowSize(), (std::vector<int>{1024 * s, 335 * s}));
        EXPECT_EQ(host.LeastSize(), (std::vector<int>{1024 * s, 335 * s}));
        // The host gives its window the size asked for.
        host.ResizeParent(1024 * s, 335 * s);
        ASSERT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU" && host.Frames() > 0; }));
        EXPECT_EQ(host.SkinFrame(), (std::vector<double>{0, 0, 1024, 335}));
        // The volume knob's strip.
        EXPECT_EQ(host.ImageScaleAt(915, 30), s);
        // Drawn (the part of a window at scale 2 the test's screen of 1600 pixels shows).
        EXPECT_GE(lv2test::DistinctColours(host.Pixels(0, 0, 1024, 335 * s)), 300u);
        // The mouse's pixels are the editor's points times the scale.
        const double before = host.ControlAt(915, 30).value;
        host.Drag(915 * s, 30 * s, 915 * s, 10 * s);
        EXPECT_GT(host.ControlAt(915, 30).value, before);
        host.Close();
    }
    host.SetResources(nullptr);
}

// Two editors of one process at two scales (hosts of two displays' scales): each one's art stays
// at its own, also what it loads later while the other runs: the skin its host's larger window
// picks, built from the idle calls, which run the process's queue and clock for both.
TEST(LV2EditorUITest, EditorsOfTwoScalesInOneProcessEachLoadTheirOwnArt) {
    EditorHost doubled;
    REQUIRE_X(doubled);
    EditorHost single(&doubled);
    ASSERT_TRUE(single.Ready());
    doubled.m_fScaleFactor = 2.0f;
    ASSERT_TRUE(doubled.Open("iPad", 1024, 335));
    ASSERT_TRUE(single.Open("iPad", 1024, 335, 700));
    const auto both = [&](auto condition) { return doubled.IdleBothUntil(single, condition); };
    ASSERT_TRUE(both([&] { return doubled.Frames() > 0 && single.Frames() > 0; }));
    EXPECT_EQ(doubled.ImageScaleAt(915, 30), 2.0);
    EXPECT_EQ(single.ImageScaleAt(915, 30), 1.0);
    // A parent of 1024 by 335 pixels holds half the smallest skin's points at scale 2: the
    // editor's window takes that skin's design size, in twice its pixels.
    EXPECT_EQ(doubled.WindowSize(), (std::vector<int>{2048, 670}));
    EXPECT_EQ(doubled.SkinFrame(), (std::vector<double>{0, 0, 1024, 335}));

    single.ResizeParent(1024, 670);
    doubled.ResizeParent(2048, 1340);
    ASSERT_TRUE(both([&] { return single.SkinName() == "MrvIPadBlueAU2" && doubled.SkinName() == "MrvIPadBlueAU2"; }))
        << single.SkinName() << " and " << doubled.SkinName();
    EXPECT_EQ(doubled.ImageScaleAt(915, 30), 2.0);
    EXPECT_EQ(single.ImageScaleAt(915, 30), 1.0);
}

TEST(LV2EditorUITest, AKnobDraggedWritesTheHostsPortAndTheHostsPortEventShowsWithoutComingBack) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.Open("iPad", 1024, 335));
    ASSERT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU"; }));
    // The master volume's knob at the top right of the skin, dragged up.
    const EditorHost::SControl before = host.ControlAt(915, 30);
    ASSERT_TRUE(before.found) << "no control under the volume knob's place";
    host.Drag(915, 30, 915, -10);
    ASSERT_FALSE(host.m_Writes.empty()) << "the drag wrote no port";
    const SWrite last = host.m_Writes.back();
    for (const SWrite& w : host.m_Writes) EXPECT_EQ(w.port, last.port);
    EXPECT_GE(last.port, 6u);
    const EditorHost::SControl dragged = host.ControlAt(915, 30);
    EXPECT_GT(dragged.value, before.value);
    EXPECT_NEAR(dragged.value, last.value, 1e-6);

    // The host sets the port back: the knob shows it (drawn at its strip's frame for the value)
    // at a tick, and nothing is written back.
    host.m_Writes.clear();
    host.PortEvent(last.port, static_cast<float>(before.value));
    EXPECT_TRUE(host.IdleUntil([&] {
        const EditorHost::SControl now = host.ControlAt(915, 30);
        return std::fabs(now.value - before.value) < 1e-6 && now.imageFrame == before.imageFrame;
    })) << host.ControlAt(915, 30).value
        << " frame " << host.ControlAt(915, 30).imageFrame;
    EXPECT_NE(dragged.imageFrame, before.imageFrame);
    EXPECT_TRUE(host.m_Writes.empty());
}

// A host runs the plug-in on a thread of its own, its volume automated every block, while the
// UI hears the host's events of that port: the UI's change of the unit's cell and the render's
// meet under the preset lock (the ThreadSanitizer build sees them side by side), and the event
// the host sends once the render rests is what the knob shows.
TEST(LV2EditorUITest, TheHostsPortEventsBesideItsRenderChangeTheUnitAndShow) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.Open("iPad", 1024, 335));
    ASSERT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU"; }));
    CInstance& instance = host.Instance();
    const uint32_t port = instance.PortIndex("mvlm");
    instance.Render(256, {256}, {lv2test::Note(0, 0x90, 57, 100)});
    std::atomic<bool> hearing{true};
    std::thread renderer([&] {
        for (int block = 1; hearing.load() || block < 16; ++block) {
            const int64_t at = instance.Frames();
            instance.Render(256, {128}, {}, {}, {{at + 64, "mvlm", block % 2 == 0 ? 0.3f : 0.7f}});
        }
    });
    for (int i = 0; i < 24; ++i) {
        host.PortEvent(port, i % 2 == 0 ? 0.2f : 0.8f);
        host.IdlePasses(1);
    }
    hearing.store(false);
    renderer.join();
    host.PortEvent(port, 0.25f);
    EXPECT_TRUE(host.IdleUntil([&] { return std::fabs(host.ControlAt(915, 30).value - 0.25) < 1e-6; }))
        << host.ControlAt(915, 30).value;
}

// A host sets a port before the editor opens, before the instance's first block or one block
// before (its glide still under way): the editor opened then shows the host's value, which the
// render took from the port, as the value the parameter is set to.
TEST(LV2EditorUITest, AnEditorOpenedAfterTheHostsChangeShowsTheHostsValue) {
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "one block after the change" : "before the first block");
        EditorHost host;
        REQUIRE_X(host);
        ASSERT_TRUE(host.OpenInstance("iPad"));
        CInstance& instance = host.Instance();
        if (played) instance.Render(1024, {256});
        instance.Control("mvlm") = 0.1f;
        instance.Render(256, {256});
        ASSERT_TRUE(host.OpenUI(1024, 335));
        EXPECT_TRUE(host.IdleUntil([&] {
            return host.SkinName() == "MrvIPadBlueAU" && std::fabs(host.ControlAt(915, 30).value - 0.1) < 1e-6;
        })) << host.ControlAt(915, 30).value;
    }
}

// A host may free the instance before its editor (on a teardown or a crash path), then send the
// editor port events, idle it and clean it up: the editor calls into no instance that is gone. It
// tells the host it has closed, draws nothing more and writes no port, and its cleanup ends it;
// the editor of another instance, whose idle runs the process's clock and queue for both, draws
// and takes its drags on, before the first editor's cleanup and after it.
TEST(LV2EditorUITest, AnEditorWhoseInstanceTheHostFreedFirstDrawsNothingMoreAndClosesCleanly) {
    EditorHost gone;
    REQUIRE_X(gone);
    EditorHost other(&gone);
    ASSERT_TRUE(other.Ready());
    ASSERT_TRUE(gone.Open("iPad", 1024, 335));
    ASSERT_TRUE(other.Open("iPad", 1024, 335, 400));
    ASSERT_TRUE(gone.IdleUntil([&] {
        other.IdlePasses(1);
        return gone.SkinName() == "MrvIPadBlueAU" && gone.Frames() > 0 && other.Frames() > 0;
    }));
    const uint32_t port = gone.Instance().PortIndex("mvlm");
    // The browser open, so that the editor has a page of its own to draw when its port event
    // moves the volume.
    gone.Tap(674, 51);
    ASSERT_TRUE(gone.Settle());

    gone.FreeInstance();
    const long frames = gone.Frames();
    gone.m_Writes.clear();
    for (int i = 0; i < 6; ++i) {
        gone.PortEvent(port, i % 2 == 0 ? 0.1f : 0.9f);
        EXPECT_NE(gone.Idle(), 0) << "the editor of a freed instance is still open";
        other.IdlePasses(1);
    }
    gone.ResizeParent(1024, 670);
    EXPECT_NE(gone.Idle(), 0);
    EXPECT_EQ(gone.Frames(), frames);
    EXPECT_TRUE(gone.m_Writes.empty());
    EXPECT_EQ(gone.SkinName(), "");

    for (const bool cleaned : {false, true}) {
        SCOPED_TRACE(cleaned ? "after the cleanup" : "before the cleanup");
        if (cleaned) gone.CloseUI();
        const EditorHost::SControl before = other.ControlAt(915, 30);
        const long drawn = other.Frames();
        other.m_Writes.clear();
        other.Drag(915, 30, 915, cleaned ? 60 : 10);
        EXPECT_NE(other.ControlAt(915, 30).value, before.value);
        EXPECT_FALSE(other.m_Writes.empty());
        EXPECT_GT(other.Frames(), drawn);
    }
}

// A host renders three instances, each on a thread of its own with its volume automated (its
// control ports written on that thread, the restores' port values too): it restores saved sounds
// there between blocks and starts an export now and then (freewheeling, which starts the unit
// over), and ends it. Another thread of its saves each state (never beside that instance's
// restore, as the state's threading rules have it), while its UI thread opens the first
// instance's editor, sends it port events, drags its volume knob, idles it with the browser and
// the matrix shown and left, and closes it. The editor reads the preset as the render and the
// save do, under the preset lock or from a copy taken under it, neither the save nor the editor
// reads a port, and a port event only shows the host's value (the ThreadSanitizer build sees each
// read beside the restores', start-overs' and ports' writes); it draws throughout, and the
// instances play after.
TEST(LV2EditorUITest, TheEditorOpensDrawsAndTakesPortEventsBesideRendersSavesAndRestores) {
    std::vector<LilvState*> sounds;
    {
        CInstance source(lv2test::kInstrumentURI, 48000);
        for (const char* sound : {"Upright Thump", "Brass Section", "Church Organ"}) {
            ASSERT_TRUE(lv2test::LoadPreset(source, lv2test::kInstrumentURI, sound));
            source.Render(256, {256});
            sounds.push_back(source.Save(false));
            ASSERT_NE(sounds.back(), nullptr);
        }
    }
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenInstance("iPad"));
    CInstance second(lv2test::kInstrumentURI, 48000), third(lv2test::kInstrumentURI, 48000);
    ASSERT_NE(second.instance(), nullptr);
    ASSERT_NE(third.instance(), nullptr);
    CInstance* instances[] = {&host.Instance(), &second, &third};
    const uint32_t port = host.Instance().PortIndex("mvlm");
    for (CInstance* instance : instances) instance->Render(256, {256}, {lv2test::Note(0, 0x90, 57, 100)});

    // Each instance's state calls one at a time.
    std::mutex stateCalls[3];
    std::atomic<bool> editing{true};
    auto render = [&](size_t which) {
        CInstance& instance = *instances[which];
        for (int block = 1; editing.load() || block < 64; ++block) {
            if (block % 4 == 0) {
                const std::lock_guard<std::mutex> lock(stateCalls[which]);
                instance.Restore(sounds[(static_cast<size_t>(block / 4) + which) % sounds.size()]);
            }
            // An export of four blocks every sixteen, each started from the top.
            instance.Control("freewheel") = block % 16 >= 12 ? 1.0f : 0.0f;
            const int64_t at = instance.Frames();
            const std::vector<lv2test::SMidiEvent> note = {lv2test::Note(at, 0x90, 57, 100)};
            instance.Render(256, {128}, block % 4 == 1 ? note : std::vector<lv2test::SMidiEvent>{}, {},
                            {{at + 64, "mvlm", block % 2 == 0 ? 0.3f : 0.7f}});
        }
        instance.Control("freewheel") = 0.0f;
    };
    std::vector<std::thread> renderers;
    for (size_t which = 0; which < 3; ++which) renderers.emplace_back(render, which);
    std::thread saver([&] {
        for (int save = 1; editing.load() || save < 16; ++save) {
            const size_t which = static_cast<size_t>(save) % 3;
            {
                const std::lock_guard<std::mutex> lock(stateCalls[which]);
                LilvState* state = instances[which]->Save(false);
                EXPECT_NE(state, nullptr);
                lilv_state_free(state);
            }
            std::this_thread::yield();
        }
    });
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        // The threads are joined below, whatever this finds.
        if (!host.OpenUI(1024, 335)) {
            ADD_FAILURE() << "the editor did not open";
            break;
        }
        for (int pass = 0; pass < 24; ++pass) {
            host.PortEvent(port, 0.2f);
            host.PortEvent(port, 0.8f);
            // The volume knob dragged (each drag an undo step), the browser, the matrix's page
            // (its amount knobs), the synth's page again.
            if (pass == 2 || pass == 20) host.Drag(915, 30, 915, pass == 2 ? 10 : 50);
            if (pass == 4) host.Tap(674, 51);
            if (pass == 10) host.Tap(741, 22);
            if (pass == 16) host.Tap(674, 22);
            host.IdlePasses(1);
        }
        EXPECT_GT(host.Frames(), 0);
        host.CloseUI();
    }
    editing.store(false);
    for (std::thread& renderer : renderers) renderer.join();
    saver.join();
    for (LilvState* sound : sounds) lilv_state_free(sound);
    for (CInstance* instance : instances) {
        const int64_t at = instance->Frames();
        instance->Render(8192, {256}, {lv2test::Note(at, 0x90, 60, 110)});
        EXPECT_GT(lv2test::RmsDecibels(instance->Left().data() + at + 1024, 4096), -50.0);
    }
}

TEST(LV2EditorUITest, ClosedWithAMenuADialogOrAnAlertOpenTheUnitPlaysOnAndOpensAgainBare) {
    struct STap {
        int x, y;
        const char* panel;  // what it opens
    };
    struct SCase {
        const char* panel;
        std::vector<STap> taps;
    };
    // In the blue iPad skin: the save button's menu, its "Save Preset As" (a dialog) and the
    // dialog's "New Bank" (an alert that asks for the name).
    const STap menu = {741, 51, "menu"};
    const STap dialog = {760, 116, "dialog"};
    const std::vector<SCase> cases = {
        {"menu", {menu}},
        {"dialog", {menu, dialog}},
        {"alert", {menu, dialog, {685, 72, "alert"}}},
    };
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.Open("iPad", 1024, 335));
    int64_t played = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU"; }));
        for (const STap& tap : c.taps) {
            host.Tap(tap.x, tap.y);
            ASSERT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == tap.panel; })) << host.FrontPanel();
            ASSERT_TRUE(host.Settle());
        }
        host.CloseUI();

        // No editor: a note still sounds.
        CInstance& instance = host.Instance();
        instance.Render(12000, {256},
                        {lv2test::Note(played, 0x90, 57, 110), lv2test::Note(played + 9000, 0x80, 57, 0)});
        EXPECT_GT(lv2test::RmsDecibels(instance.Left().data() + played + 2000, 6000), -40.0);
        played = instance.Frames();

        // The next editor of the unit starts with nothing over its skin.
        ASSERT_TRUE(host.OpenUI(1024, 335));
        ASSERT_TRUE(host.IdleUntil([&] { return host.SkinName() == "MrvIPadBlueAU" && host.Frames() > 0; }));
        EXPECT_EQ(host.FrontPanel(), "");
    }
}

TEST(LV2EditorUITest, TheWheelTurnsAKnobAsAVerticalDragDoesAndScrollsTheBrowsersList) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenBlueIPad());

    // The volume knob: three notches away from the user move it as a drag of three notches' points
    // up does, and the host's port follows.
    const EditorHost::SControl before = host.ControlAt(915, 30);
    ASSERT_TRUE(before.found);
    host.Wheel(915, 30, 3);
    const EditorHost::SControl turned = host.ControlAt(915, 30);
    EXPECT_GT(turned.value, before.value);
    ASSERT_FALSE(host.m_Writes.empty());
    EXPECT_NEAR(host.m_Writes.back().value, turned.value, 1e-6);
    const uint32_t port = host.m_Writes.back().port;
    host.PortEvent(port, static_cast<float>(before.value));
    ASSERT_TRUE(host.IdleUntil([&] { return std::fabs(host.ControlAt(915, 30).value - before.value) < 1e-6; }));
    host.Drag(915, 30, 915, 30 - 3 * 4);
    EXPECT_NEAR(host.ControlAt(915, 30).value, turned.value, 1e-6);

    // The browser's preset list: towards the user it shows later rows, away from the user the
    // first rows again, and at its top it stays; sideways it does not move. Each look waits for
    // the passes that draw what the tap or the wheel changed, however slowly a loaded machine
    // runs them.
    const auto list = [&] { return host.Pixels(775, 120, 210, 205); };
    const auto moved = [&](const std::vector<unsigned long>& from) {
        return lv2test::DifferingPixels(list(), from) > from.size() / 20;
    };
    const std::vector<unsigned long> closed = list();
    host.Tap(674, 51);
    ASSERT_TRUE(host.IdleUntil([&] { return moved(closed); })) << "the browser did not open";
    ASSERT_TRUE(host.Settle());
    const std::vector<unsigned long> top = list();
    ASSERT_FALSE(top.empty());
    host.Wheel(880, 250, -3);
    EXPECT_TRUE(host.IdleUntil([&] { return moved(top); })) << "the list did not scroll";
    host.Wheel(880, 250, 3);
    EXPECT_TRUE(host.IdleUntil([&] { return lv2test::DifferingPixels(list(), top) == 0; }))
        << "the list did not scroll back to its top";
    for (const bool sideways : {false, true}) {
        host.Wheel(880, 250, sideways ? -2 : 2, sideways);
        ASSERT_TRUE(host.Settle());
        EXPECT_EQ(lv2test::DifferingPixels(list(), top), 0u) << (sideways ? "sideways" : "past its top");
    }
}

TEST(LV2EditorUITest, TwoInstancesEditorsSideBySideDrawTakeTheirOwnInputAndOneOutlivesTheOther) {
    EditorHost first;
    REQUIRE_X(first);
    EditorHost second(&first);
    ASSERT_TRUE(second.Ready());
    ASSERT_TRUE(first.Open("iPad", 1024, 335));
    // Each at its own size shows its own skin.
    ASSERT_TRUE(second.Open("iPad", 1024, 670, 400));
    // The host idles both editors.
    const auto both = [&](auto condition) { return first.IdleBothUntil(second, condition); };
    ASSERT_TRUE(both([&] {
        return first.SkinName() == "MrvIPadBlueAU" && second.SkinName() == "MrvIPadBlueAU2" && first.Frames() > 0 &&
               second.Frames() > 0;
    }));
    EXPECT_GE(lv2test::DistinctColours(first.Pixels(0, 0, 1024, 335)), 300u);
    EXPECT_GE(lv2test::DistinctColours(second.Pixels(0, 0, 1024, 670)), 300u);

    // Each editor's volume knob (at one place in both skins) moves its own unit and writes its own
    // host's port, not the other's.
    const double firstBefore = first.ControlAt(915, 30).value, secondBefore = second.ControlAt(915, 30).value;
    first.Drag(915, 30, 915, 10);
    second.IdlePasses(2);
    EXPECT_GT(first.ControlAt(915, 30).value, firstBefore);
    EXPECT_FALSE(first.m_Writes.empty());
    EXPECT_EQ(second.ControlAt(915, 30).value, secondBefore);
    EXPECT_TRUE(second.m_Writes.empty());
    const double firstTurned = first.ControlAt(915, 30).value;
    second.Wheel(915, 30, -3);
    first.IdlePasses(2);
    EXPECT_LT(second.ControlAt(915, 30).value, secondBefore);
    EXPECT_FALSE(second.m_Writes.empty());
    EXPECT_EQ(first.ControlAt(915, 30).value, firstTurned);

    // The second's browser: what is typed into its search field goes there, not what the first's
    // window takes.
    const std::vector<unsigned long> page = second.Pixels(0, 80, 1024, 255);
    second.Tap(674, 51);
    ASSERT_TRUE(both([&] { return lv2test::DifferingPixels(second.Pixels(0, 80, 1024, 255), page) > page.size() / 4; }))
        << "the second editor shows no browser";
    second.Tap(870, 94);
    second.Type("Ac");
    first.Type("zz");
    EXPECT_EQ(second.EditedText(), "Ac");
    EXPECT_EQ(first.EditedText(), "");

    // The first closed, the second draws on and takes keys and clicks.
    first.Close();
    second.Type("id");
    EXPECT_EQ(second.EditedText(), "Acid");
    const long frames = second.Frames();
    second.Tap(674, 22);
    EXPECT_TRUE(second.IdleUntil([&] { return lv2test::DifferingPixels(second.Pixels(0, 80, 1024, 255), page) == 0; }))
        << "the second editor does not show its synth's page again";
    EXPECT_GT(second.Frames(), frames);
}

// In the blue iPad skin: a command chosen from the save button's menu ("Set as Default Preset")
// closes the menu and leaves no menu marked open, and the next tap on the button opens the menu,
// which stays open; twice over.
TEST(LV2EditorUITest, AfterAChoiceFromTheSaveButtonsMenuItsNextTapOpensTheMenu) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenBlueIPad());
    host.Tap(741, 51);
    ASSERT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "menu"; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(host.Settle());
        host.Tap(760, 140);
        ASSERT_TRUE(host.Settle());
        EXPECT_EQ(host.FrontPanel(), "") << "a menu is still marked open";
        host.Tap(741, 51);
        ASSERT_TRUE(host.Settle());
        EXPECT_EQ(host.FrontPanel(), "menu") << "the first tap on SAVE opened nothing";
    }
}

TEST(LV2EditorUITest, KeysTypedIntoTheSaveDialogsNameFieldNameThePresetSaved) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenBlueIPad());
    // Keys with no text being edited type nothing.
    host.Type("Lost");
    EXPECT_EQ(host.EditedText(), "");
    // The save button's menu, its "Save Preset As", the dialog's name field.
    host.Tap(741, 51);
    ASSERT_TRUE(host.Settle());
    host.Tap(760, 116);
    ASSERT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "dialog"; }));
    ASSERT_TRUE(host.Settle());
    host.Tap(510, 262);
    ASSERT_EQ(host.EditedText(), "ARP Multisaw 2");

    struct SStep {
        const char* what;
        std::function<void()> keys;
        const char* text;
    };
    const std::vector<SStep> steps = {
        {"backspace", [&] { host.Key(XK_BackSpace); }, "ARP Multisaw "},
        {"a capital and a letter", [&] { host.Type("Gl"); }, "ARP Multisaw Gl"},
        {"a letter beyond ASCII", [&] { host.Key(XK_udiaeresis); }, "ARP Multisaw Gl\xc3\xbc"},
        {"letters and a space", [&] { host.Type("hend X"); }, "ARP Multisaw Gl\xc3\xbchend X"},
        {"backspace twice", [&] { host.Key(XK_BackSpace), host.Key(XK_BackSpace); }, "ARP Multisaw Gl\xc3\xbchend"},
        {"a key held with Control types nothing", [&] { host.Key(XK_a, false, true); }, "ARP Multisaw Gl\xc3\xbchend"},
    };
    for (const SStep& step : steps) {
        step.keys();
        EXPECT_EQ(host.EditedText(), step.text) << step.what;
    }
    // A name the process's library has not had yet (a name it has asks first whether to replace
    // that preset).
    static int runs = 0;
    std::string name = "ARP Multisaw Gl\xc3\xbchend";
    if (runs++ > 0) {
        host.Type(" " + std::to_string(runs));
        name += " " + std::to_string(runs);
    }
    // Return ends the editing; the dialog's save button saves the preset under the name typed.
    host.Key(XK_Return);
    EXPECT_EQ(host.EditedText(), "");
    host.Tap(685, 265);
    EXPECT_TRUE(host.IdleUntil([&] { return host.PresetName() == name; })) << host.PresetName();
    EXPECT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == ""; })) << host.FrontPanel();
}

TEST(LV2EditorUITest, AnAlertShowsOverTheEditorAndIsAnsweredThereWithWhatIsTypedIntoIt) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenBlueIPad());
    // The save dialog, then its "New Bank": an alert that asks for the name, in the window's middle.
    host.Tap(741, 51);
    ASSERT_TRUE(host.Settle());
    host.Tap(760, 116);
    ASSERT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "dialog"; }));
    ASSERT_TRUE(host.Settle());
    // The alert's panel, where it lies over the dialog's own ground: beside the dialog's list of
    // the bank's presets (the library of the process keeps what earlier tests saved, and a new
    // bank's list is empty).
    const auto middle = [&] {
        std::vector<unsigned long> pixels = host.Pixels(352, 100, 32, 136);
        const std::vector<unsigned long> right = host.Pixels(640, 100, 32, 136);
        pixels.insert(pixels.end(), right.begin(), right.end());
        return pixels;
    };
    const auto bankField = [&] { return host.Pixels(390, 63, 240, 18); };
    const std::vector<unsigned long> dialog = middle(), noBank = bankField();
    // A bank of a name the process's library has not had yet.
    static int runs = 0;
    const std::string bank = "Pads" + (runs++ > 0 ? " " + std::to_string(runs) : std::string());

    // Cancel (its button, then Escape): nothing made. OK (Return, the field still edited): the
    // bank typed into the alert's field is made and chosen.
    enum class EBy { CancelTapped, Escape, Return };
    for (const EBy by : {EBy::CancelTapped, EBy::Escape, EBy::Return}) {
        const bool made = by == EBy::Return;
        SCOPED_TRACE(static_cast<int>(by));
        host.Tap(685, 72);
        ASSERT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "alert"; }));
        ASSERT_TRUE(host.Settle());
        EXPECT_GT(lv2test::DifferingPixels(middle(), dialog), dialog.size() / 4) << "the alert is not drawn";
        host.Tap(512, 180);
        host.Type(bank);
        EXPECT_EQ(host.EditedText(), bank);
        if (by == EBy::CancelTapped)
            host.Tap(432, 218);
        else
            host.Key(by == EBy::Escape ? XK_Escape : XK_Return);
        EXPECT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "dialog"; })) << host.FrontPanel();
        ASSERT_TRUE(host.Settle());
        EXPECT_EQ(lv2test::DifferingPixels(middle(), dialog), 0u) << "the alert's panel stays";
        if (made)
            EXPECT_GT(lv2test::DifferingPixels(bankField(), noBank), 20u) << "no bank chosen";
        else
            EXPECT_EQ(lv2test::DifferingPixels(bankField(), noBank), 0u);
    }
    // Escape held down: its press answers the alert, its repeat does not answer the next one; a
    // press after its release does.
    const auto openAlert = [&] {
        host.Tap(685, 72);
        return host.IdleUntil([&] { return host.FrontPanel() == "alert"; });
    };
    ASSERT_TRUE(openAlert());
    host.KeyDown(XK_Escape, true);
    EXPECT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "dialog"; })) << host.FrontPanel();
    ASSERT_TRUE(openAlert());
    host.KeyDown(XK_Escape, true);
    ASSERT_TRUE(host.Settle());
    EXPECT_EQ(host.FrontPanel(), "alert") << "a repeat answered";
    host.KeyDown(XK_Escape, false);
    host.Key(XK_Escape);
    EXPECT_TRUE(host.IdleUntil([&] { return host.FrontPanel() == "dialog"; })) << host.FrontPanel();
}

// A preset the user picks in the editor's own browser (after a factory preset from the host's menu
// and the volume turned down in the editor) reaches the host's ports through the UI: the host's
// session of it (its ports and the state, through files as hosts keep them) opened in a new
// instance, with the state restored before the ports or after them, plays that preset as the
// host's menu plays it, not the sound before at the volume the user had turned down.
TEST(LV2EditorUITest, APresetPickedInTheEditorIsWhatTheHostsSessionBringsBack) {
    EditorHost host;
    REQUIRE_X(host);
    ASSERT_TRUE(host.OpenBlueIPad());
    CInstance& instance = host.Instance();
    const std::vector<std::string> symbols = instance.ParameterSymbols();
    const uint32_t firstPort = instance.PortIndex(symbols.front());
    // The host applies what the UI wrote to its ports, and runs a block.
    const auto takeWrites = [&] {
        for (const SWrite& w : host.m_Writes) {
            ASSERT_GE(w.port, firstPort);
            ASSERT_LT(w.port - firstPort, symbols.size());
            instance.Control(symbols[w.port - firstPort]) = w.value;
        }
        host.m_Writes.clear();
        instance.Render(256, {256});
    };

    ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "Soft Sine Lead"));
    instance.Render(256, {256});
    ASSERT_TRUE(host.IdleUntil([&] { return host.PresetName() == "Soft Sine Lead"; })) << host.PresetName();
    host.Drag(915, 30, 915, 330);
    ASSERT_FALSE(host.m_Writes.empty()) << "the volume's drag wrote no port";
    takeWrites();
    const float lowered = instance.Control("mvlm");
    EXPECT_LT(lowered, 0.1f);

    // The browser, its search for the sound, the one row it shows opened with a double tap; the
    // UI writes the ports the new sound changed, and the plug-in tells the host its state changed.
    const size_t toldBefore = instance.StateChanges().size();
    host.Tap(674, 51);
    ASSERT_TRUE(host.Settle());
    host.Tap(870, 94);
    host.Type("Sitar Drone");
    host.Key(XK_Return);
    ASSERT_TRUE(host.Settle());
    host.Tap(835, 129);
    host.Tap(835, 129);
    ASSERT_TRUE(host.IdleUntil([&] { return host.PresetName() == "Sitar Drone String"; })) << host.PresetName();
    host.IdlePasses(4);
    EXPECT_GT(host.m_Writes.size(), 10u) << "the sound's ports were not written";
    takeWrites();
    EXPECT_GT(instance.Control("mvlm"), lowered + 0.1f);
    EXPECT_GT(instance.StateChanges().size(), toldBefore);

    testsupport::TempFolder folder;
    LilvState* saved = instance.Save();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(lilv_state_save(lv2test::World(), lv2test::UridMap(), lv2test::UridUnmap(), saved, nullptr,
                              folder.Path().c_str(), "state.ttl"),
              0);
    lilv_state_free(saved);
    host.Close();
    // The host's ports hold the sound: the state names none stale.
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("state.ttl")).find("stalePorts"), std::string::npos);

    // The sound's level, a second into a held chord.
    const auto level = [](CInstance& played) {
        const int64_t at = played.Frames();
        played.Render(48000, {256}, {lv2test::Note(at, 0x90, 57, 100), lv2test::Note(at, 0x90, 64, 100)});
        return lv2test::RmsDecibels(played.Left().data() + at + 24000, 24000);
    };
    CInstance menu(lv2test::kInstrumentURI, 48000);
    ASSERT_TRUE(lv2test::LoadPreset(menu, lv2test::kInstrumentURI, "Sitar Drone String"));
    menu.Render(256, {256});
    const double expected = level(menu);
    EXPECT_GT(expected, -40.0);
    for (const bool portsFirst : {false, true}) {
        SCOPED_TRACE(portsFirst ? "the ports first" : "the state first");
        LilvState* state =
            lilv_state_new_from_file(lv2test::World(), lv2test::UridMap(), nullptr, folder.File("state.ttl").c_str());
        ASSERT_NE(state, nullptr);
        CInstance reopened(lv2test::kInstrumentURI, 48000);
        reopened.Restore(state, portsFirst);
        lilv_state_free(state);
        reopened.Render(256, {256});
        EXPECT_NEAR(level(reopened), expected, 1.0);
    }
}

// Figures, not checks (run on its own: --gtest_also_run_disabled_tests): for windows of five sizes,
// the skin shown, the time the host's instantiate call of the editor takes and the idle calls and
// time from its start to the first frame on the window; then the process's CPU while a host idles the editor
// 60 times a second with nothing changing on it.
TEST(DISABLED_LV2EditorUIFigures, Run) {
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto processSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    struct SSize {
        const char* device;
        int width, height;
    };
    const std::vector<SSize> sizes = {
        {"iPad", 1024, 335}, {"iPad", 1024, 670}, {"iPad", 1366, 800}, {"iPhone", 667, 315}, {"iPhone", 896, 414}};
    EditorHost host;
    REQUIRE_X(host);
    bool first = true;
    for (const SSize& size : sizes) {
        // The instance first, then its editor (the process's first loads the editor's fonts).
        const Clock::time_point made = Clock::now();
        ASSERT_TRUE(host.OpenInstance(size.device));
        if (first)
            std::printf("the process's first instance (the engine started): %.1f ms\n",
                        milliseconds(Clock::now() - made));
        first = false;
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(host.OpenUI(size.width, size.height));
        const double instantiated = milliseconds(Clock::now() - start);
        int calls = 0;
        ASSERT_TRUE(host.IdleUntil([&] {
            ++calls;
            return host.Frames() > 0;
        }));
        std::printf("%s %dx%d: skin %s, instantiate %.1f ms, first frame after %d idle calls, %.1f ms\n", size.device,
                    size.width, size.height, host.SkinName().c_str(), instantiated, calls,
                    milliseconds(Clock::now() - start));
        host.Close();
    }
    ASSERT_TRUE(host.Open("iPad", 1024, 335));
    ASSERT_TRUE(host.Settle());
    const long frames = host.Frames();
    const Clock::time_point start = Clock::now();
    const double cpu = processSeconds();
    for (int i = 0; i < 600; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (i + 1));
        host.IdlePasses(1);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("idle at 60 calls a second: %.2f %% of a core, %ld frames drawn in %.1f s\n",
                100.0 * (processSeconds() - cpu) / wall, host.Frames() - frames, wall);
}

}  // namespace
