// The instrument unit's tall metallic editor for iPad views of 1194 by 710 points: both rows of
// panels on one page and a keyboard bar along the bottom.
#include "skins/MrvIPadProAU7.h"

extern const char kMrvIPadProAU7Rows[];

MrvIPadProAU7::MrvIPadProAU7(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU7", 1194, 710, false, false, true, "", kMrvIPadProAU7Rows,
                                   "skins/MrvIPadProAU7.rows"}) {}
