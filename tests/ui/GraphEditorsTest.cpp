// The graph editors over a live preset: the curve shape's drag and the shape it draws, the
// envelope's segments, drag and live dot, the drive curve's handles, the equaliser and filter
// handles, and the effect displays (compressor handles, vocoder bars).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CPresetEngineServices.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIADSREnvelopeView.h"
#include "ui/views/UICompressionView.h"
#include "ui/views/UICurveView.h"
#include "ui/views/UIDriveView.h"
#include "ui/views/UIEQ2SpectrumView.h"
#include "ui/views/UIFilterDropdown.h"
#include "ui/views/UIFilterSpectrumView.h"
#include "ui/views/UILoFiView.h"
#include "ui/views/UIPhaserSpectrumView.h"
#include "ui/views/UIVocoderAnalysisView.h"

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

// Every curve a straight rise from 0 to 1; every gain 1 (0 dB) and every quality 0.7: a flat
// equaliser response at 0 dB.
class ResponseTest : public GraphEditorsTest {
protected:
    void SetUp() override {
        GraphEditorsTest::SetUp();
        for (auto& curve : ramps)
            for (int j = 0; j < 1025; ++j) curve[j] = j / 1024.0f;
        std::fill(std::begin(gains), std::end(gains), 1.0f);
        std::fill(std::begin(qualities), std::end(qualities), 0.7f);
        SDisplayTables tables = CDSPDisplayHelpers::GetTables();
        tables.EnvelopeCurves2 = ramps;
        tables.SaturationGainTable = gains;
        tables.FilterQTable = qualities;
        CDSPDisplayHelpers::SetTables(tables);
    }
    // The control's value of the parameter with that tag.
    static float Value(const UIBaseControl& view, int index) {
        const auto& tags = view.getControlTags();
        const auto at = std::find(tags.begin(), tags.end(), index);
        return at == tags.end() ? -1.0f : view.getControlValues()[static_cast<size_t>(at - tags.begin())];
    }
    void Set(UIBaseControl& view, const char* tag, float v) {
        view.setControlTag(Index(tag));
        view.setControlValue(v);
    }
    CGPoint Centre(CGRect r, CGPoint origin) const {
        return CGPointMake(origin.x + CGRectGetMidX(r), origin.y + CGRectGetMidY(r));
    }

    float ramps[17][1025];
    float gains[128];
    float qualities[128];
};

TEST_F(ResponseTest, DriveHandlesSitOnFourEqualSegmentsAndDragTheirLevelOrShape) {
    static const char* const kTags[] = {"dtcvil", "dtcv0l", "dtcv0f", "dtcv0s", "dtcv1l", "dtcv1f", "dtcv1s",
                                        "dtcv2l", "dtcv2f", "dtcv2s", "dtcv3l", "dtcv3f", "dtcv3s"};
    auto view = UIBaseView::Create<UIDriveView>(CGRectMake(10, 10, 130, 130), nullptr, nullptr, kTags, 13, editor.get(),
                                                "", UIColor::blackColor(), UIColor::whiteColor(), UIColor::greenColor(),
                                                UIColor::greenColor(), UIColor::whiteColor(), UIColor::yellowColor(),
                                                UIColor::whiteColor());
    window->addSubview(view);
    for (const char* tag : kTags) Set(*view, tag, 0.0f);
    for (const char* shape : {"dtcv0s", "dtcv1s", "dtcv2s", "dtcv3s"}) Set(*view, shape, 0.5f);
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    // Inner width 126: u = 112, lead-in and tail 7.06 columns, 28 a segment.
    ASSERT_EQ(view->getNumberOfPoints(), 9);
    const int columns[] = {7, 21, 35, 49, 63, 77, 91, 105, 119};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(view->getPointIndex(i), columns[i]) << i;
        EXPECT_EQ(view->getPointType(i), i % 2) << i;
    }
    // All levels 0: a flat line at 0, whatever the lengths say.
    EXPECT_EQ(view->getDataSize(), 126);
    for (int c = 0; c < 126; ++c) EXPECT_EQ(view->getData()[c], 0.0f) << c;
    Set(*view, "dtcv1l", 1.0f);
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    for (int c = 0; c < 126; ++c) EXPECT_EQ(view->getData()[c], 0.0f) << c;

    // A level handle rises dragged up: a quarter of the inner height is a quarter of the range.
    const CGPoint origin = CGPointMake(10, 10);
    const CGPoint level = Centre(view->getPointRect(2), origin);
    Drag(level, CGPointMake(level.x + 20, level.y - 31.5));
    EXPECT_NEAR(Value(*view, Index("dtcv0f")), 0.25f, 1e-6);
    EXPECT_EQ(view->getCurrentPointIndex(), -1);
    // Segment 0 now rises: its shape handle rises dragged down.
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    const CGPoint shape = Centre(view->getPointRect(1), origin);
    Drag(shape, CGPointMake(shape.x, shape.y + 63));
    EXPECT_NEAR(Value(*view, Index("dtcv0s")), 1.0f, 1e-6);
    // Segment 1 falls (0.25 to 0): its shape rises dragged up.
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    const CGPoint falling = Centre(view->getPointRect(3), origin);
    Drag(falling, CGPointMake(falling.x, falling.y - 31.5));
    EXPECT_NEAR(Value(*view, Index("dtcv1s")), 0.75f, 1e-6);
    // A touch that misses every handle edits nothing; the view opens no edit at all.
    const size_t changes = Count("onControlValueChanged:");
    Drag(CGPointMake(75, 20), CGPointMake(75, 120));
    EXPECT_EQ(Count("onControlValueChanged:"), changes);
    EXPECT_EQ(Count("beginEdit:"), 0u);
}

