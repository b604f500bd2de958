// The plug-in format a channel is created for.
#pragma once

#include <cstdint>

// Both hosts of this program create their channel with format 0. Format 1 delivers channel
// pressure with 14 bits (the extra byte of a packet holds the low 7); for every other format
// the channel clears that byte.
enum ePluginFormats : int32_t {
    ePluginFormatAudioUnit = 0,
    ePluginFormatHighResolutionPressure = 1,
};
