// The system's screen of Bluetooth MIDI devices. Pairing is the desktop's own business: the
// screen, in the editor's popover, tells where devices are paired and where they then appear.
#pragma once

#include <memory>

#include "app/CBluetoothMidiView.h"
#include "platform/uikit/UIViewController.h"

class CABTMIDICentralViewController : public UIViewController {
public:
    CABTMIDICentralViewController() { setTitle("Bluetooth MIDI"); }
    void loadView() override { setView(std::make_shared<CBluetoothMidiView>()); }
};
