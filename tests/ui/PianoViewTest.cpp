// The on-screen keyboard: keys laid out from the first octave, one note per finger with its own
// channel under MPE, bends and expression from the finger's motion, velocities kept within a
// data byte, hold latching keys, and the engine's notes shown while no finger plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIFrame.h"
#include "ui/views/UIPianoView.h"

namespace {

// Drives an on-screen keyboard through a real window and checks the MIDI text the editor logs.
// Settings go in through Set, which reaches one of the view's several parameters at a time;
// calculateNoteRects then lays the keys out again, and On turns a note number into a point from
// that layout. Touches pass through the window to the piano, which keeps a list of playing notes
// and reports messages to the editor, where Sent reads them back. The twelve names run in semitone
// order from C, so an index is a note number modulo 12.
constexpr const char* kKeyNames[12] = {"keyc",  "keyc#", "keyd",  "keyd#", "keye",  "keyf",
                                       "keyf#", "keyg",  "keyg#", "keya",  "keya#", "keyb"};

class PianoViewTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 600, 300));
    }
    // Three octaves of 175 points; the installed keys are 160 points high (white) and 100 (black).
    std::shared_ptr<UIPianoView> Piano(int mapping = 1, double width = 525) {
        // Key images and left edges share one index per semitone. The thirteenth edge, 175, is the
        // octave's width, where the next C begins.
        SPianoLook look;
        for (size_t j = 0; j < 12; ++j)
            look.keyImages[j] =
                UIImageList::initWithStrip(UIImageList::loadImage(std::string(kKeyNames[j]) + ".png"), false, 4);
        look.keyLefts = {0, 17, 25, 45, 50, 75, 91, 100, 118, 125, 145, 150, 175};
        look.pressedColor = UIColor::colorWithRed(1, 0, 0, 0.5);
        look.whiteKeyColor = UIColor::whiteColor();
        look.blackKeyColor = UIColor::blackColor();
        look.backColor = UIColor::darkGrayColor();
        auto piano = UIBaseView::Create<UIPianoView>(CGRectMake(0, 0, width, 160), nullptr, nullptr, UIPianoView::kTags,
                                                     UIPianoView::kNumberOfTags, editor.get(), "", look);
        // The mapping decides the key layout, so it is set before the rectangles are calculated: 1
        // gives the piano layout, 0 keys of equal width.
        Set(*piano, UIPianoView::kPresetMapping, static_cast<float>(mapping));
        window->addSubview(piano);
        piano->calculateNoteRects();
        return piano;
    }
    // The view holds several parameters but writes only the one its control tag names, so the tag
    // must be switched before the value. It stays on that tag afterwards. Rectangles are not
    // recalculated here, so a caller that changes the first octave does that itself.
    static void Set(UIPianoView& piano, int position, float value) {
        piano.setControlTag(piano.getControlTags()[static_cast<size_t>(position)]);
        piano.setControlValue(value);
    }
    // Rebuilds the list from the whole log on each call, so indexes count from the start of the
    // test. The prefix is 29 characters long, its trailing space included; what remains is the
    // message in hex bytes.
    std::vector<std::string> Sent() const {
        std::vector<std::string> sent;
        for (const std::string& line : editor->log()) {
            if (line.rfind("onMidiMessageReceivedFromUI: ", 0) == 0) sent.push_back(line.substr(29));
        }
        return sent;
    }
    // The middle of a white key, low on it.
    static CGPoint On(const UIPianoView& piano, int note, double y = 150) {
        // Reads the current layout, so the rectangles must be up to date. The default y of 150
        // lies below the black keys' 100 points; a black key's number would land on a white key
        // there.
        const CGRect r = piano.getNoteRect(note);
        return CGPointMake(r.origin.x + r.size.width / 2, y);
    }
};

TEST_F(PianoViewTest, TheFirstOctaveSetsTheKeyAtTheLeftEdge) {
    auto piano = Piano();
    EXPECT_EQ(piano->getMaxOctave(), 9);
    Set(*piano, UIPianoView::kFirstOctave, 2);
    piano->calculateNoteRects();
    // The parameter counts from zero and the getter from one: 2 reads as 3, whose C is note 3 * 12
    // = 36.
    EXPECT_EQ(piano->getFirstOctave(), 3);
    EXPECT_EQ(piano->getNoteRect(36).origin.x, 0);
    EXPECT_EQ(piano->findNoteNumberAtPoint(CGPointMake(5, 150)), 36);
    EXPECT_EQ(piano->findNoteNumberAtPoint(CGPointMake(20, 50)), 37);   // on the black key
    EXPECT_EQ(piano->findNoteNumberAtPoint(CGPointMake(20, 120)), 36);  // below it
    // A value past the maximum is held to it: 12 becomes 9, which reads as 10.
    Set(*piano, UIPianoView::kFirstOctave, 12);
    EXPECT_EQ(piano->getFirstOctave(), 10);

    // Equal keys: a row of keys as wide as the C strip.
    auto equal = Piano(0);
    Set(*equal, UIPianoView::kFirstOctave, 2);
    equal->calculateNoteRects();
    EXPECT_EQ(equal->getNoteRect(36).origin.x, 0);
    EXPECT_EQ(equal->findNoteNumberAtPoint(CGPointMake(30, 150)), 37);
}

