// The LV2 bundle's descriptions as a host reads them through lilv, against the unit they are written from: every list port offers each of the unit's choices by its label, and each factory preset gives every port the sound's own value.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "lv2/LV2Ports.h"
#include "platform/audiotoolbox/AUParameterTree.h"
#include "tests/gen/FactoryRender.h"
#include "tests/support/TestPaths.h"
#include "tools/render/CFactoryLibrary.h"

namespace {

// The build's bundle alone, in a world of its own, and the nodes the tests ask it with.
class CBundleWorld {
public:
    CBundleWorld() : m_pWorld(lilv_world_new()) {
        LilvNode* bundle = lilv_new_file_uri(m_pWorld, nullptr, (testpaths::BuildDir() + "/lv2/mirovel.lv2/").c_str());
        lilv_world_load_bundle(m_pWorld, bundle);
        lilv_node_free(bundle);
    }
    ~CBundleWorld() {
        for (LilvNode* node : m_Nodes) lilv_node_free(node);
        lilv_world_free(m_pWorld);
    }
    CBundleWorld(const CBundleWorld&) = delete;
    CBundleWorld& operator=(const CBundleWorld&) = delete;

    LilvWorld* World() const { return m_pWorld; }
    const LilvNode* Uri(const char* uri) { return m_Nodes.emplace_back(lilv_new_uri(m_pWorld, uri)); }
    const LilvNode* Text(const std::string& text) {
        return m_Nodes.emplace_back(lilv_new_string(m_pWorld, text.c_str()));
    }
    const LilvPlugin* Plugin(const char* uri) {
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m_pWorld), Uri(uri));
    }

private:
    LilvWorld* m_pWorld;
    std::vector<LilvNode*> m_Nodes;
};

const SParameterDefinition* DefinitionOf(const AUParameter& parameter) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    CMasterChunk* master = metadata != nullptr ? metadata->GetMasterChunk() : nullptr;
    return master != nullptr
               ? master->GetParameter(metadata->GetInternalParameterIndex(static_cast<int>(parameter.address())))
               : nullptr;
}

constexpr AUValue kWavetableType = 8.0f;

// The ports' values a host sets from a preset's state: floats by port symbol.
struct SPortValues {
    LV2_URID floatType;
    std::map<std::string, float> values;
};

void CollectPortValue(const char* symbol, void* into, const void* value, uint32_t size, uint32_t type) {
    auto& values = *static_cast<SPortValues*>(into);
    float number = NAN;
    if (type == values.floatType && size == sizeof number) std::memcpy(&number, value, sizeof number);
    values.values[symbol] = number;
}

// The URIDs of the host the presets are read for.
LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = *static_cast<std::map<std::string, LV2_URID>*>(handle);
    return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}

std::vector<uint8_t> FromBase64(const std::string& text) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = c != '\0' ? std::strchr(digits, c) : nullptr;
        if (at == nullptr) continue;
        bits = (bits << 6) | static_cast<uint32_t>(at - digits);
        if ((count += 6) >= 8) bytes.push_back(static_cast<uint8_t>(bits >> (count -= 8)));
    }
    return bytes;
}

