// The knob, the modulation amount knob and the slider over a live preset: the frame of a value
// (clamped, however far outside 0 to 1 it is), the drag and its sensitivity, the edit of one
// gesture, the control menu on a tap, the press that drags a modulation amount, the live
// value of the last voice and the handle of a slider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/generated/ParameterNames.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UISliderControl.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/UIModulationAmountKnob.h"

namespace {

// A strip of n frames of w by h points, frame i filled with colour (i, 0, 255 - i).
UIImageListPtr Strip(int frames, int w, int h) {
    // The frames are stacked downwards, frame i starting at y = h * i. Red carries the frame
    // number, so one pixel of a drawing tells which frame was used: frame 63 is (63, 0, 192). This
    // holds for up to 256 frames.
    auto c = CGBitmapContextCreate(CGSizeMake(w, h * frames), 1.0);
    for (int i = 0; i < frames; ++i) {
        CGContextSetRGBFillColor(c.get(), i / 255.0, 0, (255 - i) / 255.0, 1);
        CGContextFillRect(c.get(), CGRectMake(0, h * i, w, h));
    }
    return UIImageList::initWithStrip(UIImage::imageWithCGImage(c->target(), 1.0), false, frames);
}

::testing::AssertionResult SameRect(CGRect a, CGRect b) {
    // The comparison is exact, with no tolerance. Only the first rectangle is printed on failure,
    // so callers pass the measured one first and the expected one second.
    if (CGRectEqualToRect(a, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ")";
}

// The last played voice as the engine would publish it: the outputs of its sources.
class FakeVoice : public CPresetEngineServices {
public:
    // With no voice playing it answers false and leaves the caller's array untouched. Source n
    // sits at outputs[n - 1], so source 13 is outputs[12].
    bool GetLastVoiceModulators(CMidiChannel*, float* values, int count) override {
        if (!playing) return false;
        // The caller chooses the count; entries past the 25 held here are filled with zero instead
        // of being read beyond the array.
        for (int i = 0; i < count; ++i) values[i] = i < 25 ? outputs[i] : 0.0f;
        return true;
    }
    // The same range of -1 to 1 is given for whatever source is asked, and nothing is written
    // while no voice plays.
    bool GetLastVoiceSourceRange(CMidiChannel*, int, float* minimum, float* maximum) override {
        if (!playing) return false;
        *minimum = -1.0f;
        *maximum = 1.0f;
        return true;
    }
    // Off at the start, so a test sees the state without a voice until it sets this.
    bool playing = false;
    float outputs[25] = {};
};

// Holds one fake voice, registered as the engine for the length of a test, and the index of the
// pan parameter that the knobs show. Values set with setControlValue() leave no line in the
// editor's log, so the log shows what the touches did.
class KnobTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 600, 400));
        // The registry gets a plain pointer to a member of this fixture, so TearDown() has to take
        // it out again before the fixture is destroyed.
        CPresetEngineServices::Register(&voice);
        // The index is looked up by name and must belong to a parameter that can be modulated,
        // since Modulate() adds a modulation to it.
        pan = preset->GetChunkInstance(nullptr)->GetParameterIndex("o1a1", nullptr);
        ASSERT_GE(pan, 0);
        ASSERT_NE(preset->GetModulateableParameter(pan), nullptr);
    }
    void TearDown() override {
        CPresetEngineServices::Register(nullptr);
        PresetUiTest::TearDown();
    }
    // A 32-point knob of the pan parameter at (100, 100) of the window: its view is 64 wide.
    std::shared_ptr<UIKnobControl> Knob(bool quantized = false) {
        auto knob = UIBaseView::Create<UIKnobControl>(CGRectMake(100, 100, 32, 32), Strip(128, 8, 8), nullptr, "o1a1",
                                                      editor.get(), "", quantized, 64.0f);
        // In the window the knob can be reached by touches. A second knob made in the same test
        // lies at the same place on top of the first and takes the touches from then on.
        window->addSubview(knob);
        return knob;
    }
    // The log from the mark on.
    std::vector<std::string> LogSince(size_t mark) const {
        // The mark is the log's size taken before the gesture under test; the lines are copied, so
        // later entries do not change the result.
        return {editor->log().begin() + static_cast<long>(mark), editor->log().end()};
    }
    size_t Count(const std::string& prefix) const {
        // Counts lines that begin with the prefix over the whole log of the test, not since a
        // mark, so the numbers add up from one gesture to the next.
        return static_cast<size_t>(std::count_if(editor->log().begin(), editor->log().end(),
                                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // A modulation of the pan by source 13 (scaling), selected on the knob.
    void Modulate(UIKnobControl& knob, int16_t amount) {
        // The source is passed as its number times 128, while the knob below takes the plain 13.
        // Amounts are in 1/16384: 4096 is 0.25.
        ASSERT_GE(preset->AddModulation(static_cast<int16_t>(pan), 13 * 128, 0, amount, 0, 8 << 10), 0);
        // The modulation has to exist before the source is selected, or the knob would have no
        // index to find. Both indices are checked because the tests use them for different things:
        // one asks the parameter for the amount, the other names the matrix slot in the log.
        knob.setModulationSource(13);
        ASSERT_GE(knob.getModulationIndex(), 0);
        ASSERT_GE(knob.getModulationMatrixIndex(), 0);
    }

    FakeVoice voice;
    int pan = -1;
};

TEST_F(KnobTest, ValueShowsItsFrameClampedAndRedrawsOnlyWhenTheFrameMoves) {
    // The frame is the value times (frames - 1), cut down to a whole number: 0.5 of 128 frames is
    // 63.5, so frame 63, and 0.5 of 127 frames is 63 exactly. Values outside 0 to 1 take the end
    // frames, NaN takes frame 0, and a strip of one frame has only frame 0.
    struct Case {
        int frames;
        float value;
        int frame;
    } cases[] = {
        {128, 0.0f, 0}, {128, 0.5f, 63}, {128, 1.0f, 127}, {128, 1.2f, 127}, {128, -0.4f, 0},
        {128, NAN, 0},  {127, 0.5f, 63}, {127, 1.0f, 126}, {1, 0.7f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.value));
        EXPECT_EQ(UIValueDrag::FrameIndex(c.value, c.frames), c.frame);
        auto knob = UIBaseView::Create<UIKnobControl>(CGRectMake(0, 0, 32, 32), Strip(c.frames, 4, 4), nullptr, "o1a1",
                                                      editor.get(), "", false, 64.0f);
        // Starting from 0.25 makes the next call a real change, so a value that was ignored would
        // show the wrong frame.
        knob->setControlValue(0.25f);
        knob->setControlValue(c.value);
        EXPECT_EQ(knob->getImageIndex(), c.frame);
        CGImageRef picture = uitest::Render(*knob, 1.0);
        ASSERT_TRUE(picture);
        // The point (32, 32) is the middle of the 64-point view and so lies on the knob's picture.
        EXPECT_TRUE(uitest::IsColor(picture->pixelAt(32, 32), static_cast<uint8_t>(c.frame), 0,
                                    static_cast<uint8_t>(255 - c.frame)));
        // Any comparison with NaN is false, so these two lines also prove that a NaN was not
        // stored.
        EXPECT_GE(knob->getControlValue(), 0.0f);
        EXPECT_LE(knob->getControlValue(), 1.0f);
        // The amount knob is held to the same cases, as both must pick their frames alike.
        auto amount = UIBaseView::Create<UIModulationAmountKnob>(CGRectMake(0, 0, 32, 32), Strip(c.frames, 4, 4),
                                                                 nullptr, "MMA0", editor.get(), "", nullptr);
        amount->setControlValue(0.25f);
        amount->setControlValue(c.value);
        EXPECT_EQ(amount->getImageIndex(), c.frame);
    }

    auto knob = Knob();
    knob->setControlValue(0.5f);
    const int redraws = knob->redrawCount();
    // 0.503 * 127 is 63.9, still cut to 63, while 0.9 * 127 is 114.3 and moves to frame 114.
    knob->setControlValue(0.503f);  // still frame 63
    EXPECT_EQ(knob->redrawCount(), redraws);
    knob->setControlValue(0.9f);
    EXPECT_EQ(knob->redrawCount(), redraws + 1);
    // The view is twice the knob, centred on it; only the knob and 4 points around it take touches.
    EXPECT_TRUE(SameRect(knob->frame(), CGRectMake(84, 84, 64, 64)));
    EXPECT_TRUE(SameRect(knob->getFrameRect(), CGRectMake(16, 16, 32, 32)));
    // The touch area runs from 16 - 4 = 12 to 16 + 32 + 4 = 52 on both axes, both ends included,
    // so 11 and 53 are just outside.
    EXPECT_TRUE(knob->pointInside(CGPointMake(12, 12), nullptr));
    EXPECT_FALSE(knob->pointInside(CGPointMake(11, 30), nullptr));
    EXPECT_TRUE(knob->pointInside(CGPointMake(52, 52), nullptr));
    EXPECT_FALSE(knob->pointInside(CGPointMake(52, 53), nullptr));
}

TEST_F(KnobTest, DragGetsFinerAwayFromTheKnob) {
    // Start value, finger rise and sideways distance in view widths (W = 64).
    struct Case {
        // Each point of rise is worth 1/64. From one full view width aside the change is
        // multiplied by 1 - 0.2 per width, but by no less than 0.1: 32 points give 0.5 at the
        // knob, 0.4 at 1 width, 0.25 at 2.5 widths and 0.05 at 10. Just short of one width (63/64)
        // nothing is reduced yet. The last two cases run past the range and stop at 1 and 0.
        float start;
        double rise;
        double widths;
        float value;
    } cases[] = {
        {0.25f, 32, 0, 0.75f}, {0.25f, 32, 2.5, 0.5f}, {0.25f, 32, 1.0, 0.65f}, {0.25f, 32, 63.0 / 64, 0.75f},
        {0.25f, 32, 10, 0.3f}, {0.5f, 40, 0, 1.0f},    {0.5f, -40, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rise) + " up at " + std::to_string(c.widths) + " widths");
        const CGPoint start = CGPointMake(32, 32);
        // The y axis points down, so a rise is subtracted.
        const CGPoint to = CGPointMake(32 + c.widths * 64, 32 - c.rise);
        EXPECT_NEAR(UIValueDrag::ValueForPosition(c.start, start, to, 32, 64, 1.0f / 64), c.value, 1e-6);
    }

    // Through the window, the knob's own drag: 32 points up from 0.25, then the same at 2.5 widths.
    auto knob = Knob();
    knob->setControlValue(0.25f);
    const CGPoint centre = CGPointMake(116, 116);
    ASSERT_TRUE(window->touchDown(1, centre));
    Tick(0.1);
    // The value is worked out from where the finger went down, so two moves of 16 points end at
    // the same 0.75 as one of 32.
    window->touchMove(1, CGPointMake(116, 100));
    window->touchMove(1, CGPointMake(116, 84));
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.75f);
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kValueDrag);
    window->touchUp(1, CGPointMake(116, 84));
    knob->setControlValue(0.25f);
    ASSERT_TRUE(window->touchDown(1, centre));
    // 160 points aside are 2.5 widths of 64, which halve the change: 0.25 + 0.5 * 0.5 = 0.5.
    window->touchMove(1, CGPointMake(116 + 160, 84));
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.5f);
    Tick(0.4);
    window->touchUp(1, CGPointMake(116 + 160, 84));

    // A quantised knob snaps to 128 steps.
    auto steps = Knob(true);
    steps->setControlValue(0.25f);
    ASSERT_TRUE(window->touchDown(2, centre));
    window->touchMove(2, CGPointMake(116, 116 - 16));
    // 16 points up make 0.25 + 0.25 = 0.5, which is 63.5 of 127 steps and is cut to 63. The result
    // is a little under 0.5, not equal to it.
    EXPECT_FLOAT_EQ(steps->getControlValue(), 63.0f / 127.0f);
    window->touchUp(2, CGPointMake(116, 100));
}

