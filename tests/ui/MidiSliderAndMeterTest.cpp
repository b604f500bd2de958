// The wheels send what a drag gives them as MIDI, follow the same messages from outside unless a
// finger holds them, take one finger at a time, and the pitch-bend wheel springs back; the meter
// shows a level in decibels on its strip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIMidiSlider.h"
#include "ui/framework/UIVolumeMeter.h"

namespace {

// Plays wheels with touches in a window or with MIDI messages passed in directly, then compares
// their values with the messages the editor logged as hex bytes. A drag changes the value by its
// length relative to the wheel, so most expected numbers follow from the 200-point wheel built
// here. The meter needs no touches: its conversion from level to frame is checked as a plain
// function, and then once through a view.
class MidiSliderTest : public uitest::UiTest {
protected:
    // This window takes the place of the base's, so the base has to be set up first. Its 400
    // points leave room for fingers far to the side of a wheel.
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 400, 400));
    }
    // The wheels point to the editor, which is destroyed before the base's members, so the window
    // has to release them here.
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }
    // The default frame spans y 100 to 300 with its centre line at x 110, so a drag of 100 points
    // is half the range.
    std::shared_ptr<UIMidiSlider> Wheel(int type, CGRect frame = CGRectMake(100, 100, 20, 200),
                                        UIImageListPtr handle = nullptr) {
        auto wheel = UIBaseView::Create<UIMidiSlider>(frame, nullptr, nullptr, type == 1 ? "PBND" : "MODW", &editor, "",
                                                      0.0f, handle, type);
        window->addSubview(wheel);
        return wheel;
    }
    std::vector<std::string> Sent() const {
        std::vector<std::string> sent;
        for (const std::string& line : editor.log()) {
            // The prefix is 29 characters long, so what remains is the bytes alone, such as "E0 7F
            // 7F". The two must change together.
            if (line.rfind("onMidiMessageReceivedFromUI: ", 0) == 0) sent.push_back(line.substr(29));
        }
        return sent;
    }
    CRecordingEditor editor;
};

TEST_F(MidiSliderTest, ThePitchWheelSendsItsDragAndSpringsBackToTheCentre) {
    auto wheel = Wheel(UIMidiSlider::kPitchBend);
    EXPECT_TRUE(wheel->isTypeOf("Slider"));
    EXPECT_FALSE(wheel->isTypeOf("Control"));
    // The wheel was created with 0.0, but a pitch-bend wheel starts at its centre.
    EXPECT_EQ(wheel->getControlValue(), 0.5f);
    ASSERT_EQ(editor.midiListeners().size(), 1u);
    EXPECT_EQ(editor.midiListeners()[0], wheel.get());

    // Touching down alone sends nothing: the log below holds one message for the move and one for
    // the release.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 200)));
    ASSERT_TRUE(window->touchMove(1, CGPointMake(110, 100)));  // half the length up
    EXPECT_EQ(wheel->getControlValue(), 1.0f);
    // The finger lifts far off the wheel, and the wheel still gets the release and returns to its
    // centre.
    ASSERT_TRUE(window->touchUp(1, CGPointMake(300, 390)));
    EXPECT_EQ(wheel->getControlValue(), 0.5f);
    // The low seven bits come before the high seven. The top is 16383, or 7F 7F; the centre is 0.5
    // * 16383 cut to 8191, which is 63 * 128 + 127, or 7F 3F.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"E0 7F 7F", "E0 7F 3F"}));
    EXPECT_EQ(wheel->getLastMidiValue(), 8191);

    wheel->setChannelNumber(3);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 200)));
    // Half the length down from the centre reaches 0, sent as 00 00. The channel goes into the low
    // half of the status byte, making it E3.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(110, 300)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(110, 300)));
    EXPECT_EQ(Sent().back(), "E3 7F 3F");
    EXPECT_EQ(Sent()[Sent().size() - 2], "E3 00 00");
}

