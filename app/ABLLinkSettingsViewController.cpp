// Link's settings screen for one instance: its switch is the only way Link is turned on.
#include "app/ABLLinkSettingsViewController.h"

#include "app/CLinkSettingsView.h"

std::shared_ptr<ABLLinkSettingsViewController> ABLLinkSettingsViewController::instance(ABLLinkRef link) {
    return std::make_shared<ABLLinkSettingsViewController>(link);
}

void ABLLinkSettingsViewController::loadView() { setView(std::make_shared<CLinkSettingsView>(m_pLink)); }

void ABLLinkSettingsViewController::setLinkEnabled(bool enabled) {
    if (m_pLink != nullptr) ABLLinkSetEnabled(m_pLink, enabled);
    if (UIView* shown = viewIfLoaded()) shown->setNeedsDisplay();
}