TEST_F(KnobTest, OneGestureIsOneEditAndATapTogglesTheControlMenu) {
    auto knob = Knob();
    knob->setControlValue(0.25f);
    const CGPoint centre = CGPointMake(116, 116);
    // A drag that comes back to where it started leaves no undo step.
    size_t mark = editor->log().size();
    window->touchDown(1, centre);
    Tick(0.2);
    window->touchMove(1, CGPointMake(116, 96));
    Tick(0.2);
    window->touchMove(1, centre);
    window->touchUp(1, centre);
    std::vector<std::string> log = LogSince(mark);
    // Stops here on a short log, since front() and back() of an empty vector are undefined.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "beginEdit: UIKnobControl");
    EXPECT_EQ(log.back(), "cancelEdit: UIKnobControl");
    // One report for each of the two moves, the second being the return to 0.25; only the lift
    // turns the edit into a cancelled one.
    EXPECT_EQ(Count("onControlValueChanged: "), 2u);
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.25f);

    // One that ends elsewhere is one step.
    mark = editor->log().size();
    window->touchDown(1, centre);
    Tick(0.4);
    window->touchMove(1, CGPointMake(116, 100));
    window->touchUp(1, CGPointMake(116, 100));
    // The whole list is compared, so an extra report or a second edit would fail as well. 16
    // points up from 0.25 give the 0.5 in the middle line.
    EXPECT_EQ(LogSince(mark),
              (std::vector<std::string>{"beginEdit: UIKnobControl", "onControlValueChanged: UIKnobControl 0.5",
                                        "endEdit: UIKnobControl"}));

    // A tap opens the control menu and leaves the value; the next tap closes it.
    mark = editor->log().size();
    for (int tap = 0; tap < 2; ++tap) {
        window->touchDown(1, centre);
        Tick(0.1);
        // A lift one point aside is still a tap and must not count as a drag.
        window->touchUp(1, CGPointMake(117, 116));
        Tick(1.0);
    }
    // The edit opened by the touch is cancelled before the menu is shown or hidden, so a tap
    // leaves no edit open behind the menu.
    EXPECT_EQ(LogSince(mark),
              (std::vector<std::string>{"beginEdit: UIKnobControl", "cancelEdit: UIKnobControl",
                                        "showPopupMenuForControl: UIKnobControl", "beginEdit: UIKnobControl",
                                        "cancelEdit: UIKnobControl", "hidePopupMenuForControl: UIKnobControl"}));
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.5f);
    EXPECT_FALSE(knob->getPopupMenuShown());
}

