// The step grid of the arpeggiator and step sequencer: per step its volume bar, length, slide and
// hold, and either the arpeggio delta or up to four sequencer notes, with the step the engine plays
// highlighted.
#include "ui/views/UIArpeggiatorView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/CLivePresetInterface.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// The rows are the last nine entries of kTags. The loops below and the two switches over the rows
// rely on their positions being consecutive from kVolumeRow on.
constexpr int kStepRows = 9;
constexpr int kScrollNone = 0, kScrollGrid = 1, kScrollLabels = 2, kScrollStepNumbers = 3;
// Indexed by the grid row, which is also the value stored as a step's delta: a delta of 3 is the
// row labelled "Last". Rows count from the bottom up, so "1st" is the lowest.
constexpr const char* kDeltaLabels[10] = {"1st", "2nd", "3rd", "Last", "Rnd", "-2", "-1", "0", "+1", "+2"};

// A null colour draws nothing, so callers can pass colours of the look that were never set.
void Fill(CGContextRef c, const UIColorPtr& color, CGRect r) {
    if (!color) return;
    CGContextSetFillColorWithColor(c, color->CGColor());
    CGContextFillRect(c, r);
}

void Line(CGContextRef c, const UIColorPtr& color, double x0, double y0, double x1, double y1) {
    if (!color) return;
    CGContextSetStrokeColorWithColor(c, color->CGColor());
    CGContextSetLineWidth(c, 1);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
    CGContextStrokePath(c);
}

}  // namespace

// The order is a contract: the position constants index this list and the arrays of tags and
// values parallel to it. Each of the last nine tags stands for the first step of a row; the row's
// other steps have no tag here and are reached by adding the step to that index.
const char* const UIArpeggiatorView::kTags[kNumberOfTags] = {"arvl", "ardr", "arsw", "arns", "armd", "arbp",
                                                             "plmd", "arvm", "ar0v", "ar0l", "ar0d", "ar0n",
                                                             "ar0s", "ar0h", "ar0m", "ar0p", "ar0q"};

UIArpeggiatorView::UIArpeggiatorView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                     const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                     std::string viewName, SArpeggiatorLook look)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _look(std::move(look)) {
    // At least one, so that a page of the grid can never be empty because of the look.
    _nMaxStepsPerPage = std::max(1, _look.maxStepsPerPage);
    const double t = _look.stepNoteTextHeight > 0 ? _look.stepNoteTextHeight : 1;
    // Three text rows are set aside for the step numbers, the slide strip and the hold strip: a
    // height of 300 with a text height of 12 leaves 25 - 3 = 22 keys. The result may be negative
    // in a very low view; calculateRects() clamps it before use.
    _nNumberOfKeys = static_cast<int>(bounds().size.height / t - 3.0);
    // The step arrays are filled before the view registers itself with the controller, so a
    // notification does not find them unloaded.
    for (int row = 0; row < kStepRows; ++row) loadRow(row);
    if (_controller != nullptr) {
        for (int row = 0; row < kStepRows; ++row) {
            const int first = firstIndexOfRow(row);
            if (first < 0) continue;
            // Starts at 1 because step 0 of each row is itself one of the control's own tags. The
            // other steps need registering one by one for the view to hear of changes to them.
            for (int s = 1; s < kMaxSteps; ++s) _controller->addEditor(this, first + s);
        }
    }
    setOpaque(false);
    _isMidiListener = true;
    if (_controller != nullptr) _controller->addMidiListener(this);
}

// Undoes the constructor's registrations with the same rows and steps, so the two loops have to
// stay alike. An entry left behind would leave the controller with a pointer to a destroyed view.
// The controller itself has to be alive at this point.
UIArpeggiatorView::~UIArpeggiatorView() {
    if (_controller == nullptr) return;
    _controller->removeMidiListener(this);
    for (int row = 0; row < kStepRows; ++row) {
        const int first = firstIndexOfRow(row);
        if (first < 0) continue;
        for (int s = 1; s < kMaxSteps; ++s) _controller->removeEditor(this, first + s);
    }
}

// Answers -1 when the tag list is too short to contain the row; callers test for a negative index
// before adding a step to it.
int UIArpeggiatorView::firstIndexOfRow(int row) const {
    const int position = kVolumeRow + row;
    return position < _numberOfTags ? _controlTags[static_cast<size_t>(position)] : -1;
}

// An index, not a count: 0 means one step and -1 means none. The upper limit keeps loops that run
// up to and including it within the step arrays.
int UIArpeggiatorView::lastStep() const {
    const float v = _numberOfTags > kLastStep ? _controlValues[kLastStep] : 0.0f;
    return std::clamp(static_cast<int>(v), -1, kMaxSteps - 1);
}

void UIArpeggiatorView::loadRow(int row) {
    const int first = firstIndexOfRow(row);
    for (int s = 0; s < kMaxSteps; ++s) {
        // For a missing row first is -1, and adding the step would give 0 for step 1, a valid
        // index of some other parameter. That is why the test below looks at first and not only at
        // index.
        const int index = first + s;
        // Step parameters lie below the modulation slots' fields; a tag the preset lacks reads 0.
        storeStepValue(row, s, first >= 0 && index < 699 ? valueOf(index) : 0.0f);
    }
}

// The counterpart of storeStepValue(): whole numbers come back as floats and flags as 0 or 1. A
// row added to one switch has to be added to the other.
float UIArpeggiatorView::stepValue(int row, int s) const {
    switch (row + kVolumeRow) {
        case kVolumeRow: return _stepVolumes[s];
        case kLengthRow: return static_cast<float>(_stepLengths[s]);
        case kDeltaRow: return static_cast<float>(_stepDeltas[s]);
        case kNoteRow: return static_cast<float>(_stepNotes[s]);
        case kSlideRow: return _stepSlides[s] ? 1.0f : 0.0f;
        case kHoldRow: return _stepHolds[s] ? 1.0f : 0.0f;
        case kNote2Row: return static_cast<float>(_stepNotes2[s]);
        case kNote3Row: return static_cast<float>(_stepNotes3[s]);
        case kNote4Row: return static_cast<float>(_stepNotes4[s]);
        default: return 0.0f;
    }
}

