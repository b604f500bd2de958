// The standalone app's delegate: launch (badge and notification set-up), files opened with the
// app, termination, and the push notifications with their device token.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/DropPresetFile.h"
#include "library/SLibraryServices.h"
#include "platform/foundation/UNUserNotificationCenter.h"

class UIViewController;

class AppDelegate : public UNUserNotificationCenterDelegate {
public:
    // What loads an opened preset file into the running preset (the editor's loadDroppedPreset:);
    // its answer is the load's result.
    // The file's bytes and its name (the last part of its path).
    using PresetLoader = std::function<bool(std::shared_ptr<DropPresetFile>, const std::string& name)>;
    // The library's services of the app's audio host, asked at each use (the editor's services).
    using ServicesSource = std::function<SLibraryServices()>;

    AppDelegate() = default;
    ~AppDelegate() override;

    // The window's root view controller, from which alerts are presented, and the preset loader.
    void setRootViewController(UIViewController* root) { m_pRoot = root; }
    void setPresetLoader(PresetLoader loader) { m_Loader = std::move(loader); }
    // What adds an opened bank file to the library (the editor's importBankFile), telling the
    // outcome itself; its answer is openURL's.
    using BankImporter = std::function<bool(const std::string& path)>;
    void setBankImporter(BankImporter importer) { m_BankImporter = std::move(importer); }
    // Where the device token is sent: the web service of these services.
    void setServices(ServicesSource services) { m_Services = std::move(services); }

    bool applicationWillFinishLaunching() { return true; }
    // Clears the badge, becomes the notification centre's delegate and asks for authorisation;
    // registration for remote notifications follows on the main queue unless the request failed.
    bool applicationDidFinishLaunching();
    // How a file handed to the app (opened with it or dropped on its window) was read.
    enum class EOpenedFile { kRead, kTooLarge, kUnreadable, kNoMemory };
    // The most a file handed to the app may hold: what the reader of its kind takes, by its
    // extension (a scale, a sound file; anything else goes to the preset reader).
    static uint64_t MaxOpenedFileBytes(const std::string& path);
    // Reads a regular file of at most maxBytes into bytes, sized once: a larger one, or one that
    // is not a regular file, is not read at all, and one that does not fit in the memory left
    // is kNoMemory, not fatal.
    static EOpenedFile ReadOpenedFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
    // A bank file goes to the bank importer. Any other file is read and handed to the preset
    // loader: false, with an alert on the root view
    // controller naming the file, when it is larger than any preset (CUserFile::kMaxPresetBytes),
    // cannot be read or does not fit in memory, and otherwise the loader's answer.
    bool openURL(const std::string& path);
    // Writes the engine's settings and library caches.
    void applicationWillTerminate();

    // The notification centre's delegate.
    void willPresentNotification(const UNNotificationContent& content,
                                 const std::function<void(int)>& completion) override;
    void didReceiveNotificationResponse(const UNNotificationContent& content,
                                        const std::function<void()>& completion) override;
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) override;

    const std::string& pushNotificationToken() const { return m_strToken; }
    // The address the last alert's OK opens.
    const std::string& url() const { return m_strUrl; }

private:
    // An alert on the window's root that tells why a file handed to the app was not opened.
    void tellOpenFailed(const std::string& title, const std::string& text);

    UIViewController* m_pRoot = nullptr;
    PresetLoader m_Loader;
    BankImporter m_BankImporter;
    ServicesSource m_Services;
    std::string m_strToken;
    std::string m_strUrl;
};