// On a modulated knob a touch stays undecided at first: held still for half a second it drags the
// amount, moved far enough before that it drags the value. The three gestures here take the
// time-out, the early move and the late move in turn.
TEST_F(KnobTest, PressHeldStillOnAModulatedKnobDragsTheAmount) {
    auto knob = Knob();
    knob->setControlValue(0.5f);
    Modulate(*knob, 4096);
    CModulateableParameter* parameter = preset->GetModulateableParameter(pan);
    const size_t mark = editor->log().size();
    const CGPoint centre = CGPointMake(116, 116);
    window->touchDown(1, centre);
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kPending);
    // While the touch is undecided the knob asks to be animated, since a finger held still sends
    // no move that could notice the time passing.
    EXPECT_TRUE(knob->getAnimating());
    // The editor's tick sees the long press.
    Tick(0.3);
    EXPECT_TRUE(knob->animate());
    // 0.3 + 0.25 = 0.55 seconds, now past the half second; the first check at 0.3 had to leave the
    // touch pending.
    Tick(0.25);
    EXPECT_FALSE(knob->animate());
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kAmountDrag);
    // 16 points up from 4096 / 16384 = 0.25 make 0.5.
    window->touchMove(1, CGPointMake(116, 100));
    EXPECT_EQ(parameter->GetModulationAmountShort(knob->getModulationIndex()), 8192);
    // The parameter's own value must not follow the finger while the amount is dragged.
    EXPECT_FLOAT_EQ(knob->getControlValue(), 0.5f);
    window->touchUp(1, CGPointMake(116, 100));
    const std::vector<std::string> log = LogSince(mark);
    // The change is reported once, under the matrix index and as a fraction, where the parameter
    // holds the same amount as 8192.
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "onModulationAmountChanged:ModulationAmount: " +
                             std::to_string(knob->getModulationMatrixIndex()) + " 0.5"),
              1);
    // The log is counted from the start of the test: an amount drag opens no edit of the control
    // and reports no control value.
    EXPECT_EQ(Count("beginEdit: "), 0u);
    EXPECT_EQ(Count("onControlValueChanged: "), 0u);
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kIdle);

    // A move of half the knob before the half second edits the value instead.
    window->touchDown(1, centre);
    Tick(0.1);
    // 16 points are just half of the 32-point knob, the distance that decides for the value.
    window->touchMove(1, CGPointMake(116, 100));
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kValueDrag);
    // The rise counts from the touch, not from the move that decided: 0.5 + 32 / 64 = 1.
    window->touchMove(1, CGPointMake(116, 84));
    EXPECT_FLOAT_EQ(knob->getControlValue(), 1.0f);
    Tick(0.5);
    window->touchUp(1, CGPointMake(116, 84));
    EXPECT_EQ(Count("beginEdit: "), 1u);
    EXPECT_EQ(Count("endEdit: "), 1u);
    // Still 0.5: the value drag left the amount alone.
    EXPECT_EQ(parameter->GetModulationAmountShort(knob->getModulationIndex()), 8192);

    // A move that comes after the half second, short of half the knob, switches too.
    window->touchDown(1, centre);
    Tick(0.6);
    // No animate() is called by the test in this gesture, so the move itself has to find that the
    // half second is over. One point would be far too short to start a value drag.
    window->touchMove(1, CGPointMake(117, 116));
    EXPECT_EQ(knob->getControlChangeType(), UIModulationTargetControl::kAmountDrag);
    window->touchUp(1, CGPointMake(117, 116));
    // Still the one edit of the gesture before.
    EXPECT_EQ(Count("beginEdit: "), 1u);
}

