// The on-screen keyboard: keys laid out from skin images as a piano or as a row of equal keys, the
// keys of the current scale marked, pressed keys shown, its own and those the engine plays.
#include "ui/views/UIPianoView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Turns touches into a list of playing notes and the MIDI messages that go with them, and draws
// the keyboard from that list. The list is a set of parallel arrays in order of arrival, with a
// reverse index from note number to list position; touches and processMidiMessage both feed it.
// calculateNoteRects lays out the keys, and both drawing and hit testing read its rectangles, so
// it has to run before either. Bound parameters arrive through setControlValue or are read by
// setting() at the moment of use.
constexpr int kNoteOff = 0x80, kNoteOn = 0x90, kPolyAftertouch = 0xA0, kControlChange = 0xB0, kChannelAftertouch = 0xD0,
              kPitchBend = 0xE0;
// getNextMidiChannel hands these out as 1 to 10 in the zero-based channel bits of the status byte,
// so channel 0 is never given to an MPE note.
constexpr int kMpeChannels = 10;

// The touch's id in the list; 0 stays free for the notes shown from the engine.
uint32_t TouchId(const UITouch* touch) { return static_cast<uint32_t>(touch->touchId()) + 1u; }

}  // namespace

// The order is fixed by the position constants in the class: an entry's place here is the index
// used for _controlValues and by setting().
const char* const UIPianoView::kTags[kNumberOfTags] = {"KYBH", "MICN", "MPEM", "KYBX", "KYBY", "KYBO", "KYBS",
                                                       "GSCL", "PSCL", "GSRN", "GSKM", "skbm", "KYVS"};

// The order of the steps matters: the strips are scaled before calculateKeyWidths measures them,
// and _maxOctave is known before setFirstOctave limits the octave by it.
UIPianoView::UIPianoView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                         int numberOfTags, UIEditorInterface* editor, std::string viewName, SPianoLook look)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _look(std::move(look)) {
    const CGSize size = bounds().size;
    const UIImageListPtr& c = _look.keyImages[0];
    for (size_t j = 0; j < 12; ++j) {
        const UIImageListPtr& strip = _look.keyImages[j];
        if (!strip || _look.imageStretch == 0 || strip->getImageHeight() <= 0) {
            _keyImages[j] = strip;
        } else if (_look.imageStretch == 1) {
            // Heights in the art's proportion: the white keys take the view's height and the black
            // ones stay as much shorter as they are drawn.
            const double scale = c && c->getImageHeight() > 0 ? size.height / c->getImageHeight() : 1.0;
            // Example: in a view 200 high with C art 100 high the scale is 2, so a black strip 60
            // high becomes 120 high while its width stays as drawn.
            _keyImages[j] = UIImageList::initWithImageList(
                *strip, strip->getImageWidth(), static_cast<int>(std::lround(strip->getImageHeight() * scale)));
        } else {
            // Both sides take the C strip's scale and are cut to whole numbers: at 1.5 a strip of
            // 25 by 61 becomes 37 by 91.
            const double scale = c && c->getImageHeight() > 0 ? size.height / c->getImageHeight() : 1.0;
            _keyImages[j] = UIImageList::initWithImageList(*strip, static_cast<int>(strip->getImageWidth() * scale),
                                                           static_cast<int>(strip->getImageHeight() * scale));
        }
    }
    // Slot 12 is the C that closes an octave; it shares the strip of slot 0.
    _keyImages[12] = _keyImages[0];
    calculateKeyWidths();
    const double octave = octaveWidth();
    // The fewer octaves fit in the view, the further it may start: a width of 1000 with octaves of
    // 250 shows four, which gives 12 - 4 = 8.
    if (octave > 0) _maxOctave = static_cast<int>(12.0 - std::floor(size.width / octave + 0.5));
    // -1 means not playing. Left at zero, each note would look as if it were playing at list
    // position 0.
    _playingNoteNumberIndex.fill(-1);
    // The layout follows the bound mapping from the start, not only after its first change.
    updateScale(kPresetMapping, setting(kPresetMapping));
    setFirstOctave(2);
    setOpaque(true);
    setMultipleTouchEnabled(true);
    setClipsToBounds(false);
    _isMidiListener = true;
    if (_controller != nullptr) _controller->addMidiListener(this);
}

UIPianoView::~UIPianoView() {
    // Pairs with the registration in the constructor, so that no message is delivered to a
    // destroyed view.
    if (_controller != nullptr) _controller->removeMidiListener(this);
}

