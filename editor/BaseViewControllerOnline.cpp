// The editor controller's share of the public online library: uploading the user's own presets
// with the waveforms they use, and mirroring the library into its folder on the device.
#include <set>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "library/CCloudSync.h"
#include "library/COnlineLibrary.h"
#include "library/CPresetManager.h"
#include "library/CUserManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "ui/framework/UIMultiview.h"

namespace {

// The buffer starts zeroed and the length of 511 leaves room for the terminator; a path that is
// not filled in comes back as an empty string.
std::string Folder(eSettingTypes kind) {
    char folder[512] = {};
    CMidiSynthEngine::GetPath(folder, 511, kind);
    return folder;
}

}  // namespace

// Replaces the whole list. Each record is paired with its position in it: the third gets index 2.
void BaseViewController::setOnlineUploadPresets(SPresetMetadata* current, std::vector<SPresetMetadata*> shown) {
    _currentPresetMetadata = current;
    _presetsList.clear();
    for (size_t i = 0; i < shown.size(); ++i) _presetsList.emplace_back(shown[i], static_cast<int>(i));
}

std::string BaseViewController::onlineUserName() const {
    // The name the user registered is the one the save dialog writes as a preset's author.
    CSettings* settings = CMidiSynthEngine::GetSettings();
    const char* name = settings != nullptr ? settings->GetSetting(kOnlineUserNameSetting) : nullptr;
    return name != nullptr ? name : "";
}

// The work runs in three stages: the checks and the question here, the queuing on the global queue
// once the user agrees, and the clean-up back on the main queue. True means only that the question
// was put; false means that the run was refused before it.
bool BaseViewController::uploadPresetToOnlineLibrary(bool currentOnly) {
    // The upload shares the token and the transfer queue with the other cloud runs.
    if (_cloudSyncActive) return false;
    if (!checkInternetReachable(true)) return false;
    const std::string root = Folder(eSettingAppGroupFolder);
    std::vector<const SPresetMetadata*> offered;
    if (currentOnly)
        offered.push_back(_currentPresetMetadata);
    else
        for (const PresetMetadata& shown : _presetsList) offered.push_back(shown.metadata());
    // A message means that there is nothing to ask: it is shown and the call ends. Otherwise the
    // choice carries the question and the paths to upload.
    const COnlineLibrary::SChoice choice = COnlineLibrary::ChooseUploads(offered, currentOnly, root, onlineUserName());
    if (!choice.message.empty()) {
        displayAlertWithTitle(kCloudAlertTitle, choice.message, 0, {}, {}, {});
        return false;
    }
    std::vector<std::string> paths = choice.paths;
    displayAlertWithTitle(
        kCloudAlertTitle, choice.question, 4,
        [this, paths, root] {
            // Asked again because another run may have started while the question was open; this
            // upload sets the flag only once the user has agreed.
            if (_cloudSyncActive) return;
            _cloudSyncActive = true;
            _cloudRunQueuing = true;
            showBusyIndicator();
            // Fetched before the hand-over: the background block captures these pointers, and not
            // the controller.
            CWebService* service = services().webService;
            CUserManager* user = userManager();
            installTokenRenewer();
            UserFilesLookup lookup = _presetUserFiles;
            if (!lookup) {
                CPresetManager* presets = services().presets;
                lookup = [presets](const std::string& path) {
                    std::vector<std::string> found;
                    if (presets == nullptr) return found;
                    std::vector<const char*> used;
                    presets->GetPresetUserWaveformSampleScaleFiles(path.c_str(), used);
                    // The names are copied into strings, so the result does not depend on what the
                    // pointers in used refer to.
                    for (const char* file : used)
                        if (file != nullptr) found.emplace_back(file);
                    return found;
                };
            }
            const auto post = mainPoster();
            DispatchGlobalQueue::global().async([service, user, lookup, paths, root, post] {
                std::string message;
                const bool answers =
                    service != nullptr && service->PingServer(CCloudSync::kPingSeconds) == CWebService::kResultSuccess;
                std::string copy;
                // The token points into copy, which therefore has to live until the last upload is
                // queued. Without an answer from the server no token is asked for, and the tests
                // below report the server first.
                const char* token = answers && user->GetCloudAccessToken(service, copy) ? copy.c_str() : nullptr;
                if (!answers) {
                    message = CCloudSync::kServerError;
                } else if (token == nullptr) {
                    message = CCloudSync::kTokenError;
                } else {
                    const std::string endpoint = service->GetBucketEndpoint();
                    std::vector<std::string> files;
                    std::set<std::string> seen;
                    const auto queue = [&](const std::string& path) {
                        std::string key;
                        // A path that gets no key, or a file whose size comes back negative, is
                        // passed over without a message and the others still go. An empty file, of
                        // size 0, is queued.
                        if (!COnlineLibrary::UploadKey(root, path, key)) return;
                        const int64_t size = CFileHelpers::GetFileSize(path.c_str());
                        if (size < 0) return;
                        service->UploadFileQueued(path.c_str(), size, CCloudSync::ObjectAddress(endpoint, key).c_str(),
                                                  token, nullptr, nullptr);
                    };
                    // Presets are queued as they are met, the waveforms after all of them: presets
                    // A and B that both use one file give A, B and then that file once.
                    for (const std::string& path : paths) {
                        // Each file once, however many presets use it.
                        for (const std::string& file : lookup(path))
                            if (seen.insert(file).second) files.push_back(file);
                        queue(path);
                    }
                    for (const std::string& file : files) queue(file);
                }
                // Posted on failure as well: while _cloudSyncActive stays set, a later upload or
                // mirror is refused. An empty message means that the queuing ran through, and says
                // nothing of whether the files have arrived.
                post([message](BaseViewController& c) {
                    c._cloudRunQueuing = false;
                    c._cloudSyncActive = false;
                    if (c._currentMenu != nullptr) c.hideMenu(c._currentMenu);
                    c.hideBusyIndicator();
                    if (!message.empty()) c.displayAlertWithTitle(kCloudAlertTitle, message, 0, {}, {}, {});
                });
            });
        },
        {}, {});
    return true;
}

void BaseViewController::downloadOnlineLibraryFromCloud() { startOnlineLibraryMirror(); }

// The header goes back to page 0 only when both checks pass. The result is then the sync's own,
// which downloadOnlineLibraryFromCloud ignores.
bool BaseViewController::startOnlineLibraryMirror() {
    if (_cloudSyncActive) return false;
    if (!checkInternetReachable(true)) return false;
    if (auto* header = dynamic_cast<UIMultiview*>(_multiViewHeader.get())) header->setSelectedIndex(0);
    return syncUserFilesWithCloudAsync(true);
}