// Every list parameter's port, in both plug-ins: integers from 0 that reach every choice of the
// unit, labelled, no two labels alike. Any other list than a wave's is an enumeration with each
// value labelled by the unit's own text of it. A wave port's number picks a table of the waveform
// manager (or, where its wave type offers them, a wavetable), and every number is a wave of its
// own, so the port is no enumeration: a label names each wave where it starts (the table, or the
// wavetable whose frame it is, and the wavetable of the same number), and a value without one is
// a later frame of the wavetable labelled before it. A host's generic view builds an entry for
// each scale point (a menu item, a scale's mark), at a cost that grows faster than the entries:
// one for each wave, not each frame, opens it about as fast as a bundle without the labels.
TEST(LV2PortsOfTheUnitTest, EveryListPortOffersEachChoiceOfTheUnitByItsLabel) {
    const std::unique_ptr<MirovelAUv3AudioUnit> unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    const CWaveTableManager* waves = unit->getServices().waveforms;
    ASSERT_NE(waves, nullptr);
    const int tables = waves->GetNumberOfWavetables();
    const int wavetables = waves->GetNumberOfWavesequences();
    // The drawn shapes and the factory waves.
    ASSERT_GT(tables, 5);
    ASSERT_GT(wavetables, 0);
    const std::vector<std::shared_ptr<AUParameter>> parameters =
        lv2ports::ParametersInPortOrder(*unit->parameterTree());
    CBundleWorld bundle;
    const LilvNode* enumeration = bundle.Uri(LILV_NS_LV2 "enumeration");
    const LilvNode* integer = bundle.Uri(LILV_NS_LV2 "integer");
    int wavePorts = 0;
    for (const char* uri : {lv2ports::kInstrumentURI, lv2ports::kEffectURI}) {
        const LilvPlugin* plugin = bundle.Plugin(uri);
        ASSERT_NE(plugin, nullptr) << uri;
        for (const std::shared_ptr<AUParameter>& parameter : parameters) {
            if (parameter->unit() != kAudioUnitParameterUnit_Indexed) continue;
            const std::string symbol = lv2ports::PortSymbol(parameter->identifier());
            SCOPED_TRACE(std::string(uri) + " " + symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, bundle.Text(symbol));
            ASSERT_NE(port, nullptr);
            const SParameterDefinition* definition = DefinitionOf(*parameter);
            ASSERT_NE(definition, nullptr);
            const bool wave = definition->isWaveform;
            // A wave type that offers wavetables among its types (the oscillators', not the
            // sub-oscillators').
            bool typed = false;
            if (wave && definition->waveTypeParameter[0] != '\0') {
                const int typeAddress =
                    CParameterMetadata::GetInstance()->GetHostParameterIndex(definition->waveTypeParameterIndex);
                for (const std::shared_ptr<AUParameter>& type : parameters)
                    if (static_cast<int>(type->address()) == typeAddress) typed = type->maxValue() >= kWavetableType;
            }
            int choices = static_cast<int>(std::lround(parameter->maxValue())) + 1;
            if (wave) {
                ++wavePorts;
                choices = std::max(tables, typed ? wavetables : 0);
            }
            LilvNode *fallback = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range(plugin, port, &fallback, &minimum, &maximum);
            ASSERT_NE(minimum, nullptr);
            ASSERT_NE(maximum, nullptr);
            EXPECT_EQ(lilv_node_as_float(minimum), 0.0f);
            EXPECT_EQ(lilv_node_as_float(maximum), static_cast<float>(choices - 1));
            lilv_node_free(fallback);
            lilv_node_free(minimum);
            lilv_node_free(maximum);
            EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), !wave);
            EXPECT_TRUE(lilv_port_has_property(plugin, port, integer));

            std::map<int, std::string> labels;
            std::set<std::string> distinct;
            LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
            LILV_FOREACH(scale_points, i, points) {
                const LilvScalePoint* point = lilv_scale_points_get(points, i);
                const std::string label = lilv_node_as_string(lilv_scale_point_get_label(point));
                labels[static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(point)))] = label;
                distinct.insert(label);
            }
            lilv_scale_points_free(points);
            if (!wave) {
                EXPECT_EQ(labels.size(), static_cast<size_t>(choices));
            }
            EXPECT_EQ(distinct.size(), labels.size());
            int wrong = 0;
            const AUValue before = parameter->value();
            for (int value = 0; value < choices && wrong < 3; ++value) {
                const auto found = labels.find(value);
                const std::string label = found != labels.end() ? found->second : "";
                std::vector<std::string> names;
                bool right = true;
                if (wave && found == labels.end()) {
                    // A later frame of the wavetable before it, never a wave of its own.
                    const CPeriodicWaveTable* table = value < tables ? waves->GetWavetable(value) : nullptr;
                    const CPeriodicWaveTable* previous = value > 0 ? waves->GetWavetable(value - 1) : nullptr;
                    right = (!typed || value >= wavetables) && table != nullptr && previous != nullptr &&
                            table->m_pParent != nullptr && table->m_pParent == previous->m_pParent;
                    names.emplace_back("a label of its own");
                } else if (wave) {
                    if (value < tables) {
                        const CPeriodicWaveTable* table = waves->GetWavetable(value);
                        names.emplace_back(table->m_pParent != nullptr ? table->m_pParent->GetName()
                                                                       : table->GetName());
                    }
                    if (typed && value < wavetables) names.emplace_back(waves->GetWavesequence(value)->GetName());
                    for (const std::string& name : names) right = right && label.find(name) != std::string::npos;
                    // Labelled only where a wave starts: a later frame of a wavetable has none.
                    if (value > 0 && value < tables && (!typed || value >= wavetables)) {
                        const CWavesequence* parent = waves->GetWavetable(value)->m_pParent;
                        right = right && (parent == nullptr || parent != waves->GetWavetable(value - 1)->m_pParent);
                    }
                } else {
                    parameter->setValue(static_cast<AUValue>(value));
                    names.push_back(parameter->stringFromValue(nullptr));
                    right = label == names.back();
                }
                if (right) continue;
                ++wrong;
                ADD_FAILURE() << "value " << value << " is labelled \"" << label << "\" for "
                              << testing::PrintToString(names);
            }
            parameter->setValue(before);
        }
    }
    // Both oscillators' waves and sub-waves and the three LFOs', in each plug-in.
    EXPECT_GE(wavePorts, 14);
}

