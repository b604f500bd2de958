// A JACK server of the test's own: the dummy driver, no real-time scheduling, a name no other server has, ended by its process id.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class DummyJackServer {
public:
    // Starts jackd as "<prefix>-<pid>" and points this process's JACK clients at it (without
    // starting servers of their own). Started() is false when jackd cannot be run. One such server
    // runs at a time on the machine: servers starting and ending side by side share the user's
    // JACK registry, refused each other's clients and crashed a watching client now and then, so
    // the constructor waits until no other test's server runs.
    DummyJackServer(const std::string& prefix, int sampleRate, int period);
    ~DummyJackServer();
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;

    bool Started() const { return m_Server > 0; }
    const std::string& Name() const { return m_Name; }
    void Stop();
    // Starts the server again if it has exited; false when it cannot be run. Call it while
    // waiting for the server to take clients.
    bool Revive();
    // Ends the server and starts it again under its name, as a user restarts it.
    void Restart();
    // jack_bufsize against this server: true when the server took the new period.
    bool SetPeriod(int frames);
    // The server stops answering, as one stopped by SIGSTOP does (its clients' calls wait), and
    // answers again; Stop lets it answer before it ends it.
    void Pause();
    void Resume();

private:
    void Spawn();

    int m_Lock = -1;
    pid_t m_Server = 0;
    std::string m_Name;
    int m_SampleRate;
    int m_Period;
};

}  // namespace testsupport
