// The arpeggiator grid: steps spread over grid units by their length, a finger edits volumes,
// flags, deltas and sequencer lanes as one undo step each, and the recorder turns held notes
// and chords into steps whose lengths follow the time they are held.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "foundation/CLivePresetInterface.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/views/UIArpeggiatorView.h"

namespace {

// Drives the arpeggiator view from the three sides it listens to: values pushed as the editor
// would, touches sent through the window, and note messages that carry a beat position. The
// results are read from the view's getters, from rendered pixels and from the editor's log, where
// the begin and end of an edit show what counts as one undo step. Layout is computed on demand, so
// calculateRects has to run after a push before rectangles or scroll position are read. The
// recording tests use a derived fixture that starts each test with the recorder already running.
class ArpeggiatorViewTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        // Comes first because the editor handed to the view below is not made here but by the base
        // fixture.
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 500, 400));
        SArpeggiatorLook look;
        look.backColor = UIColor::colorWithWhite(0.1, 1);
        look.frameColor = UIColor::colorWithWhite(0.5, 1);
        look.stepNoteForeColor = UIColor::colorWithRed(0.9, 0.6, 0.1, 1);
        look.stepVolumeForeColor = UIColor::colorWithRed(0.2, 0.6, 0.9, 1);
        look.stepVolumeFrameColor = UIColor::colorWithWhite(0.8, 1);
        look.stepNoteTextStyle = uitest::GreyStyle(0.1);
        // Takes 40 of the view's 440 points at the side, leaving 400 for the steps; the grid width
        // test divides that number.
        look.stepNoteTextWidth = 40;
        // Height of the step number strip. The scrolling test touches at y = 5 to land in it.
        look.stepNoteTextHeight = 10;
        // A sequence of 32 single-unit steps does not fit on one page, which is what makes
        // scrolling possible.
        look.maxStepsPerPage = 16;
        // 300 points high: 27 sequencer rows from row 25 up, beyond the highest note.
        view = UIBaseView::Create<UIArpeggiatorView>(CGRectMake(0, 0, 440, 300), nullptr, nullptr,
                                                     UIArpeggiatorView::kTags, UIArpeggiatorView::kNumberOfTags,
                                                     editor.get(), "", look);
        window->addSubview(view);
    }
    // Turns a position such as kMode or kVolumeRow into the control tag the view uses for it; for
    // a row with one value per step this is the tag of step 0.
    int Tag(int position) const { return view->getControlTags()[static_cast<size_t>(position)]; }
    // What the editor pushes into the view after a change elsewhere.
    void Push(int position, float value, int step = 0) {
        // Positions from kVolumeRow on are rows whose tags run on step by step, so step 3 is the
        // row's tag plus 3; for earlier positions the step is ignored. The tag must be set before
        // the value, because the value goes to the tag selected last.
        view->setControlTag(Tag(position) + (position >= UIArpeggiatorView::kVolumeRow ? step : 0));
        view->setControlValue(value);
    }
    // Sets all four note lanes of a step; 0 marks a lane as unused.
    void Lanes(int step, std::array<int, 4> lanes) {
        const int rows[4] = {UIArpeggiatorView::kNoteRow, UIArpeggiatorView::kNote2Row, UIArpeggiatorView::kNote3Row,
                             UIArpeggiatorView::kNote4Row};
        for (int k = 0; k < 4; ++k) Push(rows[k], static_cast<float>(lanes[static_cast<size_t>(k)]), step);
    }
    // The centre of a row in a step's cell, in window coordinates (the view sits at the origin).
    CGPoint RowPoint(int step, int row) {
        // Earlier pushes may have changed the layout, so it is refreshed before the rectangles are
        // read.
        view->calculateRects();
        const CGRect s = view->getStepRect(step);
        // getGridHeight is the height of one row, not of the grid. Since y grows downwards, half
        // of it is subtracted from the row's bottom to reach the centre.
        return CGPointMake(CGRectGetMidX(s), view->rowBottom(row) - view->getGridHeight() / 2);
    }
    // Counts log entries that start with the prefix, over the whole log; callers compare the count
    // before and after an action.
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(editor->log().begin(), editor->log().end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Type 9 is a note-on and 8 a note-off, as in MIDI status bytes. Layer and step are passed as
    // 0, and beats is the time the recorder measures with.
    void Note(int type, int note, int velocity, float beats) {
        view->processMidiMessage(static_cast<int16_t>(type), 0, static_cast<int16_t>(note),
                                 static_cast<int16_t>(velocity), 0, 0, beats);
    }

    std::shared_ptr<UIArpeggiatorView> view;
};

