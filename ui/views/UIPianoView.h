// The on-screen keyboard: keys laid out from skin images as a piano or as a row of equal keys,
// the keys of the current scale marked, pressed keys shown, its own and those the engine plays.
// Each finger plays one note; the touch position can give the velocity, horizontal motion bends,
// scrolls or glides, vertical motion sends expression, MPE gives every note its own channel and
// hold latches keys. All MIDI leaves as three bytes through the controller.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIStyle.h"

struct SPianoLook {
    std::array<UIImageListPtr, 12> keyImages;  // C to B: normal, pressed [, scale key, scale key pressed]
    std::array<int, 13> keyLefts{};            // the left edge of each key in an octave, and the next C
    int imageStretch = 0;                      // 0 as drawn, 1 heights to the view, 2 both scaled
    UIStylePtr textStyle;
    UIColorPtr whiteKeyColor, blackKeyColor, pressedColor, highlightColor, backColor;
};

class UIPianoView : public UIBaseControl {
public:
    static constexpr int kNumberOfTags = 13;
    static const char* const kTags[kNumberOfTags];
    enum {
        kHold = 0,
        kMidiChannel = 1,
        kMpe = 2,
        kHorizontal = 3,
        kVertical = 4,
        kFirstOctave = 5,
        kGlobalScale = 7,
        kPresetScale = 8,
        kGlobalMapping = 10,
        kPresetMapping = 11,
        kVelocityFromPosition = 12
    };
    static constexpr int kMaxNotes = 128;

    UIPianoView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                int numberOfTags, UIEditorInterface* editor, std::string viewName, SPianoLook look);
    ~UIPianoView() override;

    const char* className() const override { return "UIPianoView"; }
    bool isTypeOf(const std::string& name) const override { return name == "PianoView"; }

    void setControlValue(float value) override;
    void setFirstOctave(int octave);
    int getFirstOctave() const { return _firstOctaveIndex; }
    void setOctaveOffset(int offset);
    int getOctaveOffset() const { return _octaveOffset; }
    void setMidiChannel(int channel) { _midiChannel = channel == 16 ? 0 : (channel & 15); }
    int getMidiChannel() const { return _midiChannel; }
    void setMPEEnabled(bool on);
    bool getMPEEnabled() const { return _mpeEnabled; }
    void setVelocitySensitive(bool on) { _velocitySensitive = on; }
    bool getVelocitySensitive() const { return _velocitySensitive; }
    void setKeyboardHold(bool on);
    bool getKeyboardHold() const { return _keyboardHold; }
    int getMaxOctave() const { return _maxOctave; }
    int getKeyboardMappingType() const { return _keyboardMappingType; }

    static bool isBlackKey(int note);
    bool isScaleKey(int note) const;
    void calculateNoteRects();
    int findNoteNumberAtPoint(CGPoint p) const;
    CGRect getNoteRect(int note) const { return _noteRects[static_cast<size_t>(note & 127)]; }
    int getFirstVisibleNoteNumber() const { return _firstVisibleNoteNumber; }
    int getLastVisibleNoteNumber() const { return _lastVisibleNoteNumber; }
    double getScrollOffset() const { return _scrollOffset; }

    // The playing notes.
    void addNoteToList(int note, uint32_t touchId, CGPoint touchPoint);
    void addNoteToList(int note, int velocity, int channel);
    void removeNoteAtIndex(int index);
    void removeNoteFromListByTouchId(uint32_t touchId);
    void removeNoteFromListByNoteNumber(int note);
    void removeAllNotes();
    void clearKeys();
    int findNoteIndexByTouchId(uint32_t touchId) const;
    int findNoteIndexByNoteNumber(int note) const;
    bool isNotePlaying(int note) const { return findNoteIndexByNoteNumber(note) >= 0; }
    bool isInternalKeyboardPlaying() const;
    int getNumberOfPlayingNotes() const { return _numberOfPlayingNotes; }
    int getPlayingNoteChannel(int index) const { return _playingNoteChannel[static_cast<size_t>(index & 127)]; }
    int getPlayingNoteVelocity(int index) const { return _playingNoteVelocity[static_cast<size_t>(index & 127)]; }
    int getNextMidiChannel();

    void sendMidiControlChangeMessage(int controller, int value, int channel);
    void sendMidiChannelAftertouchMessage(int value, int channel);
    void sendMidiPolyAftertouchMessage(int value, int note, int channel);

    bool processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t layerIndex,
                            int16_t arpStep, float songPosition) override;
    void detachedFromMultiview() override;
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    int setting(int position) const;
    void updateScale(int position, float value);
    void send(int status, int data1, int data2);
    void touchesFinished(const UITouchSet& touches);
    void eraseEntry(int index);  // without MIDI
    // A touch id of 0 marks a note shown from the engine.
    void appendEntry(int note, int velocity, int channel, uint32_t touchId, CGPoint touchPoint);
    double octaveWidth() const;
    double whiteKeyHeight() const;
    double blackKeyHeight() const;
    int imageWidth(int j) const;
    void calculateKeyWidths();

    SPianoLook _look;
    std::array<UIImageListPtr, 13> _keyImages;
    std::array<double, 13> _keyWidths{};  // the piano layout's key widths in an octave, the next C last
    int _firstOctaveIndex = 0;
    int _octaveOffset = 0;
    double _scrollOffset = 0.0;
    int _maxOctave = 9;
    int _firstVisibleNoteNumber = -1;
    int _lastVisibleNoteNumber = -1;
    std::array<CGRect, kMaxNotes> _noteRects{};
    int _keyboardMappingType = 0;
    bool _hasScale = false;
    UIEditorInterface::SScaleKeyMarks _scale;

    int _midiChannel = 0;
    bool _mpeEnabled = false;
    bool _velocitySensitive = false;
    bool _keyboardHold = false;
    int _mpeCounter = 1;
    bool _scrolling = false;
    double _scrollOffsetAtDown = 0.0;

    int _numberOfPlayingNotes = 0;
    std::array<int, kMaxNotes> _playingNoteNumber{};
    std::array<int, kMaxNotes> _playingNoteVelocity{};
    std::array<int, kMaxNotes> _playingNoteChannel{};
    std::array<uint32_t, kMaxNotes> _playingNoteTouchId{};
    std::array<bool, kMaxNotes> _playingNoteInternalKeyboard{};
    std::array<CGPoint, kMaxNotes> _playingNoteTouchDown{};
    std::array<CGPoint, kMaxNotes> _playingNoteTouchPoint{};
    std::array<int, kMaxNotes> _playingNoteNumberIndex{};
};
