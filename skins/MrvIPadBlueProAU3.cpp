#include "skins/MrvIPadBlueProAU3.h"

extern const char kMrvIPadBlueProAU3Rows[];

MrvIPadBlueProAU3::MrvIPadBlueProAU3(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU3", 1366, 925, false, false, true, "", kMrvIPadBlueProAU3Rows,
                                   "skins/MrvIPadBlueProAU3.rows"}) {}
