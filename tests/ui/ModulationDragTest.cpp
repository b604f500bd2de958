// Modulation by drag and drop: a source button selects its source on a tap and, held for
// 0.2 s, lifts a picture of itself that follows the finger and drops onto the knob or slider
// under its corner; controls that refuse the source never see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIDragView.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UISliderControl.h"
#include "ui/views/UIModulationSourceButton.h"

namespace {

// Two frames of 20 by 20: red (not selected) over green (selected).
UIImageListPtr ButtonStrip() {
    auto c = CGBitmapContextCreate(CGSizeMake(20, 40), 1.0);
    CGContextSetRGBFillColor(c.get(), 1, 0, 0, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 20, 20));
    CGContextSetRGBFillColor(c.get(), 0, 1, 0, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 20, 20, 20));
    return UIImageList::initWithStrip(UIImage::imageWithCGImage(c->target(), 1.0), false, 2);
}

class ModulationDragTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 400));
        root = std::make_shared<UIView>(CGRectMake(0, 0, 400, 400));
        window->addSubview(root);
        editor->setTopView(root.get());
        editor->setDescriber([](UIView* v) {
            auto* c = dynamic_cast<UIBaseControl*>(v);
            return std::string(v->className()) + (c != nullptr ? " " + std::to_string(c->getControlTag()) : "");
        });
        // A 60 by 20 button of source 13: its picture is 120 by 40.
        button = Button(CGRectMake(10, 10, 60, 20), 13);
        // Knobs whose touch areas are (196..236) and (296..336) across and down.
        first = Knob(CGRectMake(200, 200, 32, 32), "o1a1");
        second = Knob(CGRectMake(300, 300, 32, 32), "o2a1");
    }
    std::shared_ptr<UIModulationSourceButton> Button(CGRect frame, int source) {
        auto b = UIBaseView::Create<UIModulationSourceButton>(frame, ButtonStrip(), nullptr, "", editor.get(), "",
                                                              nullptr, nullptr, nullptr, "LFO1", source);
        root->addSubview(b);
        return b;
    }
    std::shared_ptr<UIKnobControl> Knob(CGRect frame, const char* tag) {
        auto k = UIBaseView::Create<UIKnobControl>(frame, nullptr, nullptr, tag, editor.get(), "", false, 64.0f);
        root->addSubview(k);
        return k;
    }
    // The finger at p puts the picture's top left corner at (p.x, p.y - 40).
    static CGPoint FingerForCorner(double x, double y) { return CGPointMake(x, y + 40); }
    std::vector<std::string> Drops() const {
        std::vector<std::string> drops;
        for (const std::string& line : editor->log()) {
            if (line.rfind("onModulationSourceDragged:", 0) == 0) drops.push_back(line);
        }
        return drops;
    }
    static bool Hovered(const UIBaseControl& c) { return (c.getControlState() & UIBaseControl::kStateDragHover) != 0; }

    std::shared_ptr<UIView> root;
    std::shared_ptr<UIModulationSourceButton> button;
    std::shared_ptr<UIKnobControl> first, second;
};

TEST_F(ModulationDragTest, PressLiftsAPictureThatDropsTheSourceOnTheKnobUnderIt) {
    ASSERT_TRUE(window->touchDown(1, CGPointMake(20, 20)));
    Tick(0.1);
    EXPECT_FALSE(button->isDragging());
    Tick(0.15);
    ASSERT_TRUE(button->isDragging());
    UIDragView* picture = button->getDragView();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->superview(), root.get());
    EXPECT_DOUBLE_EQ(picture->alpha(), 0.8);
    EXPECT_EQ(picture->frame().origin.x, 20);
    EXPECT_EQ(picture->frame().origin.y, -20);
    EXPECT_EQ(picture->frame().size.width, 120);
    EXPECT_EQ(picture->frame().size.height, 40);
    // Neither the picture nor the button under it takes touches during the drag.
    EXPECT_FALSE(picture->pointInside(CGPointMake(10, 10), nullptr));
    EXPECT_FALSE(button->pointInside(CGPointMake(10, 10), nullptr));

    window->touchMove(1, FingerForCorner(210, 210));
    EXPECT_EQ(picture->getDragControl(), first.get());
    EXPECT_TRUE(Hovered(*first));
    window->touchUp(1, FingerForCorner(211, 210));
    EXPECT_EQ(Drops(), (std::vector<std::string>{"onModulationSourceDragged:ParameterId: 13 " +
                                                 std::to_string(first->getControlTag())}));
    EXPECT_FALSE(Hovered(*first));
    EXPECT_FALSE(button->isDragging());
    EXPECT_EQ(button->getDragView(), nullptr);
    EXPECT_EQ(root->subviews().size(), 3u);  // the picture is gone
    EXPECT_TRUE(button->pointInside(CGPointMake(10, 10), nullptr));

    // Lifted over empty space, or without having moved, the picture reaches nobody.
    window->touchDown(1, CGPointMake(20, 20));
    Tick(0.25);
    window->touchMove(1, FingerForCorner(210, 210));
    window->touchMove(1, FingerForCorner(100, 300));
    EXPECT_FALSE(Hovered(*first));
    window->touchUp(1, FingerForCorner(100, 300));
    window->touchDown(1, CGPointMake(20, 20));
    Tick(0.25);
    window->touchUp(1, CGPointMake(20, 20));
    EXPECT_EQ(Drops().size(), 1u);
}

