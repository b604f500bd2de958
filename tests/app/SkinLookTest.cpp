// What the user sees of every skin at its design size, in the editor that offers it (the unit's
// for the extension's lists, the app's for its own), driven and rendered through the probe: the
// on-screen keyboards as keyboards, the sliders on their own frames with their tracks, the
// browse buttons captioned by their pictures, and on every page of the iPad app's skins the
// controls' captions readable and whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CAppEditorHost.h"
#include "editor/AppGroupSuite.h"
#include "editor/BaseViewController.h"
#include "editor/EditorController.h"
#include "library/CSkinTable.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/coremidi/CoreMIDI.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UISliderControl.h"
#include "ui/views/UIPianoView.h"

namespace fake = platform::coremidi::fake;

namespace {

// One list of the skin table: its device and its name.
struct SSkinList {
    const char* device;
    const char* list;
};

class SkinLookTest : public testsupport::PlatformTest, public ::testing::WithParamInterface<SSkinList> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::MediaClock::shared().setManual(0.0);
        DispatchQueue::main().clear();
        fake::Install();
        InstallAudioOutputBackend(std::make_unique<AudioOutputManual>());
        AVAudioSession::sharedInstance().reset();
        m_Scale = UIScreen::mainScreen().scale();
        ASSERT_TRUE(m_Table.Load(CSkinTable::GetInstalledPath(), m_Error)) << m_Error;
    }
    void TearDown() override {
        Close();
        DispatchGlobalQueue::global().waitUntilIdle();
        // A skin shown as a host shows it leaves its unit's engine running over this test's
        // folders.
        testsupport::EndEngine();
        AVAudioSession::sharedInstance().reset();
        InstallAudioOutputBackend(nullptr);
        // The app's audio switched the process's network session on.
        MIDINetworkSession::defaultSession().setEnabled(false);
        fake::Uninstall();
        platform::SetMainScreenBounds(0, 0);
        UIScreen::mainScreen().setScale(m_Scale);
        PlatformTest::TearDown();
    }

    // The skin of the table's row on its device at its design size, shown by the editor that
    // offers its list, as a host or the app's window shows it.
    void Open(const SSkinTableRow& row) {
        Close();
        platform::SetDeviceModel(row.device);
        const bool app = row.list == CSkinTable::kAppList;
        int skinIndex = row.list == "Metallic" ? 1 : 0;
        if (app) {
            const std::vector<SSkinEntry> list = m_Table.GetList(row.device, row.list);
            while (list[static_cast<size_t>(skinIndex)].name != row.skin.name) ++skinIndex;
        }
        NSUserDefaults defaults(kAppGroupSuiteName);
        defaults.setInteger(skinIndex, "SkinIndex");
        ASSERT_TRUE(defaults.synchronize());
        m_pProbe = std::make_unique<CUiProbe>(nullptr, m_Pictures.Path());
        const int w = row.skin.width, h = row.skin.height;
        if (app) {
            // Pictures at one pixel a point, as the probe's editor takes them.
            UIScreen::mainScreen().setScale(1.0);
            platform::SetMainScreenBounds(w, h);
            m_pAppController = MakeEditorController(CAppEditorHost::Factory());
            UIViewController& root = m_pAppController->viewController();
            root.view()->setFrame(CGRectMake(0, 0, w, h));
            root.viewDidLoad();
            DispatchQueue::main().drain();
            m_pWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, w, h));
            m_pWindow->addSubview(root.view());
            m_pProbe->attach(m_pWindow, m_pAppController.get());
        } else {
            const std::string size = std::to_string(w) + " " + std::to_string(h);
            Run("editor " + size + " " + size);
            Run("drain");
        }
        ASSERT_NE(Controller(), nullptr);
        ASSERT_NE(Controller()->getCurrentSkin(), nullptr);
        ASSERT_EQ(Controller()->getCurrentSkin()->name(), row.skin.name);
    }
    // The rows of the list the test runs over.
    std::vector<SSkinTableRow> Rows() const {
        std::vector<SSkinTableRow> rows;
        for (const SSkinTableRow& row : m_Table.GetRows()) {
            if (row.device == GetParam().device && row.list == GetParam().list) rows.push_back(row);
        }
        return rows;
    }
    void Close() {
        // The views go before the controllers they tell of their going.
        m_pProbe.reset();
        m_pWindow.reset();
        m_pAppController.reset();
        DispatchQueue::main().clear();
    }
    IEditorController* Controller() const { return m_pProbe ? m_pProbe->controller() : nullptr; }
    bool Run(const std::string& command) {
        std::ostringstream out;
        m_Error.clear();
        const bool ok = m_pProbe->RunCommand(command, out, m_Error);
        EXPECT_TRUE(ok) << command << ": " << m_Error;
        return ok;
    }
    // The probe's render of the named view (the whole root without a name).
    CGImageRef Picture(const std::string& viewName = "") {
        const std::string file = "look.png";
        Run("png " + file + (viewName.empty() ? "" : " " + viewName));
        return CGImageCreateWithPNGFile(m_Pictures.File(file));
    }

    CSkinTable m_Table;
    double m_Scale = 1.0;
    std::string m_Error;
    testsupport::TempFolder m_Pictures;
    std::unique_ptr<CUiProbe> m_pProbe;
    std::unique_ptr<IEditorController> m_pAppController;
    std::shared_ptr<UIWindow> m_pWindow;
};

