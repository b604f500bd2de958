#include "app/ABLLinkSettingsViewController.h"

std::shared_ptr<ABLLinkSettingsViewController> ABLLinkSettingsViewController::instance(ABLLinkRef link) {
    return std::make_shared<ABLLinkSettingsViewController>(link);
}

void ABLLinkSettingsViewController::setLinkEnabled(bool enabled) {
    if (m_pLink != nullptr) ABLLinkSetEnabled(m_pLink, enabled);
}
