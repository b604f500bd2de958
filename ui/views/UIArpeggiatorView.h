// The step grid of the arpeggiator and step sequencer: per step its volume bar, length, slide
// and hold, and either the arpeggio delta or up to four sequencer notes, with the step the
// engine plays highlighted. A finger sets volumes, toggles slide and hold, picks deltas, adds
// and removes notes and scrolls; while the arpeggiator state is "record" the notes the engine
// hears become steps.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

// The colours, text style and sizes a skin gives the grid. The grid, note-back and volume-back
// colours are kept for the skins but take no part in drawing.
struct SArpeggiatorLook {
    UIColorPtr backColor, frameColor, stepGridColor, stepNoteBackColor, stepNoteFrameColor, stepNoteForeColor,
        stepVolumeForeColor, stepVolumeFrameColor, stepVolumeBackColor;
    UIStylePtr stepNoteTextStyle;
    int stepNoteTextWidth = 0;   // the label column
    int stepNoteTextHeight = 0;  // one text row
    int maxStepsPerPage = 16;    // grid units on screen
};

class UIArpeggiatorView : public UIBaseControl {
public:
    static constexpr int kNumberOfTags = 17;
    static constexpr int kMaxSteps = 32;
    static constexpr int kMaxHeldNotes = 10;
    // The bound tags, in the order the view reads them.
    static const char* const kTags[kNumberOfTags];
    // Positions in the tag list.
    enum {
        kDuration = 1,
        kLastStep = 3,
        kMode = 4,
        kState = 5,
        kPlayMode = 6,
        kVolumeRow = 8,
        kLengthRow = 9,
        kDeltaRow = 10,
        kNoteRow = 11,
        kSlideRow = 12,
        kHoldRow = 13,
        kNote2Row = 14,
        kNote3Row = 15,
        kNote4Row = 16
    };
    static constexpr int kRecordState = 2;
    static constexpr int kReferenceRow = 25;
    // The arpeggiator's modes ("armd") that the grid draws apart: "Sequence" walks the held notes by
    // each step's delta, "Chord" plays them all at once and never slides, "Step Chord" plays each
    // step's notes; the direction modes from "Up" on read neither deltas nor notes.
    static constexpr int kSequenceMode = 0, kChordMode = 1, kStepChordMode = 2;

    UIArpeggiatorView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                      int numberOfTags, UIEditorInterface* editor, std::string viewName, SArpeggiatorLook look);
    ~UIArpeggiatorView() override;

    const char* className() const override { return "UIArpeggiatorView"; }
    bool isTypeOf(const std::string& name) const override { return name == "ArpeggiatorView" || name == "Control"; }

    void setControlTag(int tag) override;
    void setControlValue(float value) override;
    void attachedToMultiview() override;
    void drawRect(CGRect rect) override;
    bool processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t layerIndex,
                            int16_t arpStep, float songPosition) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    static bool isBlackKey(int note);

    // The grid: a step covers its length + 1 grid units.
    int getTotalNumberOfGrids() const;
    int getGridStepIndex(int grid) const;
    int getStepGridIndex(int step) const;
    void calculateRects();
    int getScrollTypeFromPoint(CGPoint p) const;
    int getStepIndexFromPoint(CGPoint p) const;
    void handleSingleTap(CGPoint p);
    void positionChanged(CGPoint p);

    // Read-outs of the step arrays and the view state.
    float getStepVolume(int s) const { return _stepVolumes[Clip(s)]; }
    int getStepLength(int s) const { return _stepLengths[Clip(s)]; }
    int getStepDelta(int s) const { return _stepDeltas[Clip(s)]; }
    std::array<int, 4> getStepNotes(int s) const;
    bool getStepSlide(int s) const { return _stepSlides[Clip(s)]; }
    bool getStepHold(int s) const { return _stepHolds[Clip(s)]; }
    bool isRecording() const { return _isRecording; }
    int getRecordingStepIndex() const { return _recordingStepIndex; }
    int getNumberOfHeldNotes() const { return _numberOfPlayingNotes; }
    int getHighlightedStepIndex() const { return _highlightedStepIndex; }
    int getFirstGridIndex() const { return _nFirstGridIndex; }
    int getFirstVisibleGridRowIndex() const { return _nFirstVisibleGridRowIndex; }
    int getNumberOfGridRows() const { return _nNumberOfGridRows; }
    int getNumberOfVisibleGridRows() const { return _nNumberOfVisibleGridRows; }
    CGRect getGridRect() const { return _volumesRect; }
    CGRect getStepRect(int s) const { return _stepRects[Clip(s)]; }
    CGRect getSlideRect() const { return _slideRect; }
    CGRect getHoldRect() const { return _holdRect; }
    float getGridWidth() const { return _fGridWidth; }
    float getGridHeight() const { return _fGridHeight; }
    // The bottom of row r on screen.
    double rowBottom(int r) const;