int Brightness(const CGPixel& p) { return (p.r * 299 + p.g * 587 + p.b * 114) / 1000; }

// The runs of one row of a picture, from x0 to x1: lengths of pixels darker than the limit.
std::vector<int> DarkRuns(const CGImageRef& picture, int y, int x0, int x1, int limit) {
    std::vector<int> runs;
    int run = 0;
    for (int x = x0; x < x1; ++x) {
        if (Brightness(picture->pixelAt(x, y)) < limit) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0) runs.push_back(run);
    return runs;
}

// ---- Keyboards ----

// The views of a class the user sees: in the tree under the view, none hidden.
template <class T>
void Shown(UIView& view, std::vector<T*>& found) {
    if (view.isHidden()) return;
    if (auto* t = dynamic_cast<T*>(&view)) found.push_back(t);
    for (const auto& sub : view.subviews()) Shown(*sub, found);
}

// Three white keys played on a keyboard of the skin, then the probe's picture of the root: low
// down, white keys touch one another (no dark gap wider than a key's edge line) and the three
// played ones show pressed; high up, black keys stand between them, dark and as wide as a key's
// part. The white keys are drawn on the pitch the offsets give, and the right edge cuts no key.
void ExpectKeyboard(CUiProbe& probe, UIPianoView& piano, const std::function<CGImageRef()>& render) {
    const CGRect inRoot = piano.convertRect(piano.bounds(), nullptr);
    piano.calculateNoteRects();
    const double W = piano.bounds().size.width, H = piano.bounds().size.height;
    std::vector<int> whites;
    for (int n = std::max(0, piano.getFirstVisibleNoteNumber()); n <= piano.getLastVisibleNoteNumber(); ++n) {
        const CGRect r = piano.getNoteRect(n);
        if (!UIPianoView::isBlackKey(n) && r.origin.x >= 0 && CGRectGetMaxX(r) <= W) whites.push_back(n);
    }
    ASSERT_GE(whites.size(), 7u);
    const double pitch = piano.getNoteRect(whites[1]).origin.x - piano.getNoteRect(whites[0]).origin.x;
    EXPECT_GE(pitch, 20.0);
    EXPECT_NEAR(piano.getNoteRect(whites[0]).size.width, pitch, 1.0);
    CGImageRef picture = render();
    ASSERT_TRUE(picture);
    const int x0 = static_cast<int>(inRoot.origin.x),
              x1 = static_cast<int>(std::min<double>(CGRectGetMaxX(inRoot), picture->width()));
    const int low = static_cast<int>(inRoot.origin.y + H * 0.75), high = static_cast<int>(inRoot.origin.y + H * 0.2);
    ASSERT_LT(low, picture->height());
    const std::vector<int> gaps = DarkRuns(picture, low, x0, x1, 110);
    // A key's edge line, as wide as the art's edge drawn to the key's width.
    const double edge = std::max(4.0, pitch / 8);
    EXPECT_LE(gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()), edge) << "white keys with gaps";
    std::vector<int> blacks = DarkRuns(picture, high, x0, x1, 110);
    blacks.erase(std::remove_if(blacks.begin(), blacks.end(), [&](int b) { return b <= edge; }), blacks.end());
    EXPECT_GE(static_cast<double>(blacks.size()), 5.0 * whites.size() / 7.0 - 2) << "black keys missing";
    for (int b : blacks) EXPECT_GE(b, pitch * 0.3) << "a black key narrower than its art's proportion";
    // Three keys played: they show pressed, a key between them does not change.
    const std::vector<int> played = {whites[1], whites[2], whites[4]};
    std::ostringstream out;
    std::string error;
    auto finger = [&](const char* what, size_t i) {
        const CGRect r = piano.getNoteRect(played[i]);
        const std::string command = std::string(what) + " " + std::to_string(i + 1) + " " +
                                    std::to_string(inRoot.origin.x + CGRectGetMidX(r)) + " " +
                                    std::to_string(inRoot.origin.y + H * 0.8);
        EXPECT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    };
    for (size_t i = 0; i < played.size(); ++i) finger("down", i);
    EXPECT_TRUE(probe.RunCommand("tick 0.05", out, error)) << error;
    for (int n : played) EXPECT_TRUE(piano.isNotePlaying(n)) << n;
    CGImageRef pressed = render();
    for (size_t i = 0; i < played.size(); ++i) finger("up", i);
    ASSERT_TRUE(pressed);
    auto shade = [&](const CGImageRef& p, int n) {
        return Brightness(p->pixelAt(static_cast<int>(inRoot.origin.x + CGRectGetMidX(piano.getNoteRect(n))), low));
    };
    for (int n : played) EXPECT_LT(shade(pressed, n), shade(picture, n) - 20) << "key " << n << " not shown pressed";
    EXPECT_EQ(shade(pressed, whites[3]), shade(picture, whites[3]));
    // The octave labels read on the white keys: dark ink low on every C shown whole, darker by far
    // than the keys' grey lower edge they stand on (a mid grey blurs into it).
    for (int n : whites) {
        if (n % 12 != 0) continue;
        const CGRect r = piano.getNoteRect(n);
        int darkest = 255;
        for (int y = static_cast<int>(inRoot.origin.y + CGRectGetMaxY(r) - 20);
             y < static_cast<int>(inRoot.origin.y + CGRectGetMaxY(r) - 2); ++y) {
            for (int x = static_cast<int>(inRoot.origin.x + r.origin.x + 4);
                 x < static_cast<int>(inRoot.origin.x + CGRectGetMidX(r)); ++x)
                darkest = std::min(darkest, Brightness(picture->pixelAt(x, y)));
        }
        EXPECT_LT(darkest, 100) << "the label of key " << n << " does not stand out";
    }
    // The keyboard ends on a whole key: its last white key ends at the right edge as wide as the
    // others, and no black key stands past it.
    for (int n = whites.back() + 1; n <= piano.getLastVisibleNoteNumber(); ++n) {
        const CGRect r = piano.getNoteRect(n);
        if (r.size.width > 0 && r.origin.x < W) {
            EXPECT_LE(CGRectGetMaxX(r), W) << "key " << n << " is cut by the right edge";
        }
    }
    const CGRect last = piano.getNoteRect(whites.back());
    EXPECT_NEAR(CGRectGetMaxX(last), W, 1.0) << "the keyboard ends short of its right edge";
    EXPECT_NEAR(last.size.width, piano.getNoteRect(whites[whites.size() - 2]).size.width, 1.0)
        << "the last white key is cut";
}

