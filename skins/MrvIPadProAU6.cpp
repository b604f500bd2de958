#include "skins/MrvIPadProAU6.h"

extern const char kMrvIPadProAU6Rows[];

MrvIPadProAU6::MrvIPadProAU6(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU6", 1194, 354, false, false, true, "", kMrvIPadProAU6Rows,
                                   "skins/MrvIPadProAU6.rows"}) {}
