// The instrument unit's blue editor for the largest iPad views, 1366 by 925 points, every module on
// one screen: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPadBlueProAU3.rows).
#include "skins/MrvIPadBlueProAU3.h"

extern const char kMrvIPadBlueProAU3Rows[];

MrvIPadBlueProAU3::MrvIPadBlueProAU3(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU3", 1366, 925, false, false, true, "", kMrvIPadBlueProAU3Rows,
                                   "skins/MrvIPadBlueProAU3.rows"}) {}