TEST_F(KnobTest, LiveDotFollowsTheLastVoiceAndRedrawsOnlyWhenItMoves) {
    auto knob = Knob();
    EXPECT_TRUE(knob->animate());
    // An angle of -1 means that there is no dot to draw.
    EXPECT_EQ(knob->getRealtimeAngle(), -1);  // no modulation
    Modulate(*knob, 16256);
    EXPECT_TRUE(knob->animate());
    EXPECT_EQ(knob->getRealtimeAngle(), -1);  // no voice
    voice.playing = true;
    // A full scaling modulation: the modulated value is the value times the source's output.
    struct Case {
        float value;
        float output;
        int angle;
    } cases[] = {{1.0f, 1.0f, 50}, {1.0f, 0.0f, 130}, {1.0f, 0.5f, 270}, {0.0f, 1.0f, 130}};
    // The dot runs from 130 degrees over an arc of 280: a product of 0 is 130, 0.5 is 130 + 140 =
    // 270, and 1 is 410, which wraps to 50. A value of 0 stays at 130 whatever the source gives.
    for (const Case& c : cases) {
        // The value is set in the preset and not on the knob, because the dot follows the
        // parameter and the voice, not the control's picture.
        preset->SetParameterNormalizedFloatValue(pan, c.value, false);
        voice.outputs[12] = c.output;  // source 13
        knob->animate();
        EXPECT_EQ(knob->getRealtimeAngle(), c.angle) << c.value << " x " << c.output;
    }
    // Nothing has changed since the last case, so another tick must not redraw.
    const int redraws = knob->redrawCount();
    knob->animate();
    EXPECT_EQ(knob->redrawCount(), redraws);
    voice.playing = false;
    // When the voice ends the dot has to be wiped, which takes exactly one more redraw.
    knob->animate();
    EXPECT_EQ(knob->getRealtimeAngle(), -1);
    EXPECT_EQ(knob->redrawCount(), redraws + 1);
}

