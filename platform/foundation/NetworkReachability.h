// Whether, and how, the machine reaches a network: set by a test, from MIROVEL_NETWORK ("none",
// "wifi", "cellular"), or else from the machine's interfaces (any up, non-loopback one with an
// address counts as wifi). Once its notifier runs, a change of the test's state is posted as
// kReachabilityChangedNotification on the thread that made it.
#pragma once

enum class eNetworkReachability { None, Wifi, Cellular };

class NetworkReachability {
public:
    static eNetworkReachability currentStatus();
    // A test's state, used before the environment and the interfaces.
    static void setStatusForTesting(eNetworkReachability status);
    static void clearStatusForTesting();
    // startNotifier: from then on a change of the test's state is announced.
    static void startNotifier();
    static void stopNotifier();
};

constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";
