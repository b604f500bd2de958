// One oscillator's waveform as a small graph; a tap opens the menu of every source it can use
// (basic shapes, noise models, single-cycle waveforms, wavetables, the audio inputs), and a choice
// writes the oscillator's type and waveform as one edit.
#include "ui/views/UIOscWaveformDropdown.h"

#include <algorithm>
#include <cmath>

#include "foundation/CLivePresetInterface.h"
#include "library/DropWaveFile.h"
#include "platform/uikit/UIDropSession.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIDroppedFiles.h"

namespace {

// The control edits several parameters of one oscillator, each at a fixed position in its tag
// list, and reads them through value(), which supplies defaults for missing tags. A tap builds a
// menu whose ids run on from section to section; m_menuIds translates an id into the stored
// waveform number, and the start indexes tell which section it belongs to. markedMenuId() goes
// from parameters to id and updateValueFromMenu() from id to parameters, so both depend on the
// order in which populateMenuItems() adds things. Drawing renders the curve, then keeps checking
// on a timer for a wave that is not loaded yet.
constexpr int kNoise = 5, kWaveforms = 6, kWavetables = 8, kAudioInLeft = 9, kAudioInRight = 10;
// Limits the number of points drawRect() asks for, and with it the size of its buffer on the
// stack.
constexpr int kMaxGraphPoints = 512;
// The position in this list serves as both menu id and oscillator type, so the order cannot change
// on its own.
constexpr const char* kShapes[5] = {"Sine", "Triangle", "Square", "Sawtooth", "Pulse"};

}  // namespace

UIOscWaveformDropdown::UIOscWaveformDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                             const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                             std::string viewName, UIStylePtr textStyle)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _backgroundStyle(std::move(textStyle)) {
    // The position tag decides what kind of oscillator this is. With it the menu offers wavetables
    // and the pulse but no noise; without it, noise and the first four shapes.
    m_bShowWavetables = hasTag(kPosition);
    m_bShowNoise = !m_bShowWavetables;
    setOpaque(false);
    auto tap = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer*) { handleSingleTap(); });
    tap->setNumberOfTapsRequired(1);
    addGestureRecognizer(tap);
    _dropInteraction = std::make_shared<UIDropInteraction>(this);
    addInteraction(_dropInteraction);
}

// The timer's callback and the menu both refer to this control, so neither may outlast it in use.
// The menu is hidden only if it is the one the editor is showing, which leaves another control's
// menu open.
UIOscWaveformDropdown::~UIOscWaveformDropdown() {
    if (_loadCheck) _loadCheck->invalidate();
    if (_menu && _controller != nullptr && _controller->getCurrentMenu() == _menu.get())
        _controller->hideMenu(_menu.get());
}

// A slot counts as missing when the list is too short or when its tag is negative.
bool UIOscWaveformDropdown::hasTag(int position) const {
    return position < _numberOfTags && _controlTags[static_cast<size_t>(position)] >= 0;
}

float UIOscWaveformDropdown::value(int position) const {
    if (hasTag(position)) return _controlValues[static_cast<size_t>(position)];
    // A sub-oscillator has no type, shape or position tag of its own.
    if (position == kType) return static_cast<float>(kWaveforms);
    // The first shape parameter defaults to 1, the other positions to 0. Together with the default
    // type this lets drawRect() treat a sub-oscillator like a full one.
    return position == kShape1 ? 1.0f : 0.0f;
}

