// The blue iPad layout of the instrument unit's editor, 1024 by 335 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadBlueAU.rows).
#include "skins/MrvIPadBlueAU.h"

extern const char kMrvIPadBlueAURows[];

MrvIPadBlueAU::MrvIPadBlueAU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadBlueAU", 1024, 335, false, false, true, "", kMrvIPadBlueAURows,
                                   "skins/MrvIPadBlueAU.rows"}) {}