TEST_F(KnobTest, AmountKnobDragsTheSlotAmountAndTapsTheMenu) {
    auto amount = UIBaseView::Create<UIModulationAmountKnob>(CGRectMake(100, 100, 32, 32), Strip(128, 8, 8), nullptr,
                                                             "MMA3", editor.get(), "", nullptr);
    window->addSubview(amount);
    // The slot number comes from the digit in the parameter name "MMA3".
    EXPECT_EQ(amount->getSlot(), 3);
    EXPECT_TRUE(amount->isTypeOf("ModulationAmountKnob"));
    // It drags like a knob but does not answer to that type, so code that asks for "Knob" passes
    // it by.
    EXPECT_FALSE(amount->isTypeOf("Knob"));
    // Rise from 0.5 and the finger's distance from the view's centre (116): the view is 64 wide.
    struct Case {
        double rise;
        double dx;
        float value;
    } cases[] = {{16, 0, 0.75f}, {40, 0, 1.0f}, {-40, 0, 0.0f}, {16, 160, 0.625f}, {16, 64, 0.7f}, {16, 63, 0.75f}};
    // The same fine drag as the knob's: 16 points are 0.25, halved at 160 points (2.5 widths) to
    // 0.125 and times 0.8 at 64 points to 0.2. At 63 points the full 0.25 still counts, and 40
    // points either way reach past the ends and are clamped.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rise) + " up, " + std::to_string(c.dx) + " aside");
        amount->setControlValue(0.5f);
        window->touchDown(1, CGPointMake(116, 116));
        // Half a second held still changes nothing here: this knob has no second kind of drag, and
        // the move that follows is a value drag.
        Tick(0.5);
        window->touchMove(1, CGPointMake(116 + c.dx, 116 - c.rise));
        EXPECT_FLOAT_EQ(amount->getControlValue(), c.value);
        EXPECT_EQ(amount->getControlChangeType(), UIModulationTargetControl::kValueDrag);
        window->touchUp(1, CGPointMake(116 + c.dx, 116 - c.rise));
    }
    // Each of the six cases ends away from 0.5, so each is a finished edit and none is cancelled.
    EXPECT_EQ(Count("beginEdit: "), 6u);
    EXPECT_EQ(Count("endEdit: "), 6u);

    const size_t mark = editor->log().size();
    for (int tap = 0; tap < 2; ++tap) {
        window->touchDown(1, CGPointMake(116, 116));
        window->touchUp(1, CGPointMake(116, 116));
        Tick(1.0);
    }
    EXPECT_EQ(LogSince(mark),
              (std::vector<std::string>{"beginEdit: UIModulationAmountKnob", "cancelEdit: UIModulationAmountKnob",
                                        "showPopupMenuForControl: UIModulationAmountKnob",
                                        "beginEdit: UIModulationAmountKnob", "cancelEdit: UIModulationAmountKnob",
                                        "hidePopupMenuForControl: UIModulationAmountKnob"}));
}