TEST_F(ResponseTest, EqualiserTakesTheNearestHandleWithinItsRadius) {
    static const char* const kTags[] = {"eclc", "eclg", "eclt", "eclp", "echg", "echt"};
    auto view = UIBaseView::Create<UIEQ2SpectrumView>(
        CGRectMake(10, 10, 345, 72), nullptr, nullptr, kTags, 6, editor.get(), "", UIColor::greenColor(),
        UIColor::greenColor(), UIColor::blackColor(), UIColor::whiteColor(), UIColor::grayColor(),
        UIColor::whiteColor(), UIColor::yellowColor(), UIColor::whiteColor(), 24, -24, 12, nullptr, 12, 16, 4, false);
    window->addSubview(view);
    const CGPoint origin = CGPointMake(10, 10);
    for (const char* tag : kTags) Set(*view, tag, 0.5f);
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    // Both bands at the same frequency: the handles coincide and the later one is taken.
    const CGRect handle = view->getPointRect(1);
    EXPECT_TRUE(CGRectEqualToRect(view->getPointRect(0), handle));
    EXPECT_EQ(handle.size.width, 16);  // always 8 points of radius, whatever the row asked
    EXPECT_EQ(CGRectGetMidX(handle), 4 + view->handleColumn(1, 341));
    const CGPoint on = Centre(handle, origin);
    ASSERT_TRUE(window->touchDown(1, on));
    EXPECT_EQ(view->getCurrentPointIndex(), 1);
    // Sideways moves the frequency, up the gain, over the inner size; past the edge it clamps.
    window->touchMove(1, CGPointMake(on.x + 34.1, on.y - 17));
    EXPECT_NEAR(Value(*view, Index("eclp")), 0.6f, 1e-5);
    EXPECT_NEAR(Value(*view, Index("echg")), 0.75f, 1e-5);
    EXPECT_FLOAT_EQ(Value(*view, Index("eclc")), 0.5f);
    window->touchMove(1, CGPointMake(on.x + 1000, on.y + 1000));
    EXPECT_FLOAT_EQ(Value(*view, Index("eclp")), 1.0f);
    EXPECT_FLOAT_EQ(Value(*view, Index("echg")), 0.0f);
    window->touchUp(1, CGPointMake(on.x + 1000, on.y + 1000));
    EXPECT_EQ(view->getCurrentPointIndex(), -1);
    EXPECT_EQ(Count("beginEdit:"), 1u);
    EXPECT_EQ(Count("endEdit:"), 1u);

    // 30 points or more from every handle: no edit.
    Set(*view, "eclc", 0.1f);
    Set(*view, "eclp", 0.9f);
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    const CGPoint left = Centre(view->getPointRect(0), origin);
    const CGPoint right = Centre(view->getPointRect(1), origin);
    ASSERT_GT(right.x - left.x, 100);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(left.x + 30, left.y)));
    EXPECT_EQ(view->getCurrentPointIndex(), -1);
    window->touchMove(1, CGPointMake(left.x + 60, left.y - 20));
    window->touchUp(1, CGPointMake(left.x + 60, left.y - 20));
    EXPECT_EQ(Count("beginEdit:"), 1u);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(left.x + 29, left.y)));
    EXPECT_EQ(view->getCurrentPointIndex(), 0);
    window->touchUp(1, CGPointMake(left.x + 29, left.y));

    // The filter view: any touch drags cutoff and resonance, as one edit.
    static const char* const kFilter[] = {"f1cf", "f1re", "f1ft", "f1gn", "f1bo"};
    auto filter = UIBaseView::Create<UIFilterSpectrumView>(
        CGRectMake(10, 100, 345, 72), nullptr, nullptr, kFilter, 5, editor.get(), "", UIColor::greenColor(),
        UIColor::greenColor(), UIColor::blackColor(), UIColor::whiteColor(), UIColor::grayColor(),
        UIColor::whiteColor(), UIColor::yellowColor(), UIColor::whiteColor(), 24, -48, 12, nullptr, 12, 16, 8, false);
    window->addSubview(filter);
    Set(*filter, "f1cf", 0.5f);
    Set(*filter, "f1re", 0.5f);
    const size_t begins = Count("beginEdit:");
    Drag(CGPointMake(20, 160), CGPointMake(20 - 34.1, 160 + 17));
    EXPECT_NEAR(Value(*filter, Index("f1cf")), 0.4f, 1e-5);
    EXPECT_NEAR(Value(*filter, Index("f1re")), 0.25f, 1e-5);
    EXPECT_EQ(Count("beginEdit:"), begins + 1);
    EXPECT_EQ(filter->getCurrentPointIndex(), -1);
}