TEST_F(MidiSliderTest, AFingerToTheSideMovesTheModulationWheelMoreFinely) {
    // Up to one width from the centre line a drag counts in full. At x 150 the finger is 40 points
    // away, two widths of 20, so the factor is 1 - 0.2 * 2 = 0.6 and the drag raises the value by
    // 0.3. At x 390 the formula would go below zero, so a tenth of the drag is kept as the least.
    struct Case {
        const char* name;
        double x;      // of the finger, the wheel's centre line at 110
        float raised;  // by a drag of 100 points up
    } cases[] = {
        {"on the centre line", 110, 0.5f},
        {"within a width", 125, 0.5f},
        {"two widths aside", 150, 0.5f * (1.0f - 0.2f * 40.0f / 20.0f)},
        {"far aside", 390, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wheel = Wheel(UIMidiSlider::kControlChange);
        // Starting at 0.25 leaves room for the largest raise: 0.75 is below the upper limit, so
        // clamping can't hide a wrong factor.
        wheel->setControlValue(0.25f);
        ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 250)));
        ASSERT_TRUE(window->touchMove(1, CGPointMake(c.x, 150)));
        EXPECT_NEAR(wheel->getControlValue(), 0.25f + c.raised, 1e-5);
        ASSERT_TRUE(window->touchUp(1, CGPointMake(c.x, 150)));
        EXPECT_NEAR(wheel->getControlValue(), 0.25f + c.raised, 1e-5) << "the modulation wheel stays";
        const std::string last = Sent().back();
        char expected[16];
        // The value is cut, not rounded: 0.75 * 127 = 95.25 is sent as 5F.
        std::snprintf(expected, sizeof expected, "B0 01 %02X", static_cast<int>((0.25f + c.raised) * 127.0f));
        EXPECT_EQ(last, expected);
        // Every case puts its wheel in the same place, so the old one has to leave before the next
        // is touched.
        wheel->removeFromSuperview();
    }
}

TEST_F(MidiSliderTest, IncomingMidiMovesTheWheelUnlessAFingerHoldsItOrItIsAnotherMessage) {
    auto mod = Wheel(UIMidiSlider::kControlChange);
    // The cases share one wheel and run in order: a message that is not taken must leave the 1.0
    // set by the first case. Status is the upper half of the MIDI status byte, 11 for a controller
    // and 14 for pitch bend.
    struct Case {
        const char* name;
        int status, channel, data1, data2;
        bool taken;
        float value;
    } cases[] = {
        {"modulation", 11, 0, 1, 127, true, 1.0f},        {"another controller", 11, 0, 7, 0, false, 1.0f},
        {"another channel", 11, 2, 1, 0, false, 1.0f},    {"pitch bend", 14, 0, 0, 0, false, 1.0f},
        {"half way", 11, 0, 1, 64, true, 64.0f / 127.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mod->processMidiMessage(c.status, c.channel, c.data1, c.data2, 0, 0, 0.0f), c.taken) << c.name;
        EXPECT_FLOAT_EQ(mod->getControlValue(), c.value) << c.name;
    }
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 200)));
    // Same controller and channel as the messages taken above, so only the finger on the wheel can
    // be the reason for the refusal.
    EXPECT_FALSE(mod->processMidiMessage(11, 0, 1, 0, 0, 0, 0.0f)) << "the finger wins";
    EXPECT_FLOAT_EQ(mod->getControlValue(), 64.0f / 127.0f);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(110, 200)));

    auto bend = Wheel(UIMidiSlider::kPitchBend, CGRectMake(200, 100, 20, 200));
    // The first data byte is the low part: 127 + 127 * 128 = 16383, the full range.
    EXPECT_TRUE(bend->processMidiMessage(14, 0, 127, 127, 0, 0, 0.0f));
    EXPECT_FLOAT_EQ(bend->getControlValue(), 1.0f);
    // 32 * 128 = 4096, about a quarter of the range.
    EXPECT_TRUE(bend->processMidiMessage(14, 0, 0, 32, 0, 0, 0.0f));
    EXPECT_FLOAT_EQ(bend->getControlValue(), 4096.0f / 16383.0f);
}

