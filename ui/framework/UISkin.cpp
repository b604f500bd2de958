// One complete layout of the editor for a device size and art theme: its name, design size and
// device family, and how it builds its view tree (from its view rows) and its dialogs.
#include "ui/framework/UISkin.h"

#include "platform/foundation/CUIHelpers.h"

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

bool UISkin::rows(std::string& text, std::string& source, std::string& error) const {
    if (m_Info.rowsText != nullptr) {
        text = m_Info.rowsText;
        source = m_Info.rowsSource;
        return true;
    }
    if (m_Info.rowsFile.empty()) {
        error = "the skin has no rows";
        return false;
    }
    return rowsPath(source, error) && UIViewBuilder::readFile(source, text, error);
}

std::shared_ptr<UIFrame> UISkin::createView(std::string& error) {
    const int w = m_Info.width;
    const int h = m_Info.height;
    auto root = std::make_shared<UIFrame>(CGRectMake(0, 0, w, h), nullptr, nullptr, w, h, _controller);
    if (m_Info.rowsFile.empty() && m_Info.rowsText == nullptr) return root;
    std::string text, source;
    if (!rows(text, source, error)) return nullptr;
    m_Builder.setParameterGroup(nullptr);
    if (!m_Builder.buildText(text, source, *root, error)) return nullptr;
    // Rows that make their own root (its strip and style from the skin's registries) give it.
    if (root->subviews().size() == 1) {
        if (auto own = std::dynamic_pointer_cast<UIFrame>(root->subviews().front())) {
            own->removeFromSuperview();
            return own;
        }
    }
    return root;
}

std::shared_ptr<UIDialogContainer> UISkin::createDialog(const std::string& name, CChunkInstance* group, bool isModal) {
    std::string error;
    return createDialog(name, group, isModal, error);
}

std::shared_ptr<UIDialogContainer> UISkin::createDialog(const std::string& name, CChunkInstance* group, bool isModal,
                                                        std::string& error) {
    std::string text, source;
    if (!rows(text, source, error)) {
        if (m_Info.rowsFile.empty() && m_Info.rowsText == nullptr) error = "the skin has no dialogs";
        return nullptr;
    }
    m_Builder.setParameterGroup(group);
    return m_Builder.buildDialog(text, source, name, isModal, error);
}
