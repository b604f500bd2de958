// What the parameter definitions and the live preset ask of the engine and the channel, answered by whatever the engine registers.
#include "foundation/CPresetEngineServices.h"

#include <atomic>

#include "dsp/core/CSynthTables.h"
#include "foundation/CCommonHelpers.h"

namespace {

CPresetEngineServices g_DefaultServices;
// Stays null until Register is called, and Get reads null as a request for g_DefaultServices.
std::atomic<CPresetEngineServices*> g_pServices{nullptr};

}  // namespace

int CPresetEngineServices::GetMaxPolyphony() {
    return MaxPolyphonyOfPlatform(static_cast<int>(CCommonHelpers::GetOSPlatform()));
}

int CPresetEngineServices::MaxPolyphonyOfPlatform(int platform) {
    if (platform == ePlatformWindows || platform == ePlatformMac) return 32;
    if (platform == ePlatformiPad) return 16;
    // Any value other than the three platforms tested above ends here, so an unlisted platform
    // gets the lowest limit.
    return 8;
}

const float* CPresetEngineServices::GetEnvelopeDurations(CMidiChannel*) {
    return CSynthTables::EnvelopeDurationTable.Get();
}

const int32_t* CPresetEngineServices::GetDelays(CMidiChannel*) { return CSynthTables::DelayTable.Get(); }

CPresetEngineServices* CPresetEngineServices::Get() {
    // Acquire pairs with the release store in Register: a thread that sees the new pointer also
    // sees the writes made to that object before it was registered.
    CPresetEngineServices* services = g_pServices.load(std::memory_order_acquire);
    return services != nullptr ? services : &g_DefaultServices;
}

void CPresetEngineServices::Register(CPresetEngineServices* services) {
    // Only the pointer is swapped; the previous object is not deleted, so ownership remains with
    // the caller.
    g_pServices.store(services, std::memory_order_release);
}