TEST_F(MidiSliderTest, OneFingerAtATimePlaysTheWheel) {
    auto wheel = Wheel(UIMidiSlider::kControlChange);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(110, 200)));
    // 20 of 200 points, so the value rises by a tenth.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(110, 180)));
    const float held = wheel->getControlValue();
    window->touchDown(2, CGPointMake(112, 290));
    // If the second finger were followed, its 190 points would move the wheel almost to the top.
    window->touchMove(2, CGPointMake(112, 100));
    EXPECT_FLOAT_EQ(wheel->getControlValue(), held);
    // The first finger lifts while the second is still down, and the wheel must not pass to the
    // second.
    ASSERT_TRUE(window->touchUp(1, CGPointMake(110, 180)));
    window->touchUp(2, CGPointMake(112, 100));
    EXPECT_FLOAT_EQ(wheel->getControlValue(), held);
}

TEST_F(MidiSliderTest, TheHandleAndTheFrameFollowTheValue) {
    auto strip = UIImageList::initWithImageName("keyc.png", false, 1);
    ASSERT_TRUE(strip);
    // The expected places are worked out from the image's own size, so they hold for any handle
    // that fits the wheel.
    const double hw = strip->getImageWidth(), hh = strip->getImageHeight();
    auto vertical = Wheel(UIMidiSlider::kControlChange, CGRectMake(0, 0, 20, 200), strip);
    auto horizontal = Wheel(UIMidiSlider::kControlChange, CGRectMake(0, 0, 200, 20), strip);
    // The vertical wheel has 0 at the bottom and 1 at the top, the horizontal one 0 at the left.
    // 1.7 is held to 1, and half way is cut to whole points: a handle 25 points long would stand
    // at 87, not 87.5.
    struct Case {
        float value;
        double top;   // of the vertical wheel's handle
        double left;  // of the horizontal wheel's handle
    } cases[] = {{0.0f, 200 - hh, 0},
                 {1.0f, 0, 200 - hw},
                 {1.7f, 0, 200 - hw},
                 {0.5f, std::trunc((200 - hh) / 2), std::trunc((200 - hw) / 2)}};
    for (const Case& c : cases) {
        vertical->setControlValue(c.value);
        horizontal->setControlValue(c.value);
        // Nothing draws the wheels here, so the handle's place is worked out by an explicit call
        // after the value is set.
        vertical->calculateHandlePosition();
        horizontal->calculateHandlePosition();
        EXPECT_EQ(vertical->getHandleRect().origin.y, c.top) << c.value;
        EXPECT_EQ(horizontal->getHandleRect().origin.x, c.left) << c.value;
    }
}

// The meter is created with this editor's address but never added to the window, so no larger
// window is needed.
class VolumeMeterTest : public uitest::UiTest {
protected:
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }
    CRecordingEditor editor;
};

TEST_F(VolumeMeterTest, TheLevelInDecibelsPicksTheFrame) {
    const int frames = 128;
    // The strip covers 72 dB, from -60 to +12, and the division drops the remainder. Full scale is
    // 0 dB, 60 steps up: 60 * 127 / 72 gives frame 105, and -30 dB gives 52. Levels outside the
    // range stop at the first or last frame, and so does infinity; what is not a number gives
    // frame 0.
    struct Case {
        const char* name;
        float level;
        int frame;
    } cases[] = {
        {"full scale", 1.0f, 60 * (frames - 1) / 72},
        {"silence", 0.0f, 0},
        {"+12 dB", 4.0f, frames - 1},
        {"far over", 100.0f, frames - 1},
        {"-30 dB", std::pow(10.0f, -1.5f), 30 * (frames - 1) / 72},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
        {"negative", -1.0f, 0},
        {"infinite", std::numeric_limits<float>::infinity(), frames - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIVolumeMeter::FrameForLevel(c.level, frames), c.frame) << c.name;
    }
    auto strip = UIImageList::initWithImageName("keyc.png", false, 1);
    auto meter = UIBaseView::Create<UIVolumeMeter>(CGRectMake(0, 0, 10, 10), strip, nullptr, nullptr, &editor);
    EXPECT_TRUE(meter->isTypeOf("VolumeMeter"));
    meter->setControlValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(meter->getImageIndex(), 0);
    // The floor is a small positive level, -120 dB, and not 0, whose logarithm is not finite.
    EXPECT_EQ(meter->getControlValue(), 0.000001f) << "what is not a level counts as silence";
}

}  // namespace