// A position beyond the tags given to the view reads as 0, so a view with fewer tags behaves as if
// that option were off.
int UIPianoView::setting(int position) const {
    return position < _numberOfTags ? static_cast<int>(_controlValues[static_cast<size_t>(position)]) : 0;
}

// Without key positions in the look an octave is twelve equal keys, each as wide as the C strip
// or, with no strip, a quarter of the height: 200 high gives 12 * 50 = 600.
double UIPianoView::octaveWidth() const {
    const double width = _look.keyLefts[12] - _look.keyLefts[0];
    if (width > 0) return width;
    return 12.0 * (imageWidth(0) > 0 ? imageWidth(0) : std::trunc(bounds().size.height) / 4);
}

double UIPianoView::whiteKeyHeight() const {
    return _keyImages[0] ? _keyImages[0]->getImageHeight() : bounds().size.height;
}

double UIPianoView::blackKeyHeight() const {
    return _keyImages[1] ? _keyImages[1]->getImageHeight() : whiteKeyHeight() * 0.6;
}

void UIPianoView::calculateKeyWidths() {
    // One skin's key art serves keyboards of other pitches: a white key spans the place up to the
    // next white key, so white keys touch whatever width the art has, and a black key keeps the
    // art's width in proportion to the white key's.
    const double octave = _look.keyLefts[12] - _look.keyLefts[0];
    const double pitch = octave / 7.0, white = imageWidth(0);
    for (int j = 0; j < 12; ++j) {
        const auto k = static_cast<size_t>(j);
        if (octave <= 0) {
            _keyWidths[k] = imageWidth(j);
        } else if (isBlackKey(j)) {
            // Example: an octave of 280 has a white pitch of 40; with white art 50 wide and black
            // art 30 wide the black key becomes 30 * 40 / 50 = 24. Without white art it is 0.6 of
            // the pitch, also 24 here.
            _keyWidths[k] = white > 0 ? std::round(imageWidth(j) * pitch / white) : std::round(pitch * 0.6);
        } else {
            // From C the search passes C sharp and stops at D; from B it stops at 12, the left
            // edge of the next C.
            int next = j + 1;
            while (next < 12 && isBlackKey(next)) ++next;
            _keyWidths[k] = _look.keyLefts[static_cast<size_t>(next)] - _look.keyLefts[k];
        }
    }
    _keyWidths[12] = _keyWidths[0];
}

int UIPianoView::imageWidth(int j) const {
    const UIImageListPtr& strip = _keyImages[static_cast<size_t>(j)];
    return strip ? strip->getImageWidth() : 0;
}

// _currentParameterIndex tells which tag the value belongs to. The horizontal and vertical modes
// have no case here because the touch methods read them through setting() when they need them.
void UIPianoView::setControlValue(float value) {
    UIBaseControl::setControlValue(value);
    const auto v = static_cast<int>(value);
    switch (_currentParameterIndex) {
        case kHold: setKeyboardHold(v > 0); break;
        case kMidiChannel: setMidiChannel(v); break;
        case kMpe: setMPEEnabled(v > 0); break;
        case kFirstOctave: setFirstOctave(v); break;
        case kVelocityFromPosition: setVelocitySensitive(v > 0); break;
        case kGlobalScale:
        case kPresetScale:
        case kGlobalMapping:
        case kPresetMapping: updateScale(_currentParameterIndex, value); break;
        default: break;
    }
    setNeedsDisplay();
}

void UIPianoView::updateScale(int position, float value) {
    const float globalScale = position < _numberOfTags ? _controlValues[kGlobalScale] : 0.0f;
    const float presetScale = _numberOfTags > kPresetScale ? _controlValues[kPresetScale] : 0.0f;
    int index = -1;
    if (position == kGlobalScale) {
        // A global scale of 0 means that the preset's scale applies, and other values count from
        // 1: global 3 asks for marks 2, while global 0 with preset 5 asks for marks 5.
        index = static_cast<int>(value) == 0 && presetScale >= 0 ? static_cast<int>(presetScale)
                                                                 : static_cast<int>(value) - 1;
    } else if (position == kPresetScale && globalScale == 0.0f) {
        // The preset's scale matters here only while no global scale overrides it.
        index = static_cast<int>(value);
    }
    // A negative index or a failed lookup leaves the earlier marks in place. The constructor's
    // call takes this path, as a change of mapping asks for no new marks.
    if (index >= 0 && _controller != nullptr) {
        UIEditorInterface::SScaleKeyMarks marks;
        if (_controller->getScaleKeyMarks(index, marks)) {
            _scale = marks;
            _hasScale = true;
        }
    }
    // The mapping follows the same precedence as the scale, and is worked out again on each call
    // because a change of scale can switch which mapping counts.
    _keyboardMappingType = globalScale > 0.0f ? setting(kGlobalMapping) : setting(kPresetMapping);
}