// A stored length is one less than the number of grid units covered, and kLastStep is an index, so
// 3 means four steps.
TEST_F(ArpeggiatorViewTest, StepsCoverTheirLengthInGridUnits) {
    Push(UIArpeggiatorView::kLastStep, 3);
    for (int s = 0; s < 4; ++s) Push(UIArpeggiatorView::kLengthRow, 0, s);
    Push(UIArpeggiatorView::kLengthRow, 3, 1);
    // Lengths 0, 3, 0, 0 cover 1 + 4 + 1 + 1 = 7 units: step 1 takes units 1 to 4 and step 2
    // starts at unit 5.
    EXPECT_EQ(view->getTotalNumberOfGrids(), 7);
    for (int g : {1, 2, 3, 4}) EXPECT_EQ(view->getGridStepIndex(g), 1) << g;
    EXPECT_EQ(view->getGridStepIndex(5), 2);
    // Units run from 0 to 6, so 7 lies past the end and belongs to no step.
    EXPECT_EQ(view->getGridStepIndex(7), -1);
    EXPECT_EQ(view->getStepGridIndex(2), 5);
    view->calculateRects();
    EXPECT_DOUBLE_EQ(view->getStepRect(1).size.width, 4 * view->getGridWidth());
    EXPECT_FLOAT_EQ(view->getGridWidth(), 400.0f / 7);

    // More than 32 steps are 32.
    Push(UIArpeggiatorView::kLastStep, 40);
    for (int s = 0; s < 32; ++s) Push(UIArpeggiatorView::kLengthRow, 0, s);
    EXPECT_EQ(view->getTotalNumberOfGrids(), 32);
}

// The scroll position is kept in grid units, so it can point past the end once the sequence
// becomes shorter.
TEST_F(ArpeggiatorViewTest, ScrolledStepsReturnToTheStartWhenTheSequenceShrinks) {
    Push(UIArpeggiatorView::kLastStep, 31);
    for (int s = 0; s < 32; ++s) Push(UIArpeggiatorView::kLengthRow, 0, s);
    view->calculateRects();
    // A drag left on the step numbers by five grid units scrolls five units on.
    const double unit = view->getGridWidth();
    ASSERT_TRUE(window->touchDown(1, CGPointMake(300, 5)));
    // One point beyond five full units, so that rounding cannot leave the scroll at four.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(300 - 5 * unit - 1, 5)));
    ASSERT_TRUE(window->touchUp(1, CGPointMake(300 - 5 * unit - 1, 5)));
    EXPECT_EQ(view->getFirstGridIndex(), 5);
    Push(UIArpeggiatorView::kLastStep, 3);
    // The correction happens in the layout pass: four units fit on one page, and the first visible
    // unit goes back to 0.
    view->calculateRects();
    EXPECT_EQ(view->getFirstGridIndex(), 0);
}

