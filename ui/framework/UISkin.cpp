#include "ui/framework/UISkin.h"

#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIViewBuilder.h"

std::shared_ptr<UIFrame> UISkin::createView(std::string& error) {
    const int w = m_Info.width;
    const int h = m_Info.height;
    auto root = std::make_shared<UIFrame>(CGRectMake(0, 0, w, h), nullptr, nullptr, w, h, _controller);
    if (m_Info.rowsFile.empty()) return root;
    std::string path = m_Info.rowsFile;
    if (path.front() != '/') {
        char folder[1024];
        if (!CUIHelpers::GetDllPath(folder, sizeof folder)) {
            error = "the installed resource folder is not found";
            return nullptr;
        }
        path = std::string(folder) + "/" + path;
    }
    UIViewBuilder builder(_controller);
    if (!builder.buildFile(path, *root, error)) return nullptr;
    return root;
}

std::shared_ptr<UIDialogContainer> UISkin::createDialog(const std::string&, CChunkInstance*, bool) { return nullptr; }
