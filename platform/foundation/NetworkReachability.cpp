// Whether, and how, the machine reaches a network: set by a test, from MIROVEL_NETWORK ("none",
// "wifi", "cellular"), or else from the machine's interfaces (any up, non-loopback one with an
// address counts as wifi).
#include "platform/foundation/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/NSNotificationCenter.h"

namespace {

// -1: no test state.
std::atomic<int> g_nTestStatus{-1};
std::atomic<bool> g_bNotifier{false};

eNetworkReachability FromInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return eNetworkReachability::None;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up ? eNetworkReachability::Wifi : eNetworkReachability::None;
}

}  // namespace

eNetworkReachability NetworkReachability::currentStatus() {
    int test = g_nTestStatus.load();
    if (test >= 0) return static_cast<eNetworkReachability>(test);
    if (const char* value = std::getenv("MIROVEL_NETWORK")) {
        if (std::strcmp(value, "none") == 0) return eNetworkReachability::None;
        if (std::strcmp(value, "wifi") == 0) return eNetworkReachability::Wifi;
        if (std::strcmp(value, "cellular") == 0) return eNetworkReachability::Cellular;
    }
    return FromInterfaces();
}

void NetworkReachability::setStatusForTesting(eNetworkReachability status) {
    const int before = g_nTestStatus.exchange(static_cast<int>(status));
    if (before != static_cast<int>(status) && g_bNotifier.load())
        NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification);
}

void NetworkReachability::startNotifier() { g_bNotifier = true; }

void NetworkReachability::stopNotifier() { g_bNotifier = false; }

void NetworkReachability::clearStatusForTesting() { g_nTestStatus = -1; }
