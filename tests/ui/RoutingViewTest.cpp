// The routing view: its boxes follow the filter routing and the bypass switches, a tap switches a
// module, a long press drags two of its parameters, an edit elsewhere shows the module large,
// and the oblique view stacks its layers from back to front.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/PresetUiTest.h"
#include "ui/views/UIRoutingView.h"

namespace {

class RoutingViewTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 500, 300));
        look.backgroundStyle = look.moduleOnStyle = uitest::GreyStyle(0.2);
        look.moduleOffStyle = uitest::GreyStyle(0.6);
        look.moduleHeight = 60;
        look.moduleWidth = 60;
        look.moduleSpacing = 10;
        look.lineColor = UIColor::whiteColor();
        view = UIBaseView::Create<UIRoutingView>(CGRectMake(0, 0, 480, 200), nullptr, editor.get(), "", look);
        window->addSubview(view);
    }
    int Position(const char* tag) const {
        for (int i = 0; i < UIRoutingView::kNumberOfTags; ++i) {
            if (std::string(UIRoutingView::kTags[i]) == tag) return i;
        }
        return -1;
    }
    void Set(const char* tag, float value) {
        view->setControlTag(view->getControlTags()[static_cast<size_t>(Position(tag))]);
        view->setControlValue(value);
    }
    float Value(const char* tag) const { return view->getControlValues()[static_cast<size_t>(Position(tag))]; }
    std::vector<std::string> Boxes() {
        uitest::DrawPicture(480, 200, [&] { view->drawRect(view->bounds()); });
        return view->getDrawnBoxes();
    }

    SRoutingLook look;
    std::shared_ptr<UIRoutingView> view;
};

TEST_F(RoutingViewTest, SideBySideFiltersShowOneAmplitudeBoxThatFollowsFilterTwo) {
    Set("vfst", 2);
    Set("f2bp", 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Sub1", "Osc1", "Sub2", "Osc2", "Filt1", "Filt2", "Amp2"}));
    EXPECT_EQ(view->getFilterRect(1).origin.y, view->getFilterRect(2).origin.y);
    Set("f2bp", 1);
    EXPECT_EQ(Boxes().back(), "Amp1");
    Set("vfst", 0);
    const std::vector<std::string> both = Boxes();
    EXPECT_EQ(std::vector<std::string>(both.end() - 2, both.end()), (std::vector<std::string>{"Amp1", "Amp2"}));
    EXPECT_LT(view->getFilterRect(1).origin.y, view->getFilterRect(2).origin.y);
}

TEST_F(RoutingViewTest, ATapSwitchesTheModuleUnderItAsOneEdit) {
    Set("o2bp", 0);
    view->calculateRects();
    const CGRect osc2 = view->getOscRect(2);
    const CGPoint at = CGPointMake(CGRectGetMidX(osc2), CGRectGetMidY(osc2));
    Tap(at);
    Tick(0.5);
    EXPECT_EQ(Value("o2bp"), 1.0f);
    const auto& log = editor->log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "beginEdit: UIRoutingView");
    EXPECT_EQ(log.back(), "endEdit: UIRoutingView");
    Tap(at);
    Tick(0.5);
    EXPECT_EQ(Value("o2bp"), 0.0f);
}

TEST_F(RoutingViewTest, ALongPressOnAFilterDragsItsCutoffAndResonance) {
    Set("vfst", 0);
    Set("f1cf", 0.25f);
    Set("f1re", 0.25f);
    view->calculateRects();
    const CGRect f1 = view->getFilterRect(1);
    const CGPoint down = CGPointMake(CGRectGetMidX(f1), CGRectGetMidY(f1));
    ASSERT_TRUE(window->touchDown(1, down));
    Tick(0.2);
    // While its cutoff is edited the view shows filter 1 large.
    EXPECT_EQ(view->getDisplay(), UIRoutingView::kFilter1);
    ASSERT_TRUE(window->touchMove(1, CGPointMake(down.x + 100, down.y - 50)));  // H/2 right, H/4 up
    ASSERT_TRUE(window->touchUp(1, CGPointMake(down.x + 100, down.y - 50)));
    EXPECT_FLOAT_EQ(Value("f1cf"), 0.5f);
    EXPECT_FLOAT_EQ(Value("f1re"), 0.375f);
    EXPECT_EQ(editor->log().back(), "endEdit: UIRoutingView");
    EXPECT_EQ(view->getDisplay(), UIRoutingView::kDiagram);
}

TEST_F(RoutingViewTest, AnObliqueViewStacksLayersEveryEightPointsOfDepth) {
    // Square to the screen (no angles): the inset frame 92 points high less yMax 52 leaves a
    // depth of 40.
    look.waveform3DXAngle = 0;
    look.waveform3DZAngle = 90;
    look.waveform3DYMax = 52;
    auto oblique = UIBaseView::Create<UIRoutingView>(CGRectMake(0, 0, 200, 100), nullptr, editor.get(), "", look);
    EXPECT_FLOAT_EQ(oblique->getObliqueTransform(oblique->bounds()).f6, 40.0f);
    int layers = 0;
    uitest::DrawPicture(200, 100, [&] {
        layers = oblique->drawOsc3D(1, oblique->bounds(), look.backgroundStyle, "Osc1", 0, 0.5f, 0.25f, 0, 0, 2, 0);
    });
    ASSERT_EQ(layers, 6);
    const float depths[6] = {40, 32, 24, 16, 8, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(oblique->getObliqueLayers()[static_cast<size_t>(i)].first, depths[i]);
        EXPECT_NEAR(oblique->getObliqueLayers()[static_cast<size_t>(i)].second, 0.4f + 0.1f * i, 1e-5);
    }
    EXPECT_FLOAT_EQ(oblique->getFrontDepth(), 10.0f);
    EXPECT_EQ(UIRoutingView::getOscText("Osc1", 2), "Osc1: Square");
    EXPECT_EQ(UIRoutingView::getOscText("Osc1", 6), "Osc1: Waveforms\\");
}

}  // namespace
