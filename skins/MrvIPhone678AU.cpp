#include "skins/MrvIPhone678AU.h"

extern const char kMrvIPhone678AURows[];

MrvIPhone678AU::MrvIPhone678AU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678AU", 667, 202, false, true, false, "", kMrvIPhone678AURows,
                                   "skins/MrvIPhone678AU.rows"}) {}
