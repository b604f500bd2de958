// The skin classes written so far, made by class name for the editor controller's skin lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/UISkin.h"

// The skin of that class over the controller; null for a class not written.
std::unique_ptr<UISkin> CreateSkin(const std::string& className, UIEditorInterface* controller);
// The class names CreateSkin knows.
std::vector<std::string> SkinClassNames();
