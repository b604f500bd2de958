// A JACK server of the test's own: the dummy driver, no real-time scheduling, a name no other
// server has, ended by its process id.
#include "support/DummyJackServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

DummyJackServer::DummyJackServer(const std::string& prefix, int sampleRate, int period)
    : m_Name(prefix + "-" + std::to_string(getpid())), m_SampleRate(sampleRate), m_Period(period) {
    // Close-on-exec, so that a server left behind cannot hold the lock.
    const std::string lock = (std::filesystem::temp_directory_path() / "mirovel-jack-tests.lock").string();
    m_Lock = open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (m_Lock >= 0)
        while (flock(m_Lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    setenv("JACK_DEFAULT_SERVER", m_Name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    Spawn();
}

void DummyJackServer::Spawn() {
    // A loaded machine can keep a client from its cycle for seconds; the long timeout keeps the
    // server from dropping it meanwhile.
    std::vector<std::string> args = {"jackd", "--no-realtime",
                                     "-n",    m_Name,
                                     "-t",    "10000",
                                     "-d",    "dummy",
                                     "-r",    std::to_string(m_SampleRate),
                                     "-p",    std::to_string(m_Period)};
    m_Server = testsupport::StartQuietly(args);
    if (m_Server < 0) m_Server = 0;
}

DummyJackServer::~DummyJackServer() {
    Stop();
    if (m_Lock >= 0) close(m_Lock);
}

bool DummyJackServer::Revive() {
    if (m_Server <= 0) return false;
    int status = 0;
    if (waitpid(m_Server, &status, WNOHANG) != m_Server) return true;
    // Servers starting side by side share the user's JACK registry, and one of them can lose the
    // race for it and exit; a fresh start then finds the registry in place.
    m_Server = 0;
    Spawn();
    return m_Server > 0;
}

void DummyJackServer::Stop() {
    if (m_Server <= 0) return;
    // A stopped server would take its SIGTERM only once it runs again.
    Resume();
    kill(m_Server, SIGTERM);
    int status = 0;
    waitpid(m_Server, &status, 0);
    m_Server = 0;
}

}  // namespace testsupport

namespace testsupport {

void DummyJackServer::Restart() {
    Stop();
    Spawn();
}

void DummyJackServer::Pause() {
    if (m_Server > 0) kill(m_Server, SIGSTOP);
}

void DummyJackServer::Resume() {
    if (m_Server > 0) kill(m_Server, SIGCONT);
}

bool DummyJackServer::SetPeriod(int frames) {
    return m_Server > 0 && testsupport::RunQuietly({"jack_bufsize", std::to_string(frames)}) == 0;
}

}  // namespace testsupport