TEST_P(SkinLookTest, EveryKeyboardOfEverySkinShowsTouchingWhiteKeysShortBlackKeysAndPlayedKeys) {
    // The skins with a keyboard in the main view or in a keyboard dialog.
    const std::set<std::string> withKeyboard = {
        "MrvIPadBlueAU", "MrvIPadBlueAU2",   "MrvIPadBlueProAU3", "MrvIPadBlueProAU7", "MrvIPadAU",
        "MrvIPadAU2",    "MrvIPadProAU3",    "MrvIPadProAU7",     "MrvIPadBlue",       "MrvIPadApp",
        "MrvIPhone678",  "MrvIPhone678Plus", "MrvIPhone11XR",     "MrvIPhoneX"};
    const std::vector<SSkinTableRow> rows = Rows();
    ASSERT_FALSE(rows.empty());
    for (const SSkinTableRow& row : rows) {
        SCOPED_TRACE(row.skin.name);
        Open(row);
        if (HasFatalFailure()) return;
        size_t keyboards = 0;
        auto checkShown = [&](const std::vector<UIPianoView*>& before) {
            std::vector<UIPianoView*> shown;
            Shown(*m_pProbe->root(), shown);
            for (UIPianoView* piano : shown) {
                if (std::find(before.begin(), before.end(), piano) != before.end()) continue;
                SCOPED_TRACE(piano->getViewName());
                ++keyboards;
                ExpectKeyboard(*m_pProbe, *piano, [&] { return Picture(); });
            }
            return shown;
        };
        const std::vector<UIPianoView*> main = checkShown({});
        std::ostringstream out;
        std::string error;
        if (m_pProbe->RunCommand("show KeyboardDialog -1 -1", out, error)) {
            Run("tick 1");
            checkShown(main);
        }
        EXPECT_EQ(keyboards > 0, withKeyboard.count(row.skin.name) == 1) << keyboards;
    }
}

