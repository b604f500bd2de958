// The instrument unit's metallic editor for iPad views of 1024 by 335 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadAU.rows).
#include "skins/MrvIPadAU.h"

extern const char kMrvIPadAURows[];

MrvIPadAU::MrvIPadAU(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadAU", 1024, 335, false, false, true, "", kMrvIPadAURows, "skins/MrvIPadAU.rows"}) {}