void UIArpeggiatorView::storeStepValue(int row, int s, float v) {
    // The cast cuts towards zero, so 2.9 is stored as 2. Volumes keep their fraction, and slide
    // and hold are on for anything above 0.
    const int whole = static_cast<int>(v);
    switch (row + kVolumeRow) {
        case kVolumeRow: _stepVolumes[s] = v; break;
        case kLengthRow: _stepLengths[s] = whole; break;
        case kDeltaRow: _stepDeltas[s] = whole; break;
        case kNoteRow: _stepNotes[s] = whole; break;
        case kSlideRow: _stepSlides[s] = v > 0.0f; break;
        case kHoldRow: _stepHolds[s] = v > 0.0f; break;
        case kNote2Row: _stepNotes2[s] = whole; break;
        case kNote3Row: _stepNotes3[s] = whole; break;
        case kNote4Row: _stepNotes4[s] = whole; break;
        default: break;
    }
}

std::array<int, 4> UIArpeggiatorView::getStepNotes(int s) const {
    // Brings the step into range before it indexes the four arrays.
    s = Clip(s);
    return {_stepNotes[s], _stepNotes2[s], _stepNotes3[s], _stepNotes4[s]};
}

// Accepts the index of any step of any row, not just the tags in the list, and works out the row
// and step from it. This relies on the nine rows lying back to back in the parameter list,
// kMaxSteps apart and in the order of kTags: first + 2 x kMaxSteps + 5 is row 2, step 5.
void UIArpeggiatorView::setControlTag(int tag) {
    UIBaseControl::setControlTag(tag);
    const int first = firstIndexOfRow(0);
    // Tags outside the step block are left as the base class has set them; _currentStep keeps its
    // former value for these.
    if (first < 0 || tag < first || tag >= first + kStepRows * kMaxSteps) return;
    const int row = (tag - first) / kMaxSteps;
    _currentParameterIndex = kVolumeRow + row;
    _currentStep = (tag - first) % kMaxSteps;
    // Set to this step's own value, since the row's slot in _controlValues stands for step 0 only.
    _controlValue = stepValue(row, _currentStep);
}

void UIArpeggiatorView::setControlValue(float value) {
    // Every value is applied, an equal one too: a step's row shares the value slot of its row.
    _controlValue = value;
    // The slot is written for ordinary parameters and for step 0. Writing step 5's value there
    // would make it pass for step 0's.
    if (_currentParameterIndex >= 0 && _currentParameterIndex < _numberOfTags &&
        (_currentParameterIndex < kVolumeRow || _currentStep == 0)) {
        _controlValues[static_cast<size_t>(_currentParameterIndex)] = value;
    }
    if (_currentParameterIndex >= kVolumeRow && _currentParameterIndex < kVolumeRow + kStepRows) {
        storeStepValue(_currentParameterIndex - kVolumeRow, _currentStep, value);
    } else if (_currentParameterIndex == kState) {
        const int v = static_cast<int>(value);
        // Acts on the change of state, not on the state: entering the record state starts a
        // recording, leaving it stops one, and a repeated value does neither.
        if (v == kRecordState && _nLastArpState != kRecordState) {
            // Stored before startRecording(), which comes back into this method through writeTag()
            // and notifies the controller. Should the record state arrive again meanwhile, it no
            // longer counts as a change.
            _nLastArpState = v;
            startRecording();
        } else if (v != kRecordState && _nLastArpState == kRecordState) {
            _nLastArpState = v;
            stopRecording();
        } else {
            _nLastArpState = v;
        }
    }
    setNeedsDisplay();
}

