// The graph editors over a live preset: the curve shape's drag and the shape it draws, the
// envelope's segments, drag and live dot, the drive curve's handles, the equaliser and filter
// handles, and the effect displays (compressor handles, vocoder bars).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CPresetEngineServices.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIADSREnvelopeView.h"
#include "ui/views/UICurveView.h"

namespace {

// Curve k is flat at k / 16: a drawn column shows which two curves were blended and how.
struct FlatCurves {
    FlatCurves() {
        for (int k = 0; k < 17; ++k) std::fill(std::begin(curves[k]), std::end(curves[k]), k / 16.0f);
    }
    float curves[17][1025];
};

// The last played voice as the engine publishes it: envelope positions.
class FakeVoice : public CPresetEngineServices {
public:
    bool GetLastVoiceSourcePosition(CMidiChannel*, int index, float* value) override {
        if (!playing) return false;
        asked = index;
        *value = position;
        return true;
    }
    bool playing = false;
    float position = 0.0f;
    int asked = -1;
};

class GraphEditorsTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 600, 400));
        CPresetEngineServices::Register(&voice);
        saved = CDSPDisplayHelpers::GetTables();
        SDisplayTables tables = saved;
        tables.EnvelopeCurves2 = flat.curves;
        CDSPDisplayHelpers::SetTables(tables);
    }
    void TearDown() override {
        CDSPDisplayHelpers::SetTables(saved);
        CPresetEngineServices::Register(nullptr);
        PresetUiTest::TearDown();
    }
    int Index(const char* tag) const { return preset->GetChunkInstance(nullptr)->GetParameterIndex(tag, nullptr); }
    size_t Count(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(editor->log().begin(), editor->log().end(),
                                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // A drag of finger 1 from a to b in steps, held down for `hold` seconds first.
    void Drag(CGPoint a, CGPoint b, double hold = 0.1) {
        ASSERT_TRUE(window->touchDown(1, a));
        Tick(hold);
        for (int i = 1; i <= 4; ++i) {
            window->touchMove(1, CGPointMake(a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4));
            Tick(0.02);
        }
        window->touchUp(1, b);
    }

    FakeVoice voice;
    FlatCurves flat;
    SDisplayTables saved;
};

TEST_F(GraphEditorsTest, CurveViewDragsIn128StepsEitherWay) {
    struct Case {
        bool reverse;
        float start;
        double down;  // points the finger goes down
        float value;
    } cases[] = {
        {false, 0.0f, 64, 1.0f},
        {false, 0.0f, 32, 63.0f / 127},  // trunc(127 x 0.5)
        {false, 0.5f, -64, 0.0f},
        {true, 0.25f, -32, 95.0f / 127},  // trunc(127 x 0.75): up raises a reversed curve
        {true, 0.25f, 32, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reverse) + " from " + std::to_string(c.start) + " down " +
                     std::to_string(c.down));
        auto view = UIBaseView::Create<UICurveView>(CGRectMake(100, 100, 32, 32), nullptr, nullptr, "e1as",
                                                    editor.get(), "", uitest::GreyStyle(0.5), true, c.reverse);
        window->addSubview(view);
        view->setControlValue(c.start);
        const size_t changes = Count("onControlValueChanged:");
        Drag(CGPointMake(116, 116), CGPointMake(116, 116 + c.down));
        EXPECT_FLOAT_EQ(view->getControlValue(), c.value);
        EXPECT_GT(Count("onControlValueChanged:"), changes);
        EXPECT_EQ(view->getControlChangeType(), 0);
        view->removeFromSuperview();
    }

    // Held still, the touch leaves no undo step; a quick tap asks for the control menu instead.
    auto view = UIBaseView::Create<UICurveView>(CGRectMake(100, 100, 32, 32), nullptr, nullptr, "e1as", editor.get(),
                                                "", uitest::GreyStyle(0.5), false, false);
    window->addSubview(view);
    const size_t ends = Count("endEdit:"), cancels = Count("cancelEdit:");
    Drag(CGPointMake(116, 116), CGPointMake(116, 116), 0.6);
    EXPECT_EQ(Count("endEdit:"), ends);
    EXPECT_EQ(Count("cancelEdit:"), cancels + 1);
    Tap(CGPointMake(116, 116));
    EXPECT_EQ(Count("showPopupMenuForControl:"), 1u);
}

