// The engine's user object: installs the product packages the user downloads and holds the
// user's folder in the cloud bucket with the bucket's access token.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "library/SLibraryServices.h"

class CProductMetadata;
class CWebService;
class CWaveTableManager;

class CUserManager {
public:
    // The error texts an import can leave.
    static constexpr const char* kUnzipFailed = "Unzip of downloaded file failed";
    static constexpr const char* kBankNotSaved = "Can not save preset bank file in presets folder";
    // The folder of the cache folder that NKS content is installed in.
    static constexpr const char* kNksFolder = "NKS Presets";
    // Unpack folders whose path holds this (in any letter case) admit "iosb" banks as well.
    static constexpr const char* kAppProductCodePrefix = "com.mirovel.";

    // The catalogue and the waveform manager the imports use. Without a catalogue an import
    // knows no product (a package keeps its own name); a null waveform manager takes the
    // running engine's library's.
    explicit CUserManager(CProductMetadata* catalogue = nullptr, CWaveTableManager* waveforms = nullptr);
    // The imports use the catalogue and the waveform manager that services gives at each use (a
    // catalogue reload replaces the object).
    explicit CUserManager(std::function<SLibraryServices()> services);
    CUserManager(const CUserManager&) = delete;
    CUserManager& operator=(const CUserManager&) = delete;

    // Installs a downloaded product package: its banks go to the user's presets folder with
    // their sample archives (loaded when new), or NKS content to the NKS folder with the
    // product marked as installed. True when an NKS package of a known product or at least
    // one bank was installed; the package is deleted only then.
    bool ImportPresetBank(const char* packagePath);
    const char* GetErrorText() const { return m_strErrorText; }

    // ---- The cloud account ----
    // How long a fetched access token is used before a new one is asked for, in seconds.
    static constexpr int64_t kTokenLifetimeSeconds = 3600;
    // The user's folder in the bucket becomes "Users/" + account + "/Mirovel"; an account that
    // is not one safe name component leaves no folder. False then.
    bool SetCloudAccount(const char* account);
    // The user's folder in the bucket; empty while there is no account.
    const char* GetCloudPath() const { return m_strCloudFolder; }
    // The token fetched less than an hour ago, else a new one from the web service (the expiry
    // counted from before the request); null when none could be had. The text stays valid
    // until the next call. The token is kept in memory only.
    const char* GetCloudAccessToken(CWebService* webService);
    // The same into a copy of the caller's (taken under the token's lock, so that a renewal on
    // another thread cannot change it half-way); false when none could be had, noAccount (when
    // given) then telling whether that is because this device has no cloud account (the web
    // service's kResultNoAccount), and why (when given) how the session was refused, where it was
    // (CWebService::GetGoogleCloudAccessToken).
    bool GetCloudAccessToken(CWebService* webService, std::string& token, bool* noAccount = nullptr,
                             std::string* why = nullptr);
    // After the bucket refused the token refused: the token held now when it is another
    // (renewed already), else a new one from the web service when askNew; false when there is
    // none other, with why (when given) as GetCloudAccessToken gives it.
    bool RenewCloudAccessToken(CWebService* webService, const char* refused, bool askNew, std::string& fresh,
                               std::string* why = nullptr);
    // Forgets the token (a new one is fetched next time).
    void ClearCloudAccessToken();

private:
    CProductMetadata* Catalogue() const;
    CWaveTableManager* Waveforms() const;
    void SetErrorText(const char* text);
    // A new token from the web service into the token field, under the token's lock; the web
    // service's result code into result when given.
    bool FetchToken(CWebService* webService, int64_t now, int* result = nullptr, std::string* why = nullptr);

    CProductMetadata* m_pCatalogue;
    CWaveTableManager* m_pWaveforms;
    std::function<SLibraryServices()> m_Services;
    char m_strErrorText[256] = {};
    std::mutex m_TokenLock;
    char m_strCloudAccessToken[256] = {};
    char m_strCloudFolder[512] = {};
    int64_t m_nTokenExpiry = 0;
};