// The tag goes first, because setControlValue() stores by the current row and step, and the
// controller is told last, when both are in place. Afterwards the view is left pointing at the
// written step, which callers that depend on _currentStep have to allow for.
void UIArpeggiatorView::write(int row, int step, float value) {
    const int first = firstIndexOfRow(row);
    // A row without a tag is skipped without storing anything.
    if (first < 0) return;
    setControlTag(first + step);
    setControlValue(value);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UIArpeggiatorView::writeTag(int position, float value) {
    if (position >= _numberOfTags) return;
    setControlTag(_controlTags[static_cast<size_t>(position)]);
    setControlValue(value);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UIArpeggiatorView::attachedToMultiview() {
    setHidden(false);
    // Shown again, the view starts from the left end of the sequence, not from where it was last
    // scrolled.
    _nFirstGridIndex = 0;
    setNeedsDisplay();
}

bool UIArpeggiatorView::isBlackKey(int note) {
    // The second modulo handles notes below the reference, for which % gives a negative result: -2
    // becomes 10, a black key.
    const int k = ((note % 12) + 12) % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

// ---- grid ----

int UIArpeggiatorView::getTotalNumberOfGrids() const {
    // Tested before lastStep() is used, because a value between -1 and 0 would be cut to 0 there
    // and count as one step.
    const float arns = _numberOfTags > kLastStep ? _controlValues[kLastStep] : 0.0f;
    if (arns < 0.0f) return 0;
    int total = 0;
    // A stored length of 0 is one grid cell. Lengths 0, 3 and 1 take 1 + 4 + 2 = 7 cells.
    for (int s = 0; s <= lastStep(); ++s) total += _stepLengths[s] + 1;
    return total;
}

// Walks the steps until the cell falls inside one. With lengths 0, 3 and 1, cells 1 to 4 belong to
// step 1, cells 5 and 6 to step 2, and cell 7 gives -1.
int UIArpeggiatorView::getGridStepIndex(int grid) const {
    if (grid < 0) return -1;
    int start = 0;
    for (int s = 0; s <= lastStep(); ++s) {
        const int end = start + _stepLengths[s] + 1;
        if (grid >= start && grid < end) return s;
        start = end;
    }
    return -1;
}

// The first cell of a step, the reverse of getGridStepIndex(): with lengths 0, 3 and 1, step 2
// starts at cell 5. A step of 0 or less gives 0.
int UIArpeggiatorView::getStepGridIndex(int step) const {
    int start = 0;
    for (int s = 0; s < std::min(step, kMaxSteps); ++s) start += _stepLengths[s] + 1;
    return start;
}

// Works out the whole layout from the current values, and is called by drawing, by a press and by
// a tap before they use any rectangle. The step rectangles and the row helpers are out of date
// after a change of mode, length or scroll position until it runs again.
void UIArpeggiatorView::calculateRects() {
    const CGRect b = bounds();
    const double x = b.origin.x, y = b.origin.y, W = b.size.width, H = b.size.height;
    const double t = _look.stepNoteTextHeight, w = _look.stepNoteTextWidth;
    _nNumberOfSteps = static_cast<int>(_numberOfTags > kLastStep ? _controlValues[kLastStep] : 0.0f);
    const int mode = static_cast<int>(_numberOfTags > kMode ? _controlValues[kMode] : 0.0f);
    _sequenceVisible = mode == kStepChordMode;
    _deltasVisible = mode == kSequenceMode;
    _slideVisible = mode != kChordMode;
    // Without the slide strip its height is 0, and the grid gains that row.
    const double s = _slideVisible ? t : 0.0;

    // From top to bottom come step numbers, grid, slide and hold. With a height of 300, a text
    // height of 12 and the slide strip shown, the grid runs from 12 to 276, slide to 288 and hold
    // to 300.
    _pianoRect = CGRectMake(x, y + t, w, H - s - 2 * t);
    _volumesRect = CGRectMake(w, y + t, W - w, H - s - 2 * t);
    _lengthsRect = _volumesRect;
    const double gl = _volumesRect.origin.x, gw = _volumesRect.size.width;
    _holdRect = CGRectMake(gl, H - t, gw, t);
    _slideRect = CGRectMake(gl, H - t - s, gw, s);
    _stepNumberRect = CGRectMake(gl, y, gw, t);
    _holdLabelRect = CGRectMake(x, _holdRect.origin.y, w, t);
    _slideLabelRect = CGRectMake(x, _slideRect.origin.y, w, s);
    _stepLabelRect = CGRectMake(x, y, w, t);

    _nTotalNumberOfGrids = getTotalNumberOfGrids();
    // A sequence that has become shorter than the scroll position is shown from its start again.
    if (_nFirstGridIndex >= _nTotalNumberOfGrids) _nFirstGridIndex = 0;
    _nFirstVisibleStep = std::max(0, getGridStepIndex(_nFirstGridIndex));
    _nVisibleGrids = std::min(_nTotalNumberOfGrids, _nMaxStepsPerPage);
    const int lastVisible = getGridStepIndex(_nFirstGridIndex + _nVisibleGrids - 1);
    // With no cells there is no last visible step to find, so the stored last step stands in,
    // limited to the arrays.
    _nLastVisibleStep = lastVisible >= 0 ? lastVisible : std::min(_nNumberOfSteps, kMaxSteps - 1);
    _scrollbarVisible = _nTotalNumberOfGrids > _nMaxStepsPerPage;

    // The rows are set up only when the mode changes. Doing it on every call would throw away the
    // vertical scroll position at each redraw.
    if (mode != _nLastArpeggiatorMode) {
        if (_deltasVisible) {
            _nNumberOfGridRows = 10;
            _nNumberOfVisibleGridRows = t > 0 ? std::min(10, static_cast<int>(_pianoRect.size.height / t)) : 10;
            _nFirstVisibleGridRowIndex = 0;
        } else if (_sequenceVisible) {
            _nNumberOfGridRows = 50;
            _nNumberOfVisibleGridRows = std::clamp(_nNumberOfKeys, 0, 50);
            // Starts with the reference row at the bottom, so the lower rows are reached by
            // scrolling.
            _nFirstVisibleGridRowIndex = kReferenceRow;
        } else {
            _nNumberOfGridRows = _nNumberOfVisibleGridRows = _nFirstVisibleGridRowIndex = 0;
        }
    }

    // Both sizes are 0 when nothing is visible, which avoids a division by zero here; code that
    // divides by them tests for that first.
    _fGridWidth = _nVisibleGrids > 0 ? static_cast<float>(gw / _nVisibleGrids) : 0.0f;
    _fGridHeight =
        _nNumberOfVisibleGridRows > 0 ? static_cast<float>(_volumesRect.size.height / _nNumberOfVisibleGridRows) : 0.0f;
    // Steps scrolled off to the left get rectangles left of the grid. With cells 20 wide and a
    // first cell of 4, the first step begins 80 to the left of the grid's edge.
    float left = static_cast<float>(gl) - _fGridWidth * static_cast<float>(_nFirstGridIndex);
    // Clears the rectangles of steps beyond the last one, which would otherwise keep their places
    // from a longer sequence.
    for (int st = 0; st < kMaxSteps; ++st) _stepRects[st] = CGRectZero;
    for (int st = 0; st <= std::min(_nNumberOfSteps, kMaxSteps - 1); ++st) {
        const float width = _fGridWidth * static_cast<float>(_stepLengths[st] + 1);
        _stepRects[st] = CGRectMake(left, _volumesRect.origin.y, width, _volumesRect.size.height);
        left += width;
    }
    _nLastArpeggiatorMode = mode;
}

// Rows are counted upwards while y grows downwards, so the first visible row ends at the grid's
// lower edge and each higher row lies one cell height above it.
double UIArpeggiatorView::rowBottom(int r) const {
    return CGRectGetMaxY(_volumesRect) -
           static_cast<double>(_fGridHeight) * static_cast<double>(r - _nFirstVisibleGridRowIndex);
}

CGRect UIArpeggiatorView::rowRect(int r) const {
    const double bottom = rowBottom(r);
    return CGRectMake(_pianoRect.origin.x, bottom - _fGridHeight, _pianoRect.size.width, _fGridHeight);
}

// ---- drawing ----

void UIArpeggiatorView::fillCell(CGContextRef c, double left, double top, double right, double bottom) {
    // Clipping a cell to the grid can leave its right edge at or before its left; such a cell is
    // dropped here, so callers need not check.
    if (right <= left || bottom <= top) return;
    Fill(c, _look.stepNoteForeColor, UIHelpers::GetRect(left, top, right, bottom));
}

void UIArpeggiatorView::drawBackground(CGContextRef c) {
    const CGRect b = bounds();
    Fill(c, _look.backColor, b);
    if (_look.frameColor) {
        CGContextSetStrokeColorWithColor(c, _look.frameColor->CGColor());
        CGContextSetLineWidth(c, 1);
        CGContextStrokeRect(c, b);
    }
    const UIColorPtr gridLine =
        _look.stepVolumeFrameColor ? UIHelpers::GetColor(_look.stepVolumeFrameColor, 1, 1) : nullptr;
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    for (int i = 0; i < _nVisibleGrids; ++i) {
        const double gx = gl + static_cast<double>(_fGridWidth) * i;
        Line(c, gridLine, gx, b.origin.y, gx, CGRectGetMaxY(b));
        // The number is looked up per cell, so a step four cells long shows its number, counted
        // from 1, in all four.
        const int step = getGridStepIndex(_nFirstGridIndex + i);
        if (step >= 0 && _look.stepNoteTextStyle) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", step + 1);
            _look.stepNoteTextStyle->drawText(
                text, CGRectMake(gx, _stepNumberRect.origin.y, _fGridWidth, _stepNumberRect.size.height), true);
        }
    }
    for (int r = _nFirstVisibleGridRowIndex; r < _nFirstVisibleGridRowIndex + _nNumberOfVisibleGridRows; ++r) {
        const double y = rowBottom(r);
        Line(c, _look.frameColor, _pianoRect.origin.x, y, gr, y);
    }
    Line(c, _look.frameColor, b.origin.x, _holdRect.origin.y, gr, _holdRect.origin.y);
    if (_slideVisible) Line(c, _look.frameColor, b.origin.x, _slideRect.origin.y, gr, _slideRect.origin.y);
    Line(c, _look.frameColor, b.origin.x, CGRectGetMaxY(_stepNumberRect), gr, CGRectGetMaxY(_stepNumberRect));
    if (_look.stepNoteTextStyle) {
        _look.stepNoteTextStyle->drawText("HOLD", _holdLabelRect, true);
        if (_slideVisible) _look.stepNoteTextStyle->drawText("SLIDE", _slideLabelRect, true);
        _look.stepNoteTextStyle->drawText("STEP", _stepLabelRect, true);
    }
}

void UIArpeggiatorView::drawArpeggiator(CGContextRef c) {
    const int f = _nFirstVisibleGridRowIndex, visible = _nNumberOfVisibleGridRows;
    // The limit of 10 is the size of the label array.
    for (int r = f; r < f + visible && r < 10; ++r) {
        if (_look.stepNoteTextStyle) _look.stepNoteTextStyle->drawText(kDeltaLabels[r], rowRect(r), true);
    }
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    // The steps' volumes, which a drag sets in this mode too, beneath the delta cells.
    for (int s = 0; s <= std::min(_nNumberOfSteps, kMaxSteps - 1); ++s) {
        if (isStepOnScreen(s)) drawVolumeBar(c, s, std::min(gateRight(s), gr), _volumesRect.size.height, 0.5f, 1.0f, 1);
    }
    for (int s = _nFirstVisibleStep; s <= _nLastVisibleStep && s < kMaxSteps; ++s) {
        const CGRect sr = _stepRects[s];
        const double left = sr.origin.x, right = CGRectGetMaxX(sr);
        const int row = _stepDeltas[s];
        // A delta scrolled out of the visible rows has no cell drawn, while its slide and hold
        // marks still are.
        if (row >= f && row < f + visible) {
            const double bottom = rowBottom(row);
            fillCell(c, std::max(gl, left + 1), bottom - _fGridHeight + 1, std::min(gr, right - 1), bottom - 1);
        }
        const double spanRight = left + static_cast<double>(_fGridWidth) * (_stepLengths[s] + 1) - 1;
        if (_stepSlides[s]) {
            fillCell(c, left + 1, _slideRect.origin.y + 1, spanRight, CGRectGetMaxY(_slideRect) - 1);
        }
        if (_stepHolds[s]) fillCell(c, left + 1, _holdRect.origin.y, spanRight, CGRectGetMaxY(_holdRect));
    }
}

void UIArpeggiatorView::drawSequencer(CGContextRef c) {
    const int f = _nFirstVisibleGridRowIndex, visible = _nNumberOfVisibleGridRows;
    const UIColorPtr white = UIColor::whiteColor(), black = UIColor::blackColor();
    for (int r = f; r < f + visible; ++r) {
        const CGRect rr = rowRect(r);
        const bool blackKey = isBlackKey(r - kReferenceRow);
        Fill(c, UIHelpers::GetColor(blackKey ? black : white, 1, 0.75f), rr);
        const UIColorPtr frame = blackKey ? UIHelpers::GetColor(white, 1, 0.75f) : _look.frameColor;
        if (frame) {
            CGContextSetStrokeColorWithColor(c, frame->CGColor());
            CGContextSetLineWidth(c, 1);
            CGContextStrokeRect(c, CGRectInset(rr, 1, 1));
        }
        // One label per octave, counted from the reference row: 12 rows above it shows 1 and 12
        // below shows -1. The double modulo makes the test hold for rows below the reference too.
        if ((((r - kReferenceRow) % 12) + 12) % 12 == 0 && _look.stepNoteTextStyle) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", (r - kReferenceRow) / 12);
            _look.stepNoteTextStyle->drawText(text, rr, true);
        }
    }
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    for (int s = 0; s <= std::min(_nNumberOfSteps, kMaxSteps - 1); ++s) {
        if (!isStepOnScreen(s)) continue;
        const double left = _stepRects[s].origin.x, width = _stepRects[s].size.width;
        const double g = gateRight(s) - left;
        if (_stepSlides[s]) {
            fillCell(c, left + 1, _slideRect.origin.y + 1, left + width - 1, CGRectGetMaxY(_slideRect) - 1);
        }
        if (_stepHolds[s]) fillCell(c, left + 1, _holdRect.origin.y, left + width - 1, CGRectGetMaxY(_holdRect));
        const double cellLeft = std::max(gl, left + 1), cellRight = std::min(gr, left + g - 1);
        const int lanes[4] = {_stepNotes[s], _stepNotes2[s], _stepNotes3[s], _stepNotes4[s]};
        for (int k = 0; k < 4; ++k) {
            const int row = lanes[k];
            // In the second to fourth lanes 0 means no note, so row 0 is never drawn for them. The
            // first lane is exempt and shows its 0 as row 0 when that row is in view.
            if (k > 0 && row < std::max(f, 1)) continue;
            if (row < f || row >= f + visible) continue;
            const double bottom = rowBottom(row);
            if (k == 0) {
                fillCell(c, cellLeft, bottom - _fGridHeight + 1, cellRight, bottom - 1);
            } else {
                fillCell(c, cellLeft, bottom - _fGridHeight, cellRight, bottom);
            }
        }
        // The step under the finger gets a stronger fill and a thicker, brighter frame while it is
        // edited.
        const bool touched = isEditing() && s == _mouseStepIndex;
        // In this mode a full volume is one row high, so the bars stay clear of most of the note
        // rows; the other two modes use the height of the whole grid.
        drawVolumeBar(c, s, std::min(left + g, gr), _fGridHeight, touched ? 0.75f : 0.5f, touched ? 1.25f : 1.0f,
                      touched ? 2 : 1);
    }
}

bool UIArpeggiatorView::isStepOnScreen(int s) const {
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    const double left = _stepRects[s].origin.x, right = CGRectGetMaxX(_stepRects[s]);
    return (left >= gl && left <= gr) || (right >= gl && right <= gr);
}

// Where the step's sound ends: its width times the duration, or the full width if it is held. A
// step at 100, 40 wide, ends at 120 with a duration of 0.5 and at 140 when held.
double UIArpeggiatorView::gateRight(int s) const {
    const float duration = _numberOfTags > kDuration ? _controlValues[kDuration] : 1.0f;
    return _stepRects[s].origin.x + _stepRects[s].size.width * (_stepHolds[s] ? 1.0 : duration);
}

void UIArpeggiatorView::drawVolumeBar(CGContextRef c, int s, double right, double height, float fillAlpha,
                                      float frameIntensity, int lineWidth) {
    const double left = std::max(_stepRects[s].origin.x, _volumesRect.origin.x);
    // Nothing is left of the bar once it has been clipped to the grid's left edge.
    if (right <= left) return;
    const double bottom = CGRectGetMaxY(_volumesRect);
    const CGRect bar = UIHelpers::GetRect(left, bottom - _stepVolumes[s] * height, right, bottom);
    if (_look.stepVolumeForeColor) Fill(c, UIHelpers::GetColor(_look.stepVolumeForeColor, 1, fillAlpha), bar);
    if (_look.stepVolumeFrameColor) {
        CGContextSetStrokeColorWithColor(c,
                                         UIHelpers::GetColor(_look.stepVolumeFrameColor, frameIntensity, 1)->CGColor());
        CGContextSetLineWidth(c, lineWidth);
        CGContextStrokeRect(c, bar);
    }
}

void UIArpeggiatorView::drawPlain(CGContextRef c) {
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    for (int s = 0; s <= std::min(_nNumberOfSteps, kMaxSteps - 1); ++s) {
        if (!isStepOnScreen(s)) continue;
        const double r = std::min(gateRight(s), gr);
        // Without rows the bars take the grid's whole height, as a drag sets them.
        drawVolumeBar(c, s, r, _volumesRect.size.height, 1.0f, 1.0f, 1);
        const double cellLeft = std::max(_stepRects[s].origin.x + 1, gl);
        if (_stepSlides[s]) fillCell(c, cellLeft, _slideRect.origin.y + 1, r, CGRectGetMaxY(_slideRect) - 1);
        if (_stepHolds[s]) fillCell(c, cellLeft, _holdRect.origin.y, r, CGRectGetMaxY(_holdRect));
    }
}

void UIArpeggiatorView::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    // Comes first because everything drawn below reads the rectangles and the visibility flags set
    // here.
    calculateRects();
    // Antialiasing is off for the background alone, so its one-pixel lines stay sharp.
    CGContextSetShouldAntialias(c, false);
    drawBackground(c);
    CGContextSetShouldAntialias(c, true);
    if (_deltasVisible) {
        drawArpeggiator(c);
    } else if (_sequenceVisible) {
        drawSequencer(c);
    } else {
        drawPlain(c);
    }
    const int h = _highlightedStepIndex;
    // The highlighted step comes from a MIDI message, so it is checked against the arrays before
    // it serves as an index, and against the sequence's length because that may have shrunk since.
    if (h >= 0 && h < kMaxSteps && h >= _nFirstVisibleStep && h <= std::min(_nNumberOfSteps, kMaxSteps - 1)) {
        const CGRect sr = _stepRects[h];
        const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
        if (sr.origin.x >= gl && sr.origin.x <= gr) {
            const CGRect b = bounds();
            Fill(c, UIHelpers::GetColor(UIColor::whiteColor(), 0.5f, 0.5f),
                 UIHelpers::GetRect(sr.origin.x, b.origin.y, std::min(gr, CGRectGetMaxX(sr)), CGRectGetMaxY(b)));
        }
    }
}