TEST_F(PianoViewTest, UnderMpeEveryNewNoteTakesTheNextOfTenChannels) {
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    Set(*piano, UIPianoView::kMpe, 1);
    piano->calculateNoteRects();
    std::vector<int> channels;
    for (int k = 0; k < 11; ++k) {
        // Odd rounds press note 38 yet lift over 36. The count of 1 in the next round shows that
        // lifting ends the finger's own note, not the note under the point.
        ASSERT_TRUE(window->touchDown(1, On(*piano, 36 + (k % 2 == 0 ? 0 : 2))));
        ASSERT_EQ(piano->getNumberOfPlayingNotes(), 1);
        channels.push_back(piano->getPlayingNoteChannel(0));
        ASSERT_TRUE(window->touchUp(1, On(*piano, 36)));
    }
    // The eleventh note wraps to channel 1; channel 0 is not handed out.
    EXPECT_EQ(channels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}));
    // The note-off goes out on the note's own channel.
    EXPECT_EQ(Sent()[0], "91 24 7F");
    EXPECT_EQ(Sent()[1], "81 24 00");

    // MICN 16 is channel 0 without MPE.
    Set(*piano, UIPianoView::kMpe, 0);
    Set(*piano, UIPianoView::kMidiChannel, 16);
    ASSERT_TRUE(window->touchDown(1, On(*piano, 36)));
    EXPECT_EQ(Sent().back(), "90 24 7F");
    ASSERT_TRUE(window->touchUp(1, On(*piano, 36)));
}

TEST_F(PianoViewTest, AHorizontalDragBendsWithinTheChannelsRanges) {
    editor->setPitchBendRange(2, 12);
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    Set(*piano, UIPianoView::kHorizontal, 1);
    piano->calculateNoteRects();
    // Bend distance is measured in average key widths: the view's width over all visible notes,
    // black ones included.
    const double keyWidth = 525.0 / (piano->getLastVisibleNoteNumber() - piano->getFirstVisibleNoteNumber() + 1);
    const CGPoint down = On(*piano, 48);
    ASSERT_TRUE(window->touchDown(1, down));
    ASSERT_EQ(Sent().size(), 2u);
    // The data bytes are low seven bits first: 00 40 is 64 * 128 = 8192, the centre.
    EXPECT_EQ(Sent()[1], "E0 00 40");  // centred at the note-on
    // A point beyond the full range: the bend stops at its end.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(down.x + 2 * keyWidth + 1, down.y)));
    // Two key widths up reach the top, 127 * 128 + 127 = 16383. Downwards it takes twelve, and the
    // lowest value sent is 1, not 0, which lies as far from the centre as the top does.
    EXPECT_EQ(Sent().back(), "E0 7F 7F");
    ASSERT_TRUE(window->touchMove(1, CGPointMake(down.x - 12 * keyWidth - 1, down.y)));
    EXPECT_EQ(Sent().back(), "E0 01 00");
    ASSERT_TRUE(window->touchUp(1, down));
}

TEST_F(PianoViewTest, VelocityFromTheTouchStaysWithinADataByte) {
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    Set(*piano, UIPianoView::kVelocityFromPosition, 1);
    piano->calculateNoteRects();
    struct Case {
        double y;
        int velocity;
    } cases[] = {{159, 126}, {80, 63}, {0, 1}, {-40, 1}, {200, 127}};
    // Velocity grows down the key: 80 of 160 points gives 63.5, cut to 63. The floor is 1 because
    // MIDI reads a note-on of velocity 0 as a note-off. Adding the note directly lets y lie
    // outside the view, where a touch would not reach the key.
    for (const Case& c : cases) {
        piano->addNoteToList(40, 7u, CGPointMake(5, c.y));
        ASSERT_EQ(piano->getNumberOfPlayingNotes(), 1);
        EXPECT_EQ(piano->getPlayingNoteVelocity(0), c.velocity) << c.y;
        piano->removeNoteFromListByTouchId(7u);
    }
}

