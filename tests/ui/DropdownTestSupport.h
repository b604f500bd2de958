// Fixtures of the dropdown tests: a live preset over the installed parameter definitions, a
// recording editor whose root view holds the controls, menu styles in its registry, value
// lists written as XML and strips of plain coloured frames.
#pragma once

#include <tinyxml2.h>

#include <memory>
#include <string>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterValueList.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGImage.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIStyle.h"

namespace uitest {

inline UIStylePtr PlainStyle(UIColorPtr fill, int radius = 0) {
    return std::make_shared<UIStyle>("DejaVu Sans", 0, 14, 1, 1.0f, std::move(fill), UIColor::whiteColor(),
                                     UIColor::whiteColor(), UIColor::blackColor(), UIColor::greenColor(),
                                     UIColor::yellowColor(), radius, false, false, false, 1);
}

// A value list from its XML: <ValueList id="..."><Value index=".." text=".." menu=".."/>...
inline std::unique_ptr<CParameterValueList> ListFromXml(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
    return std::make_unique<CParameterValueList>(document.RootElement(), nullptr);
}

// A value list of n elements named by the prefix and the element's number.
inline std::unique_ptr<CParameterValueList> NumberedList(int n, const std::string& prefix) {
    std::string xml = "<ValueList id=\"N\">";
    for (int i = 0; i < n; ++i) {
        xml += "<Value index=\"" + std::to_string(i) + "\" text=\"" + prefix + std::to_string(i) + "\"/>";
    }
    return ListFromXml(xml + "</ValueList>");
}

// A dropdown of any kind over a list of its own.
template <typename Dropdown>
class WithList : public Dropdown {
public:
    using Dropdown::Dropdown;
    void useList(CParameterValueList* list) { this->setValueList(list); }
};

class DropdownTest : public PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 800, 600));
        root = std::make_shared<UIView>(CGRectMake(0, 0, 800, 600));
        window->addSubview(root);
        editor->setTopView(root.get());
        editor->addLook("style", "menuItem", PlainStyle(UIColor::colorWithRed(0, 0, 0.5, 1)));
        editor->addLook("style", "menuItemSelected", PlainStyle(UIColor::colorWithRed(0.5, 0, 0, 1)));
        editor->addLook("style", "menuBackground", PlainStyle(UIColor::grayColor(), 8));
    }
    // The views go before the editor they call.
    void TearDown() override {
        window.reset();
        root.reset();
        editor.reset();
        preset.reset();
        // A strip's folder goes with the test: the next test's images come from the installed
        // folder again.
        UIImage::setImageFolder("");
        PresetUiTest::TearDown();
    }
    int Index(const char* id) const { return preset->GetParameterIndex(id); }
    // The id of the menu row with that text, or -99.
    static int RowId(const UIKWMenu& menu, const std::string& text) {
        for (const SMenuItem& item : menu.menuItems()) {
            if (item.text == text) return item.id;
        }
        return -99;
    }
    // A finger put down on the view, moved by each dy in turn and lifted there.
    void Drag(UIView& view, std::initializer_list<double> dys) {
        const CGRect f = view.convertRect(view.bounds(), nullptr);
        const CGPoint p = CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
        window->touchDown(1, p);
        double last = 0;
        for (double dy : dys) {
            Tick(0.01);
            window->touchMove(1, CGPointMake(p.x, p.y + dy));
            last = dy;
        }
        window->touchUp(1, CGPointMake(p.x, p.y + last));
        Tick(1.0);
    }
    // A press held past the long press, dragged by dy and lifted.
    void HoldAndDrag(UIView& view, double dy) {
        const CGRect f = view.convertRect(view.bounds(), nullptr);
        const CGPoint p = CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
        window->touchDown(1, p);
        Tick(0.6);
        window->touchMove(1, CGPointMake(p.x, p.y + dy / 2));
        window->touchMove(1, CGPointMake(p.x, p.y + dy));
        window->touchUp(1, CGPointMake(p.x, p.y + dy));
    }
    void Tap(UIView& view) {
        const CGRect f = view.convertRect(view.bounds(), nullptr);
        const CGPoint p = CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
        window->touchDown(1, p);
        window->touchUp(1, p);
        Tick(1.0);
    }
    // Taps the row of a shown menu.
    void TapRow(UIKWMenu& menu, const std::string& text) {
        for (const SMenuItem& item : menu.menuItems()) {
            if (item.text != text) continue;
            const CGPoint p = menu.convertPoint(CGPointMake(item.rect.origin.x + item.rect.size.width / 2,
                                                            item.rect.origin.y + item.rect.size.height / 2),
                                                nullptr);
            window->touchDown(1, p);
            window->touchUp(1, p);
            Tick(1.0);
            return;
        }
        ADD_FAILURE() << "no row " << text;
    }
    // The log from entry `from` on.
    std::vector<std::string> LogFrom(size_t from) const {
        const auto& log = editor->log();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(from, log.size())), log.end());
    }
    // A strip of n 10 x 10 frames, frame i of grey level 20 i.
    UIImageListPtr Strip(int n) {
        auto c = CGBitmapContextCreate(CGSizeMake(10, 10 * n), 1.0);
        for (int i = 0; i < n; ++i) {
            CGContextSetRGBFillColor(c.get(), 20 * i / 255.0, 20 * i / 255.0, 20 * i / 255.0, 1);
            CGContextFillRect(c.get(), CGRectMake(0, 10 * i, 10, 10));
        }
        const std::string name = "strip" + std::to_string(n) + ".png";
        EXPECT_TRUE(CGImageWritePNGFile(c->target(), folder.File(name)));
        UIImage::setImageFolder(folder.Path());
        UIImage::clearCache();
        return UIImageList::initWithImageName(name, false, n);
    }

    testsupport::TempFolder folder;
    std::shared_ptr<UIView> root;
};

}  // namespace uitest
