// The JACK back end: one client of the server for the process's life, its ports out_1, out_2 (and in_1 when input is wanted) on the system's, a buffer that follows the server's, and a server that stops and comes back joined again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/avfoundation/AudioOutputBackend.h"

struct _jack_client;
struct _jack_port;

// The server's rate and period hold, so the preferred values are requests only. The client is
// opened once and kept while the device is closed and opened again (a patchbay keeps its
// connections); it goes with the back end. A buffer-size change of the server is followed at
// once (BufferChanged); a server that goes away is told (DeviceLost) and watched for until one
// takes the client again (DeviceBack), which the next open then uses. So is a server that did not
// run when the output was opened: the open fails, and the first server that starts is joined and
// told (DeviceBack).
class AudioOutputJack : public AudioOutputBackend {
public:
    explicit AudioOutputJack(std::string clientName = "Mirovel");
    ~AudioOutputJack() override;
    AudioOutputJack(const AudioOutputJack&) = delete;
    AudioOutputJack& operator=(const AudioOutputJack&) = delete;

    // Device calls made since the last start, and the frame count of the last one.
    uint64_t calls() const { return m_nCalls.load(std::memory_order_relaxed); }
    uint32_t lastCallFrames() const { return m_nLastCallFrames.load(std::memory_order_relaxed); }
    // Clients this back end has opened on a server so far.
    int clientsOpened() const { return m_nClientsOpened.load(); }
    // An open found no server: the watcher joins the first one that starts.
    bool awaitingServer() const { return m_bAwaiting.load(); }
    // What an open tells while no server runs.
    static constexpr const char* kNoServer = "No JACK server is running; the sound starts once one does";

    bool open(double preferredRate, uint32_t preferredFrames, bool withInput, std::string* error) override;
    void close() override;
    bool start(AudioOutputIOCallback callback, std::string* error) override;
    void stop() override;
    void leaveDevice() override;

private:
    static int Process(uint32_t frames, void* context);
    static int BufferSize(uint32_t frames, void* context);
    // The server's shutdown notice, on its thread.
    void lose(const char* reason);
    // Opens, registers and activates a client with its outputs connected; under m_Lock.
    bool join(std::string* error);
    // Registers or drops in_1 as input is wanted; under m_Lock.
    bool followInput(bool withInput, std::string* error);
    void closeClient();
    void watch();

    std::string m_ClientName;
    // The client and the calls that open and close it; not the process callback.
    std::mutex m_Lock;
    _jack_client* m_pClient = nullptr;
    _jack_port* m_pOut[2] = {nullptr, nullptr};
    std::atomic<_jack_port*> m_pIn{nullptr};
    AudioOutputIOCallback m_Callback;
    // Zeros handed as the input while the stream has none.
    std::vector<float> m_Silence;
    std::atomic<bool> m_bWithInput{false};
    // Up while the callback may be called on: the device renders silence otherwise.
    std::atomic<bool> m_bDeliver{false};
    // Calls between their check of m_bDeliver and their return; stop waits for none.
    std::atomic<int> m_nInFlight{0};
    std::atomic<uint64_t> m_nCalls{0};
    std::atomic<uint32_t> m_nLastCallFrames{0};
    std::atomic<int> m_nClientsOpened{0};
    // The server went away: the watcher closes the dead client and waits for one to come.
    std::atomic<bool> m_bLost{false};
    // The last open found no server, and none has been joined since.
    std::atomic<bool> m_bAwaiting{false};
    // The process has let go of the server (leaveDevice): no client is opened any more.
    bool m_bLeft = false;
    // Shutdown notices of the server still running on its thread.
    std::atomic<int> m_nLosing{0};
    bool m_bEnding = false;
    std::condition_variable m_Wake;
    std::thread m_Watcher;
};
