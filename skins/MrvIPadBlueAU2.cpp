// The blue iPad layout of the instrument unit's editor for a view of 1024 by 670 points: its
// identity; its registries and view tree are its view rows (MrvIPadBlueAU2.rows).
#include "skins/MrvIPadBlueAU2.h"

extern const char kMrvIPadBlueAU2Rows[];

MrvIPadBlueAU2::MrvIPadBlueAU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueAU2", 1024, 670, false, false, true, "", kMrvIPadBlueAU2Rows,
                                   "skins/MrvIPadBlueAU2.rows"}) {}
