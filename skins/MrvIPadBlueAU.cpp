#include "skins/MrvIPadBlueAU.h"

extern const char kMrvIPadBlueAURows[];

MrvIPadBlueAU::MrvIPadBlueAU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueAU", 1024, 335, false, false, true, "", kMrvIPadBlueAURows,
                                   "skins/MrvIPadBlueAU.rows"}) {}
