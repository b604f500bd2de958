// One bus of an Audio Unit: its format and how many channels it may carry.
#pragma once

#include <memory>

#include "platform/audiotoolbox/AVAudioFormat.h"
#include "platform/foundation/NSError.h"

class AUAudioUnit;

class AUAudioUnitBus {
public:
    // initWithFormat:error: null (and the error filled) without a format.
    static std::shared_ptr<AUAudioUnitBus> initWithFormat(std::shared_ptr<AVAudioFormat> format, NSError* error);

    const std::shared_ptr<AVAudioFormat>& format() const { return m_pFormat; }
    // Refused (false, error filled, format unchanged) without a format, with more channels
    // than the maximum, or while the owning unit's render resources are allocated.
    bool setFormat(std::shared_ptr<AVAudioFormat> format, NSError* error);
    AUAudioChannelCount maximumChannelCount() const { return m_nMaximumChannelCount; }
    void setMaximumChannelCount(AUAudioChannelCount count) { m_nMaximumChannelCount = count; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    // The unit of the bus array that holds the bus (null before it is in one).
    AUAudioUnit* ownerAudioUnit() const { return m_pOwner; }
    void setOwnerAudioUnit(AUAudioUnit* owner) { m_pOwner = owner; }

    explicit AUAudioUnitBus(std::shared_ptr<AVAudioFormat> format) : m_pFormat(std::move(format)) {}

private:
    std::shared_ptr<AVAudioFormat> m_pFormat;
    AUAudioChannelCount m_nMaximumChannelCount = 0xFFFFFFFFu;
    bool m_bEnabled = true;
    AUAudioUnit* m_pOwner = nullptr;
};
