// Fixture for web service tests: temporary platform folders, a loopback peer and a client.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "library/CWebService.h"
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"

namespace testsupport {

inline bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

class WebServiceTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ::unsetenv(CWebService::kSessionEnvironmentVariable);
        m_server = std::make_unique<LoopbackServer>(m_handler.Serve());
        ASSERT_TRUE(m_server->IsRunning());
        m_service = std::make_unique<CWebService>(nullptr);
        m_service->SetEndpoints(m_server->Url("/service").c_str(), m_server->Url("/bucket").c_str());
        m_service->SetNetworkTimeouts(5, 5);
    }

    void TearDown() override {
        // The client ends its session as it goes: the request must not reach a test's handler,
        // whose captures ended with the test's body.
        m_handler = nullptr;
        m_service.reset();
        m_server.reset();
        ::unsetenv(CWebService::kSessionEnvironmentVariable);
        PlatformTest::TearDown();
    }

    std::string LastError() const {
        char text[1024] = {};
        m_service->GetLastErrorMessage(text, 1023);
        return text;
    }

    // Folder below the temporary app-group container.
    std::string AppGroup(const std::string& relative = "") const {
        return m_root.File("AppGroup") + (relative.empty() ? "" : "/" + relative);
    }

    LoopbackHandlerSlot m_handler;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<CWebService> m_service;
};

}  // namespace testsupport
