// The instrument unit's metallic editor for 12.9-inch iPad views of 1366 by 925 points: its
// identity; its registries, view tree and dialogs are its view rows (MrvIPadProAU3.rows).
#include "skins/MrvIPadProAU3.h"

extern const char kMrvIPadProAU3Rows[];

MrvIPadProAU3::MrvIPadProAU3(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU3", 1366, 925, false, false, true, "", kMrvIPadProAU3Rows,
                                   "skins/MrvIPadProAU3.rows"}) {}
