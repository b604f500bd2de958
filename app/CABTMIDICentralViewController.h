// The system's screen of Bluetooth MIDI devices. Pairing is the desktop's own business: the
// screen only stands in the editor's popover.
#pragma once

#include "platform/uikit/UIViewController.h"

class CABTMIDICentralViewController : public UIViewController {};
