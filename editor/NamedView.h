// The view a skin or an open dialog registered under a name, as the class the caller needs.
#pragma once

#include "editor/BaseViewController.h"

// Null when no view has the name or it is of another class.
template <typename T>
T* Named(const BaseViewController& controller, const char* name) {
    return dynamic_cast<T*>(controller.getViewWithName(name).get());
}