// ---- MIDI and recording ----

bool UIArpeggiatorView::processMidiMessage(int16_t message, int16_t, int16_t data1, int16_t data2, int16_t layerIndex,
                                           int16_t arpStep, float songPosition) {
    // Messages of any other layer are left alone and reported as not handled.
    if (layerIndex != 0) return false;
    if (_isRecording) {
        // A note-on of velocity 0 is a note-off, whoever sent it.
        if (message == 9 && data2 > 0) {
            recordNoteOn(data1, data2, songPosition);
        } else if (message == 8 || message == 9) {
            recordNoteOff(data1, songPosition);
        }
        return true;
    }
    // A note-on moves the highlight to the step that sounded. Messages for the step already
    // highlighted change nothing, which saves a redraw for each further note of a chord.
    if (message == 9 && arpStep != _highlightedStepIndex) {
        _highlightedStepIndex = arpStep;
        const int grid = getStepGridIndex(arpStep);
        // When the playing step starts outside the page, the page jumps so that this step comes
        // first: with 16 cells shown from 0, a step starting at cell 16 moves the page to 16. The
        // minimum of 1 covers the time before the first layout.
        if (grid < _nFirstGridIndex || grid >= _nFirstGridIndex + std::max(1, _nVisibleGrids)) _nFirstGridIndex = grid;
        setNeedsDisplay();
    } else if (message == 8 && _highlightedStepIndex != -1) {
        _highlightedStepIndex = -1;
        setNeedsDisplay();
    }
    return true;
}