TEST_F(ArpeggiatorViewTest, TapsOnASequencerStepAddAndRemoveLanes) {
    Push(UIArpeggiatorView::kMode, 2);
    Push(UIArpeggiatorView::kLastStep, 7);
    for (int s = 0; s < 8; ++s) Push(UIArpeggiatorView::kLengthRow, 0, s);
    view->calculateRects();
    // The tapped rows, 30 to 44, must be on screen. With 27 rows visible from 25 the view shows 25
    // to 51.
    ASSERT_EQ(view->getFirstVisibleGridRowIndex(), 25);
    // Lanes stay packed from the front, with 0 only behind the last one in use. That is why a
    // removal shifts the later lanes down and a new row takes the first free lane.
    struct Case {
        const char* name;
        std::array<int, 4> before;
        int row;
        std::array<int, 4> after;
    } cases[] = {
        {"an empty row joins the lanes in use", {40, 44, 0, 0}, 36, {40, 44, 36, 0}},
        {"a used row leaves, the later lanes move down", {40, 44, 36, 0}, 44, {40, 36, 0, 0}},
        {"removing lane 1", {30, 34, 37, 41}, 30, {34, 37, 41, 0}},
        {"removing lane 4", {30, 34, 37, 41}, 41, {30, 34, 37, 0}},
        {"four lanes in use take no fifth", {30, 34, 37, 41}, 33, {30, 34, 37, 41}},
    };
    for (const Case& c : cases) {
        Lanes(2, c.before);
        // Taken after Lanes, so that whatever setting up the step may log is left out.
        const int edits = Count("endEdit:");
        Tap(RowPoint(2, c.row));
        EXPECT_EQ(view->getStepNotes(2), c.after) << c.name;
        // Removing lane 1 rewrites all four lanes and still counts as one edit. With four lanes in
        // use a tap changes nothing and must not leave an empty undo step.
        EXPECT_EQ(Count("endEdit:") - edits, c.before == c.after ? 0 : 1) << c.name;
    }
}

TEST_F(ArpeggiatorViewTest, ATapInTheHoldRowTogglesThatStepAloneAsOneEdit) {
    Push(UIArpeggiatorView::kMode, 0);
    Push(UIArpeggiatorView::kLastStep, 7);
    // Clears the flags of all eight steps first, so the preset's own values cannot decide the
    // result.
    for (int s = 0; s < 8; ++s) {
        Push(UIArpeggiatorView::kLengthRow, 0, s);
        Push(UIArpeggiatorView::kHoldRow, 0, s);
        Push(UIArpeggiatorView::kSlideRow, 0, s);
    }
    view->calculateRects();
    // Index 4 is the fifth step, hence the name.
    const CGRect step5 = view->getStepRect(4);
    const int begins = Count("beginEdit:");
    Tap(CGPointMake(CGRectGetMidX(step5), CGRectGetMidY(view->getHoldRect())));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(view->getStepHold(s), s == 4) << s;
    EXPECT_EQ(Count("beginEdit:") - begins, 1);
    EXPECT_EQ(editor->log().back(), "endEdit: UIArpeggiatorView");
    Tap(CGPointMake(CGRectGetMidX(step5), CGRectGetMidY(view->getSlideRect())));
    EXPECT_TRUE(view->getStepSlide(4));
    // A second tap in the hold row clears the flag again, with the slide flag set in between.
    Tap(CGPointMake(CGRectGetMidX(step5), CGRectGetMidY(view->getHoldRect())));
    EXPECT_FALSE(view->getStepHold(4));

    // In arpeggiator mode a tap in the grid picks the step's delta row.
    Tap(RowPoint(4, 8));
    EXPECT_EQ(view->getStepDelta(4), 8);
}

// The full grid height stands for the whole volume range, and the change is measured from the
// point of touch-down.
TEST_F(ArpeggiatorViewTest, DraggingAStepSetsItsVolumeByTheGridHeight) {
    Push(UIArpeggiatorView::kMode, 1);
    Push(UIArpeggiatorView::kLastStep, 3);
    for (int s = 0; s < 4; ++s) Push(UIArpeggiatorView::kLengthRow, 0, s);
    Push(UIArpeggiatorView::kVolumeRow, 0.5f, 1);
    view->calculateRects();
    const CGRect grid = view->getGridRect();
    const double x = CGRectGetMidX(view->getStepRect(1));
    ASSERT_TRUE(window->touchDown(1, CGPointMake(x, 150)));
    // A quarter of the grid downwards takes 0.25 off the starting volume: 0.5 - 0.25 = 0.25.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(x, 150 + grid.size.height / 4)));
    EXPECT_FLOAT_EQ(view->getStepVolume(1), 0.25f);
    // A whole grid height would give 0.5 - 1 = -0.5, which is held at 0.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(x, 150 + grid.size.height)));
    EXPECT_FLOAT_EQ(view->getStepVolume(1), 0.0f);
    // The finger is now a quarter above its starting point, so 0.5 + 0.25 = 0.75. Adding the
    // movement to the clamped 0 would give a full 1 instead.
    ASSERT_TRUE(window->touchMove(1, CGPointMake(x, 150 - grid.size.height / 4)));
    EXPECT_FLOAT_EQ(view->getStepVolume(1), 0.75f);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(x, 150 - grid.size.height / 4)));
    EXPECT_EQ(editor->log().back(), "endEdit: UIArpeggiatorView");
    // Step 0 was not pushed or touched, so it must still show the preset's value.
    EXPECT_FLOAT_EQ(view->getStepVolume(0), preset->GetParameterFloatValue(Tag(UIArpeggiatorView::kVolumeRow)));
}