// The stored index is one above the octave's label: octave 2 becomes index 3, whose first key is
// note 36, drawn as C2. Any scrolling is undone, so the chosen octave stands at the left edge.
void UIPianoView::setFirstOctave(int octave) {
    _scrollOffset = 0.0;
    _firstOctaveIndex = std::min(_maxOctave, octave) + 1;
    setNeedsDisplay();
}

// The offset is added to the first octave in the layout, so it moves the view without changing the
// chosen octave or the scroll position.
void UIPianoView::setOctaveOffset(int offset) {
    if (offset == _octaveOffset) return;
    _octaveOffset = offset;
    setNeedsDisplay();
}

// Switching on restarts the channel rotation. Notes already playing keep the channel stored with
// them, so their note-offs still match.
void UIPianoView::setMPEEnabled(bool on) {
    _mpeEnabled = on;
    if (on) _mpeCounter = 1;
}

// While hold is on, lifting a finger releases nothing, so the latched notes have to be ended here
// when it goes off.
void UIPianoView::setKeyboardHold(bool on) {
    const bool was = _keyboardHold;
    _keyboardHold = on;
    if (was && !on) {
        removeAllNotes();
        setNeedsDisplay();
    }
}

// The second addition keeps negative notes in range: -2 gives 10, a black key, where a plain
// remainder would give -2.
bool UIPianoView::isBlackKey(int note) {
    const int k = ((note % 12) + 12) % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

// Scales of twelve or more degrees mark nothing. Otherwise a table entry of 0 or more marks the
// key, and the mapping type chooses the table.
bool UIPianoView::isScaleKey(int note) const {
    if (!_hasScale || _scale.numberOfDegrees > 11 || note < 0 || note >= kMaxNotes) return false;
    const int32_t* table = _keyboardMappingType == 1 ? _scale.pianoKeyDegrees : _scale.periodRoots;
    return table != nullptr && table[note] >= 0;
}

// ---- geometry ----

void UIPianoView::calculateNoteRects() {
    const CGRect b = bounds();
    const double x = b.origin.x, y = b.origin.y, H = b.size.height;
    const int F = _firstOctaveIndex, O = _octaveOffset;
    const double S = _scrollOffset;
    // Notes beyond the range a layout fills keep an empty rectangle, which the search for visible
    // keys below skips.
    _noteRects.fill(CGRectZero);
    // The keys stretch or narrow a little so that the view's width ends at the boundary of two white
    // keys nearest to it: the keyboard ends on a whole key at the right edge.
    const double W = b.size.width;
    // Example: with white keys 40 wide and a view of 310, the boundaries 280 and 320 are compared;
    // 320 is nearer, so the keys shrink by 310 / 320. On a tie the smaller boundary stays, and a
    // boundary that is not positive leaves the size alone.
    auto fit = [W](const std::function<double(int)>& boundary) {
        double best = 0.0;
        for (int m = 1; m < 200; ++m) {
            const double at = boundary(m);
            if (!(at > 0)) return 1.0;
            if (best <= 0 || std::abs(at - W) < std::abs(best - W)) best = at;
            if (at > W) break;
        }
        return best > 0 && W > 0 ? W / best : 1.0;
    };
    // Whole points, a rounding error short of one counting as one.
    auto point = [](double v) { return std::trunc(v + 1e-6); };
    if (_keyboardMappingType != 0) {
        const double octave = octaveWidth(), white = whiteKeyHeight(), black = blackKeyHeight();
        // Art used as drawn stands on the bottom edge: white keys 180 high in a view of 200 start
        // 20 down. Scaled art starts at the top.
        const double top = _look.imageStretch != 0 ? std::trunc(y) : std::trunc(H - white + std::trunc(y));
        // The right edge of the m-th white key from the first C.
        static constexpr int kWhites[7] = {0, 2, 4, 5, 7, 9, 11};
        // For m = 9 this is one whole octave plus the left edge of E, which is where the ninth
        // white key, a D, ends.
        const double k = fit([&](int m) {
            return (m / 7) * octave + _look.keyLefts[static_cast<size_t>(kWhites[m % 7])] - _look.keyLefts[0];
        });
        for (int i = 0; i < 10; ++i) {
            // j runs to 12 so that the last octave also gets its closing C, note 120. In the
            // earlier octaves the next round writes that C again as its own first key.
            for (int j = 0; j <= 12; ++j) {
                const int n = 12 * i + j;
                if (n > 120) continue;
                const double at = (i - F - O) * octave + _look.keyLefts[static_cast<size_t>(j)];
                // Both edges are rounded, not the left edge and the width, so that neighbouring
                // white keys meet without a gap or an overlap. The scroll offset is added after
                // the fit and is not scaled by it.
                const double left = point(x + at * k + S);
                const double right = point(x + (at + _keyWidths[static_cast<size_t>(j)]) * k + S);
                _noteRects[static_cast<size_t>(n)] = CGRectMake(left, top, right - left, isBlackKey(n) ? black : white);
            }
        }
    } else {
        const double a0 = imageWidth(0) > 0 ? imageWidth(0) : std::trunc(H) / 4;
        const double a = a0 * fit([a0](int m) { return m * a0; });
        // This is the left edge of note 0, usually far outside the view: with first octave index 3
        // and no offset or scroll, note 36 lands on the view's left edge.
        const double start = x + S - (F + O) * 12 * a;
        for (int n = 0; n < 120; ++n) {
            const double left = point(start + n * a), right = point(start + (n + 1) * a);
            _noteRects[static_cast<size_t>(n)] = CGRectMake(left, std::trunc(y), right - left, H);
        }
    }
    // Scrolled, a white key the right edge would cut ends at it, its own edge drawn; a black key
    // there is left out, so that the white key beneath shows whole.
    const double right = x + b.size.width;
    for (size_t n = 0; n < _noteRects.size(); ++n) {
        CGRect& r = _noteRects[n];
        if (!(r.origin.x < right && CGRectGetMaxX(r) > right)) continue;
        if (_keyboardMappingType != 0 && isBlackKey(static_cast<int>(n))) {
            r = CGRectZero;
        } else {
            r.size.width = right - r.origin.x;
        }
    }
    // The range kept is one key wider on each side than what shows: visible notes 36 to 60 give 35
    // and 61. The first may therefore be -1, which is why its readers limit it before using it as
    // an index.
    _firstVisibleNoteNumber = _lastVisibleNoteNumber = -1;
    bool found = false;
    for (int n = 0; n < kMaxNotes; ++n) {
        const CGRect r = _noteRects[static_cast<size_t>(n)];
        if (r.size.width <= 0 || r.size.height <= 0 || !CGRectIntersectsRect(r, b)) continue;
        if (!found) {
            _firstVisibleNoteNumber = n - 1;
            found = true;
        } else {
            _lastVisibleNoteNumber = std::min(n + 1, kMaxNotes - 1);
        }
    }
}

// Black keys are tested first because they lie over the white ones in the piano layout. The result
// 0 stands for no key, so callers play only notes above 0.
int UIPianoView::findNoteNumberAtPoint(CGPoint p) const {
    const int first = std::max(0, _firstVisibleNoteNumber), last = std::min(_lastVisibleNoteNumber, kMaxNotes - 1);
    for (int n = first; n <= last; ++n) {
        if (!isBlackKey(n)) continue;
        const CGRect r = _noteRects[static_cast<size_t>(n)];
        const double left = std::trunc(r.origin.x);
        if (left <= p.x && p.x < std::trunc(r.size.width + left) && p.y < std::trunc(r.origin.y + r.size.height)) {
            return n;
        }
    }
    int previous = -1;
    // A white key is taken to reach up to the left edge of the next white key. Its height is not
    // tested, since the black keys have already been ruled out.
    for (int n = _firstVisibleNoteNumber + 1; n <= last; ++n) {
        if (n < 0 || isBlackKey(n)) continue;
        const double left = std::trunc(_noteRects[static_cast<size_t>(n)].origin.x);
        if (previous >= 0 && std::trunc(_noteRects[static_cast<size_t>(previous)].origin.x) <= p.x && p.x < left) {
            return previous;
        }
        previous = n;
    }
    return 0;
}

// ---- drawing ----

void UIPianoView::drawRect(CGRect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    // Done for each drawing, because the setters for octave, offset and mapping change values and
    // ask for a redraw without laying out the keys themselves.
    calculateNoteRects();
    // Kept so that the context gets it back at the end; both layouts change it.
    const CGInterpolationQuality quality = CGContextGetInterpolationQuality(c);
    if (_look.backColor) {
        CGContextSetFillColorWithColor(c, _look.backColor->CGColor());
        CGContextFillRect(c, bounds());
    }
    const int first = std::max(0, _firstVisibleNoteNumber), last = std::min(_lastVisibleNoteNumber, kMaxNotes - 1);
    auto fill = [&](const UIColorPtr& color, CGRect r) {
        if (!color) return;
        CGContextSetFillColorWithColor(c, color->CGColor());
        CGContextFillRect(c, r);
    };
    if (_keyboardMappingType != 0) {
        CGContextSetInterpolationQuality(c, kCGInterpolationNone);
        CGContextSetShouldAntialias(c, false);
        // White keys go first and black ones second: their rectangles overlap, and in note order a
        // white key would cover part of the black key before it.
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = first; n <= last; ++n) {
                if (isBlackKey(n) != (pass == 1)) continue;
                const CGRect r = _noteRects[static_cast<size_t>(n)];
                const UIImageListPtr& strip = _keyImages[static_cast<size_t>(n == last ? 12 : n % 12)];
                const bool playing = isNotePlaying(n), scaleKey = isScaleKey(n);
                const int frames = strip ? strip->getNumberOfImages() : 0;
                int frame = playing ? 1 : 0;
                if (scaleKey && frames == 4) frame = playing ? 3 : 2;
                // A missing strip has 0 frames, so this test also keeps a null strip from being
                // used.
                if (frame < frames) strip->imageAt(frame)->drawInRect(r);
                // Strips of two images have no frame for scale keys, so the mark is laid over the
                // key as a colour.
                if (scaleKey && frames == 2) fill(_look.highlightColor, r);
                if (playing) fill(_look.pressedColor, r);
            }
        }
    } else {
        CGContextSetInterpolationQuality(c, kCGInterpolationDefault);
        CGContextSetShouldAntialias(c, true);
        for (int n = first; n <= last; ++n) {
            const CGRect r = _noteRects[static_cast<size_t>(n)];
            UIHelpers::drawRectangle(r, 4, isBlackKey(n) ? _look.blackKeyColor : _look.whiteKeyColor,
                                     _look.blackKeyColor, 2);
            if (isNotePlaying(n)) UIHelpers::drawRectangle(r, 4, _look.pressedColor);
            int highlight = n % 12;
            if (_hasScale) {
                const int32_t* table = _scale.numberOfDegrees <= 12 && _keyboardMappingType == 1
                                           ? _scale.pianoKeyDegrees
                                           : _scale.periodRoots;
                highlight = table != nullptr ? table[n] : -1;
            }
            if (highlight >= 0 && _look.highlightColor) UIHelpers::drawRectangle(r, 4, _look.highlightColor);
        }
    }
    if (_look.textStyle && _look.textStyle->getFont()) {
        const double line = _look.textStyle->getFont()->lineHeight();
        // The labels stand on the white keys' grey lower edge: a pale style gives way to black ink.
        // The black keys' fill colour is no ink for them: a mid grey, it blurs into that edge.
        const UIColorPtr white = _look.whiteKeyColor ? _look.whiteKeyColor : UIColor::whiteColor();
        const UIColorPtr color =
            UIHelpers::ReadableColor(_look.textStyle->getTextColor(), white, UIColor::blackColor());
        for (int n = first; n <= last; ++n) {
            if (n % 12 != 0) continue;
            const CGRect r = _noteRects[static_cast<size_t>(n)];
            char text[16];
            // Note 60 reads C4 and note 0 reads C-1.
            std::snprintf(text, sizeof text, "C%d", (n - 12) / 12);
            _look.textStyle->drawText(text,
                                      CGRectMake(std::trunc(r.origin.x + 2),
                                                 std::trunc(r.origin.y + r.size.height - 2) - std::trunc(line + 4),
                                                 std::trunc(r.size.width - 4), std::trunc(line + 4)),
                                      color);
        }
    }
    CGContextSetInterpolationQuality(c, quality);
}

