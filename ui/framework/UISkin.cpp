#include "ui/framework/UISkin.h"

#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIViewBuilder.h"

bool UISkin::rowsPath(std::string& path, std::string& error) const {
    path = m_Info.rowsFile;
    if (path.front() == '/') return true;
    char folder[1024];
    if (!CUIHelpers::GetDllPath(folder, sizeof folder)) {
        error = "the installed resource folder is not found";
        return false;
    }
    path = std::string(folder) + "/" + path;
    return true;
}

std::shared_ptr<UIFrame> UISkin::createView(std::string& error) {
    const int w = m_Info.width;
    const int h = m_Info.height;
    auto root = std::make_shared<UIFrame>(CGRectMake(0, 0, w, h), nullptr, nullptr, w, h, _controller);
    if (m_Info.rowsFile.empty()) return root;
    std::string path;
    if (!rowsPath(path, error)) return nullptr;
    UIViewBuilder builder(_controller);
    if (!builder.buildFile(path, *root, error)) return nullptr;
    return root;
}

std::shared_ptr<UIDialogContainer> UISkin::createDialog(const std::string& name, CChunkInstance* group, bool isModal) {
    std::string error;
    return createDialog(name, group, isModal, error);
}

std::shared_ptr<UIDialogContainer> UISkin::createDialog(const std::string& name, CChunkInstance* group, bool isModal,
                                                        std::string& error) {
    std::string path;
    if (m_Info.rowsFile.empty()) {
        error = "the skin has no dialogs";
        return nullptr;
    }
    if (!rowsPath(path, error)) return nullptr;
    UIViewBuilder builder(_controller);
    builder.setParameterGroup(group);
    return builder.buildDialogFromFile(path, name, isModal, error);
}
