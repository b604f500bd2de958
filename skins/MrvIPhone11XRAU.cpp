// The instrument unit's editor for iPhones whose view is about 896 points wide, in its short form
// of 896 by 242 points: its identity; its registries, view tree and dialogs are its view rows
// (MrvIPhone11XRAU.rows).
#include "skins/MrvIPhone11XRAU.h"

extern const char kMrvIPhone11XRAURows[];

// The layout claims all three device kinds, though only the iPhone list offers it.
MrvIPhone11XRAU::MrvIPhone11XRAU(UIEditorInterface* controller)
    : UISkin(controller, SSkinInfo{"MrvIPhone11XRAU", 896, 242, true, true, true, "", kMrvIPhone11XRAURows,
                                   "skins/MrvIPhone11XRAU.rows"}) {}
