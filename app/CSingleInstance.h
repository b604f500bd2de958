// One app per user's folders: the first start listens on a socket only its user can reach; a later start (the desktop entry, the file manager, the command line) hands it its files and ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The socket lives in $XDG_RUNTIME_DIR (the user's own, 0700), else in /tmp/mirovel-UID, made
// 0700 and used only while it is a folder of this user that nobody else may enter; it is made
// with no permissions for others, and a connection from another user is closed unanswered. Its
// name is a hash of the app's folders, so that runs on other folders (a test's home) are apps of
// their own. A lock file beside it orders starts that race each other; a socket left by an app
// that crashed answers no connection and is replaced.
class CSingleInstance {
public:
    enum class EStart {
        kFirst,       // this start listens: it is the app
        kHandedOver,  // the running app took the files: this start ends
        kAlone,       // no safe place for the socket, or it failed: this start runs on its own
    };

    CSingleInstance() = default;
    // Stops listening and takes the socket away.
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // The socket's path for the app's folders; empty with the reason when no folder is safe.
    static std::string SocketPath(const std::string& folders, std::string& error);
    // Hands the files (absolute paths) to the app listening on the socket and waits for its
    // answer, or becomes that app. kAlone carries the reason in error.
    EStart start(const std::string& socketPath, const std::vector<std::string>& files, std::string& error);
    // After a kFirst start: the files each later start hands over go to open on the main queue
    // (an empty list: a start with none, which only brings the window to the front); the later
    // start is answered once open returned. wake is called from the listening thread after
    // each hand-over is queued (the app's loop sleeps until then).
    void listen(std::function<void(const std::vector<std::string>&)> open, std::function<void()> wake);

private:
    EStart tryStart(const std::string& socketPath, const std::vector<std::string>& files, std::string& error);
    void serve();

    std::string m_strPath;
    int m_nListen = -1;
    int m_Stop[2] = {-1, -1};
    std::thread m_Thread;
    std::function<void(const std::vector<std::string>&)> m_Open;
    std::function<void()> m_Wake;
    // False once the instance goes: a hand-over still queued opens nothing.
    std::shared_ptr<std::atomic<bool>> m_pAlive = std::make_shared<std::atomic<bool>>(true);
};
