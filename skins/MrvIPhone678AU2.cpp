#include "skins/MrvIPhone678AU2.h"

extern const char kMrvIPhone678AU2Rows[];

MrvIPhone678AU2::MrvIPhone678AU2(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678AU2", 667, 315, false, true, false, "", kMrvIPhone678AU2Rows,
                                   "skins/MrvIPhone678AU2.rows"}) {}
