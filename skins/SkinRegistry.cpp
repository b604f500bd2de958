#include "skins/SkinRegistry.h"

#include <functional>
#include <utility>

#include "skins/MrvIPadBlueAU.h"

namespace {

using Maker = std::function<std::unique_ptr<UISkin>(UIEditorInterface*)>;

template <typename T>
std::pair<std::string, Maker> Entry(const char* name) {
    return {name, [](UIEditorInterface* controller) { return std::make_unique<T>(controller); }};
}

const std::vector<std::pair<std::string, Maker>>& Skins() {
    static const std::vector<std::pair<std::string, Maker>> skins = {Entry<MrvIPadBlueAU>("MrvIPadBlueAU")};
    return skins;
}

}  // namespace

std::unique_ptr<UISkin> CreateSkin(const std::string& className, UIEditorInterface* controller) {
    for (const auto& skin : Skins()) {
        if (skin.first == className) return skin.second(controller);
    }
    return nullptr;
}

std::vector<std::string> SkinClassNames() {
    std::vector<std::string> names;
    for (const auto& skin : Skins()) names.push_back(skin.first);
    return names;
}
