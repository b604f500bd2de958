// The Bluetooth MIDI screen as the app's window shows it: on this system the desktop pairs
// Bluetooth MIDI devices, which then appear among the MIDI inputs; the screen says so.
#pragma once

#include <string>

#include "platform/uikit/UIView.h"

class CBluetoothMidiView : public UIView {
public:
    static constexpr const char* kMessage =
        "Bluetooth MIDI devices are paired in the desktop's Bluetooth settings. Once paired and "
        "connected, a device appears among the MIDI inputs in the settings, where it plays unless "
        "it is switched off.";

    CBluetoothMidiView();
    const char* className() const override { return "CBluetoothMidiView"; }
    void drawRect(CGRect rect) override;
};
