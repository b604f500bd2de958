// The instrument unit's blue editor for a view of 1194 by 354 points: six pages between a header
// bar and a bar of modulation sources; its identity; its registries, view tree and dialogs are its
// view rows (MrvIPadBlueProAU6.rows).
#include "skins/MrvIPadBlueProAU6.h"

extern const char kMrvIPadBlueProAU6Rows[];

MrvIPadBlueProAU6::MrvIPadBlueProAU6(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU6", 1194, 354, false, false, true, "", kMrvIPadBlueProAU6Rows,
                                   "skins/MrvIPadBlueProAU6.rows"}) {}
