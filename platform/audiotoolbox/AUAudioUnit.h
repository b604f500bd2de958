// The Audio Unit base class: description, buses, parameter tree, render resources, host blocks, presets, state and view configurations.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audiotoolbox/AUAudioUnitBusArray.h"
#include "platform/audiotoolbox/AUAudioUnitViewConfiguration.h"
#include "platform/audiotoolbox/AUHostBlocks.h"
#include "platform/audiotoolbox/AUParameterTree.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"
#include "platform/foundation/AUAudioUnitPreset.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

class AUAudioUnit {
public:
    AUAudioUnit() = default;
    virtual ~AUAudioUnit() = default;
    AUAudioUnit(const AUAudioUnit&) = delete;
    AUAudioUnit& operator=(const AUAudioUnit&) = delete;

    // The platform's initialiser: false (error filled) for a description without a component
    // type, the one thing this platform checks.
    bool initWithComponentDescription(const AudioComponentDescription& description, NSError* error);
    const AudioComponentDescription& componentDescription() const { return m_Description; }

    virtual std::string audioUnitName() const { return std::string(); }
    virtual std::string manufacturerName() const { return std::string(); }
    virtual std::string componentName() const { return std::string(); }

    // Null when the unit has no buses of that kind.
    virtual std::shared_ptr<AUAudioUnitBusArray> inputBusses() const { return nullptr; }
    virtual std::shared_ptr<AUAudioUnitBusArray> outputBusses() const { return nullptr; }
    virtual std::shared_ptr<AUParameterTree> parameterTree() const { return nullptr; }

    // ---- Render resources ----
    AUAudioFrameCount maximumFramesToRender() const { return m_nMaximumFramesToRender; }
    // Ignored while the render resources are allocated.
    void setMaximumFramesToRender(AUAudioFrameCount frames);
    bool renderResourcesAllocated() const { return m_bRenderResourcesAllocated; }
    // Checks that every bus of the unit has a format and that inputs and outputs share one
    // sample rate (kAudioUnitErr_FormatNotSupported otherwise), then marks the resources
    // allocated. Subclasses call this first.
    virtual bool allocateRenderResourcesAndReturnError(NSError* error);
    virtual void deallocateRenderResources();
    virtual void reset() {}
    virtual bool canProcessInPlace() const { return false; }
    virtual bool isRenderingOffline() const { return m_bRenderingOffline; }
    virtual void setRenderingOffline(bool offline) { m_bRenderingOffline = offline; }
    // How far the unit's output lags what it was given, in seconds: a host delays the other
    // signals by as much. 0 unless the unit says otherwise.
    virtual double latency() const { return 0.0; }

    // The subclass's render call.
    virtual AUInternalRenderBlock internalRenderBlock() = 0;
    // What hosts call: refuses a call before the resources are allocated
    // (kAudioUnitErr_Uninitialized) or above maximumFramesToRender
    // (kAudioUnitErr_TooManyFramesToProcess), otherwise runs the internal block. Built once
    // per request; the returned block allocates nothing when called.
    AURenderBlock renderBlock();

    // ---- Blocks the host provides (each may be absent) ----
    const AUHostMusicalContextBlock& musicalContextBlock() const { return m_MusicalContextBlock; }
    void setMusicalContextBlock(AUHostMusicalContextBlock block) { m_MusicalContextBlock = std::move(block); }
    const AUHostTransportStateBlock& transportStateBlock() const { return m_TransportStateBlock; }
    void setTransportStateBlock(AUHostTransportStateBlock block) { m_TransportStateBlock = std::move(block); }
    const AUMIDIOutputEventBlock& MIDIOutputEventBlock() const { return m_MIDIOutputEventBlock; }
    void setMIDIOutputEventBlock(AUMIDIOutputEventBlock block) { m_MIDIOutputEventBlock = std::move(block); }

    // ---- Presets and state ----
    virtual std::vector<AUAudioUnitPreset> factoryPresets() const { return {}; }
    // Empty for none.
    virtual std::optional<AUAudioUnitPreset> currentPreset() const { return std::nullopt; }
    // Null for none.
    virtual void setCurrentPreset(const AUAudioUnitPreset* /*preset*/) {}
    virtual bool supportsUserPresets() const { return false; }
    virtual NSDictionary fullState() { return NSDictionary(); }
    virtual void setFullState(const NSDictionary& /*state*/) {}

    // ---- View configurations ----
    // The positions of the configurations the unit's editor can show; the platform's answer is
    // every position.
    virtual std::vector<size_t> supportedViewConfigurations(
        const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations);
    virtual void selectViewConfiguration(const AUAudioUnitViewConfiguration& /*viewConfiguration*/) {}

private:
    AudioComponentDescription m_Description;
    AUAudioFrameCount m_nMaximumFramesToRender = 512;
    bool m_bRenderResourcesAllocated = false;
    bool m_bRenderingOffline = false;
    AUHostMusicalContextBlock m_MusicalContextBlock;
    AUHostTransportStateBlock m_TransportStateBlock;
    AUMIDIOutputEventBlock m_MIDIOutputEventBlock;
};
