// The base of the MIDI manager's endpoint wrappers: the endpoint, its name and what it is.
#include "app/QXMidiConnection.h"

#include <cstdio>
#include <map>

QXMidiConnection::QXMidiConnection(QXMidi* midi, MIDIEndpointRef endpoint) : m_pMidi(midi), m_Endpoint(endpoint) {
    // The name is read only here, so a later rename of the endpoint does not reach name().
    if (MIDIObjectGetStringProperty(endpoint, kMIDIPropertyDisplayName, &m_Name) != noErr) m_Name = "Unknown name";
    MIDIEntityRef entity = 0;
    // Returning here leaves the network flag false, as there is no entity to ask.
    if (MIDIEndpointGetEntity(endpoint, &entity) != noErr || entity == 0) {
        m_bIsVirtual = true;
        return;
    }
    std::map<std::string, std::string> properties;
    // Only the key's presence counts, not its value; a failed read leaves the flag false.
    if (MIDIObjectGetProperties(entity, &properties, true) == noErr)
        m_bIsNetworkSession = properties.count("apple.midirtp.session") != 0;
}

void QXMidiConnection::LogError(const char* step, OSStatus status) {
    // A status of -50 is printed twice, as "-50:Error" and "Code=-50".
    std::fprintf(stderr, "Error (%s): %ld:Error Domain=NSMachErrorDomain Code=%ld\n", step, static_cast<long>(status),
                 static_cast<long>(status));
}
