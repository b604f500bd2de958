// The standalone app's editor for iPhones of 896 by 414 points: a header strip, one page of the
// synthesizer at a time, a swipeable page bar, the keyboard strip and the keyboard with its wheels.
#include "skins/MrvIPhone11XR.h"

extern const char kMrvIPhone11XRRows[];

// The layout claims all three device kinds, though only the app's iPhone list offers it.
MrvIPhone11XR::MrvIPhone11XR(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone11XR", 896, 414, true, true, true, "", kMrvIPhone11XRRows,
                                   "skins/MrvIPhone11XR.rows"}) {}
