// The synthesizer as an Audio Unit: one engine channel behind the host's buses, parameter tree,
// render block, presets and state.
#include "audiounit/MirovelAUv3AudioUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "foundation/SParameterGroup.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"

namespace {

// Set while the editor's own change passes through the tree on this thread.
thread_local bool tEditorSetsParameter = false;

// The parameters whose value selects what the effects' delay memory is: the insert slots and the
// quality (the oversampling factor the chain runs at).
bool SelectsEffectMemory(int index) {
    return (index >= ParameterIndex::kInsert1 && index <= ParameterIndex::kInsert6) ||
           index == ParameterIndex::kOversampling;
}

const SParameterDefinition* DefinitionOfInternalIndex(int index) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    CMasterChunk* master = metadata != nullptr ? metadata->GetMasterChunk() : nullptr;
    return master != nullptr && index >= 0 ? master->GetParameter(index) : nullptr;
}

int InternalIndexOfAddress(AUParameterAddress address) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    if (metadata == nullptr || address > static_cast<AUParameterAddress>(0x7FFFFFFF)) return -1;
    return metadata->GetInternalParameterIndex(static_cast<int>(address));
}

}  // namespace

MirovelAUv3AudioUnit::MirovelAUv3AudioUnit() { std::memset(notestatuses, 0, sizeof(notestatuses)); }

SLibraryServices MirovelAUv3AudioUnit::getServices() const {
    return m_pLibrary != nullptr ? m_pLibrary->Services() : SLibraryServices{};
}

MirovelAUv3AudioUnit::~MirovelAUv3AudioUnit() {
    if (_renderResourcesAllocated) deallocateRenderResources();
    // The channel goes with its unit (a host that adds and removes instances would otherwise
    // keep every removed one's channel and voices), before the unit's reference to the engine.
    if (m_pEngine != nullptr && m_pSynth != nullptr) m_pEngine->RemoveMidiChannel(m_pSynth->GetMidiChannel());
    m_pSynth = nullptr;
    m_pPreset = nullptr;
}

bool MirovelAUv3AudioUnit::initWithComponentDescription(const AudioComponentDescription& description, NSError* error,
                                                        bool isEffect) {
    std::memset(notestatuses, 0, sizeof(notestatuses));
    if (!AUAudioUnit::initWithComponentDescription(description, error)) return false;
    _isEffect = isEffect;

    if (m_bHoldsEngine && !m_pEngineHold)
        m_pEngineHold =
            CLibraryServices::Hold(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), m_nHeldEngineRate);
    m_pLibrary = CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    m_pEngine = CEngineInterface::Instance();
    m_pSynth = m_pEngine != nullptr ? ChannelInterface(m_pEngine->NewEffect(static_cast<ePluginFormats>(0))) : nullptr;
    if (m_pSynth == nullptr) {
        SetError(error, "Mirovel", kAudioComponentErr_InstanceInvalidated, "The engine has no channel for the unit.");
        return false;
    }
    // A sequencer, a MIDI file or an arpeggiating MIDI effect strikes a key again before its
    // note-off: the unit's key plays on, and its one note-off ends it.
    m_pSynth->SetDropsRepeatedNoteOns(true);
    m_pPreset = m_pSynth->GetPreset();
    // A new channel's record does not hold every definition's default in its cells (the
    // tremolo and chorus amounts start at full depth while the preset reports the default),
    // so the sound, the host's values and a saved state would disagree: start from the
    // parameter defaults (the waves the new record's cells took given back for the defaults').
    m_pPreset->ResetParameters();
    if (isEffect) setEffectStartingSound(*m_pPreset);
    // A preset gets its identifier when it is first loaded; a host that saved a new unit's
    // state and restored it would get a different state back. The new sound is loaded once
    // from its own chunk so that it has one.
    if (m_pPreset->GetPresetId()[0] == '\0') {
        std::vector<unsigned char> chunk;
        if (m_pSynth->SavePreset(chunk) && !chunk.empty())
            m_pSynth->LoadPreset(chunk.data(), static_cast<int>(chunk.size()));
    }

    createParameterTreeFromMasterChunk();

    CPresetManager* manager = getServices().presets;
    if (manager != nullptr) _factoryPresets = manager->GetAudioUnitFactoryPresets();

    char defaultName[64] = {};
    CEngineGlobals::GetDefaultPreset(defaultName);
    _currentFactoryPresetIndex = -1;
    _currentPreset.reset();
    _supportsUserPresets = true;
    // The default preset is the instrument's: the effect starts with its own sound.
    if (!isEffect && manager != nullptr && defaultName[0] != '\0' &&
        manager->FindPresetByName(defaultName, true) != nullptr) {
        for (const AUAudioUnitPreset& preset : _factoryPresets) {
            if (preset.name == defaultName) {
                _currentFactoryPresetIndex = static_cast<int32_t>(preset.number);
                setCurrentPreset(&preset);
                break;
            }
        }
    }

    // The unit's own channel at the buses' first rate; other units' channels play on at theirs,
    // perhaps on other threads.
    m_pSynth->SetPlaybackRate(44100, -1);
    setMaximumFramesToRender(kMaxFrames);

    _outputBusBuffered.init(AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 2), 2);
    _outputBus = _outputBusBuffered.bus;
    _outputBusArray = AUAudioUnitBusArray::initWithAudioUnit(this, AUAudioUnitBusTypeOutput, {_outputBus});
    _inputBusBuffered.init(AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 2), 2);
    _inputBus = _inputBusBuffered.bus;
    _inputBusArray = AUAudioUnitBusArray::initWithAudioUnit(this, AUAudioUnitBusTypeInput, {_inputBus});
    return true;
}

