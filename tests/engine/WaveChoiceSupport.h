// What the tests of a wave chosen outside a preset load share: a table nothing has loaded, and the loads a worker's queue was asked for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dsp/oscillators/CWaveTableManager.h"
#include "foundation/CMessageQueue.h"
#include "foundation/SMessageQueueSlot.h"

namespace wavechoice {

// Writes a square cycle of 2048 16-bit samples to path and adds it to the manager as an import
// adds a file: its table is registered and nothing has loaded it. The table's index, or -1.
inline int AddSquareTable(CWaveTableManager& manager, const std::string& path) {
    std::vector<uint8_t> wav;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF"), put(36 + 4096, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
    put(44100, 4), put(88200, 4), put(2, 2), put(16, 2), tag("data"), put(4096, 4);
    for (int k = 0; k < 2048; ++k) put(static_cast<uint16_t>(k < 1024 ? 30000 : -30000), 2);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return -1;
    const bool written = std::fwrite(wav.data(), 1, wav.size(), out) == wav.size();
    std::fclose(out);
    const int waveforms = manager.GetNumberOfWaveforms();
    if (!written || !manager.LoadWaveFile(path.c_str(), "Test", false)) return -1;
    manager.InitializeWavetables(waveforms);
    return manager.GetNumberOfWavetables() - 1;
}

// The loads of wave resources (kind, index) the queue holds, read out of it with its other
// messages.
inline std::vector<std::pair<int, int>> ReadLoadRequests(CMessageQueue& queue) {
    std::vector<std::pair<int, int>> loads;
    while (SMessageQueueSlot* slot = queue.ReadNextMessage())
        if (slot->type == eUIMessageLoadWaveResource)
            loads.emplace_back(slot->payload.waveResource.kind, slot->payload.waveResource.index);
    return loads;
}

}  // namespace wavechoice
