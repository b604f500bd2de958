// The instrument unit's blue editor for a view of 1366 by 604 points: four pages under a header
// bar; its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadBlueProAU5.rows).
#include "skins/MrvIPadBlueProAU5.h"

extern const char kMrvIPadBlueProAU5Rows[];

MrvIPadBlueProAU5::MrvIPadBlueProAU5(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU5", 1366, 604, false, false, true, "", kMrvIPadBlueProAU5Rows,
                                   "skins/MrvIPadBlueProAU5.rows"}) {}
