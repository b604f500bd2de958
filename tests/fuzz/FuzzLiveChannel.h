// A playing channel for the fuzz targets that drive one: an engine with its tables, models and
// waveform manager in the scratch folders, and one started channel.
#pragma once

#include <vector>

#include "engine/MidiPacket.h"

class CChannelInterface;
class CMidiSynthEngine;

constexpr int kFuzzRate = 44100;
constexpr int kFuzzBlock = 64;

// Built on the first call, then the same channel for the rest of the process.
CChannelInterface& FuzzLiveChannel();
// The engine of that channel (built with it).
CMidiSynthEngine& FuzzLiveEngine();
// Renders one block of the live channel with these messages (none when empty) and stops the
// process unless the block renders and every sample is finite.
void RenderFuzzBlock(std::vector<MidiPacket>& packets);
