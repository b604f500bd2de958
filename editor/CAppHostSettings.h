// The standalone app's host settings and screens: its audio host started with the stored audio
// settings and MIDI inputs, the app's rows of the settings page shown, background audio and the
// audio input switched, and the Bluetooth MIDI and Link screens presented over the editor.
#pragma once

#include <memory>

class CAppTempo;
class IEditorContext;
class UIView;
class UIViewController;

class CAppHostSettings {
public:
    // The screens are presented from the owner's view; Link's tempo goes to the app's tempo.
    CAppHostSettings(IEditorContext& context, UIViewController& owner, CAppTempo& tempo)
        : _context(context), _owner(owner), _tempo(tempo) {}
    CAppHostSettings(const CAppHostSettings&) = delete;
    CAppHostSettings& operator=(const CAppHostSettings&) = delete;

    // The app's host (made by then) takes the engine's audio settings and MIDI inputs and starts;
    // Link's session tempo reaches the app's tempo on the main queue.
    void start();
    // The settings' MIDI input list: the host's sources by name, the enabled ones selected.
    void loadMidiInputDevices();
    // The MIDI inputs, Link, background audio, the audio input, the buffer size and the rate in
    // use (the output's own where one runs) shown on their rows.
    void showSettings();
    // Each does nothing without the app's host.
    void enableBackgroundAudio(bool enabled);
    void enableRecordingAudio(bool enabled);
    // The screens as popovers at the control; Done, or a hide, dismisses them. Link's hide shows
    // its switch, takes its tempo when it is on and disables the tempo box while it leads.
    void showBluetoothMidi(UIView* control);
    void hideBluetoothMidi();
    void showLinkSettings(UIView* control);
    void hideLinkSettings();

private:
    void present(const std::shared_ptr<UIViewController>& navigation, UIView* control);

    IEditorContext& _context;
    UIViewController& _owner;
    CAppTempo& _tempo;
    std::shared_ptr<UIViewController> _linkSettings;
};