// Every mode the arpeggiator offers draws the steps' volumes, lengths and flags; "Sequence" adds the
// delta rows, "Step Chord" the note rows, and only "Chord", which never slides, drops the slide row.
TEST_F(ArpeggiatorViewTest, EveryModeDrawsTheStepsAndTheRowsThatModeReads) {
    // These two match the note and volume colours of the look set in SetUp. Grey has equal
    // channels, so the margin of 40 keeps backgrounds, frames and text out of both.
    auto orange = [](CGPixel p) { return p.r > p.g + 40 && p.g > p.b + 40; };
    auto blue = [](CGPixel p) { return p.b > p.r + 40; };
    for (int mode = 0; mode < 10; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Push(UIArpeggiatorView::kMode, static_cast<float>(mode));
        Push(UIArpeggiatorView::kDuration, 1.0f);
        Push(UIArpeggiatorView::kLastStep, 3);
        for (int s = 0; s < 4; ++s) {
            // Each feature gets a step of its own: length and volume in step 1, hold in step 2,
            // slide in step 3. Step 0 has none of them, so orange in its column within the grid
            // can only come from a delta or note cell.
            Push(UIArpeggiatorView::kLengthRow, s == 1 ? 1.0f : 0.0f, s);
            Push(UIArpeggiatorView::kVolumeRow, s == 1 ? 0.75f : 0.0f, s);
            Push(UIArpeggiatorView::kHoldRow, s == 2 ? 1.0f : 0.0f, s);
            Push(UIArpeggiatorView::kSlideRow, s == 3 ? 1.0f : 0.0f, s);
            Push(UIArpeggiatorView::kDeltaRow, 9.0f, s);
            Push(UIArpeggiatorView::kNoteRow, 26.0f, s);
        }
        Note(8, 60, 0, 0);  // no step highlighted
        CGImageRef picture = uitest::Render(*view, 1.0);
        ASSERT_NE(picture, nullptr);
        view->calculateRects();
        const CGRect grid = view->getGridRect(), step1 = view->getStepRect(1);
        // Step 1 is two grid units wide; its bar rises from the grid's bottom.
        EXPECT_NEAR(step1.size.width, 2 * grid.size.width / 5, 0.01);
        // Starts two points above the grid's lower edge, clear of the border.
        const int x = static_cast<int>(CGRectGetMidX(step1)), bottom = static_cast<int>(CGRectGetMaxY(grid)) - 2;
        int bar = 0;
        while (bar < bottom && blue(picture->pixelAt(x, bottom - bar))) ++bar;
        // In mode 2 the volume bar is scaled to the height of one row, otherwise to the whole
        // grid. The tolerance of 3 allows for the two skipped points and for rounding.
        const double expected = 0.75 * (mode == 2 ? view->getGridHeight() : grid.size.height);
        EXPECT_NEAR(bar, expected, 3.0);
        const CGRect hold = view->getHoldRect(), slide = view->getSlideRect();
        EXPECT_TRUE(orange(picture->pixelAt(static_cast<int>(CGRectGetMidX(view->getStepRect(2))),
                                            static_cast<int>(CGRectGetMidY(hold)))));
        const int slideX = static_cast<int>(CGRectGetMidX(view->getStepRect(3)));
        // In mode 1 the slide row may have no height; testing that first avoids probing a pixel of
        // an empty row.
        EXPECT_EQ(slide.size.height > 0 && orange(picture->pixelAt(slideX, static_cast<int>(CGRectGetMidY(slide)))),
                  mode != 1);
        // Step 0's delta row 9 (the top one) or its note row 26, a row above the reference note.
        const int x0 = static_cast<int>(CGRectGetMidX(view->getStepRect(0)));
        const int deltaY = static_cast<int>(view->rowBottom(9) - view->getGridHeight() / 2);
        const int noteY = static_cast<int>(view->rowBottom(26) - view->getGridHeight() / 2);
        // Both sides are false outside mode 0, so this line checks mode 0 alone; the column scan
        // below covers the modes that must not draw cells.
        EXPECT_EQ(mode == 0 && orange(picture->pixelAt(x0, deltaY)), mode == 0);
        EXPECT_EQ(mode == 2 && orange(picture->pixelAt(x0, noteY)), mode == 2);
        int cells = 0;
        // Walks down the middle of step 0, leaving out the grid's top and bottom edge.
        for (int y = static_cast<int>(grid.origin.y) + 1; y < static_cast<int>(CGRectGetMaxY(grid)) - 1; ++y)
            cells += orange(picture->pixelAt(x0, y)) ? 1 : 0;
        EXPECT_EQ(cells > 0, mode == 0 || mode == 2) << "only the delta and note modes draw cells in the grid";
    }
}

