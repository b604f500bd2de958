// The bundle's descriptions as hosts read them: the port list against its record and the plug-ins' version, and a host's start that reads each preset's data only when that preset is loaded.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kRecord = testpaths::TestsSourceDir() + "/../lv2/PortList.txt";

std::string Number(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// "port PLUGIN INDEX SYMBOL [MINIMUM MAXIMUM]" for each port of both plug-ins, in index order.
std::vector<std::string> PortLines() {
    std::vector<std::string> lines;
    for (const char* uri : {lv2test::kInstrumentURI, lv2test::kEffectURI}) {
        const LilvPlugin* plugin = lv2test::Plugin(uri);
        if (plugin == nullptr) continue;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            std::string line = std::string("port ") + uri + " " + std::to_string(i) + " " +
                               lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            LilvNode *fallback = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range(plugin, port, &fallback, &minimum, &maximum);
            if (minimum != nullptr && maximum != nullptr)
                line += " " + Number(lilv_node_as_float(minimum)) + " " + Number(lilv_node_as_float(maximum));
            lilv_node_free(fallback);
            lilv_node_free(minimum);
            lilv_node_free(maximum);
            lines.push_back(line);
        }
    }
    return lines;
}

// FNV-1a over the lines, each ended by a newline.
std::string Checksum(const std::vector<std::string>& lines) {
    uint64_t hash = 14695981039346656037ull;
    for (const std::string& line : lines)
        for (const char c : line + "\n") hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

struct SVersion {
    int minor = -1, micro = -1;
    std::string checksum, line;
    bool operator<(const SVersion& other) const {
        return minor != other.minor ? minor < other.minor : micro < other.micro;
    }
};

int PluginVersion(const char* uri, const char* property) {
    LilvWorld* world = lv2test::World();
    LilvNode* predicate = lilv_new_uri(world, (std::string(LILV_NS_LV2) + property).c_str());
    LilvNodes* values = lilv_plugin_get_value(lv2test::Plugin(uri), predicate);
    const int value =
        values != nullptr && lilv_nodes_size(values) == 1 && lilv_node_is_int(lilv_nodes_get_first(values))
            ? lilv_node_as_int(lilv_nodes_get_first(values))
            : -1;
    lilv_nodes_free(values);
    lilv_node_free(predicate);
    return value;
}

// The port list sessions store values by is the recorded one, and the plug-ins carry the version
// of the record's last entry, whose checksum is that list's: a change of a port's index, symbol
// or range fails here until the version is raised and the record says what changed.
TEST(LV2DescriptionsTest, ThePortListIsTheRecordedOneOfThePluginsVersion) {
    const std::vector<std::string> ports = PortLines();
    ASSERT_FALSE(ports.empty());
    std::ifstream file(kRecord);
    ASSERT_TRUE(file.good()) << kRecord;
    std::vector<std::string> head, recorded;
    std::vector<SVersion> versions;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("port ", 0) == 0) {
            recorded.push_back(line);
            continue;
        }
        head.push_back(line);
        if (line.rfind("version ", 0) != 0) continue;
        SVersion version;
        char checksum[40] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "version %d.%d %39s", &version.minor, &version.micro, checksum), 3) << line;
        version.checksum = checksum;
        version.line = line;
        versions.push_back(version);
    }
    ASSERT_FALSE(versions.empty()) << kRecord << " has no version line";
    const SVersion& last = versions.back();
    for (size_t i = 1; i < versions.size(); ++i) EXPECT_TRUE(versions[i - 1] < versions[i]) << versions[i].line;

    // What the record would be with this bundle's list, written into the build folder.
    const std::string proposed = testpaths::BuildDir() + "/PortList.proposed.txt";
    if (ports != recorded) {
        std::ofstream out(proposed);
        for (const std::string& line : head) out << line << "\n";
        for (const std::string& line : ports) out << line << "\n";
    }
    size_t first = 0;
    while (first < ports.size() && first < recorded.size() && ports[first] == recorded[first]) ++first;
    EXPECT_TRUE(ports == recorded) << "the port list differs from " << kRecord << " from line "
                                   << (first < ports.size() ? ports[first] : "(none)")
                                   << " (recorded: " << (first < recorded.size() ? recorded[first] : "(none)")
                                   << "): raise the plug-ins' version, and add a version line with the new list's "
                                      "checksum "
                                   << Checksum(ports) << " and what changed; " << proposed
                                   << " holds the record with this list";
    EXPECT_EQ(last.checksum, Checksum(recorded)) << "the record's last version does not name its port list";
    for (const char* uri : {lv2test::kInstrumentURI, lv2test::kEffectURI}) {
        EXPECT_EQ(PluginVersion(uri, "minorVersion"), last.minor) << uri;
        EXPECT_EQ(PluginVersion(uri, "microVersion"), last.micro) << uri;
    }
}