private:
    static int Clip(int s) { return s < 0 ? 0 : (s >= kMaxSteps ? kMaxSteps - 1 : s); }
    int firstIndexOfRow(int row) const;  // the parameter of step 1 of a step row
    int lastStep() const;                // min(arns, 31)
    // Selects the step parameter, sets it and reports it.
    void write(int row, int step, float value);
    void writeTag(int position, float value);
    void loadRow(int row);
    float stepValue(int row, int step) const;
    void storeStepValue(int row, int step, float value);

    void startRecording();
    void stopRecording();
    void incrementNumberOfSteps();
    void updateRecordedNoteLength(int step, double start, double end);
    void recordNote(int note, int velocity, double position);
    void recordNoteOn(int note, int velocity, double position);
    void recordNoteOff(int note, double position);

    void drawBackground(CGContextRef c);
    void drawArpeggiator(CGContextRef c);
    void drawSequencer(CGContextRef c);
    void drawPlain(CGContextRef c);
    bool isStepOnScreen(int s) const;  // its left or right edge within the grid area
    double gateRight(int s) const;     // the right edge of its bar and note cells
    // The bar rises volume × height from the grid's bottom.
    void drawVolumeBar(CGContextRef c, int s, double right, double height, float fillAlpha, float frameIntensity,
                       int lineWidth);
    void fillCell(CGContextRef c, double left, double top, double right, double bottom);
    CGRect rowRect(int r) const;

    SArpeggiatorLook _look;
    float _stepVolumes[kMaxSteps]{};
    int _stepLengths[kMaxSteps]{};
    int _stepDeltas[kMaxSteps]{};
    int _stepNotes[kMaxSteps]{}, _stepNotes2[kMaxSteps]{}, _stepNotes3[kMaxSteps]{}, _stepNotes4[kMaxSteps]{};
    bool _stepSlides[kMaxSteps]{};
    bool _stepHolds[kMaxSteps]{};

    int _currentStep = 0;
    int _nNumberOfSteps = 0;
    int _nFirstGridIndex = 0;
    int _nVisibleGrids = 0;
    int _nTotalNumberOfGrids = 0;
    int _nFirstVisibleStep = 0;
    int _nLastVisibleStep = 0;
    int _nMaxStepsPerPage = 16;
    int _nNumberOfGridRows = 0;
    int _nNumberOfVisibleGridRows = 0;
    int _nFirstVisibleGridRowIndex = 0;
    float _fGridWidth = 0.0f;
    float _fGridHeight = 0.0f;
    int _nNumberOfKeys = 0;
    int _nLastArpeggiatorMode = -1;
    int _highlightedStepIndex = 0;
    bool _scrollbarVisible = false;
    bool _sequenceVisible = false, _deltasVisible = false, _slideVisible = false;
    CGRect _pianoRect{}, _volumesRect{}, _lengthsRect{}, _holdRect{}, _slideRect{}, _stepNumberRect{};
    CGRect _holdLabelRect{}, _slideLabelRect{}, _stepLabelRect{};
    CGRect _stepRects[kMaxSteps]{};

    // The touch.
    CGPoint _touchDownPoint{};
    double _touchDownTime = 0.0;
    int _firstGridAtDown = 0;
    int _firstRowAtDown = 0;
    int _scrollType = 0;
    bool _scrolling = false;
    int _mouseStepIndex = -1;
    float _dragStartValue = 0.0f;

    // The recorder.
    bool _isRecording = false;
    int _recordingStepIndex = 0;
    int _lastStepIndex = -1;
    int _nFirstRecordedNoteNumber = -1;
    double _firstNoteOnBeats = 0.0, _currentNoteOnBeats = 0.0, _lastNoteOnBeats = 0.0, _lastNoteOffBeats = 0.0;
    uint16_t _arrPlayingNotes[kMaxHeldNotes]{};
    int _numberOfPlayingNotes = 0;
    int _nLastArpState = 1;
};