// Each factory sound is a preset of both plug-ins, in the bundle's order of the library, whose
// ports hold the values the unit's parameters take from the sound, and whose state is the
// sound's chunk.
TEST(LV2PortsOfTheUnitTest, EachFactoryPresetGivesEveryPortTheSoundsOwnValue) {
    const std::unique_ptr<MirovelAUv3AudioUnit> unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    const std::vector<std::shared_ptr<AUParameter>> parameters =
        lv2ports::ParametersInPortOrder(*unit->parameterTree());
    CFactoryLibrary::Categories categories;
    size_t sounds = 0;
    std::string error;
    ASSERT_TRUE(CFactoryLibrary::ListByCategory(categories, sounds, error)) << error;

    CBundleWorld bundle;
    LilvWorld* world = bundle.World();
    const LilvNode* presetClass = bundle.Uri("http://lv2plug.in/ns/ext/presets#Preset");
    const LilvNode* label = bundle.Uri(LILV_NS_RDFS "label");
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map = {&ids, MapUri};
    const LV2_URID floatType = MapUri(&ids, LV2_ATOM__Float);
    const LilvNode* state = bundle.Uri("http://lv2plug.in/ns/ext/state#state");
    const LilvNode* data = bundle.Uri(lv2ports::kStateDataURI);
    LilvNodes* effectPresets = lilv_plugin_get_related(bundle.Plugin(lv2ports::kEffectURI), presetClass);
    EXPECT_EQ(lilv_nodes_size(effectPresets), sounds);
    lilv_nodes_free(effectPresets);
    LilvNodes* presets = lilv_plugin_get_related(bundle.Plugin(lv2ports::kInstrumentURI), presetClass);
    EXPECT_EQ(lilv_nodes_size(presets), sounds);
    std::set<std::string> named;
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        LilvNode* labelNode = lilv_world_get(world, preset, label, nullptr);
        ASSERT_NE(labelNode, nullptr) << lilv_node_as_uri(preset);
        const std::string name = lilv_node_as_string(labelNode);
        lilv_node_free(labelNode);
        SCOPED_TRACE(name);
        named.insert(name);
        NSData chunk;
        ASSERT_TRUE(CFactoryLibrary::FindPreset(name, chunk, error)) << error;
        NSDictionary sound;
        sound.setObject(chunk, "data");
        ASSERT_TRUE(unit->loadFullState(sound));

        // As a host applies it: the preset's data read, then its state and ports' values.
        EXPECT_GE(lilv_world_load_resource(world, preset), 1);
        LilvState* host = lilv_state_new_from_world(world, &map, preset);
        ASSERT_NE(host, nullptr);
        SPortValues values{floatType, {}};
        lilv_state_emit_port_values(host, CollectPortValue, &values);
        EXPECT_EQ(values.values.size(), parameters.size());
        int wrong = 0;
        for (const std::shared_ptr<AUParameter>& parameter : parameters) {
            const std::string portName = lv2ports::PortSymbol(parameter->identifier());
            const auto held = values.values.find(portName);
            const float found = held != values.values.end() ? held->second : NAN;
            const float expected = parameter->value();
            if (std::memcmp(&found, &expected, sizeof expected) == 0) continue;
            if (++wrong <= 3) ADD_FAILURE() << portName << " is " << found << ", the sound's " << expected;
        }
        lilv_state_free(host);

        LilvNode* stateNode = lilv_world_get(world, preset, state, nullptr);
        ASSERT_NE(stateNode, nullptr);
        LilvNode* dataNode = lilv_world_get(world, stateNode, data, nullptr);
        ASSERT_NE(dataNode, nullptr);
        EXPECT_TRUE(FromBase64(lilv_node_as_string(dataNode)) == chunk);
        lilv_node_free(dataNode);
        lilv_node_free(stateNode);
    }
    lilv_nodes_free(presets);
    EXPECT_EQ(named.size(), sounds);
}

}  // namespace
