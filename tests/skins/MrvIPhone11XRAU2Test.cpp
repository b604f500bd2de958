// The instrument unit's editor for 896 by 354 point iPhone views: its identity and its
// registrations exactly as named, the root with its pages, header and the two strips under the
// pages, the pages' own sizes and spread rows, the dialogs, and the fit rule that picks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/framework/UIVolumeMeter.h"

extern const char kMrvIPhone11XRAU2Rows[];

namespace {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

class MrvIPhone11XRAU2Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone11XRAU2Test() : SkinFixture("MrvIPhone11XRAU2") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIView& Page(int index) const { return *Main()->getChildViews()[static_cast<size_t>(index)]; }
    // The frame of the first view of a class on a page with a tag, or of a label with a text.
    static CGRect FrameOf(UIView& parent, const std::string& cls, const std::string& text) {
        CGRect found = CGRectMake(-1, -1, -1, -1);
        bool done = false;
        Walk(parent, [&](UIView& v) {
            if (done || v.className() != cls) return;
            const auto* label = dynamic_cast<const UILabelControl*>(&v);
            if (!text.empty() && (label == nullptr || label->getText() != text)) return;
            found = v.frame();
            done = true;
        });
        return found;
    }
};

TEST_F(MrvIPhone11XRAU2Test, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone11XRAU2", 896, 354, {true, true, true});
    EXPECT_TRUE(controller->order.empty());
    Build();
    ASSERT_EQ(controller->order["color"].size(), 55u);
    ASSERT_EQ(controller->order["image"].size(), 37u);
    ASSERT_EQ(controller->order["style"].size(), 64u);
    EXPECT_EQ(controller->order["color"].front(), "SkinBankColor");
    EXPECT_EQ(controller->order["color"].back(), "PianoKeyHighlighted");
    EXPECT_EQ(controller->order["image"].front(), "btnfree");
    EXPECT_EQ(controller->order["image"].back(), "mrv_iphone11au2_background");
    EXPECT_EQ(controller->order["style"][22], "Section2");
    EXPECT_EQ(controller->order["style"].back(), "ButtonOffPanic New Copy New Copy New Copy");

    skintest::ExpectStrip(*controller, "vumeter", "vumeter.png", 48);
    skintest::ExpectStrip(*controller, "knob_vol", "knob_vol.png", 128);
    skintest::ExpectStrip(*controller, "btn_arp_rec", "btn_arp_rec.png", 3);
    skintest::ExpectStrip(*controller, "mrv_iphone11au2_background", "mrv_iphone11au2_background.png", 1);
    skintest::ExpectColour(*controller, "LineColor", 243, 225, 220, 160);
    skintest::ExpectColour(*controller, "DialogBackColor", 207, 204, 197, 255);
    const auto section = Look<UIStyle>("style", "Section2");
    ASSERT_NE(section, nullptr);

    // Names only as written; the short form's background and panic style are not registered.
    skintest::ExpectLookups(*controller, {{"style", "ButtonOffPanic New Copy New Copy New Copy", true},
                                          {"style", "ButtonOffPanic New Copy New Copy", false},
                                          {"style", "ButtonOffPanic", false},
                                          {"style", "Parameter1", true},
                                          {"style", "Parameter1 New Copy", false},
                                          {"image", "mrv_iphone11au_background", false},
                                          {"color", "Section2", false}});
}

// The root of 896 by 354: undo, redo, then "mvMain" as its third child with 21 pages of 816 by
// 150, then the header, the two strips and the page stepper: 26 children.
TEST_F(MrvIPhone11XRAU2Test, TheRootAndItsChildrenInOrder) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 896, 354)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 26u);
    EXPECT_EQ(children[0].get(), controller->getViewWithName("_undoButton").get());
    EXPECT_EQ(children[1].get(), controller->getViewWithName("_redoButton").get());
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(children[2].get(), Main());
    EXPECT_TRUE(CGRectEqualToRect(Main()->frame(), CGRectMake(40, 68, 816, 150)));
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    EXPECT_EQ(children[3].get(), controller->getViewWithName("_saveButton").get());
    // The source strip at y 255 comes before the page bar at y 223; the stepper ends the list.
    EXPECT_TRUE(CGRectEqualToRect(children[21]->frame(), CGRectMake(40, 255, 816, 30)));
    EXPECT_EQ(children[21]->subviews().size(), 13u);
    EXPECT_TRUE(CGRectEqualToRect(children[22]->frame(), CGRectMake(40, 223, 816, 30)));
    EXPECT_EQ(children[22]->subviews().size(), 17u);
    EXPECT_STREQ(children[25]->className(), "UIUpDownButton");
    for (const char* name :
         {"_multiViewHeader", "_presetNameDropdown", "_cpuLabel", "_voicesLabel", "_tooltipParameterName",
          "_tooltipParameterValue", "_volumeMeterLeft", "_volumeMeterRight", "_routingView", "_authorNameTextbox",
          "_bankNameTextbox", "_presetDescriptionTextbox", "_companyNameTextbox", "_instrumentTypeListbox",
          "_attributesListbox", "_stylesListbox", "_multiViewMVSETTINGS", "_multiViewEffects"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
}

}  // namespace