TEST_F(ModulationDragTest, TargetChangesOnlyToControlsThatTakeTheSource) {
    // A slider takes the source too; a plain control refuses it.
    auto slider = UIBaseView::Create<UISliderControl>(CGRectMake(100, 300, 25, 60), nullptr, nullptr, "o1a2",
                                                      editor.get(), "", false, 0.0f, nullptr);
    root->addSubview(slider);
    auto refusing =
        UIBaseView::Create<UIBaseControl>(CGRectMake(250, 250, 30, 30), nullptr, nullptr, "o1a3", editor.get());
    root->addSubview(refusing);
    window->touchDown(1, CGPointMake(20, 20));
    Tick(0.25);
    UIDragView* picture = button->getDragView();
    ASSERT_NE(picture, nullptr);

    window->touchMove(1, FingerForCorner(210, 210));
    EXPECT_EQ(picture->getDragControl(), first.get());
    // Over the refusing control the first knob stays the target.
    window->touchMove(1, FingerForCorner(260, 260));
    EXPECT_EQ(picture->getDragControl(), first.get());
    EXPECT_TRUE(Hovered(*first));
    EXPECT_FALSE(Hovered(*refusing));
    // Onto the second knob: the first hears the end of the hover before the second's begins.
    window->touchMove(1, FingerForCorner(310, 310));
    EXPECT_EQ(picture->getDragControl(), second.get());
    EXPECT_FALSE(Hovered(*first));
    EXPECT_TRUE(Hovered(*second));
    window->touchMove(1, FingerForCorner(105, 310));
    EXPECT_EQ(picture->getDragControl(), slider.get());
    EXPECT_FALSE(Hovered(*second));
    window->touchUp(1, FingerForCorner(105, 310));
    EXPECT_EQ(Drops(), (std::vector<std::string>{"onModulationSourceDragged:ParameterId: 13 " +
                                                 std::to_string(slider->getControlTag())}));
    EXPECT_TRUE(first->canDragFrom(button.get()));
    EXPECT_FALSE(first->canDragFrom(refusing.get()));
}

TEST_F(ModulationDragTest, TapSelectsTheSourceAndEveryButtonShowsWhetherItsSourceIsSelected) {
    auto twin = Button(CGRectMake(10, 40, 60, 20), 13);
    auto other = Button(CGRectMake(10, 70, 60, 20), 14);
    EXPECT_TRUE(button->isTypeOf("ModulationSourceButton"));
    EXPECT_FALSE(button->isTypeOf("Control"));
    EXPECT_EQ(button->getControlTag(), -1);
    const int before = other->redrawCount();
    for (int tap = 0; tap < 2; ++tap) {  // a second tap selects it again
        window->touchDown(1, CGPointMake(20, 20));
        Tick(0.1);
        window->touchUp(1, CGPointMake(20, 20));
        Tick(0.5);
    }
    EXPECT_EQ(editor->getModulationSourceIndex(), 13);
    EXPECT_EQ(std::count(editor->log().begin(), editor->log().end(), "setModulationSourceIndex: 13"), 2);
    EXPECT_EQ(button->inspectedImageFrame(), 1);
    EXPECT_EQ(twin->inspectedImageFrame(), 1);
    EXPECT_EQ(other->inspectedImageFrame(), 0);
    EXPECT_GT(other->redrawCount(), before);
    CGImageRef picture = uitest::Render(*button, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(5, 5), 0, 255, 0));
    // A button that leaves is no longer redrawn by the controller.
    twin->removeFromSuperview();
    twin.reset();
    editor->setModulationSourceIndex(14);
    EXPECT_EQ(other->inspectedImageFrame(), 1);
    EXPECT_EQ(button->inspectedImageFrame(), 0);
}

}  // namespace