TEST_F(ResponseTest, CompressorHandlesFollowThresholdAndRatio) {
    static const char* const kTags[] = {"cmkn", "cmth", "cmrt"};
    auto view =
        UIBaseView::Create<UICompressionView>(CGRectMake(10, 10, 130, 130), nullptr, nullptr, kTags, 3, editor.get(),
                                              "", UIColor::blackColor(), UIColor::whiteColor(), UIColor::greenColor(),
                                              UIColor::greenColor(), UIColor::grayColor(), UIColor::whiteColor());
    window->addSubview(view);
    // W = 126: threshold 0 (-20 dB) at column 75, threshold 1 (0 dB) at 100, the ratio at 118.
    Set(*view, "cmth", 0.0f);
    EXPECT_EQ(view->handleColumn(0, 126), 75);
    Set(*view, "cmth", 1.0f);
    EXPECT_EQ(view->handleColumn(0, 126), 100);
    EXPECT_EQ(view->handleColumn(1, 126), 118);

    Set(*view, "cmrt", 0.5f);
    ASSERT_TRUE(uitest::Render(*view, 1.0));
    const CGRect ratio = view->getPointRect(1);
    EXPECT_EQ(CGRectGetMidX(ratio), 4 + 118);
    // A quarter of the inner height down raises the ratio by 0.25; no edit is opened.
    const CGPoint on = Centre(ratio, CGPointMake(10, 10));
    Drag(on, CGPointMake(on.x, on.y + 31.5));
    EXPECT_NEAR(Value(*view, Index("cmrt")), 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(Value(*view, Index("cmth")), 1.0f);
    EXPECT_EQ(Count("beginEdit:"), 0u);
    EXPECT_EQ(view->getCurrentPointIndex(), -1);
}

TEST_F(ResponseTest, VocoderBarsTakeTheFingersHeight) {
    static const char* const kTags[] = {"vo0v", "vo1v", "vo2v", "vo3v", "vo4v", "vo5v", "vo6v", "vo7v",
                                        "vo8v", "vo9v", "voAv", "voBv", "voCv", "voDv", "voEv", "voFv"};
    auto view = UIBaseView::Create<UIVocoderAnalysisView>(CGRectMake(10, 10, 336, 72), nullptr, nullptr, kTags, 16,
                                                          editor.get(), "", UIColor::greenColor(),
                                                          UIColor::blackColor(), UIColor::whiteColor());
    window->addSubview(view);
    EXPECT_TRUE(view->isTypeOf("VocoderAnalysisView"));
    for (const char* tag : kTags) Set(*view, tag, 0.5f);
    // Bars 20.5 points apart from x = 6, 16.5 wide, from y = 4 to 68.
    const CGRect bar = view->getBandRect(2);
    EXPECT_FLOAT_EQ(static_cast<float>(bar.origin.x), 47.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(bar.size.width), 16.5f);
    Tap(CGPointMake(10 + 50, 10 + 4));  // the top of bar 2
    EXPECT_FLOAT_EQ(Value(*view, Index("vo2v")), 1.0f);
    Tap(CGPointMake(10 + 50, 10 + 68));  // its bottom
    EXPECT_FLOAT_EQ(Value(*view, Index("vo2v")), 0.0f);
    // A finger sliding sideways at a quarter of the height sets every bar it passes.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(10 + 10, 10 + 52)));
    for (int x = 10; x <= 100; x += 5) window->touchMove(1, CGPointMake(10 + x, 10 + 52));
    window->touchUp(1, CGPointMake(110, 62));
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Value(*view, Index(kTags[i])), 0.25f) << i;
    EXPECT_FLOAT_EQ(Value(*view, Index("vo5v")), 0.5f);
    // In a gap between bars nothing changes; a band at 0 shows no fill.
    const size_t changes = Count("onControlValueChanged:");
    Tap(CGPointMake(10 + 64.5, 10 + 20));
    EXPECT_EQ(Count("onControlValueChanged:"), changes);
    Set(*view, "vo0v", 0.0f);
    CGImageRef picture = uitest::Render(*view, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(uitest::IsColor(picture->pixelAt(14, 66), 0, 255, 0));
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(35, 66), 0, 255, 0));
}

