#include "skins/MrvIPadProAU7.h"

extern const char kMrvIPadProAU7Rows[];

MrvIPadProAU7::MrvIPadProAU7(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU7", 1194, 710, false, false, true, "", kMrvIPadProAU7Rows,
                                   "skins/MrvIPadProAU7.rows"}) {}
