// What the skin tests share: the recording controller with what the real one keeps of a skin
// (the order in which looks arrive, the names views register under, one editor list a parameter
// through which a change reaches the other editors), and a walk over a view tree that visits
// every page of a tab view, a skin's rows parsed with the blocks of the skins they include, and
// the fixture of a skin built over the test's preset and touched in a window of its design size.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/ParameterEditorList.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CUiProbe.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewRegistry.h"

namespace skintest {

class SkinController : public CRecordingEditor {
public:
    using CRecordingEditor::CRecordingEditor;
    void addLook(const std::string& kind, const std::string& name, std::any look) override {
        order[kind].push_back(name);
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
        if (control != nullptr) lists[control->getControlTag()].setValue(control->getControlTag(), control->getControlValue(), view, false);
    }
    void addView(const UIViewPtr& view, const std::string& name) override {
        named.push_back(name);
        CRecordingEditor::addView(view, name);
    }
    std::map<std::string, std::vector<std::string>> order;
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
template <typename T>
std::vector<T*> All(UIView& view) {
    std::vector<T*> found;
    Walk(view, [&](UIView& v) {
        if (auto* t = dynamic_cast<T*>(&v)) found.push_back(t);
    });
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
    UIMultiview* Tabs(const std::string& name) const {
        return dynamic_cast<UIMultiview*>(controller->getViewWithName(name).get());
    }
    int Index(const char* tag) const { return preset->GetParameterIndex(tag); }
    template <typename T>
    std::shared_ptr<T> Look(const char* kind, const char* name) const {
        std::any look = controller->getLook(kind, name);
        return look.has_value() ? std::any_cast<std::shared_ptr<T>>(look) : nullptr;
    }

    std::unique_ptr<Controller> controller;
    std::unique_ptr<UISkin> skin;
    std::shared_ptr<UIFrame> root;

private:
    std::string m_ClassName;
};

// The registry's strip of that name: the installed picture of the file, cut into that many frames.
inline void ExpectStrip(const UIEditorInterface& controller, const std::string& name, const std::string& file, int frames) {
    std::any look = controller.getLook("image", name);
    ASSERT_TRUE(look.has_value()) << name;
    const auto strip = std::any_cast<std::shared_ptr<UIImageStripLook>>(look);
    ASSERT_NE(strip, nullptr) << name;
    EXPECT_EQ(strip->frames, frames) << name;
    EXPECT_EQ(strip->image, UIImage::imageNamed(file)) << name;
}

// The registry's colour of that name, each component n / 255.
inline void ExpectColour(const UIEditorInterface& controller, const std::string& name, int r, int g, int b, int a) {
    std::any look = controller.getLook("color", name);
    ASSERT_TRUE(look.has_value()) << name;
    const auto colour = std::any_cast<std::shared_ptr<UIColor>>(look);
    ASSERT_NE(colour, nullptr) << name;
    double red = -1, green = -1, blue = -1, alpha = -1;
    ASSERT_TRUE(colour->getRed(&red, &green, &blue, &alpha));
    EXPECT_DOUBLE_EQ(red, r / 255.0) << name;
    EXPECT_DOUBLE_EQ(green, g / 255.0) << name;
    EXPECT_DOUBLE_EQ(blue, b / 255.0) << name;
    EXPECT_DOUBLE_EQ(alpha, a / 255.0) << name;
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

}  // namespace skintest
