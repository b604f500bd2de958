// The plug-ins' identities and port layout, shared by the adapter and the generator of their descriptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AUParameter;
class AUParameterTree;

namespace lv2ports {

constexpr const char* kInstrumentURI = "urn:dravo-audio:mirovel";
constexpr const char* kEffectURI = "urn:dravo-audio:mirovel-fx";
// The state's keys: the unit's full state under "data"; beside it, when the unit changed values
// itself that the host's ports do not hold, those ports and the values the host holds there
// (little-endian pairs of the parameter's address, 32 bits, and the float's bits).
constexpr const char* kStateDataURI = "urn:dravo-audio:mirovel#data";
constexpr const char* kStateStalePortsURI = "urn:dravo-audio:mirovel#stalePorts";
constexpr const char* kPresetURIPrefix = "urn:dravo-audio:mirovel:preset:";
// The bundle's folder of the factory presets' data, a file for each (its number's .ttl).
constexpr const char* kPresetFolder = "presets";
constexpr const char* kBinaryName = "mirovel.so";
// The editors of the two plug-ins, X11 UIs in the plug-ins' own module.
constexpr const char* kInstrumentUIURI = "urn:dravo-audio:mirovel#ui";
constexpr const char* kEffectUIURI = "urn:dravo-audio:mirovel-fx#ui";
// A feature a host may hand the plug-ins: a monotonic clock in nanoseconds read in place of the
// system's (CLOCK_MONOTONIC) where a run() starts and while a save waits for one to end, so that
// a test host steps the time a save sees.
constexpr const char* kClockURI = "urn:dravo-audio:mirovel#clock";
struct SClock {
    void* handle = nullptr;
    int64_t (*nanoseconds)(void* handle) = nullptr;
};

// The plug-ins' version as hosts read it. The port list (symbols, indexes, ranges) is recorded
// with the version in lv2/PortList.txt: a change of the list raises the version (the minor one
// for ports added or ranges changed, even numbers for releases) and says there what changed.
constexpr int kMinorVersion = 2;
constexpr int kMicroVersion = 1;

// The ports before the parameters. The effect has its two inputs after the instrument's ports.
enum : uint32_t {
    kEventsIn = 0,
    kEventsOut = 1,
    kOutLeft = 2,
    kOutRight = 3,
    kLatency = 4,
    kFreewheel = 5,
    kInLeft = 6,
    kInRight = 7,
};

inline uint32_t FirstParameterPort(bool effect) { return effect ? 8u : 6u; }

// The parameters of the tree in the order of their ports: the tree's own order, groups walked
// depth first.
std::vector<std::shared_ptr<AUParameter>> ParametersInPortOrder(const AUParameterTree& tree);

// The port symbol of a parameter identifier: letters, digits and underscores, not starting with a
// digit (the identifiers are unique, and so are their symbols).
std::string PortSymbol(const std::string& identifier);

// The sample rates the unit renders at.
bool IsSupportedRate(double rate);

}  // namespace lv2ports