TEST_F(KnobTest, AmountKnobShowsItsUnipolarStripOnlyForAScalingSlot) {
    auto bipolar = Strip(2, 8, 8);  // frame 0 blue
    // Both frames of this strip are green, a colour that Strip() never makes, so the pixel tells
    // which of the two strips was drawn.
    auto c = CGBitmapContextCreate(CGSizeMake(8, 16), 1.0);
    CGContextSetRGBFillColor(c.get(), 0, 1, 0, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 8, 16));
    auto unipolar = UIImageList::initWithStrip(UIImage::imageWithCGImage(c->target(), 1.0), false, 2);
    auto amount = UIBaseView::Create<UIModulationAmountKnob>(CGRectMake(0, 0, 32, 32), bipolar, nullptr, "MMA0",
                                                             editor.get(), "", unipolar);
    amount->setControlValue(0.0f);
    // Type 0 is the scaling one. It comes second so that the same knob, with its value untouched,
    // has to change from the blue strip to the green.
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        preset->SetParameterFloatValue(ParameterIndex::kMatrixTypes, static_cast<float>(type), false);
        // Confirms that the first of the matrix type parameters belongs to slot 0, the slot of
        // "MMA0".
        ASSERT_EQ(preset->GetModulationType(0), type);
        CGImageRef picture = uitest::Render(*amount, 1.0);
        ASSERT_TRUE(picture);
        if (type == 1) {
            EXPECT_TRUE(uitest::IsColor(picture->pixelAt(32, 32), 0, 0, 255));
        } else {
            EXPECT_TRUE(uitest::IsColor(picture->pixelAt(32, 32), 0, 255, 0));
        }
    }
}

