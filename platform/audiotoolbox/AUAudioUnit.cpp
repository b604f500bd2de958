// The Audio Unit base class: description, buses, parameter tree, render resources, host blocks,
// presets, state and view configurations.
#include "platform/audiotoolbox/AUAudioUnit.h"

// Keeps the state that gates rendering: a frame limit and one allocated flag. Allocation checks
// the buses and sets the flag, the block from renderBlock() tests flag and limit on each call
// before it runs the subclass's block, and deallocation clears the flag. While the flag is set,
// the limit stays as it is and a bus owned by the unit refuses a new format.
bool AUAudioUnit::initWithComponentDescription(const AudioComponentDescription& description, NSError* error) {
    if (description.componentType == 0) {
        SetError(error, "AudioToolbox", kAudioComponentErr_InstanceInvalidated,
                 "The description names no component type.");
        return false;
    }
    m_Description = description;
    return true;
}

// Nothing reports an ignored change; a caller finds out by reading maximumFramesToRender() back.
void AUAudioUnit::setMaximumFramesToRender(AUAudioFrameCount frames) {
    if (!m_bRenderResourcesAllocated) m_nMaximumFramesToRender = frames;
}

bool AUAudioUnit::allocateRenderResourcesAndReturnError(NSError* error) {
    // 0.0 stands for no rate seen yet, so the first bus sets it, outputs before inputs. With an
    // output at 48000 and an input at 44100, the input fails, and the return comes before the flag
    // is touched.
    double rate = 0.0;
    for (const auto& busses : {outputBusses(), inputBusses()}) {
        if (!busses) continue;
        for (size_t i = 0; i < busses->count(); ++i) {
            const auto bus = busses->objectAtIndexedSubscript(i);
            if (!bus || !bus->format()) {
                SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported, "A bus has no format.");
                return false;
            }
            if (rate == 0.0) rate = bus->format()->sampleRate();
            if (bus->format()->sampleRate() != rate) {
                SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported,
                         "The buses do not share one sample rate.");
                return false;
            }
        }
    }
    m_bRenderResourcesAllocated = true;
    return true;
}

void AUAudioUnit::deallocateRenderResources() { m_bRenderResourcesAllocated = false; }

// The subclass's block is fetched once, here, but the flag and the limit are read through this on
// each call. The block may therefore be made before allocation, and must not be called after the
// unit is destroyed.
AURenderBlock AUAudioUnit::renderBlock() {
    AUInternalRenderBlock inner = internalRenderBlock();
    return
        [this, inner](AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                      AUAudioFrameCount frameCount, NSInteger outputBusNumber, AudioBufferList* outputData,
                      const AURenderEvent* events, const AURenderPullInputBlock* pullInputBlock) -> AUAudioUnitStatus {
            if (!m_bRenderResourcesAllocated) return kAudioUnitErr_Uninitialized;
            // The limit itself is allowed: at the default of 512, a call for 512 frames runs and
            // one for 513 is refused.
            if (frameCount > m_nMaximumFramesToRender) return kAudioUnitErr_TooManyFramesToProcess;
            return inner(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events, pullInputBlock);
        };
}

// The result holds indices into the argument: three configurations give 0, 1, 2, and an empty list
// gives an empty result.
std::vector<size_t> AUAudioUnit::supportedViewConfigurations(
    const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) {
    std::vector<size_t> all;
    for (size_t i = 0; i < availableViewConfigurations.size(); ++i) all.push_back(i);
    return all;
}
