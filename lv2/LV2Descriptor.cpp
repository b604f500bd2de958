// The bundle's entry point: the instrument's and the music effect's descriptors over one adapter.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

#include "lv2/CLV2Plugin.h"
#include "lv2/LV2Ports.h"

namespace {

CLV2Plugin* Plugin(LV2_Handle handle) { return static_cast<CLV2Plugin*>(handle); }

template <bool Effect>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    return CLV2Plugin::Instantiate(Effect, rate, bundlePath, features);
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) { Plugin(handle)->ConnectPort(port, data); }
void Activate(LV2_Handle handle) { Plugin(handle)->Activate(); }
void Run(LV2_Handle handle, uint32_t frames) { Plugin(handle)->Run(frames); }
void Cleanup(LV2_Handle handle) { delete Plugin(handle); }

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    return Plugin(handle)->Save(store, state);
}

LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    return Plugin(handle)->Restore(retrieve, state);
}

const LV2_State_Interface kState = {Save, Restore};

const void* ExtensionData(const char* uri) { return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr; }

const LV2_Descriptor kDescriptors[2] = {
    {lv2ports::kInstrumentURI, Instantiate<false>, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
    {lv2ports::kEffectURI, Instantiate<true>, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}