// ---- Sliders ----

// Every slider of every skin, on every page, keeps the frame its row gives (25 points wide, as
// high as the rows make it) and its handle inside it, so that neighbours' touch areas stay apart;
// where it shows, its track shows along it: the middle column differs from the column beside it
// away from the handle, in the probe's picture.
TEST_P(SkinLookTest, EverySliderKeepsItsFrameAndShowsItsTrack) {
    const std::set<double> heights = {96, 118, 125, 130};
    size_t checked = 0, shown = 0;
    for (const SSkinTableRow& row : Rows()) {
        SCOPED_TRACE(row.skin.name);
        Open(row);
        if (HasFatalFailure()) return;
        std::vector<UISliderControl*> sliders;
        skintest::Walk(*m_pProbe->root(), [&](UIView& v) {
            if (auto* slider = dynamic_cast<UISliderControl*>(&v)) sliders.push_back(slider);
        });
        for (UISliderControl* slider : sliders) {
            const CGRect f = slider->frame();
            SCOPED_TRACE(std::to_string(f.origin.x) + "," + std::to_string(f.origin.y));
            ++checked;
            EXPECT_EQ(f.size.width, 25);
            EXPECT_EQ(heights.count(f.size.height), 1u) << f.size.height;
            slider->calculateHandlePosition();
            const CGRect handle = slider->getHandleRect();
            EXPECT_TRUE(handle.origin.x >= 0 && handle.origin.y >= 0 && CGRectGetMaxX(handle) <= f.size.width &&
                        CGRectGetMaxY(handle) <= f.size.height)
                << "the handle stands outside";
            for (UISliderControl* other : sliders) {
                if (other == slider || other->superview() != slider->superview()) continue;
                EXPECT_FALSE(CGRectIntersectsRect(CGRectInset(f, -4, -4), CGRectInset(other->frame(), -4, -4)))
                    << "touch areas overlap";
            }
        }
        std::vector<UISliderControl*> visible;
        Shown(*m_pProbe->root(), visible);
        if (visible.empty()) continue;
        CGImageRef picture = Picture();
        ASSERT_TRUE(picture);
        for (UISliderControl* slider : visible) {
            const CGRect r = slider->convertRect(slider->bounds(), nullptr);
            const CGRect handle = slider->getHandleRect();
            const double away = handle.origin.y > slider->bounds().size.height / 2 ? 0.25 : 0.75;
            const int x = static_cast<int>(CGRectGetMidX(r)), y = static_cast<int>(r.origin.y + r.size.height * away);
            if (x + 6 >= picture->width() || y >= picture->height()) continue;
            ++shown;
            EXPECT_GE(std::abs(Brightness(picture->pixelAt(x, y)) - Brightness(picture->pixelAt(x + 6, y))), 8)
                << "no track at " << x << "," << y;
        }
    }
    EXPECT_GT(checked, 0u);
}

