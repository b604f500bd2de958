// The instrument unit's tall editor for iPhones 667 points wide, 667 by 315 points: the short one
// with page buttons and modulation sources below its pages.
#include "skins/MrvIPhone678AU2.h"

extern const char kMrvIPhone678AU2Rows[];

MrvIPhone678AU2::MrvIPhone678AU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678AU2", 667, 315, false, true, false, "", kMrvIPhone678AU2Rows,
                                   "skins/MrvIPhone678AU2.rows"}) {}
