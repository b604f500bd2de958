// What the skin tests share: the recording controller with what the real one keeps of a skin
// (the names its registries hold, the names views register under, one editor list a parameter
// through which a change reaches the other editors), and a walk over a view tree that visits
// every page of a tab view, a skin's rows parsed with the blocks of the skins they include, and
// the fixture of a skin built over the test's preset and touched in a window of its design size,
// checks of a registered strip and colour, and the check that every tag of a skin's rows resolves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/AppGroupSuite.h"
#include "editor/ParameterEditorList.h"
#include "foundation/CLivePresetInterface.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CRecordingEditor.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewRegistry.h"

namespace skintest {

// A table of registered names as the registry holds them: sorted, once each.
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Whether a registry's sorted names hold a name.
inline bool Holds(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

class SkinController : public CRecordingEditor {
public:
    using CRecordingEditor::CRecordingEditor;
    // What a skin's registries hold, not the order in which its rows registered them: a palette
    // registered first and a skin's own entries after it replace one another by name.
    void addLook(const std::string& kind, const std::string& name, std::any look) override {
        std::vector<std::string>& names = registry[kind];
        auto at = std::lower_bound(names.begin(), names.end(), name);
        if (at == names.end() || *at != name) names.insert(at, name);
        CRecordingEditor::addLook(kind, name, std::move(look));
    }
    void addEditor(UIView* control, int index) override {
        if (index >= 0) lists[index].addEditor(control);
    }
    void removeEditor(UIView* control, int index) override {
        if (index >= 0) lists[index].removeEditor(control);
    }
    void onControlValueChanged(UIView* view) override {
        CRecordingEditor::onControlValueChanged(view);
        auto* control = dynamic_cast<UIBaseControl*>(view);
        if (control != nullptr)
            lists[control->getControlTag()].setValue(control->getControlTag(), control->getControlValue(), view, false);
    }
    void addView(const UIViewPtr& view, const std::string& name) override {
        named.push_back(name);
        CRecordingEditor::addView(view, name);
    }
    // Each kind's registered names, sorted, once each.
    std::map<std::string, std::vector<std::string>> registry;
    std::map<int, ParameterEditorList> lists;
    std::vector<std::string> named;  // every name a view registered under, in order
};

inline void Walk(UIView& view, const std::function<void(UIView&)>& visit) {
    visit(view);
    // A tab view shows one page as its subview; every page belongs to the tree.
    if (auto* tabs = dynamic_cast<UIMultiview*>(&view)) {
        for (const auto& page : tabs->getChildViews()) Walk(*page, visit);
        for (const auto& sub : view.subviews()) {
            bool isPage = false;
            for (const auto& page : tabs->getChildViews()) isPage = isPage || page == sub;
            if (!isPage) Walk(*sub, visit);
        }
        return;
    }
    for (const auto& sub : view.subviews()) Walk(*sub, visit);
}

// The views of a class in the tree, pages not shown among them.
// How many views the layout has, by class too: the platform's text field and text view inside
// each text box are not the layout's.
inline int LayoutViews(UIView& root, std::map<std::string, int>& byClass) {
    int views = 0;
    Walk(root, [&](UIView& v) {
        const std::string cls = v.className();
        if (cls == "UITextField" || cls == "UITextView") return;
        ++views;
        ++byClass[cls];
    });
    return views;
}

template <typename T>
std::vector<T*> All(UIView& view) {
    std::vector<T*> found;
    Walk(view, [&](UIView& v) {
        if (auto* t = dynamic_cast<T*>(&v)) found.push_back(t);
    });
    return found;
}

// The texts of the labels in a tree, in drawing order.
inline std::vector<std::string> Texts(UIView& view) {
    std::vector<std::string> texts;
    Walk(view, [&](UIView& v) {
        if (auto* label = dynamic_cast<UILabelControl*>(&v)) texts.push_back(label->getText());
    });
    return texts;
}

// The controls of one class the controller keeps for a parameter.
template <typename T>
std::vector<T*> Bound(SkinController& controller, int index) {
    std::vector<T*> found;
    for (UIView* v : controller.lists[index].editors()) {
        if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
    }
    return found;
}

// Parses a skin's compiled-in rows as the skin does, the rows of every skin registered for include.
inline bool ParseSkinRows(CViewRows& rows, const char* text, std::string& error) {
    (void)SkinClassNames();
    rows.SetIncludeResolver([](const std::string& name, std::string& included, std::string& from) {
        return UIViewRegistry::shared().findRows(name, included, from);
    });
    return rows.Parse(text, error);
}

// A skin's identity: its class name, design size and its three flags (standalone, iPad, iPhone).
struct SSkinFlags {
    bool standalone, iPad, iPhone;
};
inline void ExpectSkinIdentity(const UISkin& skin, const std::string& name, int width, int height, SSkinFlags flags) {
    EXPECT_EQ(skin.name(), name);
    EXPECT_EQ(skin.width(), width);
    EXPECT_EQ(skin.height(), height);
    EXPECT_EQ(skin.standaloneSkin(), flags.standalone);
    EXPECT_EQ(skin.iPadSkin(), flags.iPad);
    EXPECT_EQ(skin.iPhoneSkin(), flags.iPhone);
}
// An iPad extension skin's.
inline void ExpectIPadUnitSkin(const UISkin& skin, const std::string& name, int width, int height) {
    ExpectSkinIdentity(skin, name, width, height, {false, true, false});
}

// Whether each look is registered under exactly that name.
struct SLookup {
    const char *kind, *name;
    bool found;
};
inline void ExpectLookups(const UIEditorInterface& controller, const std::vector<SLookup>& lookups) {
    for (const SLookup& l : lookups) {
        EXPECT_EQ(controller.getLook(l.kind, l.name).has_value(), l.found) << l.kind << " " << l.name;
    }
}

// A registered strip: the picture of that file cut into that many frames.
inline void ExpectStrip(const UIEditorInterface& controller, const std::string& name, const std::string& file,
                        int frames) {
    const std::any look = controller.getLook("image", name);
    ASSERT_TRUE(look.has_value()) << name;
    const auto strip = std::any_cast<std::shared_ptr<UIImageStripLook>>(look);
    EXPECT_EQ(strip->frames, frames) << name;
    EXPECT_EQ(strip->image, UIImage::imageNamed(file)) << name;
}

// A registered colour, its components given as 8-bit values and kept as n / 255.
inline void ExpectColour(const UIEditorInterface& controller, const std::string& name, int r, int g, int b, int a) {
    const std::any look = controller.getLook("color", name);
    ASSERT_TRUE(look.has_value()) << name;
    double red = -1, green = -1, blue = -1, alpha = -1;
    ASSERT_TRUE(std::any_cast<std::shared_ptr<UIColor>>(look)->getRed(&red, &green, &blue, &alpha));
    EXPECT_DOUBLE_EQ(red, r / 255.0) << name;
    EXPECT_DOUBLE_EQ(green, g / 255.0) << name;
    EXPECT_DOUBLE_EQ(blue, b / 255.0) << name;
    EXPECT_DOUBLE_EQ(alpha, a / 255.0) << name;
}

// Visits every tag of the rows and of their children (blocks expanded and renamed), in order,
// with the row that binds it.
inline void ForEachTag(const std::vector<SViewRow>& rows,
                       const std::function<void(const std::string&, const SViewRow&)>& visit) {
    for (const SViewRow& row : rows) {
        for (const char* key : {"tag", "tags"}) {
            const std::string* value = row.arg(key);
            if (value == nullptr) continue;
            std::stringstream in(*value);
            for (std::string tag; std::getline(in, tag, ',');) {
                if (!tag.empty() && tag != "-") visit(tag, row);
            }
        }
        ForEachTag(row.children, visit);
    }
}

// Checks that every tag of the rows names a parameter or a command of the preset, but those a
// layout binds to nothing on purpose; returns how many tags there were.
inline int ExpectEveryTagResolves(const std::vector<SViewRow>& rows, const CLivePresetInterface& preset,
                                  const std::set<std::string>& inert = {}) {
    int tags = 0;
    ForEachTag(rows, [&](const std::string& tag, const SViewRow& row) {
        ++tags;
        if (inert.count(tag) == 0) {
            EXPECT_GE(preset.GetParameterIndex(tag.c_str()), 0) << tag << " at " << row.where();
        }
    });
    return tags;
}

// The same over a skin's compiled-in rows, parsed as the skin parses them.
inline int ExpectEveryTagResolves(const char* rowsText, const CLivePresetInterface& preset,
                                  const std::set<std::string>& inert = {}) {
    CViewRows rows;
    std::string error;
    EXPECT_TRUE(ParseSkinRows(rows, rowsText, error)) << error;
    return ExpectEveryTagResolves(rows.Rows(), preset, inert);
}

// One skin made by its class name over the test's preset with the controller the test chooses:
// its tree built as the editor builds it, shown in a window of the skin's design size, and its
// views tapped at their centres.
template <typename Controller>
class SkinFixture : public uitest::PresetUiTest {
protected:
    explicit SkinFixture(std::string className) : m_ClassName(std::move(className)) {}
    void SetUp() override {
        PresetUiTest::SetUp();
        controller = std::make_unique<Controller>(preset.get());
        skin = CreateSkin(m_ClassName, controller.get());
        ASSERT_NE(skin, nullptr);
    }
    void TearDown() override {
        window.reset();
        root.reset();
        skin.reset();
        PresetUiTest::TearDown();
    }
    void Build() {
        std::string error;
        root = skin->createView(error);
        ASSERT_NE(root, nullptr) << error;
        DispatchQueue::main().drain();
    }
    void Show() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, skin->width(), skin->height()));
        window->addSubview(root);
    }
    void TapView(UIView& view) {
        const CGRect frame = view.convertRect(view.bounds(), window.get());
        Tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        Tick(0.05);
        DispatchQueue::main().drain();
    }
    // The tree built anew with an effect in the first insert slot: the page of the effects tab
    // view that the rack shows, which must be the effect's (null when it is not).
    UIView* BuildWithFirstSlot(float effect) {
        root.reset();
        controller->lists.clear();
        preset->SetParameterFloatValue(preset->GetParameterIndex("i1"), effect, false);
        Build();
        UIMultiview* effects = Tabs("_multiViewEffects");
        const auto page = static_cast<size_t>(effect);
        EXPECT_NE(effects, nullptr);
        if (effects == nullptr || effects->getChildViews().size() != 12u || page >= 12u) return nullptr;
        EXPECT_EQ(effects->getSelectedIndex(), static_cast<int>(page));
        return effects->getChildViews()[page].get();
    }
    // A swipe over a tab view, left or right, and the slide it starts run to its end.
    void Slide(UIMultiview& tabs, bool left) {
        left ? tabs.swipeLeftAction() : tabs.swipeRightAction();
        for (int step = 0; step < 20 && tabs.getAnimating(); ++step) {
            Tick(0.1);
            tabs.animate();
        }
        DispatchQueue::main().drain();
    }
    UIMultiview* Tabs(const std::string& name) const {
        return dynamic_cast<UIMultiview*>(controller->getViewWithName(name).get());
    }
    int Index(const char* tag) const { return preset->GetParameterIndex(tag); }
    // Each dialog the skin knows, built modal and then again (a new one each time): its frame,
    // how many views it holds directly and the named views inside it. Every unknown name, as
    // one that differs in case or by a blank, builds none.
    struct SDialog {
        const char* name;
        CGRect frame;
        size_t children;
        std::vector<const char*> named;
    };
    void ExpectDialogs(const std::vector<SDialog>& dialogs, const std::vector<const char*>& unknown) {
        for (const SDialog& d : dialogs) {
            const auto dialog = ExpectDialogBuiltAnew(d.name, d.frame, d.named);
            if (dialog != nullptr) {
                EXPECT_EQ(dialog->subviews().size(), d.children) << d.name;
            }
        }
        for (const char* name : unknown) {
            std::string error;
            EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
        }
    }
    // The strip the skin registered under this name: its frames, drawn from NAME.png.
    void ExpectStrip(const std::string& name, int frames) const {
        skintest::ExpectStrip(*controller, name, name + ".png", frames);
    }
    // Every tag of the skin's rows, parsed as the skin parses them, resolves; gives how many.
    int ExpectSkinTagsResolve(const char* rowsText) const { return ExpectEveryTagResolves(rowsText, *preset); }
    template <typename T>
    std::shared_ptr<T> Look(const char* kind, const char* name) const {
        std::any look = controller->getLook(kind, name);
        return look.has_value() ? std::any_cast<std::shared_ptr<T>>(look) : nullptr;
    }
    // A dialog the skin builds anew on each request, of its frame, holding the views it registers
    // by these names; the first of the two built is returned.
    std::shared_ptr<UIView> ExpectDialogBuiltAnew(const char* name, CGRect frame,
                                                  const std::vector<const char*>& named) {
        SCOPED_TRACE(name);
        std::string error;
        auto first = skin->createDialog(name, nullptr, true, error);
        EXPECT_NE(first, nullptr) << error;
        if (first == nullptr) return nullptr;
        EXPECT_TRUE(CGRectEqualToRect(first->frame(), frame));
        for (const char* view : named) {
            EXPECT_NE(controller->getViewWithName(view), nullptr) << view;
            bool inside = false;
            for (UIView* v = controller->getViewWithName(view).get(); v != nullptr; v = v->superview())
                inside = inside || v == first.get();
            EXPECT_TRUE(inside) << view;
        }
        auto second = skin->createDialog(name, nullptr, false, error);
        EXPECT_NE(second, nullptr) << error;
        EXPECT_NE(first, second);
        return first;
    }
    // A registered strip: the picture of its file, cut into its frames.
    void ExpectStrip(const char* name, const char* file, int frames) const {
        skintest::ExpectStrip(*controller, name, file, frames);
    }
    void ExpectColour(const char* name, int r8, int g8, int b8, int a8) const {
        skintest::ExpectColour(*controller, name, r8, g8, b8, a8);
    }

    std::unique_ptr<Controller> controller;
    std::unique_ptr<UISkin> skin;
    std::shared_ptr<UIFrame> root;