// ---- notes and MIDI ----

void UIPianoView::send(int status, int data1, int data2) {
    // The caller has already put the channel into the status. The mask keeps data bytes below 128,
    // as a higher bit would make them read as status bytes.
    const uint8_t message[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1 & 127),
                                static_cast<uint8_t>(data2 & 127)};
    if (_controller != nullptr) _controller->onMidiMessageReceivedFromUI(message);
}

void UIPianoView::sendMidiControlChangeMessage(int controller, int value, int channel) {
    // The limit has to come before the mask in send(): 130 would otherwise wrap to 2 and a small
    // negative value would jump to a high one.
    send(kControlChange | (channel & 15), controller, std::clamp(value, 0, 127));
}

void UIPianoView::sendMidiChannelAftertouchMessage(int value, int channel) {
    // This message has a single data byte; the third byte is padding, as send() passes three for
    // each message.
    send(kChannelAftertouch | (channel & 15), std::clamp(value, 0, 127), 0);
}

void UIPianoView::sendMidiPolyAftertouchMessage(int value, int note, int channel) {
    send(kPolyAftertouch | (channel & 15), note, std::clamp(value, 0, 127));
}

// Each call under MPE uses up a channel, so it is called once per new note: 1, 2 and so on to 10,
// then 1 again.
int UIPianoView::getNextMidiChannel() {
    if (!_mpeEnabled) return _midiChannel;
    const int channel = _mpeCounter;
    _mpeCounter = _mpeCounter % kMpeChannels + 1;
    return channel;
}

