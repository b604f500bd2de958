// The editor controller's collaborators made, and the controller's methods that forward to them.
#include "editor/BaseViewController.h"
#include "editor/CCataloguePage.h"
#include "editor/CHelpLinks.h"
#include "editor/CMidiBanksDialog.h"
#include "editor/CModulationEditor.h"
#include "editor/CWaveformChoices.h"
#include "editor/ControllerContext.h"

void BaseViewController::makeCollaborators() {
    _context = std::make_unique<CControllerContext>(*this);
    _catalogue = std::make_unique<CCataloguePage>(*_context);
    _midiBanks = std::make_unique<CMidiBanksDialog>(*_context);
    _modulation = std::make_unique<CModulationEditor>(*_context);
    _help = std::make_unique<CHelpLinks>(*this);
}

// ---- The catalogue page ----

void BaseViewController::loadProducts() { _catalogue->loadProducts(); }
void BaseViewController::setProductType(int value) { _catalogue->setProductType(value); }
void BaseViewController::setProductPlatform(int value) { _catalogue->setProductPlatform(value); }
void BaseViewController::setProductGroup(int value) { _catalogue->setProductGroup(value); }
void BaseViewController::setProductTagFilter(int value) { _catalogue->setProductTagFilter(value); }
int BaseViewController::getProductIndex(const char* code) const { return _catalogue->getProductIndex(code); }
void BaseViewController::setCurrentProduct(int index) { _catalogue->setCurrentProduct(index); }
void BaseViewController::setCurrentAudioDemo(int index) { _catalogue->setCurrentAudioDemo(index); }
void BaseViewController::goToProductPage() { _catalogue->goToProductPage(); }
void BaseViewController::gotoSelectedNews(int index) { _catalogue->gotoSelectedNews(index); }
void BaseViewController::loadNews() { _catalogue->loadNews(); }
bool BaseViewController::automaticVersionCheck() { return _catalogue->automaticVersionCheck(); }
bool BaseViewController::isVersionCheckRunning() const { return _catalogue->isVersionCheckRunning(); }
bool BaseViewController::isVersionCheckDue(int type, int64_t startTime, int64_t lastCheck, int intervalDays) {
    return CCataloguePage::isVersionCheckDue(type, startTime, lastCheck, intervalDays);
}
const char* BaseViewController::compatibilityText(const char* groups, int platform) {
    return CCataloguePage::compatibilityText(groups, platform);
}
const std::vector<CProduct*>& BaseViewController::productsList() const { return _catalogue->productsList(); }
int BaseViewController::selectedProduct() const { return _catalogue->selectedProduct(); }
int BaseViewController::selectedAudioDemo() const { return _catalogue->selectedAudioDemo(); }
const std::string& BaseViewController::productTagFilter() const { return _catalogue->productTagFilter(); }
std::string BaseViewController::getProductPictureFolder(bool downloaded) const {
    return _catalogue->getProductPictureFolder(downloaded);
}
bool BaseViewController::downloadProductPicture(const std::string& url, const std::string& path,
                                                std::function<void()> finished) {
    return _catalogue->downloadProductPicture(url, path, std::move(finished));
}

// ---- The MIDI banks dialog ----

void BaseViewController::initializeMIDIBanksDialog() { _midiBanks->initialize(); }
void BaseViewController::setCurrentMIDIBank(int bank) { _midiBanks->setCurrentBank(bank); }
int BaseViewController::getCurrentMIDIBank() const { return _midiBanks->currentBank(); }
void BaseViewController::setCurrentMIDIProgram(int row) { _midiBanks->setCurrentProgram(row); }
int BaseViewController::getCurrentMIDIProgram() const { return _midiBanks->currentProgram(); }
void BaseViewController::moveCurrentMIDIBankUp() { _midiBanks->moveCurrentBankUp(); }
void BaseViewController::moveCurrentMIDIBankDown() { _midiBanks->moveCurrentBankDown(); }
void BaseViewController::deleteCurrentMIDIBank() { _midiBanks->deleteCurrentBank(); }
void BaseViewController::deleteCurrentMIDIProgram() { _midiBanks->deleteCurrentProgram(); }
void BaseViewController::updateCurrentMIDIBankName() { _midiBanks->updateCurrentBankName(); }
void BaseViewController::moveCurrentMIDIProgramUp() { _midiBanks->moveCurrentProgramUp(); }
void BaseViewController::moveCurrentMIDIProgramDown() { _midiBanks->moveCurrentProgramDown(); }
void BaseViewController::onPresetDragged(int presetIndex, UIView* listbox, int row) {
    // The row of the browser's result that was dragged.
    SPresetMetadata* record = presetIndex >= 0 && static_cast<size_t>(presetIndex) < _presetsList.size()
                                  ? _presetsList[static_cast<size_t>(presetIndex)].metadata()
                                  : nullptr;
    _midiBanks->onPresetDragged(record, listbox, row);
}
std::string BaseViewController::midiBankRowText(int bank, const char* name) {
    return CMidiBanksDialog::bankRowText(bank, name);
}
std::string BaseViewController::midiProgramRowText(int row, int slots, const char* name) {
    return CMidiBanksDialog::programRowText(row, slots, name);
}

// ---- Modulation editing ----

int BaseViewController::getModulationSourceIndex() const { return _modulation->sourceIndex(); }
void BaseViewController::setModulationSourceIndex(int source) { _modulation->setSourceIndex(source); }
void BaseViewController::onModulationSourceDragged(int16_t source, int16_t parameterIndex) {
    const int row = _modulation->addDroppedRoute(source, parameterIndex);
    if (row < 0) return;
    onModulationSourceChanged(static_cast<int16_t>(row), source);
    initializeModulationMatrix();
}
void BaseViewController::onModulationSourceChanged(int16_t row, int source) {
    _modulation->onSourceChanged(row, source);
}
void BaseViewController::onModulationSourceViaChanged(int16_t row, int via) {
    _modulation->onSourceViaChanged(row, via);
}
void BaseViewController::onModulationParameterChanged(int16_t row, int parameterIndex) {
    _modulation->onParameterChanged(row, parameterIndex);
}
void BaseViewController::onModulationTypeChanged(int16_t row, int type) { _modulation->onTypeChanged(row, type); }
void BaseViewController::onModulationAmountChanged(int16_t row, float amount) {
    _modulation->onAmountChanged(row, amount);
}
int16_t BaseViewController::modulationAmountToStored(float amount) { return CModulationEditor::amountToStored(amount); }
void BaseViewController::initializeModulationMatrix() { _modulation->showMatrix(); }
int BaseViewController::numberOfModulationTargets() const { return _modulation->numberOfTargets(); }

// ---- Help links ----

void BaseViewController::gotoLink(int index) { _help->gotoLink(index); }
void BaseViewController::previewDocumentWithURL(const std::string& url) { _help->previewDocumentWithURL(url); }
UIDocumentInteractionController* BaseViewController::documentViewer() const { return _help->documentViewer(); }
void BaseViewController::forgetCountedUse() { CHelpLinks::forgetCountedUse(); }

// ---- Waveform menus ----

std::vector<UIEditorInterface::SWaveformMenuEntry> BaseViewController::getWaveformMenuEntries(int type) {
    return CWaveformChoices::menuEntries(type);
}
void BaseViewController::loadWaveform(int type, int index) { CWaveformChoices::load(getEngine(), type, index); }