void UIArpeggiatorView::startRecording() {
    _highlightedStepIndex = 0;
    _currentStep = 0;
    _recordingStepIndex = 0;
    _nFirstGridIndex = 0;
    _nFirstVisibleStep = 0;
    // The -1 here tells recordNote() that there is no earlier step whose length it should settle,
    // and the -1 below that the next note is the reference for all the others.
    _lastStepIndex = -1;
    _nFirstRecordedNoteNumber = -1;
    _numberOfPlayingNotes = 0;
    // Recorded times are kept in beats from the first note, not from the start of the song.
    _firstNoteOnBeats = _currentNoteOnBeats = _lastNoteOnBeats = _lastNoteOffBeats = 0.0;
    _isRecording = true;
    // A preset whose play mode is 2 keeps its arpeggiator mode while recording.
    if (_numberOfTags > kPlayMode && static_cast<int>(_controlValues[kPlayMode]) != 2) writeTag(kMode, 2.0f);
    setNeedsDisplay();
}

// The steps need no finishing here, since their values were written as the notes came in.
void UIArpeggiatorView::stopRecording() {
    _highlightedStepIndex = -1;
    _isRecording = false;
    setNeedsDisplay();
}

void UIArpeggiatorView::recordNoteOn(int note, int velocity, double position) {
    // External MIDI holds more keys than the list has room for: the surplus is not recorded.
    if (_numberOfPlayingNotes >= kMaxHeldNotes) return;
    const auto n = static_cast<uint16_t>(note);
    int at = 0;
    while (at < _numberOfPlayingNotes && _arrPlayingNotes[at] <= n) ++at;
    // Keeps the held notes in ascending order by shifting the higher ones up, from the end so that
    // none is overwritten. With 60 and 67 held, 64 goes in between. A note held twice is entered
    // twice.
    for (int i = _numberOfPlayingNotes; i > at; --i) _arrPlayingNotes[i] = _arrPlayingNotes[i - 1];
    _arrPlayingNotes[at] = n;
    // Counted before recordNote() is called, because that method picks the lane by the number of
    // notes held, the new one included.
    ++_numberOfPlayingNotes;
    recordNote(note, velocity, position);
}

