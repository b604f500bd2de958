// While one lives, every thread counts as one the system schedules in real time: a test that drives a render as a host's audio thread would, on threads of its own that are not.
#pragma once

#include "foundation/CThread.h"

namespace testsupport {

// A render thread scheduled in real time makes nothing a block lacks itself (it asks the engine's
// worker), where the tests' own threads, which the system does not schedule so, may.
class RealTimeRenders {
public:
    RealTimeRenders() {
        SetRealTimeThreadQuery([] { return true; });
    }
    ~RealTimeRenders() { SetRealTimeThreadQuery(nullptr); }
    RealTimeRenders(const RealTimeRenders&) = delete;
    RealTimeRenders& operator=(const RealTimeRenders&) = delete;
};

}  // namespace testsupport