int UIPianoView::findNoteIndexByTouchId(uint32_t touchId) const {
    for (int i = 0; i < _numberOfPlayingNotes; ++i) {
        if (_playingNoteTouchId[static_cast<size_t>(i)] == touchId) return i;
    }
    return -1;
}

int UIPianoView::findNoteIndexByNoteNumber(int note) const {
    return note >= 0 && note < kMaxNotes ? _playingNoteNumberIndex[static_cast<size_t>(note)] : -1;
}

// Latched notes count too, since they keep their entry after the finger has left.
bool UIPianoView::isInternalKeyboardPlaying() const {
    for (int i = 0; i < _numberOfPlayingNotes; ++i) {
        if (_playingNoteInternalKeyboard[static_cast<size_t>(i)]) return true;
    }
    return false;
}

void UIPianoView::addNoteToList(int note, uint32_t touchId, CGPoint touchPoint) {
    if (note < 0 || note >= kMaxNotes) return;
    // A note has at most one entry, which also keeps the list within its 128 places. Pressing a
    // sounding key again ends it under hold and is otherwise ignored, so that second finger owns
    // no entry and its moves do nothing.
    const int existing = findNoteIndexByNoteNumber(note);
    if (existing >= 0) {
        if (_keyboardHold) {
            removeNoteAtIndex(existing);
            setNeedsDisplay();
        }
        return;
    }
    const int channel = getNextMidiChannel();
    int velocity = 127;
    if (_velocitySensitive) {
        // The lower on the key, the louder; never 0 (a note-off) nor above a data byte.
        const double b = bounds().origin.y + _noteRects[static_cast<size_t>(note)].size.height;
        // The span is one white key high and ends at this key's bottom. With white keys of 200 and
        // a black key of 120 at the top of the view it runs from -80 to 120, so a black key does
        // not cover the quiet end.
        velocity = std::clamp(
            UIHelpers::transformCoordinate(static_cast<float>(touchPoint.y), static_cast<float>(b - whiteKeyHeight()),
                                           static_cast<float>(b), 0, 127),
            1, 127);
    }
    appendEntry(note, velocity, channel, touchId, touchPoint);

    send(kNoteOn | channel, note, velocity);
    // 0x40 in the high byte is 8192, the centre. It clears a bend that an earlier finger may have
    // left on this channel.
    if (setting(kHorizontal) == 1) send(kPitchBend | channel, 0x00, 0x40);
    // The chosen expression likewise starts from zero. Controllers act on a whole channel, which
    // notes share without MPE, so cases 1, 4 and 5 reset them only when MPE is on.
    switch (setting(kVertical)) {
        case 1:
            if (_mpeEnabled) sendMidiControlChangeMessage(1, 0, channel);
            break;
        case 2: sendMidiChannelAftertouchMessage(0, channel); break;
        case 3: sendMidiPolyAftertouchMessage(0, note, channel); break;
        case 4:
            if (_mpeEnabled) sendMidiControlChangeMessage(11, 0, channel);
            break;
        case 5:
            if (_mpeEnabled) sendMidiControlChangeMessage(74, 0, channel);
            break;
        default: break;
    }
    setNeedsDisplay();
}