// The return value tells whether the message was used. One for layer 1 is refused and leaves the
// highlight at 0, one for layer 0 moves it to the step it names.
TEST_F(ArpeggiatorViewTest, TheEngineMovesTheHighlightOnLayerZeroOnly) {
    Push(UIArpeggiatorView::kLastStep, 7);
    EXPECT_FALSE(view->processMidiMessage(9, 0, 60, 100, 1, 5, 0));
    EXPECT_EQ(view->getHighlightedStepIndex(), 0);
    EXPECT_TRUE(view->processMidiMessage(9, 0, 60, 100, 0, 5, 0));
    EXPECT_EQ(view->getHighlightedStepIndex(), 5);
    // A note-off removes the highlight, shown as -1, although it names step 5 as well.
    EXPECT_TRUE(view->processMidiMessage(8, 0, 60, 0, 0, 5, 0));
    EXPECT_EQ(view->getHighlightedStepIndex(), -1);
}

// Starts from a one-step sequence in mode 0, so that both the change of mode and the growth of the
// sequence can be seen.
class ArpeggiatorRecordingTest : public ArpeggiatorViewTest {
protected:
    void SetUp() override {
        ArpeggiatorViewTest::SetUp();
        Push(UIArpeggiatorView::kPlayMode, 0);
        Push(UIArpeggiatorView::kMode, 0);
        Push(UIArpeggiatorView::kLastStep, 0);
        // Pushed last, because state 2 starts recording on top of the values set before it.
        Push(UIArpeggiatorView::kState, 2);
        // A fatal failure in SetUp keeps the test body from running, so no test records into a
        // view that is not recording.
        ASSERT_TRUE(view->isRecording());
    }
};

