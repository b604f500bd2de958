// The skin chooser: its two entries whatever its tag's value list holds, a choice as one edit
// and the current one as none, the entry drawn for a value beyond the two, the press-and-hold
// flip, the strip's first frame under the text and the frame of a linked controller.
#include <memory>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "tests/ui/DropdownTestSupport.h"
#include "ui/framework/UISkinDropdown.h"

namespace {

class UISkinDropdownTest : public uitest::DropdownTest {
protected:
    std::shared_ptr<UISkinDropdown> make(UIImageListPtr strip = nullptr, const char* tag = "GSKN") {
        auto d = UIBaseView::Create<UISkinDropdown>(CGRectMake(100, 100, 120, 24), std::move(strip), nullptr, tag,
                                                    editor.get(), "", uitest::PlainStyle(UIColor::blackColor(), 4));
        root->addSubview(d);
        return d;
    }
    std::vector<std::pair<std::string, int>> rows(const UIKWMenu& menu) const {
        std::vector<std::pair<std::string, int>> found;
        for (const SMenuItem& item : menu.menuItems())
            found.emplace_back(item.type == SMenuItem::kItem ? item.text : "-", item.id);
        return found;
    }
};

// The tag's own list is filled at run time and empty here; the chooser offers its two skin sets
// all the same, under the parameter's name, with nothing else in the menu.
TEST_F(UISkinDropdownTest, ItsMenuIsTheTwoSkinSetsUnderTheParametersName) {
    auto d = make();
    EXPECT_TRUE(d->isTypeOf("SkinDropdown"));
    EXPECT_FALSE(d->isTypeOf("Dropdown"));
    EXPECT_EQ(d->getControlTag(), Index("GSKN"));
    d->setControlValue(1);
    const size_t start = editor->log().size();
    Tap(*d);
    UIKWMenu* menu = d->getMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(rows(*menu), (std::vector<std::pair<std::string, int>>{{"Blue Skin", 0}, {"Metallic Skin", 1}}));
    const char* name = preset->GetParameterName(Index("GSKN"));
    EXPECT_EQ(*menu->title(), name != nullptr ? name : "");
    ASSERT_NE(menu->selectedItem(), nullptr);
    EXPECT_EQ(menu->selectedItem()->text, "Metallic Skin");
    EXPECT_EQ(LogFrom(start).front().rfind("showMenu:withValue: ", 0), 0u);
    EXPECT_EQ(LogFrom(start).front().substr(LogFrom(start).front().size() - 2), " 1");
    // A second tap closes and drops it.
    Tap(*d);
    EXPECT_EQ(d->getMenu(), nullptr);
    EXPECT_FALSE(d->getPopupMenuShown());
}

// Another skin set is one edit reported to the controller, which switches the skin; the set
// already shown asks nothing.
TEST_F(UISkinDropdownTest, ChoosingTheOtherSetIsOneEditAndTheCurrentOneNone) {
    auto d = make();
    d->setControlValue(0);
    Tap(*d);
    size_t start = editor->log().size();
    TapRow(*d->getMenu(), "Blue Skin");
    EXPECT_TRUE(LogFrom(start).empty());
    EXPECT_EQ(d->getControlValue(), 0.0f);
    TapRow(*d->getMenu(), "Metallic Skin");
    EXPECT_EQ(LogFrom(start),
              (std::vector<std::string>{"beginEdit: UISkinDropdown", "onControlValueChanged: UISkinDropdown 1",
                                        "endEdit: UISkinDropdown"}));
    EXPECT_EQ(d->getControlValue(), 1.0f);
    // Back the other way.
    start = editor->log().size();
    TapRow(*d->getMenu(), "Blue Skin");
    EXPECT_EQ(LogFrom(start).size(), 3u);
    EXPECT_EQ(d->getControlValue(), 0.0f);
}

// A value beyond the two, from an old setting or a stray automation, shows and opens at the
// nearest set; the strip beneath shows its first frame whatever the value.
TEST_F(UISkinDropdownTest, AValueBeyondTheTwoIsDrawnAsTheNearestSet) {
    auto blue = make(Strip(2));
    auto metallic = make(Strip(2));
    blue->setControlValue(0);
    metallic->setControlValue(1);
    CGImageRef bluePicture = uitest::Render(*blue, 1.0);
    CGImageRef metallicPicture = uitest::Render(*metallic, 1.0);
    ASSERT_TRUE(bluePicture != nullptr && metallicPicture != nullptr);
    ASSERT_FALSE(uitest::SamePicture(bluePicture, metallicPicture)) << "the two texts differ";
    struct Case {
        float value;
        CGImageRef drawnAs;
        int entry;
    };
    for (const Case& c : std::vector<Case>{{-3, bluePicture, 0}, {7, metallicPicture, 1}, {2, metallicPicture, 1}}) {
        SCOPED_TRACE(c.value);
        auto d = make(Strip(2));
        d->setControlValue(c.value);
        CGImageRef picture = uitest::Render(*d, 1.0);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(uitest::SamePicture(picture, c.drawnAs));
        EXPECT_EQ(d->inspectedImageFrame(), 0);
        EXPECT_EQ(UISkinDropdown::EntryOfValue(c.value), c.entry);
        Tap(*d);
        ASSERT_NE(d->getMenu()->selectedItem(), nullptr) << "the menu opens on a set";
        EXPECT_EQ(d->getMenu()->selectedItem()->id, c.entry);
        Tap(*d);
    }
}

// A press held and dragged by a control height flips the set, wrapping at either end, in one
// edit; the orange frame shows while a controller is linked to the tag.
TEST_F(UISkinDropdownTest, HoldAndDragFlipsTheSetAndALinkIsFramed) {
    struct Case {
        float from;
        double dy;
        float to;
    };
    for (const Case& c : std::vector<Case>{{0, -30, 1}, {1, -30, 0}, {0, 30, 1}, {1, -5, 1}}) {
        SCOPED_TRACE(c.dy);
        auto d = make();
        d->setControlValue(c.from);
        const size_t start = editor->log().size();
        HoldAndDrag(*d, c.dy);
        EXPECT_EQ(d->getControlValue(), c.to);
        const auto log = LogFrom(start);
        if (c.to == c.from) {
            EXPECT_TRUE(log.empty());
        } else {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front(), "beginEdit: UISkinDropdown");
            EXPECT_EQ(log.back(), "endEdit: UISkinDropdown");
        }
        d->removeFromSuperview();
    }
    // The settings are beyond the controller links of a preset; the frame is the dropdown's,
    // seen here on a preset parameter.
    auto d = make(nullptr, "plmd");
    const CGPixel before = uitest::Render(*d, 1.0)->pixelAt(60, 0);
    preset->AddControllerParameterMapping(20, static_cast<int16_t>(Index("plmd")), 0);
    const CGPixel edge = uitest::Render(*d, 1.0)->pixelAt(60, 0);
    EXPECT_NE(edge, before);
    EXPECT_GT(edge.r, 100);
    EXPECT_LT(edge.b, 30);
}

}  // namespace
