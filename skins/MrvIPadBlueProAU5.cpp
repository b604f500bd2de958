#include "skins/MrvIPadBlueProAU5.h"

extern const char kMrvIPadBlueProAU5Rows[];

MrvIPadBlueProAU5::MrvIPadBlueProAU5(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueProAU5", 1366, 604, false, false, true, "", kMrvIPadBlueProAU5Rows,
                                   "skins/MrvIPadBlueProAU5.rows"}) {}
