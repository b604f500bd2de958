// The base of the MIDI manager's endpoint wrappers: the endpoint, its name and what it is.
#pragma once

#include <string>

#include "platform/coremidi/CoreMIDI.h"

class QXMidi;

class QXMidiConnection {
public:
    // initWithMidi:endpoint:
    QXMidiConnection(QXMidi* midi, MIDIEndpointRef endpoint);
    virtual ~QXMidiConnection() = default;
    QXMidiConnection(const QXMidiConnection&) = delete;
    QXMidiConnection& operator=(const QXMidiConnection&) = delete;

    QXMidi* midi() const { return m_pMidi; }
    MIDIEndpointRef endpoint() const { return m_Endpoint; }
    // The display name, "Unknown name" when it cannot be read.
    const std::string& name() const { return m_Name; }
    // An endpoint of the network session: its entity holds "apple.midirtp.session".
    bool isNetworkSession() const { return m_bIsNetworkSession; }
    // An endpoint without an entity, one that a program publishes itself.
    bool isVirtual() const { return m_bIsVirtual; }

    // "Error (<step>): <status>:<error>" on the standard error.
    static void LogError(const char* step, OSStatus status);

private:
    QXMidi* m_pMidi;
    MIDIEndpointRef m_Endpoint;
    std::string m_Name;
    bool m_bIsNetworkSession = false;
    bool m_bIsVirtual = false;
};