TEST_F(GraphEditorsTest, CurveViewDragsIn128StepsEitherWay) {
    struct Case {
        bool reverse;
        float start;
        double down;  // points the finger goes down
        float value;
    } cases[] = {
        {false, 0.0f, 64, 1.0f},  {false, 0.0f, 32, 63.0f / 127},   // trunc(127 x 0.5)
        {false, 0.5f, -64, 0.0f}, {true, 0.25f, -32, 95.0f / 127},  // trunc(127 x 0.75): up raises a reversed curve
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
        auto view = UIBaseView::Create<UICurveView>(CGRectMake(0, 0, 34, 34), nullptr, nullptr, "e1as", editor.get(),
                                                    "", uitest::GreyStyle(0.5), c.analog, c.reverse);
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
        auto view = UIBaseView::Create<UIADSREnvelopeView>(
            CGRectMake(10, 10, 380, 120), nullptr, nullptr, kTags, 11, editor.get(), "", UIColor::blackColor(),
            UIColor::whiteColor(), UIColor::greenColor(), UIColor::greenColor(), UIColor::redColor());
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
        {0, 0, 0, 0, 0},   {0, 0, 0, 124, 0},  {0, 0, 0, 125, 1},
        {0, 0, 0, 250, 2}, {0, 0, 0, 375, -1},  // 3 x 125 = 375: the last columns belong to no segment
        {1, 0, 0, 369, 0},                      // 128 x 376 / 130 = 370
        {1, 0, 0, 370, 1}, {1, 0, 0, -3, -1},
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

TEST_F(ResponseTest, DisplaysTakeNoTouches) {
    static const char* const kPhaser[] = {"phcf", "phsp", "phfb", "pham", "phns"};
    static const char* const kLoFi[] = {"lfbd", "lfsh", "lfam"};
    static const char* const kFilter[] = {"f1ft", "f1bo", "f1cf", "f1re", "f1gn"};
    std::vector<std::shared_ptr<UIBaseControl>> views = {
        UIBaseView::Create<UIPhaserSpectrumView>(CGRectMake(10, 10, 345, 72), nullptr, nullptr, kPhaser, 5,
                                                 editor.get(), "", UIColor::greenColor(), UIColor::greenColor(),
                                                 UIColor::blackColor(), UIColor::whiteColor(), UIColor::grayColor(),
                                                 UIColor::whiteColor(), UIColor::yellowColor(), UIColor::whiteColor(),
                                                 24, -24, 12, nullptr, 12, 16, 8, false),
        UIBaseView::Create<UILoFiView>(CGRectMake(10, 100, 130, 130), nullptr, nullptr, kLoFi, 3, editor.get(), "",
                                       UIColor::blackColor(), UIColor::whiteColor(), UIColor::greenColor(),
                                       UIColor::greenColor()),
        UIBaseView::Create<UIFilterDropdown>(CGRectMake(200, 100, 100, 40), nullptr, nullptr, kFilter, 5, editor.get(),
                                             "", uitest::GreyStyle(0.3)),
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view->className());
        window->addSubview(view);
        ASSERT_TRUE(uitest::Render(*view, 1.0));
        const CGRect f = view->frame();
        const size_t logged = editor->log().size();
        Drag(CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f)),
             CGPointMake(CGRectGetMidX(f) + 20, CGRectGetMidY(f) - 20));
        EXPECT_EQ(editor->log().size(), logged);
        view->removeFromSuperview();
    }
    EXPECT_TRUE(views[2]->isTypeOf("FilterDropdown"));
}

}  // namespace
