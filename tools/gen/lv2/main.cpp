// mirovel-gen-lv2 FOLDER: writes the bundle's descriptions into the bundle folder, from the
// resources the program finds as the other programs do: manifest.ttl (both plug-ins, and each
// factory preset with its label and bank, which is all a host's start and scan read of the
// presets), mirovel.ttl (both plug-ins' ports from the unit's parameter tree), presets/N.ttl
// (each preset's port values and state, which lilv reads only when a host loads that preset) and
// presets/values.ttl (the port values the presets share).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "library/SLibraryServices.h"
#include "lv2/LV2Ports.h"
#include "platform/audiotoolbox/AUParameterTree.h"
#include "tools/render/CFactoryLibrary.h"

namespace {

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A float as TTL reads it back to the same bits.
std::string Number(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string out = text;
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

std::string Base64(const NSData& data) {
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t a = data[i];
        const uint32_t b = i + 1 < data.size() ? data[i + 1] : 0;
        const uint32_t c = i + 2 < data.size() ? data[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out += kDigits[(triple >> 18) & 63];
        out += kDigits[(triple >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(triple >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[triple & 63] : '=';
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "mirovel-gen-lv2: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

// The unit's own text of each step of a list parameter, as its editor and a host's generic view
// show it; the parameter's value is left as it was.
std::vector<std::string> StepTexts(AUParameter& parameter, int steps) {
    const AUValue current = parameter.value();
    std::vector<std::string> texts;
    for (int step = 0; step < steps; ++step) {
        parameter.setValue(static_cast<AUValue>(step));
        texts.push_back(parameter.stringFromValue(nullptr));
    }
    parameter.setValue(current);
    return texts;
}

// The wave types whose wave number picks from the waveform manager's lists: a single cycle of
// the waveform list, or a wavetable.
constexpr AUValue kSingleCycleType = 6.0f;
constexpr AUValue kWavetableType = 8.0f;

// The scale points of a list parameter's port: a label for each value (an enumeration), or, for
// a wave port, a label where each wave starts (its first value, which a host lists by the wave's
// name), the values between left unlabelled (empty): the later frames of the wavetable labelled
// before them, each a single cycle the port reaches by its number. A host's generic view builds
// one entry for each scale point of each port (jalv's GTK build a menu item or a scale's mark),
// at a cost that grows faster than the entries: ten wave ports with a label for each of the
// 1317 frames kept it five times as long as without them, one for each wave as long.
struct SPortLabels {
    std::vector<std::string> texts;
    bool enumeration = true;
};

// Whether the wave port's value starts a wave: a wavetable of its own number, a single cycle, or
// the first frame of a wavetable.
bool StartsWave(const CWaveTableManager& waves, int value, int tables, int wavetables) {
    if (value < wavetables || value >= tables || value == 0) return true;
    const CPeriodicWaveTable* table = waves.GetWavetable(value);
    const CPeriodicWaveTable* before = waves.GetWavetable(value - 1);
    return table == nullptr || before == nullptr || table->m_pParent == nullptr ||
           table->m_pParent != before->m_pParent;
}

// The labels of every list parameter (none where the unit's texts do not tell the values apart).
// A wave parameter's number picks a single cycle of the waveform list (the longest list, which
// its range covers) or, where its wave type offers wavetables, the wavetable of that number: one
// value's label names both where both exist, so that whatever type a sound uses, the host's list
// shows the wave it plays.
bool ListLabels(const std::vector<std::shared_ptr<AUParameter>>& parameters, const CWaveTableManager& waves,
                std::vector<SPortLabels>& labels, std::string& error) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    CMasterChunk* master = metadata != nullptr ? metadata->GetMasterChunk() : nullptr;
    if (master == nullptr) {
        error = "the parameter definitions are not loaded";
        return false;
    }
    std::map<int, AUParameter*> byInternalIndex;
    for (const std::shared_ptr<AUParameter>& parameter : parameters)
        byInternalIndex[metadata->GetInternalParameterIndex(static_cast<int>(parameter->address()))] = parameter.get();
    labels.assign(parameters.size(), {});
    for (size_t i = 0; i < parameters.size(); ++i) {
        AUParameter& parameter = *parameters[i];
        if (parameter.unit() != kAudioUnitParameterUnit_Indexed) continue;
        const int steps = static_cast<int>(std::lround(parameter.maxValue())) + 1;
        const SParameterDefinition* definition =
            master->GetParameter(metadata->GetInternalParameterIndex(static_cast<int>(parameter.address())));
        std::vector<std::string> texts;
        std::vector<bool> starts;
        if (definition != nullptr && definition->isWaveform) {
            const auto found = definition->waveTypeParameter[0] != '\0'
                                   ? byInternalIndex.find(definition->waveTypeParameterIndex)
                                   : byInternalIndex.end();
            AUParameter* type = found != byInternalIndex.end() ? found->second : nullptr;
            const int tables = waves.GetNumberOfWavetables();
            const int wavetables =
                type != nullptr && type->maxValue() >= kWavetableType ? waves.GetNumberOfWavesequences() : 0;
            if (steps != std::max(tables, wavetables)) {
                error = "the port of " + parameter.identifier() + " has " + std::to_string(steps) + " values for " +
                        std::to_string(tables) + " waveforms and " + std::to_string(wavetables) + " wavetables";
                return false;
            }
            std::vector<std::string> singles, sequences;
            const AUValue typeBefore = type != nullptr ? type->value() : 0.0f;
            if (type != nullptr) type->setValue(kSingleCycleType);
            singles = StepTexts(parameter, tables);
            if (wavetables > 0) {
                type->setValue(kWavetableType);
                sequences = StepTexts(parameter, wavetables);
            }
            if (type != nullptr) type->setValue(typeBefore);
            for (int step = 0; step < steps; ++step) {
                std::string text = step < tables ? singles[static_cast<size_t>(step)] : std::string();
                if (step < wavetables)
                    text += (text.empty() ? "" : " / ") + sequences[static_cast<size_t>(step)] + " (wavetable)";
                texts.push_back(text);
                starts.push_back(StartsWave(waves, step, tables, wavetables));
            }
        } else {
            texts = StepTexts(parameter, steps);
        }
        std::set<std::string> seen;
        bool unique = true;
        for (const std::string& text : texts) unique = unique && !text.empty() && seen.insert(text).second;
        if (!unique) continue;
        labels[i].texts = std::move(texts);
        if (starts.empty()) continue;
        labels[i].enumeration = false;
        for (size_t step = 0; step < starts.size(); ++step)
            if (!starts[step]) labels[i].texts[step].clear();
    }
    return true;
}

// A parameter the unit keeps a place for and does nothing with: hosts leave it off their
// controls and their automation lists.
bool IsReserved(const AUParameter& parameter) {
    const std::string name = parameter.displayName();
    const size_t at = name.find("Reserved");
    return at != std::string::npos && (at == 0 || name[at - 1] == ' ' || name[at - 1] == ':');
}

void FixedPort(std::ostringstream& out, uint32_t index, const char* kinds, const char* symbol, const char* name,
               const char* extra) {
    out << "\t\t[\n\t\t\ta " << kinds << " ;\n\t\t\tlv2:index " << index << " ;\n\t\t\tlv2:symbol \"" << symbol
        << "\" ;\n\t\t\tlv2:name \"" << name << "\"" << extra << "\n\t\t]";
}

// Both plug-ins, their fixed ports and one control port per parameter of the tree, each port's
// default the plug-in's own starting sound's (the effect's plays its input). The ports of one
// list (both plug-ins', and the waves of every oscillator and LFO) share its scale points, each
// written once as a node of its own: a host's start reads each label once, not for each port
// that offers it.
std::string PluginDescriptions(const std::vector<std::shared_ptr<AUParameter>>& instrumentParameters,
                               const std::vector<std::shared_ptr<AUParameter>>& effectParameters,
                               const std::vector<std::string>& symbols, const std::vector<SPortLabels>& labels) {
    std::map<std::vector<std::string>, size_t> listNumbers;
    std::vector<const std::vector<std::string>*> lists;
    for (const SPortLabels& list : labels)
        if (!list.texts.empty() && listNumbers.emplace(list.texts, lists.size()).second) lists.push_back(&list.texts);
    std::ostringstream out;
    out << kPrefixes << "@prefix mvl: <" << lv2ports::kInstrumentURI << "#> .\n\n";
    out << "<" << lv2ports::kInstrumentURI << "#project>\n\ta doap:Project ;\n\tdoap:name \"Mirovel\" ;\n"
        << "\tdoap:maintainer [ a foaf:Person ; foaf:name \"Dravo Audio\" ] .\n\n";
    out << "<" << lv2ports::kStateDataURI << ">\n\ta rdf:Property ;\n\trdfs:label \"data\" ;\n"
        << "\trdfs:comment \"The unit's full state: the chunk of its sound.\" ;\n\trdfs:range atom:Chunk .\n\n";
    for (const bool effect : {false, true}) {
        const std::vector<std::shared_ptr<AUParameter>>& parameters = effect ? effectParameters : instrumentParameters;
        out << "<" << (effect ? lv2ports::kEffectURI : lv2ports::kInstrumentURI) << ">\n\ta lv2:Plugin, "
            << (effect ? "lv2:ModulatorPlugin" : "lv2:InstrumentPlugin") << " ;\n";
        out << "\tdoap:name " << Quoted(effect ? "Mirovel FX" : "Mirovel") << " ;\n";
        out << "\tlv2:project <" << lv2ports::kInstrumentURI << "#project> ;\n";
        out << "\tlv2:minorVersion " << lv2ports::kMinorVersion << " ;\n\tlv2:microVersion " << lv2ports::kMicroVersion
            << " ;\n";
        // The effect plays its input without MIDI: a host with no URID map (and so no MIDI) runs it.
        if (effect)
            out << "\tlv2:optionalFeature urid:map ;\n";
        else
            out << "\tlv2:requiredFeature urid:map ;\n";
        out << "\tlv2:optionalFeature lv2:hardRTCapable, <http://lv2plug.in/ns/ext/log#log> ;\n";
        out << "\tlv2:extensionData state:interface ;\n";
        out << "\tlv2:port\n";
        // A host may leave the effect's MIDI unconnected: it hears its input all the same.
        const std::string optional = effect ? " ;\n\t\t\tlv2:portProperty lv2:connectionOptional" : "";
        FixedPort(out, lv2ports::kEventsIn, "lv2:InputPort, atom:AtomPort", "events_in", "Events in",
                  (" ;\n\t\t\tatom:bufferType atom:Sequence ;\n\t\t\tatom:supports midi:MidiEvent, time:Position ;\n"
                   "\t\t\tlv2:designation lv2:control" +
                   optional)
                      .c_str());
        out << ",\n";
        FixedPort(out, lv2ports::kEventsOut, "lv2:OutputPort, atom:AtomPort", "events_out", "MIDI out",
                  (" ;\n\t\t\tatom:bufferType atom:Sequence ;\n\t\t\tatom:supports midi:MidiEvent, state:StateChanged" +
                   optional)
                      .c_str());
        out << ",\n";
        FixedPort(out, lv2ports::kOutLeft, "lv2:OutputPort, lv2:AudioPort", "out_left", "Left out", " ;");
        out << ",\n";
        FixedPort(out, lv2ports::kOutRight, "lv2:OutputPort, lv2:AudioPort", "out_right", "Right out", " ;");
        out << ",\n";
        // The delay of the plug-in's sound: the output stage's filters, and the effect's queues.
        FixedPort(out, lv2ports::kLatency, "lv2:OutputPort, lv2:ControlPort", "latency", "Latency",
                  " ;\n\t\t\tlv2:designation lv2:latency ;\n\t\t\tlv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
                  "\t\t\tlv2:minimum 0 ;\n\t\t\tlv2:maximum 4096");
        out << ",\n";
        FixedPort(out, lv2ports::kFreewheel, "lv2:InputPort, lv2:ControlPort", "freewheel", "Freewheel",
                  " ;\n\t\t\tlv2:designation lv2:freeWheeling ;\n\t\t\tlv2:portProperty lv2:toggled, "
                  "<http://lv2plug.in/ns/ext/port-props#notOnGUI> ;\n\t\t\tlv2:default 0 ;\n\t\t\tlv2:minimum 0 ;\n"
                  "\t\t\tlv2:maximum 1");
        if (effect) {
            out << ",\n";
            FixedPort(out, lv2ports::kInLeft, "lv2:InputPort, lv2:AudioPort", "in_left", "Left in", " ;");
            out << ",\n";
            FixedPort(out, lv2ports::kInRight, "lv2:InputPort, lv2:AudioPort", "in_right", "Right in", " ;");
        }
        const uint32_t first = lv2ports::FirstParameterPort(effect);
        for (size_t i = 0; i < parameters.size(); ++i) {
            AUParameter& parameter = *parameters[i];
            out << ",\n\t\t[\n\t\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\t\tlv2:index " << first + i
                << " ;\n\t\t\tlv2:symbol \"" << symbols[i] << "\" ;\n\t\t\tlv2:name " << Quoted(parameter.displayName())
                << " ;\n\t\t\tlv2:default " << Number(parameter.value()) << " ;\n\t\t\tlv2:minimum "
                << Number(parameter.minValue()) << " ;\n\t\t\tlv2:maximum " << Number(parameter.maxValue());
            std::vector<std::string> properties;
            if (parameter.unit() == kAudioUnitParameterUnit_Indexed) {
                properties = {"lv2:integer"};
                // Every value of a wave port is a wave of its own, labelled or not.
                if (labels[i].enumeration) properties.emplace_back("lv2:enumeration");
            }
            if (IsReserved(parameter)) properties.insert(properties.end(), {"pprops:notOnGUI", "pprops:notAutomatic"});
            for (size_t p = 0; p < properties.size(); ++p)
                out << (p == 0 ? " ;\n\t\t\tlv2:portProperty " : ", ") << properties[p];
            const std::vector<std::string>& texts = labels[i].texts;
            if (!texts.empty()) {
                const size_t list = listNumbers[texts];
                out << " ;\n\t\t\tlv2:scalePoint";
                bool first = true;
                for (size_t step = 0; step < texts.size(); ++step) {
                    if (texts[step].empty()) continue;
                    out << (first ? "" : ",") << " mvl:list" << list << "-" << step;
                    first = false;
                }
            }
            out << "\n\t\t]";
        }
        out << " .\n\n";
    }
    for (size_t list = 0; list < lists.size(); ++list)
        for (size_t step = 0; step < lists[list]->size(); ++step)
            if (!(*lists[list])[step].empty())
                out << "mvl:list" << list << "-" << step << " a lv2:ScalePoint ; rdfs:label "
                    << Quoted((*lists[list])[step]) << " ; rdf:value " << step << " .\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirovel-gen-lv2 BUNDLE_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    std::unique_ptr<MirovelAUv3AudioUnit> unit = CFactoryLibrary::CreateUnit(error);
    if (!unit || unit->parameterTree() == nullptr) {
        std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::shared_ptr<AUParameter>> parameters =
        lv2ports::ParametersInPortOrder(*unit->parameterTree());
    std::vector<std::string> symbols;
    std::set<std::string> taken = {"events_in", "events_out", "out_left", "out_right",
                                   "latency",   "freewheel",  "in_left",  "in_right"};
    for (const std::shared_ptr<AUParameter>& parameter : parameters) {
        symbols.push_back(lv2ports::PortSymbol(parameter->identifier()));
        if (!taken.insert(symbols.back()).second) {
            std::fprintf(stderr, "mirovel-gen-lv2: two ports would be named %s\n", symbols.back().c_str());
            return 1;
        }
    }
    const CWaveTableManager* waves = unit->getServices().waveforms;
    // The wave ports' ranges and labels come from the waves the unit has: without the factory
    // waves a host could reach only the drawn shapes.
    if (waves == nullptr || waves->GetNumberOfWavesequences() == 0) {
        std::fprintf(stderr, "mirovel-gen-lv2: the factory waves are not installed (mirovel-gen-waves writes them)\n");
        return 1;
    }
    std::vector<SPortLabels> labels;
    if (!ListLabels(parameters, *waves, labels, error)) {
        std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<MirovelAUv3AudioUnit> effectUnit = CFactoryLibrary::CreateUnit(error, true);
    if (!effectUnit || effectUnit->parameterTree() == nullptr) {
        std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::shared_ptr<AUParameter>> effectParameters =
        lv2ports::ParametersInPortOrder(*effectUnit->parameterTree());
    if (effectParameters.size() != parameters.size()) {
        std::fprintf(stderr, "mirovel-gen-lv2: the plug-ins' parameter trees differ\n");
        return 1;
    }
    const std::string plugins = PluginDescriptions(parameters, effectParameters, symbols, labels);

    CFactoryLibrary::Categories categories;
    size_t soundCount = 0;
    if (!CFactoryLibrary::ListByCategory(categories, soundCount, error)) {
        std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
        return 1;
    }
    // The presets' files are written anew: a sound gone from the library leaves no file behind.
    std::error_code ec;
    std::filesystem::remove(folder + "/presets.ttl", ec);
    std::filesystem::remove_all(folder + "/" + lv2ports::kPresetFolder, ec);
    std::filesystem::create_directories(folder + "/" + lv2ports::kPresetFolder, ec);
    if (ec) {
        std::fprintf(stderr, "mirovel-gen-lv2: cannot make %s/%s\n", folder.c_str(), lv2ports::kPresetFolder);
        return 1;
    }
    std::ostringstream manifest;
    manifest << kPrefixes;
    for (const bool effect : {false, true}) {
        const char* ui = effect ? lv2ports::kEffectUIURI : lv2ports::kInstrumentUIURI;
        manifest << "<" << (effect ? lv2ports::kEffectURI : lv2ports::kInstrumentURI)
                 << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << lv2ports::kBinaryName
                 << "> ;\n\trdfs:seeAlso <mirovel.ttl> ;\n\tui:ui <" << ui << "> .\n\n";
        // The editor reaches the instance in the same process and runs from the host's idle calls
        // inside the window the host gives it.
        manifest << "<" << ui << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << lv2ports::kBinaryName << "> ;\n"
                 << "\tlv2:requiredFeature ui:idleInterface, ui:parent, "
                    "<http://lv2plug.in/ns/ext/instance-access> ;\n"
                 << "\tlv2:optionalFeature ui:resize ;\n\tlv2:extensionData ui:idleInterface, ui:resize .\n\n";
    }
    // Each sound once, in the bank of the first main category it is listed under. The manifest
    // holds what a host lists (label, bank); the sound's file what it loads. A port's value is a
    // node of the values' file, which every preset shares: the sounds set the same few values on
    // most ports, and a host that reads every preset when it lists them (as jalv and lv2info do)
    // reads each value once instead of once for each sound.
    const std::string valuesFile = std::string(lv2ports::kPresetFolder) + "/values.ttl";
    const std::string valuePrefix = std::string(lv2ports::kPresetURIPrefix) + "port:";
    std::map<std::string, std::map<std::string, size_t>> valueNodes;
    std::ostringstream values;
    values << kPrefixes << "@prefix mvp: <" << valuePrefix << "> .\n\n";
    std::set<std::string> written;
    int number = 0;
    bool ok = true;
    for (size_t c = 0; c < categories.size() && ok; ++c) {
        const std::string bank = std::string(lv2ports::kPresetURIPrefix) + "bank:" + std::to_string(c);
        manifest << "<" << bank << ">\n\ta pset:Bank ;\n\trdfs:label " << Quoted(categories[c].first) << " .\n\n";
        for (const std::string& name : categories[c].second) {
            if (!written.insert(name).second) continue;
            NSData chunk;
            if (!CFactoryLibrary::FindPreset(name, chunk, error)) {
                std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
                return 1;
            }
            NSDictionary state;
            state.setObject(chunk, "data");
            if (!unit->loadFullState(state)) {
                std::fprintf(stderr, "mirovel-gen-lv2: the unit does not take the sound %s\n", name.c_str());
                return 1;
            }
            const std::string file = std::string(lv2ports::kPresetFolder) + "/" + std::to_string(number) + ".ttl";
            const std::string uri = std::string(lv2ports::kPresetURIPrefix) + std::to_string(number++);
            manifest << "<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << lv2ports::kInstrumentURI << ">, <"
                     << lv2ports::kEffectURI << "> ;\n\trdfs:label " << Quoted(name) << " ;\n\tpset:bank <" << bank
                     << "> ;\n\trdfs:seeAlso <" << file << ">, <" << valuesFile << "> .\n\n";
            std::ostringstream preset;
            preset << kPrefixes << "@prefix mvp: <" << valuePrefix << "> .\n\n<" << uri
                   << ">\n\ta pset:Preset ;\n\tlv2:port";
            for (size_t i = 0; i < parameters.size(); ++i) {
                const std::string value = Number(parameters[i]->value());
                std::map<std::string, size_t>& nodes = valueNodes[symbols[i]];
                const auto [node, added] = nodes.emplace(value, nodes.size());
                const std::string name = "mvp:" + symbols[i] + "-" + std::to_string(node->second);
                if (added)
                    values << name << " a lv2:PortBase ; lv2:symbol \"" << symbols[i] << "\" ; pset:value " << value
                           << " .\n";
                preset << (i % 8 == 0 ? (i > 0 ? ",\n\t\t" : "\n\t\t") : ", ") << name;
            }
            preset << " ;\n\tstate:state [\n\t\t<" << lv2ports::kStateDataURI << "> \"" << Base64(chunk)
                   << "\"^^xsd:base64Binary\n\t] .\n";
            ok = WriteFile(folder + "/" + file, preset.str());
        }
    }
    if (ok && written.size() != soundCount) {
        std::fprintf(stderr, "mirovel-gen-lv2: %zu of the %zu factory sounds have a category\n", written.size(),
                     soundCount);
        return 1;
    }
    ok = ok && WriteFile(folder + "/" + valuesFile, values.str()) &&
         WriteFile(folder + "/manifest.ttl", manifest.str()) && WriteFile(folder + "/mirovel.ttl", plugins);
    return ok ? 0 : 1;
}
