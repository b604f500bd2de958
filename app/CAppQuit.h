// The app's quit past workers that may wait on what never comes: the workers asked to end and
// waited for within a bound, and the sound the app ends with written even so.
#pragma once

#include <string>

class CChannelInterface;
class CWebService;

namespace appquit {

// The most the quit waits for the workers once they are asked to end and for the audio server
// to let the app's clients go, together, and then for the last sound to be written where one
// still waits: together within a second.
constexpr double kWorkersSeconds = 0.5;
constexpr double kLastSoundSeconds = 0.4;
// The least the audio server is given however little of the workers' wait is left: a quit whose
// own thread came to it late (kept off its core on a loaded machine) does not take a server that
// answers at once for one that never does.
constexpr double kServerLeastSeconds = 0.05;

// Asks the workers to end (the web service's requests at their next progress, its transfer
// worker after its job) and waits for them, at most seconds: what still runs then ("a task of
// the global queue", "a transfer of the web service"), or empty when nothing does.
std::string EndWorkers(CWebService* service, double seconds);

// The audio output's and the MIDI back end's devices let go of (AudioOutputBackend::leaveDevice,
// MIDIBackend::leaveDevices: a JACK client leaves its server, its ports with it) on a thread of
// their own, before the teardown, which then asks the server nothing; waited for at most
// seconds, and never less than kServerLeastSeconds: false when the server has not answered by
// then ("a call to the audio server"), the thread left to end with the process.
bool LeaveAudioDevices(double seconds);

// The channel's sound written as the last-used preset on a thread of its own, waited for at most
// seconds: whether it was written in time. For a process that ends without its teardown, whose
// queued save may sit behind a task that waits for good: a thread that still writes (on a file
// system that does not answer) is left to end with the process, and the channel must outlive it.
bool KeepLastSound(CChannelInterface* channel, double seconds);

// The quit where a worker still waits (waiting, as EndWorkers tells it): the channel's sound kept
// (KeepLastSound, at most seconds), what still waited told, and the process ended at once with
// status, without the teardown that would wait for the worker.
[[noreturn]] void EndWithoutTeardown(const std::string& waiting, CChannelInterface* channel, int status,
                                     double seconds = kLastSoundSeconds);

}  // namespace appquit