// Moves the control to the parameter's tag before writing, so one control can send several
// parameters in turn; the tag then stays on the last one written. Missing tags are skipped
// silently, so callers can write type and waveform without asking which of them exist.
void UIOscWaveformDropdown::setParameter(int position, float v) {
    if (!hasTag(position)) return;
    setControlTag(_controlTags[static_cast<size_t>(position)]);
    setControlValue(v);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

// Returns the next free id. Each entry takes one id and adds one element to m_menuIds, so id must
// equal the size of m_menuIds on entry for m_menuIds[id] to be right. Starting at 5 with three
// entries, it fills ids 5 to 7 and returns 8.
int UIOscWaveformDropdown::addEntries(UIKWMenu& menu, int type, int id) {
    if (_controller == nullptr) return id;
    for (const UIEditorInterface::SWaveformMenuEntry& e : _controller->getWaveformMenuEntries(type)) {
        UIKWMenu::subMenuOfPath(menu, e.path).addMenuItem(e.name, id++);
        m_menuIds.push_back(e.value);
    }
    return id;
}

// Ids are dealt out in the order of the calls. In a wavetable oscillator the shapes take 0 to 4
// and the waveforms start at 5; with 10 waveforms the wavetables start at 15, and with 3 of those
// the audio inputs are 18 and 19. An existing menu is left as it is.
void UIOscWaveformDropdown::populateMenuItems() {
    if (_menu) return;
    m_menuIds.clear();
    SMenuLooks looks = SMenuLooks::ofEditor(_controller, _backgroundStyle);
    looks.lineHeight = std::max(20, looks.lineHeight);
    looks.scrollbarWidth = 20;
    const char* name = _preset != nullptr && hasTag(kWaveform) ? _preset->GetParameterName(_controlTags[0]) : nullptr;
    _menu = UIKWMenu::initWithControl(this, _controller, looks, std::string(name != nullptr ? name : ""));
    int id = 0;
    for (int shape = 0; shape < (m_bShowWavetables ? 5 : 4); ++shape) {
        _menu->addMenuItem(kShapes[shape], id++);
        m_menuIds.push_back(shape);
    }
    auto section = [&](const char* title, int type) {
        // The start index is taken before the entries are added and returned afterwards, so an
        // empty section starts at the same id as the one that follows it.
        auto sub = UIKWMenu::initWithParent(_menu.get(), looks, title);
        const int first = id;
        id = addEntries(*sub, type, id);
        _menu->addSubMenu(sub, title);
        return first;
    };
    if (m_bShowNoise) m_nNoiseStartIndex = section("Noise", kNoise);
    _menu->addMenuSeparator();
    m_nWaveTableStartIndex = section("Waveforms", kWaveforms);
    if (m_bShowWavetables) {
        _menu->addMenuSeparator();
        m_nWavesequenceStartIndex = section("Wavetables", kWavetables);
    }
    _menu->addMenuSeparator();
    auto inputs = UIKWMenu::initWithParent(_menu.get(), looks, "Audio Input");
    // The two inputs take ids but add nothing to m_menuIds, whose size therefore equals this start
    // index. That is why lookups by id are checked against the size.
    m_nAudioInStartIndex = id;
    inputs->addMenuItem("Left Input", id++);
    inputs->addMenuItem("Right Input", id++);
    _menu->addSubMenu(inputs, "Audio Input");
    _menu->addMenuSeparator();
    // These two commands have fixed ids of their own and do not advance the count, so they have to
    // be recognised before an id is sorted into a section.
    _menu->addMenuItem("Import Waveforms", kImportWaveforms);
    _menu->addMenuItem("Export Waveforms", kExportWaveforms);
    _minValue = 0.0f;
    _maxValue = static_cast<float>(id);
}

// Finds the menu entry for the current type and waveform, or -1 when none matches, as with the
// audio inputs. A shape's id is its type. Otherwise the type picks a range of ids, which is
// searched for the stored number: if the waveforms start at 5 and hold 12, 15 and 18, then type 6
// with waveform 15 gives id 6.
int UIOscWaveformDropdown::markedMenuId() const {
    const int type = static_cast<int>(value(kType)), waveform = static_cast<int>(value(kWaveform));
    if (type >= 0 && type <= 4) return type;
    int first = -1, end = -1;
    if (type == kNoise && m_nNoiseStartIndex >= 0) {
        first = m_nNoiseStartIndex;
        end = m_nWaveTableStartIndex;
    } else if (type == kWaveforms) {
        first = m_nWaveTableStartIndex;
        // The waveforms end where the next existing section starts, and that is the audio inputs
        // when there are no wavetables.
        end = m_nWavesequenceStartIndex >= 0 ? m_nWavesequenceStartIndex : m_nAudioInStartIndex;
    } else if (type == kWavetables && m_nWavesequenceStartIndex >= 0) {
        first = m_nWavesequenceStartIndex;
        end = m_nAudioInStartIndex;
    }
    for (int id = std::max(first, 0); first >= 0 && id < end && id < static_cast<int>(m_menuIds.size()); ++id) {
        if (m_menuIds[static_cast<size_t>(id)] == waveform) return id;
    }
    return -1;
}

void UIOscWaveformDropdown::handleSingleTap() {
    _lastValue = static_cast<int32_t>(_controlValue);
    populateMenuItems();
    if (_controller == nullptr) return;
    // Must follow populateMenuItems(), which sets the start indexes and stored numbers searched
    // here.
    const int marked = markedMenuId();
    // A second tap closes the open menu and cancels the edit that the first tap began.
    if (_menu->isVisible()) {
        cancelEdit();
        _controller->hideMenu(_menu.get());
        return;
    }
    // The edit is opened on the type parameter where there is one. It stays open while the menu is
    // shown and ends in updateValueFromMenu().
    if (hasTag(kType)) setControlTag(_controlTags[kType]);
    beginEdit();
    _controller->onControlValueChanged(this);
    _popupMenuShown = true;
    _controller->showMenu(_menu.get(), marked);
}

bool UIOscWaveformDropdown::updateValueFromMenu(UIView* menu) {
    const auto* kwMenu = dynamic_cast<UIKWMenu*>(menu);
    const SMenuItem* item = kwMenu != nullptr ? kwMenu->selectedItem() : nullptr;
    if (item == nullptr) return false;
    const int a = item->id;
    if (a == kImportWaveforms || a == kExportWaveforms) {
        if (_controller != nullptr) {
            if (a == kImportWaveforms) {
                _controller->importWaveforms();
            } else {
                _controller->exportWaveforms();
            }
        }
        if (a == kImportWaveforms) UIKWMenu::release(_menu, _controller);
        return true;
    }
    const int stored = a >= 0 && a < static_cast<int>(m_menuIds.size()) ? m_menuIds[static_cast<size_t>(a)] : 0;
    // Sections are tested from the highest start index down, so a lower bound is enough for each.
    // With waveforms from 5, wavetables from 15 and inputs from 18, id 19 is the right input, 16
    // the second wavetable and 6 the second waveform. Moving a branch up would let it catch the
    // ids of later sections.
    if (a >= m_nAudioInStartIndex) {
        setParameter(kType, static_cast<float>(a == m_nAudioInStartIndex ? kAudioInLeft : kAudioInRight));
        setParameter(kWaveform, 0.0f);
    } else if (m_nWavesequenceStartIndex >= 0 && a >= m_nWavesequenceStartIndex) {
        if (_controller != nullptr) _controller->loadWaveform(kWavetables, stored);
        setParameter(kType, static_cast<float>(kWavetables));
        setParameter(kWaveform, static_cast<float>(stored));
    } else if (a >= m_nWaveTableStartIndex) {
        if (_controller != nullptr) _controller->loadWaveform(kWaveforms, stored);
        setParameter(kType, static_cast<float>(kWaveforms));
        setParameter(kWaveform, static_cast<float>(stored));
    } else if (m_nNoiseStartIndex >= 0 && a >= m_nNoiseStartIndex) {
        setParameter(kType, static_cast<float>(kNoise));
        setParameter(kWaveform, static_cast<float>(a - m_nNoiseStartIndex));
    } else if (a == 4) {
        setParameter(kType, 4.0f);  // the pulse keeps its waveform
    } else if (a >= 0) {
        // A basic shape writes its number to both parameters: Square, id 2, sets type 2 and
        // waveform 2.
        setParameter(kType, static_cast<float>(a));
        setParameter(kWaveform, static_cast<float>(a));
    }
    // Closes the edit begun by the tap, so that type and waveform count as one change.
    endEdit();
    setNeedsDisplay();
    return false;
}

void UIOscWaveformDropdown::menuClosing(UIView* menu) {
    if (menu != _menu.get()) return;
    _popupMenuShown = false;
    // The next tap builds it again, with what was imported meanwhile.
    _menu.reset();
}

void UIOscWaveformDropdown::drawRect(CGRect) {
    const CGRect b = bounds();
    if (_backgroundImage && _backgroundImage->getNumberOfImages() > 0) {
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) image->drawInRect(b);
    }
    if (!_backgroundStyle) return;
    const int type = static_cast<int>(value(kType));
    // An audio input has no curve to compute, so its name takes the place of the graph and no load
    // check is started.
    if (type == kAudioInLeft || type == kAudioInRight) {
        _backgroundStyle->drawText(type == kAudioInLeft ? "Audio In L" : "Audio In R", b);
        return;
    }
    const double w = b.size.width - 4.0 * _backgroundStyle->getLineWidth();
    // One point per unit of width, plus the end point: a width of 104 with a line width of 1
    // leaves 100 and gives 101 points. The lower limit covers a view narrower than its margins,
    // the upper one keeps n within the buffer below.
    const int n = std::clamp(static_cast<int>(w) + 1, 1, kMaxGraphPoints);
    float curve[2 * (kMaxGraphPoints + 1)] = {};
    const int algorithm = static_cast<int>(value(kAlgorithm)), waveform = static_cast<int>(value(kWaveform));
    if (type == kWavetables) {
        CDSPDisplayHelpers::RenderOscWavetable(curve, n, value(kPosition), value(kShape1), value(kShape2), 0, algorithm,
                                               type, waveform);
    } else {
        CDSPDisplayHelpers::RenderOscWaveform(curve, n, value(kShape1), value(kShape2), 0, algorithm, type, waveform);
    }
    // The vertical range of 1.25 either way leaves a margin above and below a curve that swings
    // between -1 and 1.
    _backgroundStyle->drawGraph(curve, b, -1.25f, 1.25f, 0.0f, "");
    redrawWhenLoaded(type, waveform);
}