// For notes the engine plays: touch id 0 marks them, and nothing is sent, as the engine already
// has the note.
void UIPianoView::addNoteToList(int note, int velocity, int channel) {
    if (note < 0 || note >= kMaxNotes || findNoteIndexByNoteNumber(note) >= 0) return;
    appendEntry(note, velocity, channel & 15, 0, CGPointZero);
    setNeedsDisplay();
}

// The caller must have checked that the note is in range and not yet listed; both addNoteToList
// methods do.
void UIPianoView::appendEntry(int note, int velocity, int channel, uint32_t touchId, CGPoint touchPoint) {
    const auto i = static_cast<size_t>(_numberOfPlayingNotes++);
    _playingNoteNumber[i] = note;
    _playingNoteVelocity[i] = velocity;
    _playingNoteChannel[i] = channel;
    _playingNoteTouchId[i] = touchId;
    _playingNoteInternalKeyboard[i] = touchId != 0;
    _playingNoteTouchDown[i] = _playingNoteTouchPoint[i] = touchPoint;
    _playingNoteNumberIndex[static_cast<size_t>(note)] = static_cast<int>(i);
}

void UIPianoView::eraseEntry(int index) {
    const int note = _playingNoteNumber[static_cast<size_t>(index)];
    // Later entries move down instead of the last one filling the gap, because order has meaning:
    // position 0 scrolls and the last position is the newest note. Erasing the first of 60, 64, 67
    // leaves 64 at 0 and 67 at 1, and the reverse index follows each move.
    for (int i = index + 1; i < _numberOfPlayingNotes; ++i) {
        const auto to = static_cast<size_t>(i - 1), from = static_cast<size_t>(i);
        _playingNoteNumber[to] = _playingNoteNumber[from];
        _playingNoteVelocity[to] = _playingNoteVelocity[from];
        _playingNoteChannel[to] = _playingNoteChannel[from];
        _playingNoteTouchId[to] = _playingNoteTouchId[from];
        _playingNoteInternalKeyboard[to] = _playingNoteInternalKeyboard[from];
        _playingNoteTouchDown[to] = _playingNoteTouchDown[from];
        _playingNoteTouchPoint[to] = _playingNoteTouchPoint[from];
        _playingNoteNumberIndex[static_cast<size_t>(_playingNoteNumber[to])] = i - 1;
    }
    _playingNoteNumberIndex[static_cast<size_t>(note)] = -1;
    --_numberOfPlayingNotes;
}

