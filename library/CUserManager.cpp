// The engine's user object: installs the product packages the user downloads and holds the user's
// folder in the cloud bucket with the bucket's access token.
#include "library/CUserManager.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "foundation/CStringHelpers.h"
#include "library/CLibraryServices.h"
#include "library/CPresetManager.h"
#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "library/CWebService.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Location(eSettingTypes kind) {
    char path[512] = {};
    CEngineGlobals::GetPath(path, 511, kind);
    return path;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The regular files directly in folder whose lower-case extension is extension (a link or a
// folder named like a bank is no bank). The folder is read here rather than through the
// fixed-size listing entries, which would cut a long name into the path of some other file.
void CollectRegularFiles(const std::string& folder, const char* extension, std::vector<std::string>& out) {
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        std::string ending = it->path().extension().string();
        for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == std::string(".") + extension) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

// The levels of folders below a package's unpack folder that its removal goes down to: the
// unpack makes none, so any there came from elsewhere.
constexpr int kUnpackDepth = 16;

// Makes a folder in the downloads folder afresh for a package's unpacking, of a name of the
// program's own beside name (CFileReplacement::TemporaryPathBeside), given back in unpack: each
// is the app's own only while it is a folder at its own name, so that a link at either (to a
// folder of the user's) is neither emptied nor written into. What an earlier attempt of the same
// package left goes first, by descriptors and never through a link, and only a folder of such a
// name: a folder of the user's there, whatever its name, stays. Why it cannot be, else empty.
std::string MakeUnpackFolder(COwnFolder& downloads, const std::string& name, std::string& unpack) {
    if (downloads.IsMissing()) return "the folder " + downloads.Path() + " could not be made";
    if (!downloads.IsOwn()) return downloads.Refusal();
    for (const COwnFolder::SEntry& entry : downloads.Entries()) {
        if (!S_ISDIR(entry.type) || !CFileReplacement::IsTemporaryNameOf(entry.name, name)) continue;
        if (!downloads.RemoveFolder(entry.name, kUnpackDepth))
            return "what an earlier install left in " + downloads.Path() + "/" + entry.name + " could not be removed";
    }
    const std::string path = CFileReplacement::TemporaryPathBeside(downloads.Path() + "/" + name);
    unpack = path.substr(path.rfind('/') + 1);
    if (!downloads.MakeFolder(unpack))
        return "the folder " + path + " could not be made (" + std::strerror(errno) + ")";
    // Something that came to the name meanwhile is not the fresh folder.
    const COwnFolder made(downloads, unpack);
    return made.IsOwn() ? std::string() : made.Refusal();
}

}  // namespace

CUserManager::CUserManager(CProductMetadata* catalogue, CWaveTableManager* waveforms)
    : m_pCatalogue(catalogue), m_pWaveforms(waveforms) {}

CUserManager::CUserManager(std::function<SLibraryServices()> services)
    : m_pCatalogue(nullptr), m_pWaveforms(nullptr), m_Services(std::move(services)) {}

CProductMetadata* CUserManager::Catalogue() const {
    if (m_pCatalogue) return m_pCatalogue;
    return m_Services ? m_Services().catalogue : nullptr;
}

CWaveTableManager* CUserManager::Waveforms() const {
    if (m_pWaveforms) return m_pWaveforms;
    CWaveTableManager* given = m_Services ? m_Services().waveforms : nullptr;
    return given != nullptr ? given : CLibraryServices::WaveformsOf(CEngineInterface::Instance());
}

void CUserManager::SetErrorText(const char* text) {
    CStringHelpers::CopyBounded(m_strErrorText, text, sizeof m_strErrorText - 1);
}

