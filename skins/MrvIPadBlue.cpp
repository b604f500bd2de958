// The blue iPad layout of the standalone app's editor, 1024 by 768 points: its identity; its
// registries, view tree and dialogs are its view rows (MrvIPadBlue.rows).
#include "skins/MrvIPadBlue.h"

extern const char kMrvIPadBlueRows[];

MrvIPadBlue::MrvIPadBlue(UIEditorInterface* controller)
    : UISkin(controller,
             SSkinInfo{"MrvIPadBlue", 1024, 768, true, false, true, "", kMrvIPadBlueRows, "skins/MrvIPadBlue.rows"}) {}