// ---- Browse buttons ----

// A button that opens its dialog draws its picture and no text over it, so the picture is its
// caption: every browse button drawn with a picture shows, in the probe's picture of the root, the
// first frame of one of the strips captioned BROWSE, whatever name its skin registers it under.
TEST_P(SkinLookTest, EveryBrowseButtonShowsAPictureCaptionedBrowse) {
    char resources[512];
    ASSERT_TRUE(CUIHelpers::GetDllPath(resources, sizeof resources));
    std::vector<CGImageRef> captioned;
    for (const char* strip : {"2_btn_browse_au", "2_browse", "browse"}) {
        captioned.push_back(CGImageCreateWithPNGFile(std::string(resources) + "/Images/" + strip + ".png"));
        ASSERT_TRUE(captioned.back()) << strip;
    }
    // Of the strip's first frame, the share of its opaque pixels that the picture shows otherwise.
    auto differing = [](const CGImageRef& picture, CGRect at, const CGImageRef& strip) {
        int opaque = 0, off = 0;
        for (int y = 0; y < strip->height() / 2; ++y) {
            for (int x = 0; x < strip->width(); ++x) {
                const CGPixel art = strip->pixelAt(x, y);
                if (art.a < 255) continue;
                ++opaque;
                const int shown =
                    Brightness(picture->pixelAt(static_cast<int>(at.origin.x) + x, static_cast<int>(at.origin.y) + y));
                if (std::abs(shown - Brightness(art)) > 48) ++off;
            }
        }
        return opaque > 0 ? static_cast<double>(off) / opaque : 1.0;
    };
    int compared = 0;
    for (const SSkinTableRow& row : Rows()) {
        SCOPED_TRACE(row.skin.name);
        Open(row);
        if (HasFatalFailure()) return;
        std::vector<UIPopupDialogButton*> buttons;
        Shown(*m_pProbe->root(), buttons);
        CGImageRef picture;
        for (UIPopupDialogButton* button : buttons) {
            if (button->getDialogName() != "BrowserDialog") continue;
            const CGRect at = button->convertRect(button->bounds(), nullptr);
            double best = 1.0;
            bool sized = false;
            for (const CGImageRef& strip : captioned) {
                if (strip->width() != at.size.width || strip->height() != 2 * at.size.height) continue;
                sized = true;
                if (!picture) picture = Picture();
                ASSERT_TRUE(picture);
                best = std::min(best, differing(picture, at, strip));
            }
            // A button of another size draws its text, no picture of these.
            if (sized) {
                ++compared;
                EXPECT_LT(best, 0.02) << "the browse button at " << at.origin.x << "," << at.origin.y;
            }
        }
    }
    // The iPad app's browser is a page, which its own kind of button shows.
    if (std::string(GetParam().device) + GetParam().list != "iPadApp") {
        EXPECT_GT(compared, 0);
    }
}

// ---- Captions ----