AudioComponentDescription MirovelAUv3AudioUnit::componentDescription(bool isEffect) {
    AudioComponentDescription description;
    description.componentType = isEffect ? kAudioUnitType_MusicEffect : kAudioUnitType_MusicDevice;
    description.componentSubType = MakeComponentCode("tv1i");
    description.componentManufacturer = MakeComponentCode("drvo");
    return description;
}

void MirovelAUv3AudioUnit::setEffectStartingSound(CComplexMidiSynthPreset& preset) {
    // Within each oscillator's parameters: its bypass, volume, wave type and pan.
    constexpr int kBypass = 0, kVolume = 5, kWaveType = 7, kPan = 8;
    constexpr float kActive = 0.0f, kLeftInput = 9.0f, kRightInput = 10.0f;
    preset.SetParameterFloatValue(ParameterIndex::kOscillator1First + kWaveType, kLeftInput, false);
    preset.SetParameterFloatValue(ParameterIndex::kOscillator2First + kWaveType, kRightInput, false);
    preset.SetParameterFloatValue(ParameterIndex::kOscillator2First + kBypass, kActive, false);
    for (const int first : {ParameterIndex::kOscillator1First, ParameterIndex::kOscillator2First}) {
        // The input at its own level (0 dB), each side to its own side.
        preset.SetParameterNormalizedFloatValue(first + kVolume, 1.0f, false);
        preset.SetParameterNormalizedFloatValue(first + kPan, first == ParameterIndex::kOscillator1First ? 0.0f : 1.0f,
                                                false);
    }
}

std::string MirovelAUv3AudioUnit::audioUnitName() const { return _isEffect ? "Mirovel FX" : "Mirovel"; }

std::string MirovelAUv3AudioUnit::manufacturerName() const { return "Dravo Audio"; }

std::string MirovelAUv3AudioUnit::componentName() const {
    return _isEffect ? "Dravo Audio:Mirovel FX" : "Dravo Audio:Mirovel";
}

std::shared_ptr<AUAudioUnitBusArray> MirovelAUv3AudioUnit::inputBusses() const {
    return _isEffect ? _inputBusArray : nullptr;
}

// ---- Parameter tree ----

