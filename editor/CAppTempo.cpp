// The app's tempo: the box and label that show and take it, the channel it is handed to, and the
// tempos that Link and MIDI beat clock bring.
#include "editor/CAppTempo.h"

#include <cstdio>
#include <string>

#include "editor/CStandaloneHost.h"
#include "editor/EditorContext.h"
#include "engine/CChannelInterface.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UITempoTextboxControl.h"

namespace {

// The highest tempo the box and beat clock take.
constexpr double kMaximumTempo = 240.0;
// A session tempo closer than this to the shown one is not taken over.
constexpr float kSessionTempoTolerance = 0.1f;

std::string TempoText(double tempo) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", tempo);
    return text;
}

}  // namespace

void CAppTempo::setChannelTempo(double bpm) {
    if (CChannelInterface* synth = _context.synth())
        synth->SetTempoBPMSongPositionTimeSignature(static_cast<float>(bpm), -1.0f, 4, 4);
}

void CAppTempo::showInLabel() {
    if (auto* label = dynamic_cast<UILabelControl*>(_context.namedView("_tempoLabel")))
        label->setText(TempoText(_tempo));
}

void CAppTempo::updateTextbox(bool interAppConnected) {
    CStandaloneHost* app = _context.appHost();
    if (app == nullptr) return;
    const bool disabled = app->isLinkEnabled() || interAppConnected;
    if (auto* box = dynamic_cast<UITempoTextboxControl*>(_context.namedView("_tempoTextbox"))) {
        box->setDisabled(disabled);
        box->setTempo(_tempo);
    }
    showInLabel();
}

void CAppTempo::textboxChanged() {
    auto* box = dynamic_cast<UITempoTextboxControl*>(_context.namedView("_tempoTextbox"));
    if (_context.appHost() == nullptr || box == nullptr) return;
    _tempo = box->getTempo();
    showInLabel();
    setChannelTempo(_tempo);
}

void CAppTempo::updateSessionTempo(double bpm) {
    const float difference = static_cast<float>(_tempo - bpm);
    if (difference <= kSessionTempoTolerance && difference >= -kSessionTempoTolerance) return;
    _tempo = bpm;
    setChannelTempo(bpm);
    if (CStandaloneHost* app = _context.appHost()) app->setBpm(_tempo);
    if (auto* box = dynamic_cast<UITempoTextboxControl*>(_context.namedView("_tempoTextbox"))) box->setTempo(bpm);
    showInLabel();
}

bool CAppTempo::handOver(double bpm) {
    // Only compared with what was handed over last: nothing is allocated for an unchanged tempo.
    if (bpm > kMaximumTempo || bpm == _lastHandedTempo) return false;
    _lastHandedTempo = bpm;
    return true;
}

void CAppTempo::takeClockTempo(double bpm, bool interAppConnected) {
    if (bpm == _tempo) return;
    _tempo = bpm;
    updateTextbox(interAppConnected);
    setChannelTempo(bpm);
}