// How a caption reads: its ink is what the picture with its text shows otherwise than the picture
// without it; the ink's largest distance in brightness from what lies under it, and whether a
// glyph's body lies on the lowest row of the part of its frame that shows (what its frame and the
// views holding it leave), or on a side a holder cuts, where the glyphs are cut.
struct SCaptionInk {
    int contrast = 0;
    bool cut = false;
};
SCaptionInk InkOf(const CGImageRef& with, const CGImageRef& without, const CGRect& shown, const CGRect& frame) {
    const int x0 = static_cast<int>(std::ceil(shown.origin.x)), y0 = static_cast<int>(std::ceil(shown.origin.y));
    const int x1 = static_cast<int>(CGRectGetMaxX(shown)), y1 = static_cast<int>(CGRectGetMaxY(shown));
    const auto ink = [&](int x, int y) {
        return std::abs(Brightness(with->pixelAt(x, y)) - Brightness(without->pixelAt(x, y)));
    };
    SCaptionInk found;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) found.contrast = std::max(found.contrast, ink(x, y));
    // The sides where glyphs would show cut: the lowest row (an ascender's fringe may touch the
    // top one of a tight frame), and every side a holder cuts.
    const bool clippedLeft = shown.origin.x > frame.origin.x + 0.5, clippedTop = shown.origin.y > frame.origin.y + 0.5;
    const bool clippedRight = CGRectGetMaxX(shown) < CGRectGetMaxX(frame) - 0.5;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool border =
                y == y1 - 1 || (y == y0 && clippedTop) || (x == x0 && clippedLeft) || (x == x1 - 1 && clippedRight);
            found.cut = found.cut || (border && ink(x, y) > found.contrast * 3 / 4);
        }
    return found;
}

// A caption names a control: a text right above or below a control that is no text (its top
// below the control's middle and at most 12 points below its frame, or the same upwards), the
// control's middle within the text's width.
bool Captions(UILabelControl& label, const std::vector<UIBaseControl*>& controls) {
    const CGRect text = label.convertRect(label.bounds(), nullptr);
    for (UIBaseControl* control : controls) {
        if (dynamic_cast<UILabelControl*>(control) != nullptr) continue;
        const CGRect c = control->convertRect(control->bounds(), nullptr);
        const double middle = CGRectGetMidX(c);
        if (middle <= text.origin.x || middle >= CGRectGetMaxX(text)) continue;
        // A knob's frame reaches past what it draws: below its middle, or above it.
        const bool below = text.origin.y > CGRectGetMidY(c) && text.origin.y < CGRectGetMaxY(c) + 12;
        const bool above = CGRectGetMaxY(text) < CGRectGetMidY(c) && CGRectGetMaxY(text) > c.origin.y - 12;
        if (below || above) return true;
    }
    return false;
}

class AppCaptionsTest : public SkinLookTest {
protected:
    // The root drawn as the probe's png draws it, kept in memory.
    CGImageRef Render() {
        UIView& root = *m_pProbe->root();
        const CGRect b = root.bounds();
        UIGraphicsBeginImageContextWithOptions(b.size, false, UIScreen::mainScreen().scale());
        root.drawViewHierarchyInRect(CGRectMake(0, 0, b.size.width, b.size.height), true);
        UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image ? image->CGImage() : CGImageRef();
    }
};

