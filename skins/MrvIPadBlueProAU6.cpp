#include "skins/MrvIPadBlueProAU6.h"

extern const char kMrvIPadBlueProAU6Rows[];

MrvIPadBlueProAU6::MrvIPadBlueProAU6(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU6", 1194, 354, false, false, true, "", kMrvIPadBlueProAU6Rows,
                                   "skins/MrvIPadBlueProAU6.rows"}) {}