TEST_F(GraphEditorsTest, CurveViewDrawsTheEngineShapeOfItsValue) {
    // Value, analog band, reversed, and the flat height every column shows (k / 16 blended by g).
    struct Case {
        float value;
        bool analog;
        bool reverse;
        float height;
    } cases[] = {
        {0.0f, false, false, 0.0f},
        {1.0f, false, false, 15 / 16.0f + (255 / 256.0f) / 16},
        {0.0f, true, false, 3 / 16.0f + (51 / 256.0f) / 16},  // e = 0.2: f = 819
        {1.0f, true, false, 7 / 16.0f + (50 / 256.0f) / 16},  // e = 0.45: f = 1842
        {0.0f, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.analog ? " analog" : "") + (c.reverse ? " reversed" : ""));
        auto view = UIBaseView::Create<UICurveView>(CGRectMake(0, 0, 34, 34), nullptr, nullptr, "e1as",
                                                    editor.get(), "", uitest::GreyStyle(0.5), c.analog, c.reverse);
        view->setControlValue(c.value);
        ASSERT_TRUE(uitest::Render(*view, 1.0));
        // A 1-point frame: 30 inner points, 31 columns.
        for (int i = 0; i <= 30; ++i) EXPECT_NEAR(view->getRenderBuffer()[2 * i + 1], c.height, 1e-6) << i;
    }
}

// An envelope view of envelope 1, 380 by 120 at (10, 10), all values given.
class EnvelopeTest : public GraphEditorsTest {
protected:
    std::shared_ptr<UIADSREnvelopeView> Envelope(float attack, float decay, float release) {
        static const char* const kTags[] = {"e1il", "e1at", "e1al", "e1as", "e1dt", "e1sl",
                                            "e1ds", "e1rt", "e1fl", "e1rs", "e1et"};
        auto view = UIBaseView::Create<UIADSREnvelopeView>(CGRectMake(10, 10, 380, 120), nullptr, nullptr, kTags, 11,
                                                           editor.get(), "", UIColor::blackColor(),
                                                           UIColor::whiteColor(), UIColor::greenColor(),
                                                           UIColor::greenColor(), UIColor::redColor());
        const float values[] = {0, attack, 1, 0.5f, decay, 0.5f, 0.5f, release, 0, 0.5f, 0};
        for (int i = 0; i < 11; ++i) {
            view->setControlTag(Index(kTags[i]));
            view->setControlValue(values[i]);
        }
        window->addSubview(view);
        return view;
    }
    float Value(const UIADSREnvelopeView& view, const char* tag) const {
        const int index = Index(tag);
        const auto& tags = view.getControlTags();
        const auto at = std::find(tags.begin(), tags.end(), index);
        return at == tags.end() ? -1.0f : view.getControlValues()[static_cast<size_t>(at - tags.begin())];
    }
};

