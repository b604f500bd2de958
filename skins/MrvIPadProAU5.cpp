// The instrument unit's metallic editor for tall large iPad views of 1366 by 604 points: its
// identity; its registries and view tree are its view rows (MrvIPadProAU5.rows), which use the
// blocks of MrvIPadProAU4.
#include "skins/MrvIPadProAU5.h"

extern const char kMrvIPadProAU5Rows[];

MrvIPadProAU5::MrvIPadProAU5(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPadProAU5", 1366, 604, false, false, true, "", kMrvIPadProAU5Rows,
                                   "skins/MrvIPadProAU5.rows"}) {}
