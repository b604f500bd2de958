// What the parameter definitions and the live preset ask of the engine and the channel, answered by whatever the engine registers.
#include "foundation/CPresetEngineServices.h"

#include <atomic>

namespace {

CPresetEngineServices g_DefaultServices;
std::atomic<CPresetEngineServices*> g_pServices{nullptr};

}  // namespace

CPresetEngineServices* CPresetEngineServices::Get() {
    CPresetEngineServices* services = g_pServices.load(std::memory_order_acquire);
    return services != nullptr ? services : &g_DefaultServices;
}

void CPresetEngineServices::Register(CPresetEngineServices* services) {
    g_pServices.store(services, std::memory_order_release);
}