TEST_F(ArpeggiatorRecordingTest, AHeldChordIsOneStepAndItsLengthFollowsTheTimeHeld) {
    // Recording switches the grid to the sequencer.
    EXPECT_EQ(view->getControlValues()[UIArpeggiatorView::kMode], 2.0f);
    Note(9, 60, 127, 4.0f);
    Note(9, 64, 64, 4.0f);
    // A twentieth of a beat late, but the first notes are still held, so it joins their step.
    Note(9, 67, 100, 4.05f);
    // The first recorded note becomes row 25 and the others keep their distance in semitones: 64 -
    // 60 + 25 = 29 and 67 - 60 + 25 = 32. The fourth lane stays unused.
    EXPECT_EQ(view->getStepNotes(0), (std::array<int, 4>{25, 29, 32, 0}));
    // Velocity 127 is full volume, and the later 64 and 100 do not lower it.
    EXPECT_FLOAT_EQ(view->getStepVolume(0), 1.0f);
    Note(8, 64, 0, 4.3f);
    Note(8, 60, 0, 4.4f);
    // One of three notes is still down, so the step remains open.
    EXPECT_EQ(view->getRecordingStepIndex(), 0);
    Note(8, 67, 0, 4.5f);
    EXPECT_EQ(view->getStepLength(0), 1);  // held half a beat: two sixteenths
    EXPECT_EQ(view->getRecordingStepIndex(), 1);
    EXPECT_EQ(view->getControlValues()[UIArpeggiatorView::kLastStep], 1.0f);

    // Held ten beats: the longest length; the next note a beat after the last start sets it to 4.
    Note(9, 62, 127, 5.0f);
    // Ten beats are 40 sixteenths, but a step holds at most 16, stored as 15.
    Note(8, 62, 0, 15.0f);
    EXPECT_EQ(view->getStepLength(1), 15);
    // The reference is still the first note of the recording, not of this step: 62 - 60 + 25 = 27.
    EXPECT_EQ(view->getStepNotes(1)[0], 27);
    Note(9, 30, 127, 16.0f);
    EXPECT_EQ(view->getStepLength(1), 15);
    // 30 - 60 + 25 = -5 is raised to 1 and not to 0, since 0 would mark the lane as unused.
    EXPECT_EQ(view->getStepNotes(2)[0], 1);  // far below the first note
    Note(8, 30, 0, 16.1f);
    Note(9, 90, 127, 17.0f);
    // Held for a tenth of a beat, but the next note starts one beat after this one did. That gap
    // replaces the held time: four sixteenths, stored as 3.
    EXPECT_EQ(view->getStepLength(2), 3);  // from this note to the next
    // 90 - 60 + 25 = 55 is beyond the highest row and is held at 49.
    EXPECT_EQ(view->getStepNotes(3)[0], 49);

    Push(UIArpeggiatorView::kState, 1);
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(view->getHighlightedStepIndex(), -1);
}

TEST_F(ArpeggiatorRecordingTest, ElevenHeldNotesFillTheHeldListAndNoMore) {
    for (int k = 0; k < 11; ++k) Note(9, 48 + k, 100, 1.0f);
    EXPECT_EQ(view->getNumberOfHeldNotes(), UIArpeggiatorView::kMaxHeldNotes);
    // Ten notes are held, but a step has four lanes, so the first four notes fill them. Row 25 now
    // stands for 48, the first note of this recording.
    EXPECT_EQ(view->getStepNotes(0), (std::array<int, 4>{25, 26, 27, 28}));
    // The eleventh was never held: its release changes nothing, the tenth's ends the step.
    Note(8, 58, 0, 2.0f);
    EXPECT_EQ(view->getNumberOfHeldNotes(), 10);
    // The step ends with the last release, whatever the order; here the note pressed first goes
    // last.
    for (int k = 9; k >= 0; --k) Note(8, 48 + k, 0, 2.0f);
    EXPECT_EQ(view->getNumberOfHeldNotes(), 0);
    EXPECT_EQ(view->getRecordingStepIndex(), 1);
    // From beat 1 to beat 2 is one beat, or four sixteenths.
    EXPECT_EQ(view->getStepLength(0), 3);
}

TEST_F(ArpeggiatorRecordingTest, RecordingPastTheLastStepWrapsToTheFirst) {
    // Notes 0 to 31 fill the 32 steps and the 33rd goes into step 0 again, which leaves the
    // recorder at step 1.
    for (int k = 0; k < 33; ++k) {
        Note(9, 60, 100, static_cast<float>(k));
        Note(8, 60, 0, static_cast<float>(k) + 0.25f);
    }
    // The last step stays at 31 after the wrap; recording into step 0 again does not shorten the
    // sequence.
    EXPECT_EQ(view->getControlValues()[UIArpeggiatorView::kLastStep], 31.0f);
    EXPECT_EQ(view->getRecordingStepIndex(), 1);
    // While recording, the highlight shows the step that the next note will fill.
    EXPECT_EQ(view->getHighlightedStepIndex(), 1);
}

}  // namespace