// The parameters the unit keeps a place for and does nothing with are off hosts' controls and
// automation lists, in their places of the port list; every other parameter is there.
TEST(LV2DescriptionsTest, ReservedParametersAreNeitherControlsNorAutomated) {
    LilvWorld* world = lv2test::World();
    LilvNode* notOnGUI = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#notOnGUI");
    LilvNode* notAutomatic = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#notAutomatic");
    for (const char* uri : {lv2test::kInstrumentURI, lv2test::kEffectURI}) {
        const LilvPlugin* plugin = lv2test::Plugin(uri);
        ASSERT_NE(plugin, nullptr);
        int reserved = 0;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            LilvNode* name = lilv_port_get_name(plugin, port);
            const std::string text = lilv_node_as_string(name);
            lilv_node_free(name);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            const bool hidden = text.find("Reserved") != std::string::npos;
            reserved += hidden ? 1 : 0;
            EXPECT_EQ(lilv_port_has_property(plugin, port, notAutomatic), hidden) << uri << " " << text;
            // The freewheeling switch is the host's own, never a control.
            if (symbol != "freewheel") {
                EXPECT_EQ(lilv_port_has_property(plugin, port, notOnGUI), hidden) << uri << " " << text;
            }
        }
        EXPECT_EQ(reserved, 13) << uri;
    }
    lilv_node_free(notAutomatic);
    lilv_node_free(notOnGUI);
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

const char* const kPresetURI = "http://lv2plug.in/ns/ext/presets#Preset";
const char* const kBankURI = "http://lv2plug.in/ns/ext/presets#bank";

// What a host reads of a bundle at its start and scan: the plug-ins with their ports and the
// presets' labels and banks. Returns the thread's CPU time it took; the preset list and the
// number of presets with a label and a labelled bank come back too.
double ListBundle(const std::string& folder, size_t& listed) {
    const double start = ThreadSeconds();
    LilvWorld* world = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, (folder + "/").c_str());
    lilv_world_load_bundle(world, bundle);
    LilvNode* presetClass = lilv_new_uri(world, kPresetURI);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNode* bank = lilv_new_uri(world, kBankURI);
    listed = 0;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        lilv_node_free(lilv_plugin_get_name(plugin));
        for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            lilv_node_free(lilv_port_get_name(plugin, port));
            LilvNode *fallback = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range(plugin, port, &fallback, &minimum, &maximum);
            lilv_node_free(fallback);
            lilv_node_free(minimum);
            lilv_node_free(maximum);
        }
        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, n, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, n);
            LilvNode* name = lilv_world_get(world, preset, label, nullptr);
            LilvNode* itsBank = lilv_world_get(world, preset, bank, nullptr);
            LilvNode* bankName = itsBank != nullptr ? lilv_world_get(world, itsBank, label, nullptr) : nullptr;
            if (name != nullptr && bankName != nullptr) ++listed;
            lilv_node_free(name);
            lilv_node_free(itsBank);
            lilv_node_free(bankName);
        }
        lilv_nodes_free(presets);
    }
    lilv_node_free(bank);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    lilv_node_free(bundle);
    lilv_world_free(world);
    return ThreadSeconds() - start;
}

