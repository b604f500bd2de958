// The engine's user object: installs the product packages the user downloads.
#pragma once

class CProductMetadata;
class CWaveTableManager;

class CUserManager {
public:
    // The error texts an import can leave.
    static constexpr const char* kUnzipFailed = "Unzip of downloaded file failed";
    static constexpr const char* kBankNotSaved = "Can not save preset bank file in presets folder";
    // Unpack folders whose path holds this (in any letter case) admit "iosb" banks as well.
    static constexpr const char* kAppProductCodePrefix = "com.mirovel.";

    // The catalogue and the waveform manager the imports use; null takes the engine's.
    explicit CUserManager(CProductMetadata* catalogue = nullptr, CWaveTableManager* waveforms = nullptr);
    CUserManager(const CUserManager&) = delete;
    CUserManager& operator=(const CUserManager&) = delete;

    // Installs a downloaded product package: its banks go to the user's presets folder with
    // their sample archives (loaded when new), or NKS content to the NKS folder with the
    // product marked as installed. True when an NKS package of a known product or at least
    // one bank was installed; the package is deleted only then.
    bool ImportPresetBank(const char* packagePath);
    const char* GetErrorText() const { return m_strErrorText; }

private:
    CProductMetadata* Catalogue() const;
    CWaveTableManager* Waveforms() const;
    void SetErrorText(const char* text);

    CProductMetadata* m_pCatalogue;
    CWaveTableManager* m_pWaveforms;
    char m_strErrorText[256] = {};
};