// An index of -1 from a failed search is ignored, so callers need not test it. Note and channel
// are read first because eraseEntry overwrites their slot.
void UIPianoView::removeNoteAtIndex(int index) {
    if (index < 0 || index >= _numberOfPlayingNotes) return;
    const int note = _playingNoteNumber[static_cast<size_t>(index)];
    const int channel = _playingNoteChannel[static_cast<size_t>(index)];
    eraseEntry(index);
    // The note-off goes out on the channel its note-on took.
    send(kNoteOff | channel, note, 0);
}

void UIPianoView::removeNoteFromListByTouchId(uint32_t touchId) {
    removeNoteAtIndex(findNoteIndexByTouchId(touchId));
    setNeedsDisplay();
}

void UIPianoView::removeNoteFromListByNoteNumber(int note) {
    const int index = findNoteIndexByNoteNumber(note);
    if (index < 0) return;
    // Shown from the engine: the engine ended it, so nothing is sent.
    eraseEntry(index);
    setNeedsDisplay();
}

void UIPianoView::removeAllNotes() {
    // Going from the end means no entry has to move down and the remaining positions stay valid.
    for (int i = _numberOfPlayingNotes - 1; i >= 0; --i) removeNoteAtIndex(i);
    setNeedsDisplay();
}

// Empties the list without sending note-offs, unlike removeAllNotes. Old array contents stay but
// lie beyond the count.
void UIPianoView::clearKeys() {
    _numberOfPlayingNotes = 0;
    _playingNoteNumberIndex.fill(-1);
    setNeedsDisplay();
}

bool UIPianoView::processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t, int16_t,
                                     float) {
    // 8 and 9 are the note-off and note-on kinds. While the view's own notes are listed, engine
    // notes are not taken in.
    if ((message != 8 && message != 9) || isInternalKeyboardPlaying()) return false;
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    if (message == 9 && data2 > 0) {
        addNoteToList(data1, data2, channel);
    } else {
        removeNoteFromListByNoteNumber(data1);
    }
    return true;
}

void UIPianoView::detachedFromMultiview() {
    UIBaseControl::detachedFromMultiview();
    // A finger still down may not report its end to a view that has been taken away, so its note
    // is ended here; latched notes go on.
    if (!_keyboardHold) removeAllNotes();
    _scrolling = false;
}

// ---- touch ----