void UIArpeggiatorView::recordNoteOff(int note, double position) {
    const auto n = static_cast<uint16_t>(note);
    int at = 0;
    while (at < _numberOfPlayingNotes && _arrPlayingNotes[at] != n) ++at;
    // A release whose press was not listed, such as a key already down when recording began or one
    // beyond the list's room, must not end the step.
    if (at == _numberOfPlayingNotes) return;
    for (int i = at + 1; i < _numberOfPlayingNotes; ++i) _arrPlayingNotes[i - 1] = _arrPlayingNotes[i];
    --_numberOfPlayingNotes;
    // A step ends only when the last key is up, so notes that overlap are gathered into one step
    // as a chord.
    if (_numberOfPlayingNotes > 0) return;
    _lastNoteOffBeats = position - _firstNoteOnBeats;
    // Sets the length from the first note's start to this release. If a next note follows after a
    // gap, recordNote() extends the step up to that note.
    updateRecordedNoteLength(_recordingStepIndex, _currentNoteOnBeats, _lastNoteOffBeats);
    incrementNumberOfSteps();
}

void UIArpeggiatorView::recordNote(int note, int velocity, double position) {
    if (velocity <= 0) return;
    // The first note of a recording sets both the reference pitch and beat 0.
    if (_nFirstRecordedNoteNumber < 0) {
        _firstNoteOnBeats = position;
        _nFirstRecordedNoteNumber = note;
    }
    // True for the first note of a new step. Only then do the start times move on; later notes of
    // the chord keep the start of the first.
    if (_numberOfPlayingNotes == 1) {
        _lastNoteOnBeats = _currentNoteOnBeats;
        _currentNoteOnBeats = position - _firstNoteOnBeats;
        // Stretches the previous step to the start of this one, so a rest between two notes
        // becomes part of the earlier step and the timing adds up.
        if (_lastStepIndex >= 0) updateRecordedNoteLength(_lastStepIndex, _lastNoteOnBeats, _currentNoteOnBeats);
        _lastStepIndex = _recordingStepIndex;
    }
    const int difference = static_cast<int16_t>(note - _nFirstRecordedNoteNumber);
    // A note 4 semitones above the first goes 4 rows above the reference row. The limits leave out
    // row 0, which stands for an empty lane, and stop at the highest of the 50 rows.
    const auto row = static_cast<float>(std::clamp(difference + kReferenceRow, 1, 49));
    const int step = _recordingStepIndex;
    switch (_numberOfPlayingNotes) {
        // The first note clears the other three lanes and the length, so nothing from an earlier
        // pass over this step remains.
        case 1:
            write(kLengthRow - kVolumeRow, step, 0.0f);
            write(0, step, static_cast<float>(velocity) / 127.0f);
            write(kNoteRow - kVolumeRow, step, row);
            write(kNote2Row - kVolumeRow, step, 0.0f);
            write(kNote3Row - kVolumeRow, step, 0.0f);
            write(kNote4Row - kVolumeRow, step, 0.0f);
            break;
        // Further notes fill the lane given by the number of keys down. Releasing one key of a
        // held pair and pressing another makes two again, so the new note replaces the second
        // lane. A fifth key is tracked but not stored.
        case 2: write(kNote2Row - kVolumeRow, step, row); break;
        case 3: write(kNote3Row - kVolumeRow, step, row); break;
        case 4: write(kNote4Row - kVolumeRow, step, row); break;
        default: break;
    }
    setNeedsDisplay();
}

