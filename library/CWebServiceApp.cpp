// The standalone app's calls of the web service: the push token, the end of the session and the
// list of sent crash reports.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/CEngineGlobals.h"
#include "foundation/CStringHelpers.h"
#include "library/CCurlLibrary.h"
#include "library/CWebService.h"
#include "platform/foundation/CFileReplacement.h"

namespace {

const char kAppBundleIdentifier[] = "com.tarvex.mirovel";
const char kServiceUnreachable[] = "Can not connect to Tarvex web service";
constexpr int kAppRequestTimeoutSeconds = 10;
constexpr int kTokenReplyLimit = 255;

// Every byte but letters, digits and "-._~" as %XX, into out; empty when it does not fit.
void EscapeValue(const char* text, char* out, size_t size) {
    out[0] = 0;
    char* escaped = CCurlLibrary::easy_escape(nullptr, text ? text : "", 0);
    if (!escaped) return;
    if (std::strlen(escaped) < size) std::strcpy(out, escaped);
    CStringHelpers::Wipe(escaped, std::strlen(escaped));
    CCurlLibrary::free(escaped);
}

}  // namespace

int CWebService::RegisterPushNotificationToken(const char* deviceToken) {
    if (!InitializeCurlSession()) return kResultNoConnection;
    // A device token travels only where an access token may.
    if (!MayCarryToken(m_strServiceEndpoint)) {
        m_nResultCode = kResultPingNotAnswered;
        SetLastError(kServiceUnreachable);
        return kResultPingNotAnswered;
    }
    // The form builder sends values as they are, so the token goes encoded.
    char encoded[1024] = {};
    EscapeValue(deviceToken, encoded, sizeof encoded);
    const char* pairs[] = {"appBundle", kAppBundleIdentifier, "appVersion", "1.5.4", "deviceToken",
                           encoded,     "userGroups",         "Production", nullptr};
    char reply[kTokenReplyLimit + 1] = {};
    int result = kResultNone;
    ProcessBufferedRequest("RegisterPushNotificationToken", pairs, true, reply, kTokenReplyLimit,
                           kAppRequestTimeoutSeconds, result);
    if (result == kResultSuccess && std::strcmp(reply, "Success") == 0) return Publish(kResultSuccess);
    m_nResultCode = kResultPingNotAnswered;
    SetLastError(kServiceUnreachable);
    return kResultPingNotAnswered;
}

int CWebService::EndSession(int seconds) {
    const int status = m_nResultCode.load();
    if (status == kResultNoConnection || status == 1 || status == kResultSessionEnded || status == kResultNone)
        return status;
    char id[sizeof m_strSessionId];
    {
        std::lock_guard<std::mutex> guard(m_TextLock);
        std::memcpy(id, m_strSessionId, sizeof id);
    }
    // The session id travels in a POST body, and only where it cannot be read on the way.
    if (!id[0] || !MayCarryToken(m_strServiceEndpoint)) {
        CStringHelpers::Wipe(id, sizeof id);
        return status;
    }
    char encoded[256] = {};
    EscapeValue(id, encoded, sizeof encoded);
    CStringHelpers::Wipe(id, sizeof id);
    const char* pairs[] = {"sessionId", encoded, nullptr};
    int result = kResultNone;
    // The reply is not looked at, and a failure leaves the last error as it was.
    char lastError[kErrorTextBytes];
    GetLastErrorMessage(lastError, sizeof lastError - 1);
    int code = ProcessBufferedRequest("EndSession", pairs, true, nullptr, -1,
                                      seconds > 0 ? seconds : kAppRequestTimeoutSeconds, result);
    CStringHelpers::Wipe(encoded, sizeof encoded);
    SetLastError(lastError);
    if (code != 0) return status;
    {
        std::lock_guard<std::mutex> guard(m_TextLock);
        CStringHelpers::Wipe(m_strSessionId, sizeof m_strSessionId);
    }
    m_nResultCode = kResultSessionEnded;
    return kResultSessionEnded;
}

void CWebService::SaveSentCrashLogs() {
    char path[512] = {};
    CEngineGlobals::GetPath(path, 511, eSettingAppGroupFolder);
    if (!path[0]) return;
    const std::string file = std::string(path) + "/" + kSentCrashLogsFile;
    std::string text;
    for (const char* name : m_SentCrashReports) text += std::string(name) + "\n";
    // The program's own list, replaced in one piece at its own name only: a link there is
    // replaced itself, never written through; a named pipe or a folder is left to its owner and
    // the list is not written.
    std::string error;
    CFileReplacement::ReplaceOwn(file, text.data(), text.size(), error);
}