void UIPianoView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // The octave or mapping may have changed since the last drawing, and the hit test needs the
    // current rectangles.
    calculateNoteRects();
    for (UITouch* touch : touches) {
        const CGPoint p = touch->locationInView(this);
        const int n = findNoteNumberAtPoint(p);
        if (n > 0) addNoteToList(n, TouchId(touch), p);
        // The first note down sets the base for scrolling; further fingers leave it alone.
        if (_numberOfPlayingNotes == 1) {
            _scrollOffsetAtDown = _scrollOffset;
            if (setting(kHorizontal) == 2) _scrolling = true;
        }
    }
}

void UIPianoView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    const CGSize size = bounds().size;
    const int horizontal = setting(kHorizontal), vertical = setting(kVertical);
    for (UITouch* touch : touches) {
        const uint32_t id = TouchId(touch);
        // A touch without an entry, such as one that began off the keys, is skipped.
        const int h = findNoteIndexByTouchId(id);
        if (h < 0) continue;
        const auto at = static_cast<size_t>(h);
        const CGPoint p = touch->locationInView(this);
        const CGPoint p0 = _playingNoteTouchDown[at];
        const int channel = _playingNoteChannel[at], note = _playingNoteNumber[at];
        const double dx = p.x - p0.x;
        _playingNoteTouchPoint[at] = p;
        if (horizontal == 2) {
            if (_scrolling && h == 0) {
                // The offset is worked out from the position at touch-down, not added up move by
                // move, so rounding errors do not build up.
                _scrollOffset = std::trunc(dx + _scrollOffsetAtDown);
                setNeedsDisplay();
            }
        } else if (horizontal == 3) {
            calculateNoteRects();
            const int m = findNoteNumberAtPoint(p);
            // Gliding ends the old note before starting the next under the same touch id, with its
            // touch-down point set afresh. Moving above the view keeps the note; reaching no key
            // ends it, and the touch then has no entry to glide on with.
            if (m != note && p.y >= 0) {
                removeNoteAtIndex(h);
                setNeedsDisplay();
                if (m > 0) addNoteToList(m, id, p);
                continue;
            }
        } else if (horizontal == 1 && dx != 0 && size.width > 0) {
            // Motion is measured in keys: with 27 notes in the range and a width of 540, a move of
            // 40 is 2 keys.
            const double u = dx * (_lastVisibleNoteNumber - _firstVisibleNoteNumber + 1) / size.width;
            int up = 0, down = 0;
            if (_controller != nullptr) _controller->getPitchBendRange(up, down);
            double f = 0.0;
            if (u > 0) {
                // The bend stops at the engine's range, and a range of 0 gives no bend instead of
                // a division by zero.
                f = up > 0 ? std::min(u, static_cast<double>(up)) / up : 0.0;
            } else {
                f = down > 0 ? std::max(u, -static_cast<double>(down)) / down : 0.0;
            }
            // f lies between -1 and 1, so the value stays within 1 to 16383. Two keys up in a
            // range of 12 give 9557, sent as low byte 85 and high byte 74.
            const int value = static_cast<int>(f * 8191 + 8192);
            send(kPitchBend | channel, value & 0x7F, (value >> 7) & 0x7F);
        }
        if (vertical >= 1 && vertical <= 5 && size.height > 0) {
            // Upward motion is positive and the full height is worth 127: 50 up in a view of 200
            // gives 31. Downward motion gives negative values, which the senders raise to 0.
            const int value = static_cast<int>((p.y - p0.y) * -127.0 / size.height);
            // Without MPE the notes share a channel, so only the newest finger drives messages
            // that act on the whole channel. Poly aftertouch names its note, so it is free of this
            // limit.
            const bool newest = h == _numberOfPlayingNotes - 1;
            if (vertical == 3) {
                sendMidiPolyAftertouchMessage(value, note, channel);
            } else if (_mpeEnabled || newest) {
                if (vertical == 2) {
                    sendMidiChannelAftertouchMessage(value, channel);
                } else {
                    sendMidiControlChangeMessage(vertical == 1 ? 1 : (vertical == 4 ? 11 : 74), value, channel);
                }
            }
        }
    }
}

void UIPianoView::touchesFinished(const UITouchSet& touches) {
    // Under hold the entries stay in the list and no note-off is sent; a second press or switching
    // hold off ends them.
    if (_keyboardHold) return;
    for (UITouch* touch : touches) removeNoteFromListByTouchId(TouchId(touch));
    if (_numberOfPlayingNotes == 0) _scrolling = false;
}

void UIPianoView::touchesEnded(const UITouchSet& touches, UIEvent*) { touchesFinished(touches); }

// A cancelled touch ends its note just as a lifted finger does, so that the note does not hang.
void UIPianoView::touchesCancelled(const UITouchSet& touches, UIEvent*) { touchesFinished(touches); }
