// The Link calls the app makes: an instance with its first tempo, its enabled state that only the user switches on, the session tempo and its callback on the main queue.
#pragma once

// An instance joins no session and sends nothing until it is enabled: Link announces itself by
// multicast on every network interface, so only the user's switch turns it on.
struct ABLLink;
using ABLLinkRef = ABLLink*;
// The session tempo in BPM, and the context given with the callback.
using ABLLinkSessionTempoCallback = void (*)(double sessionTempo, void* context);

ABLLinkRef ABLLinkNew(double initialBpm);
void ABLLinkDelete(ABLLinkRef link);
bool ABLLinkIsEnabled(ABLLinkRef link);
// The user's switch (the Link settings screen).
void ABLLinkSetEnabled(ABLLinkRef link, bool enabled);
// Tempo changes of the session arrive on the main queue; null removes the callback.
void ABLLinkSetSessionTempoCallback(ABLLinkRef link, ABLLinkSessionTempoCallback callback, void* context);
// The session's tempo now (the instance's own while no peer is there).
double ABLLinkGetSessionTempo(ABLLinkRef link);
// Changes the session's tempo from this instance; the peers follow it.
void ABLLinkSetSessionTempo(ABLLinkRef link, double bpm);
// Peers in the session (0 while disabled).
int ABLLinkNumberOfPeers(ABLLinkRef link);
