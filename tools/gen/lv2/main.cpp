// mirovel-gen-lv2 FOLDER: writes the bundle's descriptions (manifest.ttl, mirovel.ttl with both
// plug-ins' ports from the unit's parameter tree, presets.ttl with the factory library) into the
// bundle folder, from the resources the program finds as the other programs do.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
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

void FixedPort(std::ostringstream& out, uint32_t index, const char* kinds, const char* symbol, const char* name,
               const char* extra) {
    out << "\t\t[\n\t\t\ta " << kinds << " ;\n\t\t\tlv2:index " << index << " ;\n\t\t\tlv2:symbol \"" << symbol
        << "\" ;\n\t\t\tlv2:name \"" << name << "\"" << extra << "\n\t\t]";
}

// Both plug-ins, their fixed ports and one control port per parameter of the tree, each port's
// default the plug-in's own starting sound's (the effect's plays its input).
std::string PluginDescriptions(const std::vector<std::shared_ptr<AUParameter>>& instrumentParameters,
                               const std::vector<std::shared_ptr<AUParameter>>& effectParameters,
                               const std::vector<std::string>& symbols) {
    std::ostringstream out;
    out << kPrefixes;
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
                  (" ;\n\t\t\tatom:bufferType atom:Sequence ;\n\t\t\tatom:supports midi:MidiEvent" + optional).c_str());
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
            if (parameter.unit() == kAudioUnitParameterUnit_Indexed) {
                out << " ;\n\t\t\tlv2:portProperty lv2:integer, lv2:enumeration";
                const int last = static_cast<int>(std::lround(parameter.maxValue()));
                const AUValue current = parameter.value();
                std::vector<std::string> labels;
                // The unit's own text of each step, as its editor and a host's generic view show it.
                for (int step = 0; step <= last; ++step) {
                    const AUValue value = static_cast<AUValue>(step);
                    parameter.setValue(value);
                    labels.push_back(parameter.stringFromValue(nullptr));
                }
                parameter.setValue(current);
                std::set<std::string> seen;
                bool unique = true;
                for (const std::string& label : labels) unique = unique && !label.empty() && seen.insert(label).second;
                if (unique) {
                    out << " ;\n\t\t\tlv2:scalePoint";
                    for (int step = 0; step <= last; ++step)
                        out << (step > 0 ? "," : "") << " [ rdfs:label " << Quoted(labels[static_cast<size_t>(step)])
                            << " ; rdf:value " << step << " ]";
                }
            }
            out << "\n\t\t]";
        }
        out << " .\n\n";
    }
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
    const std::string plugins = PluginDescriptions(parameters, effectParameters, symbols);

    CFactoryLibrary::Categories categories;
    size_t soundCount = 0;
    if (!CFactoryLibrary::ListByCategory(categories, soundCount, error)) {
        std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
        return 1;
    }
    std::ostringstream manifest, presets;
    manifest << kPrefixes;
    presets << kPrefixes;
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
    // Each sound once, in the bank of the first main category it is listed under.
    std::set<std::string> written;
    int number = 0;
    for (size_t c = 0; c < categories.size(); ++c) {
        const std::string bank = std::string(lv2ports::kPresetURIPrefix) + "bank:" + std::to_string(c);
        presets << "<" << bank << ">\n\ta pset:Bank ;\n\trdfs:label " << Quoted(categories[c].first) << " .\n\n";
        for (const std::string& name : categories[c].second) {
            if (!written.insert(name).second) continue;
            NSData chunk;
            if (!CFactoryLibrary::FindPreset(name, chunk, error)) {
                std::fprintf(stderr, "mirovel-gen-lv2: %s\n", error.c_str());
                return 1;
            }
            NSDictionary state;
            state.setObject(chunk, "data");
            unit->setFullState(state);
            const std::string uri = std::string(lv2ports::kPresetURIPrefix) + std::to_string(number++);
            manifest << "<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << lv2ports::kInstrumentURI << ">, <"
                     << lv2ports::kEffectURI << "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
            presets << "<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << lv2ports::kInstrumentURI << ">, <"
                    << lv2ports::kEffectURI << "> ;\n\trdfs:label " << Quoted(name) << " ;\n\tpset:bank <" << bank
                    << "> ;\n\tlv2:port";
            for (size_t i = 0; i < parameters.size(); ++i)
                presets << (i > 0 ? "," : "") << "\n\t\t[ lv2:symbol \"" << symbols[i] << "\" ; pset:value "
                        << Number(parameters[i]->value()) << " ]";
            presets << " ;\n\tstate:state [\n\t\t<" << lv2ports::kStateDataURI << "> \"" << Base64(chunk)
                    << "\"^^xsd:base64Binary\n\t] .\n\n";
        }
    }
    if (written.size() != soundCount) {
        std::fprintf(stderr, "mirovel-gen-lv2: %zu of the %zu factory sounds have a category\n", written.size(),
                     soundCount);
        return 1;
    }
    const bool ok = WriteFile(folder + "/manifest.ttl", manifest.str()) &&
                    WriteFile(folder + "/mirovel.ttl", plugins) && WriteFile(folder + "/presets.ttl", presets.str());
    return ok ? 0 : 1;
}