TEST_F(PianoViewTest, OnlyTheNewestFingerSendsExpressionWithoutMpe) {
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    Set(*piano, UIPianoView::kVertical, 4);
    piano->calculateNoteRects();
    ASSERT_TRUE(window->touchDown(1, On(*piano, 36)));
    ASSERT_TRUE(window->touchDown(2, On(*piano, 40)));
    // Counted after both presses, so their own messages don't hide whether the older finger's move
    // sends one.
    const size_t sent = Sent().size();
    ASSERT_TRUE(window->touchMove(1, CGPointMake(On(*piano, 36).x, 70)));
    EXPECT_EQ(Sent().size(), sent);
    ASSERT_TRUE(window->touchMove(2, CGPointMake(On(*piano, 40).x, 70)));
    // Controller 0B is expression. From y 150 to 70 is 80 of 160 points, and half of 127 is cut to
    // 63, hex 3F.
    EXPECT_EQ(Sent().back(), "B0 0B 3F");  // up by half the height
    ASSERT_TRUE(window->touchUp(1, On(*piano, 36)));
    ASSERT_TRUE(window->touchUp(2, On(*piano, 40)));
    EXPECT_EQ(piano->getNumberOfPlayingNotes(), 0);
}

TEST_F(PianoViewTest, HoldLatchesKeysUntilTouchedAgainOrSwitchedOff) {
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    Set(*piano, UIPianoView::kHold, 1);
    piano->calculateNoteRects();
    Tap(On(*piano, 36));
    Tap(On(*piano, 40));
    EXPECT_EQ(piano->getNumberOfPlayingNotes(), 2);
    Tap(On(*piano, 36));
    EXPECT_FALSE(piano->isNotePlaying(36));
    EXPECT_EQ(Sent().back(), "80 24 00");
    // Switching hold off releases the latched notes at once, with no touch or redraw: note 40, hex
    // 28, gets its note-off.
    Set(*piano, UIPianoView::kHold, 0);
    EXPECT_EQ(piano->getNumberOfPlayingNotes(), 0);
    EXPECT_EQ(Sent().back(), "80 28 00");
}

TEST_F(PianoViewTest, TheEnginesNotesShowWhileNoFingerPlays) {
    auto piano = Piano();
    Set(*piano, UIPianoView::kFirstOctave, 2);
    piano->calculateNoteRects();
    // The first two arguments are the status nibble and the channel: 9 is a note-on, 8 a note-off.
    // The result tells whether the keyboard took the message.
    EXPECT_TRUE(piano->processMidiMessage(9, 3, 50, 90, 0, 0, 0));
    EXPECT_TRUE(piano->isNotePlaying(50));
    EXPECT_TRUE(piano->processMidiMessage(8, 3, 50, 0, 0, 0, 0));
    EXPECT_FALSE(piano->isNotePlaying(50));
    // Notes shown for the engine are not sent back to it.
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(window->touchDown(1, On(*piano, 36)));
    // While a finger holds a key the engine's note is refused, not kept for later.
    EXPECT_FALSE(piano->processMidiMessage(9, 3, 50, 90, 0, 0, 0));
    EXPECT_FALSE(piano->isNotePlaying(50));
    ASSERT_TRUE(window->touchUp(1, On(*piano, 36)));
}

TEST_F(PianoViewTest, AFingerOnTheKeyboardLeavesTheOpenMenuOpen) {
    auto frame = std::make_shared<UIFrame>(CGRectMake(0, 0, 600, 300), nullptr, nullptr, 600, 300, editor.get());
    window->addSubview(frame);
    auto piano = Piano();
    // Piano() puts the view in the window; it moves into the frame so that the touches pass
    // through the frame that also holds the menu.
    piano->removeFromSuperview();
    frame->addSubview(piano);
    auto menu = std::make_shared<UIView>(CGRectMake(550, 200, 40, 40));
    frame->addSubview(menu);
    editor->setCurrentMenu(menu.get());
    ASSERT_TRUE(window->touchDown(1, CGPointMake(10, 150)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(10, 150)));
    // Runs what the touch queued, so a menu closed from the main queue would show in the check
    // that follows.
    DispatchQueue::main().drain();
    EXPECT_EQ(editor->getCurrentMenu(), menu.get());
    // This point is inside the frame but outside both the piano, which ends at 525 by 160, and the
    // menu, so here the menu does close.
    ASSERT_TRUE(window->touchDown(1, CGPointMake(300, 250)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(300, 250)));
    DispatchQueue::main().drain();
    EXPECT_EQ(editor->getCurrentMenu(), nullptr);
}

}  // namespace
