// The Link calls the app makes: an instance with its first tempo, its enabled state that only the
// user switches on, the session tempo and its callback on the main queue.
#include "platform/link/ABLLink.h"

#include <ableton/Link.hpp>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"

// The callback and its context, shared with tasks still waiting on the main queue after the
// instance went: those then call nothing.
struct SLinkCallback {
    std::mutex lock;
    ABLLinkSessionTempoCallback callback = nullptr;
    void* context = nullptr;
};

struct ABLLink {
    explicit ABLLink(double bpm) : link(bpm), tempoCallback(std::make_shared<SLinkCallback>()) {}
    ableton::Link link;
    std::shared_ptr<SLinkCallback> tempoCallback;
};

ABLLinkRef ABLLinkNew(double initialBpm) {
    auto* instance = new ABLLink(initialBpm);
    std::weak_ptr<SLinkCallback> target = instance->tempoCallback;
    // Link's own thread: the tempo goes on to the main queue.
    instance->link.setTempoCallback([target](double bpm) {
        DispatchQueue::main().async([target, bpm] {
            auto shared = target.lock();
            if (!shared) return;
            ABLLinkSessionTempoCallback callback;
            void* context;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                callback = shared->callback;
                context = shared->context;
            }
            if (callback != nullptr) callback(bpm, context);
        });
    });
    return instance;
}

void ABLLinkDelete(ABLLinkRef link) {
    if (link == nullptr) return;
    link->link.enable(false);
    delete link;
}

bool ABLLinkIsEnabled(ABLLinkRef link) { return link != nullptr && link->link.isEnabled(); }

void ABLLinkSetEnabled(ABLLinkRef link, bool enabled) {
    if (link != nullptr) link->link.enable(enabled);
}

void ABLLinkSetSessionTempoCallback(ABLLinkRef link, ABLLinkSessionTempoCallback callback, void* context) {
    if (link == nullptr) return;
    std::lock_guard<std::mutex> guard(link->tempoCallback->lock);
    link->tempoCallback->callback = callback;
    link->tempoCallback->context = context;
}

double ABLLinkGetSessionTempo(ABLLinkRef link) {
    return link != nullptr ? link->link.captureAppSessionState().tempo() : 0.0;
}

void ABLLinkSetSessionTempo(ABLLinkRef link, double bpm) {
    if (link == nullptr) return;
    auto state = link->link.captureAppSessionState();
    state.setTempo(bpm, link->link.clock().micros());
    link->link.commitAppSessionState(state);
}

int ABLLinkNumberOfPeers(ABLLinkRef link) { return link != nullptr ? static_cast<int>(link->link.numPeers()) : 0; }