// The bundle's copy without its presets: the manifest's preset and bank entries left out.
void CopyWithoutPresets(const std::string& bundle, const std::string& copy) {
    std::filesystem::create_directories(copy);
    for (const char* file : {"mirovel.ttl", "mirovel.so"})
        std::filesystem::create_symlink(bundle + "/" + file, copy + "/" + file);
    std::istringstream manifest(testsupport::ReadTextFile(bundle + "/manifest.ttl"));
    std::ofstream out(copy + "/manifest.ttl");
    std::string entry;
    for (std::string line; std::getline(manifest, line);) {
        entry += line + "\n";
        if (!line.empty()) continue;
        if (entry.find("a pset:Preset") == std::string::npos && entry.find("a pset:Bank") == std::string::npos)
            out << entry;
        entry.clear();
    }
    out << entry;
}

// A host's start lists every factory preset by label and bank and reads no preset's data: that
// comes when a host loads the preset. The presets add little to the CPU time of the start.
TEST(LV2DescriptionsTest, AHostsStartListsThePresetsAndReadsTheirDataOnlyWhenOneIsLoaded) {
    const std::string bundle = testpaths::BuildDir() + "/lv2/mirovel.lv2";
    testsupport::TempFolder folder;
    const std::string bare = folder.File("bare.lv2");
    CopyWithoutPresets(bundle, bare);

    size_t listed = 0, bareListed = 0;
    // The least of a few runs of each, taken in turn, so that a busy machine's stalls fall
    // on both.
    double with = 1e9, without = 1e9;
    for (int run = 0; run < 3; ++run) {
        with = std::min(with, ListBundle(bundle, listed));
        without = std::min(without, ListBundle(bare, bareListed));
    }
    EXPECT_EQ(bareListed, 0u);
    // Both plug-ins list every factory preset.
    EXPECT_GE(listed, 2u * 100u);
    // What the start parses (the manifest and the plug-ins' description, the files lilv reads
    // before a preset is loaded) is the work the presets add, counted exactly; the CPU time of a
    // busy machine's run varies by more than the quarter it is held to, so its ratio is held to
    // a coarse bound that catches preset data read at the start again (several times as long).
    const auto size = [](const std::string& file) { return static_cast<double>(std::filesystem::file_size(file)); };
    const double parsed = size(bundle + "/manifest.ttl") + size(bundle + "/mirovel.ttl");
    const double bareParsed = size(bare + "/manifest.ttl") + size(bare + "/mirovel.ttl");
    EXPECT_LT(parsed, bareParsed * 1.25) << parsed << " bytes parsed with the presets, " << bareParsed << " without";
    EXPECT_LT(with, without * 2.0) << "with the presets " << with << " s, without " << without << " s";
    RecordProperty("cpu_ratio", std::to_string(with / without));

    // What the start has read holds no preset's ports or state; loading one preset reads them.
    LilvWorld* world = lilv_world_new();
    LilvNode* bundleNode = lilv_new_file_uri(world, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle(world, bundleNode);
    LilvNode* presetClass = lilv_new_uri(world, kPresetURI);
    LilvNode* port = lilv_new_uri(world, LILV_NS_LV2 "port");
    LilvNode* plugin = lilv_new_uri(world, lv2test::kInstrumentURI);
    LilvNodes* presets =
        lilv_plugin_get_related(lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), plugin), presetClass);
    ASSERT_GT(lilv_nodes_size(presets), 1u);
    size_t withData = 0;
    LILV_FOREACH(nodes, i, presets) withData += lilv_world_ask(world, lilv_nodes_get(presets, i), port, nullptr);
    EXPECT_EQ(withData, 0u);
    const LilvNode* chosen = lilv_nodes_get_first(presets);
    // Its own file and the values' file the presets share.
    EXPECT_EQ(lilv_world_load_resource(world, chosen), 2);
    EXPECT_TRUE(lilv_world_ask(world, chosen, port, nullptr));
    withData = 0;
    LILV_FOREACH(nodes, i, presets) withData += lilv_world_ask(world, lilv_nodes_get(presets, i), port, nullptr);
    EXPECT_EQ(withData, 1u);
    lilv_nodes_free(presets);
    lilv_node_free(plugin);
    lilv_node_free(port);
    lilv_node_free(presetClass);
    lilv_node_free(bundleNode);
    lilv_world_free(world);
}

}  // namespace
