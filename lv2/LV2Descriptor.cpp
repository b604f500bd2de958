// The bundle's entry point: the instrument's and the music effect's descriptors over one adapter.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

#include "lv2/CLV2Plugin.h"
#include "lv2/LV2Ports.h"

namespace {

CLV2Plugin* Plugin(LV2_Handle handle) { return static_cast<CLV2Plugin*>(handle); }

// Each callback runs in the threading class the host keeps it to. Instantiation class (never beside
// another of its class on the instance, nor beside run()): instantiate, activate, deactivate,
// cleanup and the state's restore. Audio class: connect_port and run. save() has a class of its
// own: never beside an instantiation callback, but beside run() (it copies one instant under the
// preset lock and stores it after).
// Discovery class: lv2_descriptor and extension_data.

// Instantiation class.
template <bool Effect>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    return CLV2Plugin::Instantiate(Effect, rate, bundlePath, features);
}

// Audio class.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) { Plugin(handle)->ConnectPort(port, data); }
// Instantiation class.
void Activate(LV2_Handle handle) { Plugin(handle)->Activate(); }
// Instantiation class.
void Deactivate(LV2_Handle handle) { Plugin(handle)->Deactivate(); }
// Audio class: real-time.
void Run(LV2_Handle handle, uint32_t frames) { Plugin(handle)->Run(frames); }
// Instantiation class: the last instance's cleanup takes the engine and its threads with it.
void Cleanup(LV2_Handle handle) { delete Plugin(handle); }

// Its own class: may run beside run().

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    return Plugin(handle)->Save(store, state);
}

// Instantiation class.
LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    return Plugin(handle)->Restore(retrieve, state);
}

const LV2_State_Interface kState = {Save, Restore};

// Discovery class.
const void* ExtensionData(const char* uri) { return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr; }

const LV2_Descriptor kDescriptors[2] = {
    {lv2ports::kInstrumentURI, Instantiate<false>, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {lv2ports::kEffectURI, Instantiate<true>, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}
