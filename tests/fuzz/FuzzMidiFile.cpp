// Reads arbitrary bytes as a standard MIDI file and checks that what it accepts is ordered and within range.
#include <cstdint>
#include <string>

#include "tools/render/CStandardMidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CStandardMidiFile file;
    std::string error;
    if (!file.Parse(data, size, "fuzz.mid", error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    double last = 0.0;
    for (const SMidiFileEvent& e : file.GetEvents()) {
        if (e.status < 0x80 || e.status >= 0xF0 || e.data1 >= 0x80 || e.data2 >= 0x80) __builtin_trap();
        if (!(e.seconds >= last)) __builtin_trap();
        last = e.seconds;
        if (e.track >= file.GetNumberOfTracks()) __builtin_trap();
    }
    if (file.GetTempoMap().empty() || file.GetTimeSignatures().empty()) __builtin_trap();
    volatile double sink =
        file.GetTempoAt(last) + file.GetBeatPositionAt(last) + file.GetTimeSignatureAt(last).numerator;
    (void)sink;
    return 0;
}
