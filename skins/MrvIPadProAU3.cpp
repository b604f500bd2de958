#include "skins/MrvIPadProAU3.h"

extern const char kMrvIPadProAU3Rows[];

MrvIPadProAU3::MrvIPadProAU3(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU3", 1366, 925, false, false, true, "", kMrvIPadProAU3Rows,
                                   "skins/MrvIPadProAU3.rows"}) {}
