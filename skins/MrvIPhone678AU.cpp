// The instrument unit's short editor for iPhones 667 points wide, 667 by 202 points, one page of
// the synthesizer at a time: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPhone678AU.rows).
#include "skins/MrvIPhone678AU.h"

extern const char kMrvIPhone678AURows[];

MrvIPhone678AU::MrvIPhone678AU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone678AU", 667, 202, false, true, false, "", kMrvIPhone678AURows,
                                   "skins/MrvIPhone678AU.rows"}) {}