TEST_F(KnobTest, SliderHandleTravelsTheSliderAndTheDragTakesItsHeight) {
    // The envelope sliders: 25 by 130 with a 25 by 12 handle and no scale of their own.
    auto slider = UIBaseView::Create<UISliderControl>(CGRectMake(100, 100, 25, 130), nullptr, nullptr, "o1a1",
                                                      editor.get(), "", false, 0.0f, Strip(1, 25, 12));
    window->addSubview(slider);
    EXPECT_TRUE(slider->isTypeOf("Slider"));
    EXPECT_EQ(slider->getSliderType(), UISliderControl::kVertical);
    // The view keeps its rectangle: the handle travels inside it.
    EXPECT_TRUE(SameRect(slider->frame(), CGRectMake(100, 100, 25, 130)));
    // A scale of 0 makes the slider use its own height, so a drag over all 130 points covers the
    // range.
    EXPECT_FLOAT_EQ(slider->getScaleFactor(), 1.0f / 130);
    struct Case {
        float value;
        double top;
        float along;
    } cases[] = {{0.0f, 118, 124}, {1.0f, 0, 6}, {0.5f, 59, 65}, {1.6f, 0, 6}, {-1.0f, 118, 124}};
    // The handle's top is (1 - value) * (130 - 12): 118 at 0, 59 at 0.5 and 0 at 1. The position
    // along the slider is the handle's middle, 6 points further down. Values outside the range put
    // the handle at an end, never outside the view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        slider->setControlValue(c.value);
        slider->calculateHandlePosition();
        EXPECT_TRUE(SameRect(slider->getHandleRect(), CGRectMake(0, c.top, 25, 12)));
        EXPECT_FLOAT_EQ(slider->calculatePositionForValue(c.value), c.along);
    }
    // 65 points up from 0 is half the range.
    slider->setControlValue(0.0f);
    // 220 lies on the handle, which at value 0 covers 218 to 230 in the window.
    window->touchDown(1, CGPointMake(112, 220));
    Tick(0.4);
    window->touchMove(1, CGPointMake(112, 155));
    EXPECT_FLOAT_EQ(slider->getControlValue(), 0.5f);
    window->touchUp(1, CGPointMake(112, 155));
    EXPECT_EQ(Count("endEdit: "), 1u);

    // Wider than high: the handle moves sideways, the value still follows the finger up.
    auto wide = UIBaseView::Create<UISliderControl>(CGRectMake(300, 100, 100, 20), nullptr, nullptr, "o1a1",
                                                    editor.get(), "", false, 100.0f, Strip(1, 10, 20));
    window->addSubview(wide);
    EXPECT_EQ(wide->getSliderType(), UISliderControl::kHorizontal);
    wide->setControlValue(0.25f);
    wide->calculateHandlePosition();
    // The handle has 100 - 10 = 90 points to travel; a quarter is 22.5, cut to the whole point 22.
    EXPECT_TRUE(SameRect(wide->getHandleRect(), CGRectMake(22, 0, 10, 20)));
    window->touchDown(1, CGPointMake(350, 110));
    // 25 points up of 100 add 0.25. The finger is by now above the slider, whose top is at 100,
    // and the drag still goes on.
    window->touchMove(1, CGPointMake(350, 85));
    EXPECT_FLOAT_EQ(wide->getControlValue(), 0.5f);
    Tick(0.4);
    window->touchUp(1, CGPointMake(350, 85));
}

}  // namespace
