#include "skins/MrvIPadBlueAU2.h"

extern const char kMrvIPadBlueAU2Rows[];

MrvIPadBlueAU2::MrvIPadBlueAU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueAU2", 1024, 670, false, false, true, "", kMrvIPadBlueAU2Rows,
                                   "skins/MrvIPadBlueAU2.rows"}) {}