void UIArpeggiatorView::updateRecordedNoteLength(int step, double start, double end) {
    // Counts quarters of a beat, rounding at about the half. Half a beat gives 2.49, so 2 cells
    // and a stored length of 1; 0.1 beat gives 0.89, so 0; 5 beats are cut to 16 cells and stored
    // as 15.
    const int d = static_cast<int>((end - start) * 4.0 + 0.49);
    const int length = d <= 0 ? 0 : std::min(d, 16) - 1;
    // write() makes the step being measured the current one, so the former step is put back
    // afterwards.
    const int current = _currentStep;
    write(kLengthRow - kVolumeRow, Clip(step), static_cast<float>(length));
    _currentStep = current;
    // Stored directly as well, because write() returns without storing when the row has no tag.
    _stepLengths[Clip(step)] = length;
    setNeedsDisplay();
}

// Moves on to the next step and lengthens the sequence if the recording has reached its end. With
// the last step at 3, finishing step 3 raises the last step to 4 and goes on there; finishing step
// 1 only moves to step 2, over what is already in the sequence.
void UIArpeggiatorView::incrementNumberOfSteps() {
    const int r = _recordingStepIndex;
    int next = r + 1;
    if (r >= static_cast<int>(_controlValues[kLastStep])) {
        if (r <= 30) {
            writeTag(kLastStep, static_cast<float>(r + 1));
        } else {
            // At the top of the range the last step stays at 31 and recording continues from step
            // 0, overwriting the beginning.
            writeTag(kLastStep, 31.0f);
            next = 0;
        }
    }
    _nNumberOfSteps = static_cast<int>(_controlValues[kLastStep]);
    // A sequence shorter than the recording wraps at its own end, never past the step arrays.
    if (next >= kMaxSteps) next = 0;
    _recordingStepIndex = next;
    _highlightedStepIndex = next;
    setNeedsDisplay();
}

// ---- touch ----

int UIArpeggiatorView::getScrollTypeFromPoint(CGPoint p) const {
    if (CGRectContainsPoint(_pianoRect, p)) return kScrollLabels;
    if (CGRectContainsPoint(_stepNumberRect, p)) return kScrollStepNumbers;
    if (CGRectContainsPoint(_volumesRect, p)) return kScrollGrid;
    // The hold and slide strips and the corner labels end up here: pressing them starts neither a
    // scroll nor a drag. The two strips are switched by handleSingleTap() when the touch ends.
    return kScrollNone;
}

int UIArpeggiatorView::getStepIndexFromPoint(CGPoint p) const {
    const double gl = _volumesRect.origin.x, gr = CGRectGetMaxX(_volumesRect);
    // There is deliberately no test for the lower edge of the grid, so that a point in the slide
    // and hold strips beneath it also finds its step.
    if (p.x < gl || p.x > gr || p.y < _volumesRect.origin.y) return -1;
    for (int s = 0; s <= std::min(lastStep(), kMaxSteps - 1); ++s) {
        const CGRect r = _stepRects[s];
        // Both edges count, so a point on the border of two steps goes to the earlier one.
        if (p.x >= r.origin.x && p.x <= CGRectGetMaxX(r)) return s;
    }
    return -1;
}

void UIArpeggiatorView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    if (touch == nullptr) return;
    // Values may have changed since the last draw, and the hit tests below need the current
    // layout.
    calculateRects();
    const CGPoint p = touch->locationInView(this);
    _touchDownPoint = p;
    _touchDownTime = CACurrentMediaTime();
    // The scroll positions at the press are kept, because positionChanged() works from the total
    // distance and not from the last move.
    _firstGridAtDown = _nFirstGridIndex;
    _firstRowAtDown = _nFirstVisibleGridRowIndex;
    _scrollType = getScrollTypeFromPoint(p);
    _scrolling = false;
    _mouseStepIndex = -1;
    if (_scrollType == kScrollGrid) {
        const int s = getStepIndexFromPoint(p);
        if (s >= 0) {
            _mouseStepIndex = s;
            // The volume of the step becomes the current parameter before the edit is opened. A
            // touch on the grid is taken for a volume drag until touchesEnded() finds that it was
            // a click.
            setControlTag(firstIndexOfRow(0) + s);
            beginEdit();
            _dragStartValue = _stepVolumes[s];
        }
    } else if (_scrollType == kScrollLabels || _scrollType == kScrollStepNumbers) {
        _scrolling = true;
    }
}

void UIArpeggiatorView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) positionChanged(touch->locationInView(this));
}

