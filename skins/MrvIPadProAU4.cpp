// The instrument unit's metallic editor for large iPad views of 1366 by 335 points: its identity;
// its registries, view tree and dialogs are its view rows (MrvIPadProAU4.rows).
#include "skins/MrvIPadProAU4.h"

extern const char kMrvIPadProAU4Rows[];

MrvIPadProAU4::MrvIPadProAU4(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU4", 1366, 335, false, false, true, "", kMrvIPadProAU4Rows,
                                   "skins/MrvIPadProAU4.rows"}) {}
