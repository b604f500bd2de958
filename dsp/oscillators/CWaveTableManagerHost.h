// What the waveform manager asks of its owner: locations, the settings it keeps, the user's name and the expansions folder.
#pragma once

#include "foundation/eSettingTypes.h"

class CSettings;

// The engine implements it and hands itself to the manager it creates, so the manager never
// sees the engine.
class CWaveTableManagerHost {
public:
    virtual ~CWaveTableManagerHost() = default;

    // Writes the location of kind into buffer (at most maxLength characters plus the end mark).
    virtual void GetLocation(char* buffer, int maxLength, eSettingTypes kind) const = 0;
    // The configuration file object, or null when there is none.
    virtual CSettings* GetSettingsFile() const = 0;
    // The "Last Version Number" of the settings.
    virtual int GetSettingsVersion() const = 0;
    virtual const char* GetExpansionsRootFolder() const = 0;
    // The setting "User Name" (empty when not set).
    virtual const char* GetUserName() const = 0;
};
