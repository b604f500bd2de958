// One bus of an Audio Unit: its format and how many channels it may carry.
#include "platform/audiotoolbox/AUAudioUnitBus.h"

#include "platform/audiotoolbox/AUAudioUnit.h"

// Guards the format of a bus: the factory and setFormat both refuse null. Creation tests nothing
// else, while setFormat also tests the channel limit and the owner's state, and stores the format
// last.
std::shared_ptr<AUAudioUnitBus> AUAudioUnitBus::initWithFormat(std::shared_ptr<AVAudioFormat> format, NSError* error) {
    if (!format) {
        SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported, "A bus needs a format.");
        return nullptr;
    }
    return std::make_shared<AUAudioUnitBus>(std::move(format));
}

bool AUAudioUnitBus::setFormat(std::shared_ptr<AVAudioFormat> format, NSError* error) {
    if (!format) {
        SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported, "A bus needs a format.");
        return false;
    }
    // With a maximum of 2, two channels pass and three are refused. Lowering the maximum later
    // does not recheck the format already held.
    if (format->channelCount() > m_nMaximumChannelCount) {
        SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported, "The bus carries fewer channels.");
        return false;
    }
    // A bus without an owner skips this test. The owner compares sample rates only when it
    // allocates, so a later change would escape that comparison.
    if (m_pOwner != nullptr && m_pOwner->renderResourcesAllocated()) {
        SetError(error, "AudioToolbox", kAudioUnitErr_FormatNotSupported,
                 "The format cannot change while render resources are allocated.");
        return false;
    }
    m_pFormat = std::move(format);
    return true;
}