// Called at the end of a draw. If the wave is not loaded, it starts a timer of 0.1 s that asks for
// another draw, which comes back here; the chain stops once the wave is there or the checks are
// used up. A new type or waveform gets a full set of checks, so a wave that never loads cannot
// keep the view redrawing for ever.
void UIOscWaveformDropdown::redrawWhenLoaded(int type, int waveform) {
    if (type != _checkedType || waveform != _checkedWaveform) {
        _checkedType = type;
        _checkedWaveform = waveform;
        _loadChecksLeft = kLoadChecks;
    }
    const CDisplayWaveformSource* source = CDSPDisplayHelpers::GetTables().waveforms;
    // Single-cycle waveforms and wavetables are the types waited for. A pending timer also ends
    // the call, so extra draws in between neither start a second one nor use up a check.
    if (source == nullptr || (type != kWaveforms && type != kWavetables) || _loadCheck) return;
    int length = 0;
    const CHeldDisplayWave wave(source, type == kWavetables, waveform);
    const bool loaded = wave.Level(type == kWavetables ? 0 : -1, 0, &length) != nullptr;
    if (loaded || _loadChecksLeft <= 0) return;
    --_loadChecksLeft;
    std::weak_ptr<UIView> weak = weak_from_this();
    _loadCheck = NSTimer::scheduledTimerWithTimeInterval(0.1, false, [this, weak](NSTimer*) {
        // This test has to come before any use of the captured this, since the view may be gone
        // when the timer fires.
        if (weak.expired()) return;
        // Cleared before the redraw is requested, because a timer still held here would make the
        // next draw skip its check.
        _loadCheck.reset();
        setNeedsDisplay();
    });
}

