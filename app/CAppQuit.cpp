// The app's quit past workers that may wait on what never comes.
#include "app/CAppQuit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "engine/CChannelInterface.h"
#include "library/CWebService.h"
#include "platform/avfoundation/AudioOutputBackend.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchSemaphore.h"

namespace appquit {

namespace {

// The work on a thread of its own, waited for at most seconds: whether it ended in time and
// said true. A thread that still runs is left to end with the process: what it uses must
// outlive the wait.
bool RunWithin(std::function<bool()> work, double seconds) {
    // Shared with the thread, which may outlast the wait.
    struct SRun {
        DispatchSemaphore done;
        std::atomic<bool> result{false};
    };
    const auto run = std::make_shared<SRun>();
    std::thread([work = std::move(work), run] {
        run->result = work();
        run->done.signal();
    }).detach();
    return run->done.wait(seconds) && run->result;
}

}  // namespace

std::string EndWorkers(CWebService* service, double seconds) {
    if (service != nullptr) service->EndRequests();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto left = [&limit] { return std::chrono::duration<double>(limit - Clock::now()).count(); };
    if (!DispatchGlobalQueue::global().waitUntilIdle(left())) return "a task of the global queue";
    while (service != nullptr && !service->TransfersEnded()) {
        if (left() <= 0) return "a transfer of the web service";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string();
}

bool LeaveAudioDevices(double seconds) {
    return RunWithin(
        [] {
            CurrentAudioOutputBackend().leaveDevice();
            platform::coremidi::LeaveBackendDevices();
            return true;
        },
        std::max(seconds, kServerLeastSeconds));
}

bool KeepLastSound(CChannelInterface* channel, double seconds) {
    if (channel == nullptr) return false;
    return RunWithin([channel] { return channel->WriteLastUsedPresetNow(); }, seconds);
}

void EndWithoutTeardown(const std::string& waiting, CChannelInterface* channel, int status, double seconds) {
    if (!KeepLastSound(channel, seconds))
        std::fprintf(stderr, "mirovel-app: the sound the app ended with could not be kept as its last sound\n");
    std::fprintf(stderr, "mirovel-app: %s still waited as the app quit; the app ended without it\n", waiting.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace appquit
