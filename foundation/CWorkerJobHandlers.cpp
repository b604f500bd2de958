// The operations of the engine and the web service that worker jobs and transfer writers call.
#include "foundation/CWorkerJobHandlers.h"

#include <atomic>

namespace {
std::atomic<const SEngineJobHandlers*> gEngineHandlers{nullptr};
std::atomic<const SWebServiceJobHandlers*> gWebServiceHandlers{nullptr};
}  // namespace

void CWorkerJobHandlers::SetEngineHandlers(const SEngineJobHandlers* handlers) {
    gEngineHandlers.store(handlers, std::memory_order_release);
}

const SEngineJobHandlers* CWorkerJobHandlers::GetEngineHandlers() {
    return gEngineHandlers.load(std::memory_order_acquire);
}

void CWorkerJobHandlers::SetWebServiceHandlers(const SWebServiceJobHandlers* handlers) {
    gWebServiceHandlers.store(handlers, std::memory_order_release);
}

const SWebServiceJobHandlers* CWorkerJobHandlers::GetWebServiceHandlers() {
    return gWebServiceHandlers.load(std::memory_order_acquire);
}