// Every page of both iPad app skins, each tab view's pages shown in turn (the effect pages
// among them): every control's caption that shows reads against its panel (its ink at least 40
// levels of brightness from the panel under it, as the blue skin's all are) and whole.
TEST_P(AppCaptionsTest, EveryCaptionOfEveryPageReadsWholeAgainstItsPanel) {
    for (const SSkinTableRow& row : Rows()) {
        SCOPED_TRACE(row.skin.name);
        Open(row);
        if (HasFatalFailure()) return;
        // Every tab view, and the tab view and page that hold it (a page not shown is out of the
        // tree, so the holders are found from the tab views down).
        std::vector<UIMultiview*> tabs;
        std::map<UIMultiview*, std::pair<UIMultiview*, int>> holders;
        std::function<void(UIView&, UIMultiview*, int)> find = [&](UIView& v, UIMultiview* holder, int page) {
            auto* tab = dynamic_cast<UIMultiview*>(&v);
            if (tab != nullptr) {
                tabs.push_back(tab);
                if (holder != nullptr) holders[tab] = {holder, page};
                for (size_t i = 0; i < tab->getChildViews().size(); ++i)
                    find(*tab->getChildViews()[i], tab, static_cast<int>(i));
            }
            for (const UIViewPtr& sub : v.subviews()) {
                bool isPage = false;
                for (size_t i = 0; tab != nullptr && i < tab->getChildViews().size(); ++i)
                    isPage = isPage || tab->getChildViews()[i] == sub;
                if (!isPage) find(*sub, holder, page);
            }
        };
        find(*m_pProbe->root(), nullptr, 0);
        auto* editor = dynamic_cast<BaseViewController*>(Controller());
        ASSERT_NE(editor, nullptr);
        const UIViewPtr effects = editor->getViewWithName("_multiViewEffects");
        // The pages that hold a tab view, so that it shows.
        const auto bringForward = [&](UIMultiview* tab) {
            for (auto at = holders.find(tab); at != holders.end(); at = holders.find(at->second.first))
                at->second.first->setSelectedIndex(at->second.second);
        };
        std::set<UILabelControl*> seen;
        int weakest = 255;
        for (UIMultiview* tab : tabs) {
            for (size_t page = 0; page < tab->getChildViews().size(); ++page) {
                bringForward(tab);
                tab->setSelectedIndex(static_cast<int>(page));
                // The effect pages follow the first insert slot's effect, as the user picks it.
                if (tab == effects.get()) Run("set i1 " + std::to_string(page));
                Run("drain");
                std::vector<UILabelControl*> shown, captions;
                std::vector<UIBaseControl*> controls;
                Shown(*m_pProbe->root(), shown);
                Shown(*m_pProbe->root(), controls);
                // A label with no style draws no text.
                for (UILabelControl* label : shown)
                    if (label->backgroundStyle() && label->getText().find_first_not_of(' ') != std::string::npos &&
                        Captions(*label, controls) && seen.insert(label).second)
                        captions.push_back(label);
                if (captions.empty()) continue;
                CGImageRef with = Render();
                std::vector<std::string> texts;
                for (UILabelControl* label : captions) {
                    texts.push_back(label->getText());
                    label->setText("");
                }
                // A label takes its text from the main queue.
                Run("drain");
                CGImageRef without = Render();
                for (size_t i = 0; i < captions.size(); ++i) captions[i]->setText(texts[i]);
                Run("drain");
                ASSERT_TRUE(with && without);
                const CGRect window = CGRectMake(0, 0, with->width(), with->height());
                for (UILabelControl* label : captions) {
                    const CGRect frame = label->convertRect(label->bounds(), nullptr);
                    CGRect part = CGRectIntersection(frame, window);
                    for (UIView* holder = label->superview(); holder != nullptr; holder = holder->superview())
                        part = CGRectIntersection(part, holder->convertRect(holder->bounds(), nullptr));
                    if (part.size.width < 1 || part.size.height < 1) continue;
                    SCOPED_TRACE(label->getText() + " at " + std::to_string(part.origin.x) + "," +
                                 std::to_string(part.origin.y));
                    const SCaptionInk ink = InkOf(with, without, part, frame);
                    weakest = std::min(weakest, ink.contrast);
                    EXPECT_GE(ink.contrast, 40) << "the ink hardly differs from the panel";
                    EXPECT_FALSE(ink.cut) << "the glyphs are cut where the caption's frame ends";
                }
            }
        }
        EXPECT_GT(seen.size(), 100u);
        std::printf("%s: %zu captions, the weakest ink %d levels from its panel\n", row.skin.name.c_str(), seen.size(),
                    weakest);
    }
}

INSTANTIATE_TEST_SUITE_P(IPad, AppCaptionsTest, ::testing::Values(SSkinList{"iPad", "App"}),
                         [](const ::testing::TestParamInfo<SSkinList>&) { return std::string("App"); });

// Every list of the skin table: the extension's on iPad (blue and metallic art) and on iPhone,
// and the app's on both.
INSTANTIATE_TEST_SUITE_P(EveryList, SkinLookTest,
                         ::testing::Values(SSkinList{"iPad", "Blue"}, SSkinList{"iPad", "Metallic"},
                                           SSkinList{"iPhone", "Default"}, SSkinList{"iPad", "App"},
                                           SSkinList{"iPhone", "App"}),
                         [](const ::testing::TestParamInfo<SSkinList>& info) {
                             return std::string(info.param.device) + info.param.list;
                         });

}  // namespace