private:
    std::string m_ClassName;
};

// The probe's editor with its view of width by height points on a screen of the given size, with
// the art stored before, after the commands given: the tree it dumps as JSON, the skin the fit
// rule picked among it; empty when a command fails.
inline std::string ProbeEditorTree(int width, int height, int screenWidth, int screenHeight,
                                   const std::vector<std::string>& commands = {}) {
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    std::vector<std::string> script = {"editor " + std::to_string(width) + " " + std::to_string(height) + " " +
                                           std::to_string(screenWidth) + " " + std::to_string(screenHeight),
                                       "drain"};
    script.insert(script.end(), commands.begin(), commands.end());
    script.push_back("dump tree.json");
    for (const std::string& command : script) {
        if (!probe.RunCommand(command, out, error)) {
            ADD_FAILURE() << command << ": " << error;
            return "";
        }
    }
    std::ifstream file(folder.File("tree.json"));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The probe builds the skin made by this command ("skin NAME") and draws it at width × height.
inline void ExpectProbeRendersSkin(const std::string& skinCommand, int width, int height) {
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    for (const std::string& command : {skinCommand, std::string("drain"), std::string("png skin.png")}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("skin.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), width);
    EXPECT_EQ(picture->height(), height);
}

// The dump of the probe's editor for a view of width × height points on a screen of screenWidth ×
// screenHeight, its skins those of the art the stored setting chooses (metallic or blue): its
// "skin" entry names the skin the fit rule picked and its index in the list. What `then` does
// with the probe's editor comes before the dump.
inline std::string EditorDump(int width, int height, int screenWidth, int screenHeight, bool metallic,
                              const std::function<void(CUiProbe&)>& then = nullptr) {
    testsupport::TempFolder folder;
    testsupport::UsePlatformFoldersBelow(folder);
    NSUserDefaults defaults(kAppGroupSuiteName);
    defaults.setInteger(metallic ? 1 : 0, "SkinIndex");
    EXPECT_TRUE(defaults.synchronize());
    std::string json;
    {
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        const std::string editor = "editor " + std::to_string(width) + " " + std::to_string(height) + " " +
                                   std::to_string(screenWidth) + " " + std::to_string(screenHeight);
        for (const std::string& command : {editor, std::string("drain")}) {
            EXPECT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        if (then) then(probe);
        EXPECT_TRUE(probe.RunCommand("dump tree.json", out, error)) << error;
        std::ifstream file(folder.File("tree.json"));
        json.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    platform::ResetEnvironmentOverrides();
    return json;
}

// The same on an iPad screen of 1366 by 1024.
inline std::string EditorDump(int width, int height, const std::vector<std::string>& commands = {}) {
    return ProbeEditorTree(width, height, 1366, 1024, commands);
}

// The view tree the probe dumps of the real editor with the metallic art chosen, its view
// width × height on an iPad screen of 1366 by 1024; empty when the editor cannot start. Run in a
// test of its own folders (testsupport::PlatformTest), as it stores the art choice.
inline std::string MetallicEditorTree(int width, int height) {
    NSUserDefaults defaults(kAppGroupSuiteName);
    defaults.setInteger(1, "SkinIndex");
    EXPECT_TRUE(defaults.synchronize());
    return EditorDump(width, height);
}

// For each view size, whether the editor's fit rule picks the skin NAME, entry INDEX of its list,
// and when it does, builds its views.
struct SFitCase {
    int width, height;
    bool picked;
};
inline void ExpectEditorPicks(const std::string& name, int index, const std::vector<SFitCase>& cases) {
    for (const SFitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = EditorDump(c.width, c.height);
        const std::string picked = "\"skin\": {\"name\": \"" + name + "\", \"index\": " + std::to_string(index) + ",";
        EXPECT_EQ(json.find(picked) != std::string::npos, c.picked);
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

// The view sizes the fit rule is tried at on a 1194 by 834 metallic screen: for each, whether
// it picks the skin of this name at this index of the list, and then the skin's own rows (the
// dump holds what only they make), not a stand-in of its size.
inline void ExpectMetallicFit(const std::string& skin, int index, const std::vector<SFitCase>& cases,
                              const std::vector<std::string>& marks) {
    for (const SFitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = EditorDump(c.width, c.height, 1194, 834, true);
        const std::string picked = "\"skin\": {\"name\": \"" + skin + "\", \"index\": " + std::to_string(index);
        EXPECT_EQ(json.find(picked) != std::string::npos, c.picked);
        if (!c.picked) continue;
        for (const std::string& mark : marks) EXPECT_NE(json.find(mark), std::string::npos) << mark;
    }
}

// The rows of a skin parse and every strip they register is in the art manifest with its frame
// count; returns how many strips they register.
inline int StripsInArtManifest(const char* rowsText) {
    CViewRows rows;
    std::string error;
    EXPECT_TRUE(ParseSkinRows(rows, rowsText, error)) << error;
    return CheckStripsInArtManifest(rows.Rows());
}

// The tab views a skin names: each at its frame with its pages, showing its first page.
struct STabView {
    const char* name;
    CGRect frame;
    size_t pages;
};
inline void ExpectTabViews(const UIEditorInterface& controller, const std::vector<STabView>& tabs) {
    for (const STabView& t : tabs) {
        SCOPED_TRACE(t.name);
        auto* tab = dynamic_cast<UIMultiview*>(controller.getViewWithName(t.name).get());
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(tab->frame(), t.frame));
        EXPECT_EQ(tab->getChildViews().size(), t.pages);
        EXPECT_EQ(tab->getSelectedIndex(), 0);
    }
}

// The container row of a dialog the parsed rows offer by name, or null.
inline const SViewRow* DialogRow(const CViewRows& rows, const std::string& name) {
    for (const SViewRow& row : rows.Rows()) {
        if (row.word == "dialog" && !row.positional.empty() && row.positional[0] == name && !row.children.empty()) {
            return &row.children[0];
        }
    }
    return nullptr;
}

// A test of the editor through the probe: the screen the probe's editor command sets, and the
// device model the test sets, go when it ends, however it ends.
class ProbeEditorTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetEnvironmentOverrides(); }
};

// A test of the editor on an iPhone: the device model is an iPhone's while it runs.
class IPhoneEditorTest : public ProbeEditorTest {
protected:
    void SetUp() override { platform::SetDeviceModel("iPhone"); }
};

// For each view size on an iPhone screen of the given size, whether the editor's fit rule picks
// the skin NAME, entry INDEX of its list, and when it does, builds its views.
inline void ExpectIPhonePicks(const std::string& name, int index, int screenWidth, int screenHeight,
                              const std::vector<SFitCase>& cases) {
    for (const SFitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const std::string json = ProbeEditorTree(c.width, c.height, screenWidth, screenHeight);
        const std::string picked = "\"skin\": {\"name\": \"" + name + "\", \"index\": " + std::to_string(index) + ",";
        EXPECT_EQ(json.find(picked) != std::string::npos, c.picked);
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

}  // namespace skintest