void UIArpeggiatorView::positionChanged(CGPoint p) {
    const CGPoint p0 = _touchDownPoint;
    if (_scrollType == kScrollStepNumbers) {
        if (!(_fGridWidth > 0.0f)) return;
        // Whole cells only, cut towards zero. With cells 20 wide, 50 pixels to the right is 2
        // cells, so a page that began at cell 4 begins at 2.
        const int moved = static_cast<int>((p.x - p0.x) * (1.0 / _fGridWidth));
        const int first = std::clamp(_firstGridAtDown - moved, 0, std::max(0, _nTotalNumberOfGrids - _nVisibleGrids));
        if (first != _nFirstGridIndex) {
            _nFirstGridIndex = first;
            setNeedsDisplay();
        }
    } else if (_scrollType == kScrollLabels) {
        if (!(_fGridHeight > 0.0f)) return;
        // The sign is the reverse of the horizontal scroll because rows count upwards: dragging
        // the labels down brings higher rows into view.
        const int moved = static_cast<int>((p.y - p0.y) * (1.0 / _fGridHeight));
        const int first =
            std::clamp(_firstRowAtDown + moved, 0, std::max(0, _nNumberOfGridRows - _nNumberOfVisibleGridRows));
        if (first != _nFirstVisibleGridRowIndex) {
            _nFirstVisibleGridRowIndex = first;
            setNeedsDisplay();
        }
    } else if (_scrollType == kScrollGrid && _mouseStepIndex >= 0 && _volumesRect.size.height > 0) {
        // The grid's full height is the full range of 0 to 1, upwards being louder. In a grid 264
        // high, 66 pixels up adds 0.25. Returning to the starting point gives back the starting
        // value.
        const double v = std::clamp(_dragStartValue + (p.y - p0.y) * (-1.0 / _volumesRect.size.height), 0.0, 1.0);
        // Set again on every move, since recording or a change from elsewhere may have made
        // another parameter current in the meantime.
        setControlTag(firstIndexOfRow(0) + _mouseStepIndex);
        setControlValue(static_cast<float>(v));
        if (_controller != nullptr) _controller->onControlValueChanged(this);
    }
}

void UIArpeggiatorView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    UITouch* touch = touches.anyObject();
    // If the set holds no touch, the end is taken to be where the press began.
    const CGPoint p = touch != nullptr ? touch->locationInView(this) : _touchDownPoint;
    if (UIHelpers::IsClick(CACurrentMediaTime() - _touchDownTime, _touchDownPoint, p)) {
        // The volume edit opened by the press is dropped before the tap is handled, because
        // handleSingleTap() opens an edit of its own for a different parameter.
        cancelEdit();
        handleSingleTap(p);
    } else {
        endEdit();
    }
    _scrolling = false;
    _mouseStepIndex = -1;
    setNeedsDisplay();
}

void UIArpeggiatorView::touchesCancelled(const UITouchSet&, UIEvent*) {
    cancelEdit();
    _scrolling = false;
    _mouseStepIndex = -1;
    setNeedsDisplay();
}

void UIArpeggiatorView::handleSingleTap(CGPoint p) {
    _scrolling = false;
    calculateRects();
    const int s = getStepIndexFromPoint(p);
    if (s < 0) return;
    _mouseStepIndex = s;
    int target = -1;
    // The visibility test is needed because a hidden strip still has a rectangle of height 0,
    // whose edge could be hit. A point on the edge shared by the two strips goes to slide.
    if (_slideVisible && p.y >= _slideRect.origin.y && p.y <= CGRectGetMaxY(_slideRect)) {
        target = kSlideRow;
    } else if (p.y >= _holdRect.origin.y && p.y <= CGRectGetMaxY(_holdRect)) {
        target = kHoldRow;
    }
    if (target >= 0) {
        // A tap flips the flag from its stored state.
        const bool on = target == kSlideRow ? !_stepSlides[s] : !_stepHolds[s];
        // The tag is set before beginEdit(), and the value and its notification fall between begin
        // and end, so the change reaches the controller as one finished edit of this step.
        setControlTag(firstIndexOfRow(target - kVolumeRow) + s);
        if (_controller != nullptr) _controller->beginEdit(this);
        setControlValue(on ? 1.0f : 0.0f);
        if (_controller != nullptr) {
            _controller->onControlValueChanged(this);
            _controller->endEdit(this);
        }
        return;
    }
    // Without rows, as in the plain mode, a tap on the grid does nothing.
    if (_nNumberOfVisibleGridRows <= 0 || !(_fGridHeight > 0.0f)) return;
    // Counts rows from the lower edge: with the edge at 276 and rows 12 high, y = 250 is 26 above
    // it, so row 2 of those visible. The clamp takes care of a tap on the very top edge, which
    // would come out one row too high.
    const int offset = std::clamp(static_cast<int>((CGRectGetMaxY(_volumesRect) - p.y) / _fGridHeight), 0,
                                  _nNumberOfVisibleGridRows - 1);
    const int row = _nFirstVisibleGridRowIndex + offset;
    _currentStep = s;
    if (_deltasVisible) {
        setControlTag(firstIndexOfRow(kDeltaRow - kVolumeRow) + s);
        if (_controller != nullptr) _controller->beginEdit(this);
        setControlValue(static_cast<float>(row));
        if (_controller != nullptr) {
            _controller->onControlValueChanged(this);
            _controller->endEdit(this);
        }
    } else if (_sequenceVisible) {
        std::array<int, 4> lanes = getStepNotes(s);
        int inUse = 0, matched = -1;
        for (int k = 0; k < 4; ++k) {
            // Counted before the lane is cleared below, so a note about to be removed is still
            // included.
            if (lanes[k] > 0) ++inUse;
            if (lanes[k] == row) {
                lanes[k] = 0;
                matched = k;
            }
        }
        if (matched < 0) {
            // All four lanes are taken and the tapped row is none of them, so the tap is ignored
            // and no note is displaced.
            if (inUse >= 4) return;
            // The number of lanes in use is also the index of the first free one, which holds only
            // while the notes are packed at the front.
            lanes[static_cast<size_t>(inUse)] = row;
        } else if (matched <= 2) {
            // Closes the gap to keep the notes packed: tapping 29 in lanes 25, 29, 32, 0 leaves
            // 25, 32, 0, 0. A match in the last lane has no gap to close.
            for (int j = matched + 1; j < 4; ++j) lanes[j - 1] = lanes[j];
            lanes[3] = 0;
        }
        static constexpr int kLaneRows[4] = {kNoteRow, kNote2Row, kNote3Row, kNote4Row};
        setControlTag(firstIndexOfRow(kNoteRow - kVolumeRow) + s);
        if (_controller != nullptr) _controller->beginEdit(this);
        // All four lanes are written, since a removal may have shifted several, and a single begin
        // and end encloses them.
        for (int k = 0; k < 4; ++k) write(kLaneRows[k] - kVolumeRow, s, static_cast<float>(lanes[k]));
        if (_controller != nullptr) _controller->endEdit(this);
    }
}
