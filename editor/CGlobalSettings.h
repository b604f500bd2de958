// The settings of the whole synthesizer that the editor's command tags edit: a change is stored in
// the engine (and, in the app, handed to its audio host) and saved at once; show puts the stored
// values on the controls.
#pragma once

#include <string>

class IEditorContext;
class UIListbox;

class CGlobalSettings {
public:
    explicit CGlobalSettings(IEditorContext& context) : _context(context) {}
    CGlobalSettings(const CGlobalSettings&) = delete;
    CGlobalSettings& operator=(const CGlobalSettings&) = delete;

    // The setting of the tag takes the control's value; a tag of the range without a setting
    // stores nothing. The app's own switches (Bluetooth MIDI, Link, background audio, audio
    // input) are the controller's to carry out after this.
    void store(int tag, float value);
    // The global MIDI mappings and the configuration saved; a failure is told to the user.
    void save();
    // The stored values on the controls; nothing without an engine.
    void show();
    void setHardwareBufferSize(int index);
    void setHardwareSampleRate(int index);
    bool keyboardHold() const { return _keyboardHold; }
    // The inputs switched off after a change of the list: those listed and not selected, and
    // those switched off before that are not listed now (unplugged, they stay off), each name
    // followed by '%'.
    static std::string switchedOffMidiInputs(const UIListbox& list, const char* previous);

private:
    IEditorContext& _context;
    bool _keyboardHold = false;
};