bool CUserManager::ImportPresetBank(const char* packagePath) {
    m_strErrorText[0] = 0;
    if (packagePath == nullptr || *packagePath == 0) return false;

    char name[512] = {};
    CFileHelpers::GetFileName(packagePath, name, false);
    char* nks = std::strstr(name, "-nks");
    const bool isNks = nks != nullptr;
    if (isNks) *nks = 0;
    CProductMetadata* catalogue = Catalogue();
    CProduct* product = nullptr;
    if (catalogue) {
        product = catalogue->GetProductByName(name);
        if (product == nullptr) product = catalogue->GetProductByCode(name);
    }
    std::string folderName = product && product->GetProductCode() ? product->GetProductCode() : name;

    const std::string presets = Location(eSettingAppGroupFolder) + "/Presets";
    std::string unpack;
    // The unpack folder's name in the downloads folder.
    std::string unpackName;
    // The downloads folder, for a package unpacked there: held from the folder's making to its
    // removal.
    std::unique_ptr<COwnFolder> downloads;
    if (isNks) {
        unpack = Location(eSettingCacheFolder) + "/" + kNksFolder;
        if (!CFileHelpers::DirectoryExists(unpack.c_str())) CFileHelpers::CreateFolder(unpack.c_str());
    } else {
        // The code or name comes from the catalogue or the download: it names one folder
        // inside the downloads folder or nothing.
        if (!CFileHelpers::IsSafeNameComponent(folderName.c_str(), folderName.size()) || folderName.size() > 255) {
            SetErrorText(kUnzipFailed);
            return false;
        }
        const std::string folder = Location(eSettingDownloadsFolder);
        if (!CFileHelpers::DirectoryExists(presets.c_str())) CFileHelpers::CreateFolder(presets.c_str());
        if (!CFileHelpers::DirectoryExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
        downloads = std::make_unique<COwnFolder>(folder);
        if (const std::string why = MakeUnpackFolder(*downloads, folderName, unpackName); !why.empty()) {
            SetErrorText((std::string(kUnzipFailed) + ": " + why).c_str());
            return false;
        }
        unpack = folder + "/" + unpackName;
    }

    const bool unpacked = CFileHelpers::ExtractZipFile(packagePath, unpack.c_str());
    if (!unpacked) {
        SetErrorText(kUnzipFailed);
        if (downloads) downloads->RemoveFolder(unpackName, kUnpackDepth);
        return false;
    }

    if (isNks) {
        if (product == nullptr) return false;
        product->setNKSContentInstalled(true);
        catalogue->SaveNKSProducts();
        CFileHelpers::DeleteExistingFile(packagePath);
        return true;
    }

    std::vector<std::string> banks;
    CollectRegularFiles(unpack, "tvpb", banks);
    if (strcasestr(unpack.c_str(), kAppProductCodePrefix) != nullptr) CollectRegularFiles(unpack, "iosb", banks);

    bool stored = false;
    for (const std::string& bank : banks) {
        // Checked whole as every bank that comes into the library, and copied as its own bytes.
        CPresetBank read(false);
        const bool iosb = strcasecmp(bank.c_str() + bank.size() - 4, "iosb") == 0;
        if (!(iosb ? read.LoadIOSB(bank.c_str()) : read.LoadTVBP(bank.c_str()))) {
            const std::string why = read.GetError().empty() ? "it is damaged or of another kind" : read.GetError();
            SetErrorText(
                ("The preset bank file \"" + FileNameOf(bank) + "\" is not one the app reads: " + why).c_str());
            continue;
        }
        const std::string archive = bank.substr(0, bank.size() - 4) + "tvar";
        if (IsRegularFile(archive)) {
            const std::string target = presets + "/" + FileNameOf(archive);
            const bool existed = CFileHelpers::FileExists(target.c_str());
            if (CFileHelpers::MoveFileTo(archive.c_str(), target.c_str()) && !existed) {
                if (CWaveTableManager* waveforms = Waveforms()) {
                    waveforms->AddArchive(target.c_str());
                    waveforms->LoadSamplesFromArchiveFile(target.c_str());
                    waveforms->LoadWaveformsFromArchiveFile(target.c_str());
                }
            }
        }
        const std::string target = presets + "/" + FileNameOf(bank);
        std::string error;
        if (CPresetManager::CopyBank(read, target, error)) {
            CFileHelpers::DeleteExistingFile(bank.c_str());
            stored = true;
        } else {
            SetErrorText(kBankNotSaved);
        }
    }
    downloads->RemoveFolder(unpackName, kUnpackDepth);
    // Only once its banks are stored may the package go: a failed install can be tried again.
    if (stored) CFileHelpers::DeleteExistingFile(packagePath);
    return stored;
}

// ---- The cloud account ----

bool CUserManager::SetCloudAccount(const char* account) {
    std::lock_guard<std::mutex> guard(m_TokenLock);
    m_strCloudFolder[0] = 0;
    if (account == nullptr || !CFileHelpers::IsSafeNameComponent(account, std::strlen(account))) return false;
    const std::string folder = std::string("Users/") + account + "/Mirovel";
    if (folder.size() >= sizeof m_strCloudFolder) return false;
    std::memcpy(m_strCloudFolder, folder.c_str(), folder.size() + 1);
    return true;
}

const char* CUserManager::GetCloudAccessToken(CWebService* webService) {
    std::lock_guard<std::mutex> guard(m_TokenLock);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (m_nTokenExpiry != 0 && now <= m_nTokenExpiry && m_strCloudAccessToken[0] != 0) return m_strCloudAccessToken;
    return FetchToken(webService, now) ? m_strCloudAccessToken : nullptr;
}

bool CUserManager::GetCloudAccessToken(CWebService* webService, std::string& token, bool* noAccount, std::string* why) {
    std::lock_guard<std::mutex> guard(m_TokenLock);
    if (noAccount != nullptr) *noAccount = false;
    if (why != nullptr) why->clear();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (m_nTokenExpiry == 0 || now > m_nTokenExpiry || m_strCloudAccessToken[0] == 0) {
        int result = CWebService::kResultNone;
        if (!FetchToken(webService, now, &result, why)) {
            if (noAccount != nullptr) *noAccount = result == CWebService::kResultNoAccount;
            return false;
        }
    }
    token = m_strCloudAccessToken;
    return true;
}

bool CUserManager::RenewCloudAccessToken(CWebService* webService, const char* refused, bool askNew, std::string& fresh,
                                         std::string* why) {
    if (why != nullptr) why->clear();
    if (refused == nullptr) return false;
    std::lock_guard<std::mutex> guard(m_TokenLock);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const bool held = m_nTokenExpiry != 0 && now <= m_nTokenExpiry && m_strCloudAccessToken[0] != 0;
    if (!held || std::strcmp(m_strCloudAccessToken, refused) == 0) {
        // The refused token is dropped whatever follows.
        CStringHelpers::Wipe(m_strCloudAccessToken, sizeof m_strCloudAccessToken);
        m_nTokenExpiry = 0;
        if (!askNew || !FetchToken(webService, now, nullptr, why)) return false;
    }
    if (std::strcmp(m_strCloudAccessToken, refused) == 0) return false;
    fresh = m_strCloudAccessToken;
    return true;
}

bool CUserManager::FetchToken(CWebService* webService, int64_t now, int* result, std::string* why) {
    m_nTokenExpiry = 0;
    const int fetched = webService != nullptr ? webService->GetGoogleCloudAccessToken(m_strCloudAccessToken,
                                                                                      sizeof m_strCloudAccessToken, why)
                                              : CWebService::kResultError;
    if (result != nullptr) *result = fetched;
    if (fetched != CWebService::kResultSuccess || m_strCloudAccessToken[0] == 0) {
        CStringHelpers::Wipe(m_strCloudAccessToken, sizeof m_strCloudAccessToken);
        return false;
    }
    m_nTokenExpiry = now + kTokenLifetimeSeconds;
    return true;
}

void CUserManager::ClearCloudAccessToken() {
    std::lock_guard<std::mutex> guard(m_TokenLock);
    CStringHelpers::Wipe(m_strCloudAccessToken, sizeof m_strCloudAccessToken);
    m_nTokenExpiry = 0;
}
