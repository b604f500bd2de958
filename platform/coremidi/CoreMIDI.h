// The MIDI services the app calls: clients, ports, sources and destinations, virtual endpoints,
// properties, packet lists, sending and add and remove notices, over the installed back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/foundation/OSStatus.h"

using ItemCount = unsigned long;
using Byte = uint8_t;
using MIDIObjectRef = uint32_t;
using MIDIClientRef = MIDIObjectRef;
using MIDIPortRef = MIDIObjectRef;
using MIDIEndpointRef = MIDIObjectRef;
using MIDIEntityRef = MIDIObjectRef;
using MIDIUniqueID = int32_t;
using MIDITimeStamp = uint64_t;
using MIDIPropertyKey = const char*;

constexpr OSStatus kMIDIInvalidClient = -10830;
constexpr OSStatus kMIDIInvalidPort = -10831;
constexpr OSStatus kMIDIWrongEndpointType = -10832;
constexpr OSStatus kMIDINoConnection = -10833;
constexpr OSStatus kMIDIUnknownEndpoint = -10834;
constexpr OSStatus kMIDIUnknownProperty = -10835;
constexpr OSStatus kMIDIWrongPropertyType = -10836;
constexpr OSStatus kMIDIMessageSendErr = -10838;
constexpr OSStatus kMIDIServerStartErr = -10839;
constexpr OSStatus kMIDIObjectNotFound = -10842;
constexpr OSStatus kMIDIIDNotUnique = -10843;
constexpr OSStatus kMIDINotPermitted = -10844;

extern const MIDIPropertyKey kMIDIPropertyName;
extern const MIDIPropertyKey kMIDIPropertyDisplayName;
extern const MIDIPropertyKey kMIDIPropertyUniqueID;

// Packets start on 4-byte boundaries: the time stamp of a packet sits 4 bytes into the list.
#pragma pack(push, 4)
struct MIDIPacket {
    MIDITimeStamp timeStamp;
    uint16_t length;
    Byte data[256];
};
struct MIDIPacketList {
    uint32_t numPackets;
    MIDIPacket packet[1];
};
#pragma pack(pop)

// The packet after this one: the first 4-byte boundary at or after the end of its bytes.
inline MIDIPacket* MIDIPacketNext(const MIDIPacket* packet) {
    // Counted from the packet's start: a packet may hold more bytes than its declared array.
    uintptr_t end = reinterpret_cast<uintptr_t>(packet) + offsetof(MIDIPacket, data) + packet->length;
    return reinterpret_cast<MIDIPacket*>((end + 3) & ~uintptr_t(3));
}
MIDIPacket* MIDIPacketListInit(MIDIPacketList* list);
// Appends a packet of nData bytes after current; null when the list of listSize bytes has no room
// for it (the list is then unchanged).
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, size_t listSize, MIDIPacket* current, MIDITimeStamp time,
                              size_t nData, const Byte* data);
// The bytes a list of these packets takes, from its start to the end of its last packet's bytes.
size_t MIDIPacketListByteSize(const MIDIPacketList* list);

enum : int32_t { kMIDIMsgSetupChanged = 1, kMIDIMsgObjectAdded = 2, kMIDIMsgObjectRemoved = 3 };
enum MIDIObjectType : int32_t {
    kMIDIObjectType_Other = -1,
    kMIDIObjectType_Device = 0,
    kMIDIObjectType_Entity = 1,
    kMIDIObjectType_Source = 2,
    kMIDIObjectType_Destination = 3,
};
struct MIDINotification {
    int32_t messageID;
    uint32_t messageSize;
};
struct MIDIObjectAddRemoveNotification {
    int32_t messageID;
    uint32_t messageSize;
    MIDIObjectRef parent;
    MIDIObjectType parentType;
    MIDIObjectRef child;
    MIDIObjectType childType;
};

// Notices run on the main queue; read callbacks on the back end's receive thread.
using MIDINotifyProc = void (*)(const MIDINotification* message, void* refCon);
using MIDIReadProc = void (*)(const MIDIPacketList* list, void* readProcRefCon, void* srcConnRefCon);

OSStatus MIDIClientCreate(const std::string& name, MIDINotifyProc notifyProc, void* notifyRefCon,
                          MIDIClientRef* outClient);
OSStatus MIDIClientDispose(MIDIClientRef client);
OSStatus MIDIInputPortCreate(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                             MIDIPortRef* outPort);
OSStatus MIDIOutputPortCreate(MIDIClientRef client, const std::string& name, MIDIPortRef* outPort);
// Once it returns, the port's read callback no longer runs for its connections.
OSStatus MIDIPortDispose(MIDIPortRef port);
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon);
// Once it returns, the read callback no longer runs for that source.
OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);

// The counts look for ports the back end gained or lost since they were last asked.
ItemCount MIDIGetNumberOfSources();
MIDIEndpointRef MIDIGetSource(ItemCount index);
ItemCount MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetDestination(ItemCount index);

OSStatus MIDISourceCreate(MIDIClientRef client, const std::string& name, MIDIEndpointRef* outSource);
OSStatus MIDIDestinationCreate(MIDIClientRef client, const std::string& name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* outDest);
// Only endpoints the process created; once it returns, their read callback no longer runs.
OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint);
// A virtual endpoint has no entity: kMIDIObjectNotFound and entity 0.
OSStatus MIDIEndpointGetEntity(MIDIEndpointRef endpoint, MIDIEntityRef* outEntity);

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, MIDIPropertyKey key, std::string* outValue);
OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, MIDIPropertyKey key, int32_t* outValue);
// Only the unique ID can be set; a value another object holds gives kMIDIIDNotUnique.
OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, MIDIPropertyKey key, int32_t value);
// The object's properties as texts by key (an entity's include those its device gave it).
OSStatus MIDIObjectGetProperties(MIDIObjectRef object, std::map<std::string, std::string>* outProperties, bool deep);

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* list);
// Emits the list from a virtual source the process created.
OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList* list);
OSStatus MIDIFlushOutput(MIDIEndpointRef dest);

// The default network session. This system has no network transport for MIDI: the session is a
// switch and a policy, off and accepting no one until the user says otherwise.
enum MIDINetworkConnectionPolicy : uint32_t {
    MIDINetworkConnectionPolicy_NoOne = 0,
    MIDINetworkConnectionPolicy_HostsInContactList = 1,
    MIDINetworkConnectionPolicy_Anyone = 2,
};
class MIDINetworkSession {
public:
    static MIDINetworkSession& defaultSession();
    bool isEnabled() const;
    void setEnabled(bool enabled);
    MIDINetworkConnectionPolicy connectionPolicy() const;
    void setConnectionPolicy(MIDINetworkConnectionPolicy policy);

private:
    MIDINetworkSession() = default;
    bool m_bEnabled = false;
    MIDINetworkConnectionPolicy m_Policy = MIDINetworkConnectionPolicy_NoOne;
};
