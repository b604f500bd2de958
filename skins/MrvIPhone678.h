// The standalone app's editor for iPhones of 667 by 375 points: the instrument unit's short
// editor's pages under a header, with a swipeable bottom bar and the on-screen keyboard. Its
// identity; its registries, view tree and dialogs are its view rows (MrvIPhone678.rows).
#pragma once

#include "ui/framework/UISkin.h"

class MrvIPhone678 : public UISkin {
public:
    explicit MrvIPhone678(UIEditorInterface* controller);
};