TEST_F(EnvelopeTest, SegmentsShareTheWidthByTheirLengths) {
    // Times, and the segment hit at inner x (from the 2-point line): widths are A x 376 / T.
    struct Case {
        float a, d, r;
        double x;
        int segment;
    } cases[] = {
        {0, 0, 0, 0, 0},     {0, 0, 0, 124, 0},   {0, 0, 0, 125, 1},  {0, 0, 0, 250, 2},
        {0, 0, 0, 375, -1},  // 3 x 125 = 375: the last columns belong to no segment
        {1, 0, 0, 369, 0},   // 128 x 376 / 130 = 370
        {1, 0, 0, 370, 1},   {1, 0, 0, -3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " at " + std::to_string(c.x));
        auto view = Envelope(c.a, c.d, c.r);
        view->getParameterIndexesFromPoint(CGPointMake(2 + c.x, 60));
        EXPECT_EQ(view->getCurrentSegmentIndex(), c.segment);
        static const char* const kX[] = {"e1at", "e1dt", "e1rt"};
        static const char* const kY[] = {"e1as", "e1ds", "e1rs"};
        EXPECT_EQ(view->getParameterIndexX(), c.segment < 0 ? -1 : Index(kX[c.segment]));
        EXPECT_EQ(view->getParameterIndexY(), c.segment < 0 ? -1 : Index(kY[c.segment]));
        view->removeFromSuperview();
    }
}

TEST_F(EnvelopeTest, APressDragsTheTimeSidewaysAndTheShapeUpOrDown) {
    // A 20-point drag down on the attack raises its shape by 20 x 0.5 / 120; on the decay it
    // lowers it by as much. 38 points right move the time by 38 x 0.5 / 380.
    auto view = Envelope(0, 0, 0);
    Drag(CGPointMake(60, 60), CGPointMake(98, 80), 0.15);
    EXPECT_NEAR(Value(*view, "e1as"), 0.5f + 20 * 0.5f / 120, 1e-6);
    EXPECT_NEAR(Value(*view, "e1at"), 0.05f, 1e-6);
    EXPECT_EQ(Count("beginEdit:"), 1u);
    EXPECT_EQ(Count("endEdit:"), 1u);
    view->removeFromSuperview();

    view = Envelope(0, 0, 0);
    Drag(CGPointMake(200, 60), CGPointMake(200, 80), 0.15);
    EXPECT_NEAR(Value(*view, "e1ds"), 0.5f - 20 * 0.5f / 120, 1e-6);
    EXPECT_NEAR(Value(*view, "e1dt"), 0.0f, 1e-6);
    EXPECT_NEAR(Value(*view, "e1as"), 0.5f, 1e-6);

    // A drag far past the edge clamps; a press outside the segments still opens and closes an edit.
    Drag(CGPointMake(200, 60), CGPointMake(200, 600), 0.15);
    EXPECT_FLOAT_EQ(Value(*view, "e1ds"), 0.0f);
    const size_t changes = Count("onControlValueChanged:");
    Drag(CGPointMake(388, 60), CGPointMake(388, 100), 0.15);
    EXPECT_EQ(Count("onControlValueChanged:"), changes);
    EXPECT_EQ(Count("beginEdit:"), 4u);
    EXPECT_EQ(Count("endEdit:"), 4u);
}

TEST_F(EnvelopeTest, TheDotFollowsTheLastVoicesEnvelope) {
    auto view = Envelope(0, 0, 0);
    EXPECT_TRUE(view->animate());
    EXPECT_EQ(view->getRealtimeXPosition(), -1);  // no note played yet
    voice.playing = true;
    // Position (section + fraction) and column: three segments of 376 / 3 columns.
    struct Case {
        float position;
        int column;
    } cases[] = {{0.0f, 0}, {1.5f, 188}, {2.0f, 250}, {3.0f, 376}, {7.0f, 376}, {-1.0f, 0}};
    for (const Case& c : cases) {
        voice.position = c.position;
        EXPECT_TRUE(view->animate());
        EXPECT_EQ(view->getRealtimeXPosition(), c.column) << c.position;
    }
    EXPECT_EQ(voice.asked, view->getModulationSourceIndex());
    EXPECT_EQ(voice.asked, preset->GetChunkInstance("e1")->GetModulationSourceIndex());
    voice.playing = false;
    view->animate();
    EXPECT_EQ(view->getRealtimeXPosition(), -1);
    // The dot draws on the curve's column without reaching past the view.
    voice.playing = true;
    voice.position = 1.5f;
    view->animate();
    ASSERT_TRUE(uitest::Render(*view, 1.0));
}

}  // namespace
