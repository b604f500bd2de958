// The Bluetooth MIDI screen as the app's window shows it: on this system the desktop pairs
// Bluetooth MIDI devices, which then appear among the MIDI inputs; the screen says so.
#include "app/CBluetoothMidiView.h"

#include "platform/uikit/PanelText.h"

CBluetoothMidiView::CBluetoothMidiView() : UIView(CGRectMake(0, 0, 320, 196)) {
    setBackgroundColor(UIColor::whiteColor());
}

void CBluetoothMidiView::drawRect(CGRect /*rect*/) {
    const CGRect b = bounds();
    NSStringDrawing::drawInRect(kMessage, CGRectMake(16, 16, b.size.width - 32, b.size.height - 32),
                                PanelText(15, false, UIColor::blackColor(), NSTextAlignmentLeft));
}
