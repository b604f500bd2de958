#include "skins/MrvIPhone11XR.h"

extern const char kMrvIPhone11XRRows[];

// The layout claims all three device kinds, though only the app's iPhone list offers it.
MrvIPhone11XR::MrvIPhone11XR(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone11XR", 896, 414, true, true, true, "", kMrvIPhone11XRRows,
                                   "skins/MrvIPhone11XR.rows"}) {}