void MirovelAUv3AudioUnit::createParameterTreeFromMasterChunk() {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const int hostCount = metadata != nullptr ? metadata->GetNumberOfHostParameters() : 0;
    const int parameterCount = m_pPreset != nullptr ? m_pPreset->GetNumberOfParameters() : 0;
    m_DiscreteParameters.assign(static_cast<size_t>(parameterCount > 0 ? parameterCount : 0), 0);
    m_fParameterMaxima.assign(m_DiscreteParameters.size(), 1.0f);

    std::vector<std::shared_ptr<AUParameterNode>> topLevel;
    std::vector<std::shared_ptr<AUParameterNode>> groupNodes;
    bool inGroup = false;
    const SParameterGroup* previousGroup = nullptr;
    auto closeGroup = [&]() {
        if (inGroup && previousGroup != nullptr)
            topLevel.push_back(AUParameterTree::createGroupWithIdentifier(previousGroup->id, previousGroup->name,
                                                                          std::move(groupNodes)));
        groupNodes.clear();
        inGroup = false;
    };

    for (int h = 0; h < hostCount; ++h) {
        const int internal = metadata->GetInternalParameterIndex(h);
        const SParameterDefinition* d = DefinitionOfInternalIndex(internal);
        if (d == nullptr) continue;
        const SParameterGroup* group = d->pGroup;
        if (group != previousGroup) {
            closeGroup();
            inGroup = group != nullptr;
            previousGroup = group;
        }
        std::shared_ptr<AUParameter> node;
        if (d->isDiscrete) {
            // A list with no entries (no wavetables installed) still gives a valid range.
            const int last = d->numberOfValues > 1 ? d->numberOfValues - 1 : 0;
            node = AUParameterTree::createParameterWithIdentifier(
                d->id, d->name, static_cast<AUParameterAddress>(h), 0.0f, static_cast<AUValue>(last),
                kAudioUnitParameterUnit_Indexed, "",
                kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable, {}, {});
            if (internal < parameterCount) {
                m_DiscreteParameters[static_cast<size_t>(internal)] = 1;
                m_fParameterMaxima[static_cast<size_t>(internal)] = static_cast<AUValue>(last);
            }
        } else if (!d->isWaveform && !d->isShort) {
            node = AUParameterTree::createParameterWithIdentifier(
                d->id, d->name, static_cast<AUParameterAddress>(h), 0.0f, 1.0f, kAudioUnitParameterUnit_Generic, "",
                kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                    kAudioUnitParameterFlag_CanRamp,
                {}, {});
        }
        if (!node) continue;
        if (inGroup)
            groupNodes.push_back(node);
        else
            topLevel.push_back(node);
    }
    closeGroup();

    auto tree = AUParameterTree::createTreeWithChildren(std::move(topLevel));
    CComplexMidiSynthPreset* preset = m_pPreset;
    tree->setImplementorValueObserver([this](AUParameter* parameter, AUValue value) {
        const int index = InternalIndexOfAddress(parameter->address());
        float applied = 0.0f;
        {
            // The editor's or the host's thread: the render thread changes the cells, a save
            // reads them and a restore rewrites them, under the preset lock.
            const CLockScope<CChannelInterface> presetLock(m_pSynth);
            applyHostValue(index, value, parameter->minValue(), parameter->maxValue());
            if (m_pPreset != nullptr && index >= 0) applied = m_pPreset->GetParameterFloatValue(index);
        }
        // A value the host sets reaches an open editor as the render thread's changes do; the
        // editor's own settings show already.
        if (!tEditorSetsParameter && m_pSynth != nullptr && m_pPreset != nullptr && index >= 0)
            m_pSynth->WriteParameterChangeToUserInterfaceQueue(index, applied);
        // What a slot or the quality selects is made here, on the setter's thread, so that the
        // next block plays it from its first frame however soon it comes.
        if (m_pSynth != nullptr && SelectsEffectMemory(index)) m_pSynth->MakeSelectedEffectMemory();
    });
    tree->setImplementorValueProvider([preset](AUParameter* parameter) -> AUValue {
        return preset != nullptr ? preset->GetParameterFloatValue(InternalIndexOfAddress(parameter->address())) : 0.0f;
    });
    tree->setImplementorStringFromValueCallback([preset](AUParameter* parameter, const AUValue*) -> std::string {
        char text[32] = {};
        if (preset != nullptr) preset->GetParameterText(InternalIndexOfAddress(parameter->address()), text, 31, false);
        text[31] = '\0';
        return text;
    });
    setParameterTree(std::move(tree));
}

bool MirovelAUv3AudioUnit::isDiscreteParameter(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_DiscreteParameters.size() &&
           m_DiscreteParameters[static_cast<size_t>(index)] != 0;
}

void MirovelAUv3AudioUnit::applyHostValue(int index, AUValue value, AUValue minValue, AUValue maxValue) {
    if (m_pSynth == nullptr || index < 0 || std::isnan(value)) return;
    // Values outside the published range would index past the parameter's lists and tables.
    if (value < minValue) value = minValue;
    if (value > maxValue) value = maxValue;
    m_pSynth->SetHostParameterValue(index, value, false);
}

void MirovelAUv3AudioUnit::setParameter(int index, float value) {
    if (m_pPreset == nullptr) return;
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const int host = metadata != nullptr ? metadata->GetHostParameterIndex(index) : -1;
    std::shared_ptr<AUParameter> parameter =
        host >= 0 && _parameterTree ? _parameterTree->parameterWithAddress(static_cast<AUParameterAddress>(host))
                                    : nullptr;
    if (!parameter) {
        m_pPreset->SetParameterFloatValue(index, value, false);
        return;
    }
    // Through the tree, so that the host hears the change; its value observer writes the preset.
    tEditorSetsParameter = true;
    parameter->setValue(value);
    tEditorSetsParameter = false;
}

void MirovelAUv3AudioUnit::showHostValue(const AUParameter& parameter, AUValue value) {
    const int index = InternalIndexOfAddress(parameter.address());
    if (m_pSynth == nullptr || index < 0 || std::isnan(value)) return;
    // Within the range, as the tree's value observer would set the cell: the value the editor
    // shows is the one the preset holds once the render has taken the port.
    m_pSynth->WriteParameterChangeToUserInterfaceQueue(index,
                                                       std::clamp(value, parameter.minValue(), parameter.maxValue()));
}

std::string MirovelAUv3AudioUnit::binaryRepresentation(int value) {
    std::string text;
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int bit = 31; bit >= 0; --bit) {
        text += ((bits >> bit) & 1u) != 0 ? '1' : '0';
        if (bit % 4 == 0) text += ' ';
    }
    return text;
}