bool UIOscWaveformDropdown::canHandleSession(const std::shared_ptr<UIDropSession>& session) {
    return session->hasItemsConformingToTypeIdentifiers(DropWaveFile::readableTypeIdentifiersForItemProvider());
}

void UIOscWaveformDropdown::performDrop(const std::shared_ptr<UIDropSession>& session) {
    std::weak_ptr<UIView> weak = weak_from_this();
    // Loading may finish after the view is gone, so the callback holds it weakly and gives up if
    // it has been destroyed. The session is captured as well because the suggested names are read
    // from it at that point.
    session->loadObjectsOfClass<DropWaveFile>([weak, session](const std::vector<std::shared_ptr<DropWaveFile>>& files) {
        auto self = std::dynamic_pointer_cast<UIOscWaveformDropdown>(weak.lock());
        if (!self) return;
        self->saveDroppedWaveforms(files,
                                   SuggestedNames(*session, DropWaveFile::readableTypeIdentifiersForItemProvider()));
    });
}

void UIOscWaveformDropdown::saveDroppedWaveforms(const std::vector<std::shared_ptr<DropWaveFile>>& files,
                                                 const std::vector<std::string>& suggestedNames) {
    const std::string folder = UIHelpers::getSharedDocumentsFolder() + "/Waveforms";
    const std::vector<std::string> paths =
        SaveDroppedFiles(std::vector<std::shared_ptr<CDropFile>>(files.begin(), files.end()), suggestedNames, folder,
                         ".wav", "Import Waveforms");
    int index = -1, type = kWaveforms;
    // The parameters change only if at least one file was saved and the import succeeded; index
    // and type then name the wave to select. Otherwise the oscillator keeps its current sound.
    if (!paths.empty() && _controller != nullptr && _controller->importWaveformFiles(paths, folder, index, type)) {
        // A drop does not pass through the menu, so it opens and closes its own edit around the
        // two writes.
        beginEdit();
        setParameter(kType, static_cast<float>(type));
        _controller->loadWaveform(type, index);
        setParameter(kWaveform, static_cast<float>(index));
        endEdit();
    }
    // The next tap lists the new waveforms.
    UIKWMenu::release(_menu, _controller);
    setNeedsDisplay();
}
