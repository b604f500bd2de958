// The benchmarks' engine over the installed parameter definitions and configuration, with its
// wavetable manager.
#include "bench/BenchEnvironment.h"

#include "engine/CMidiSynthEngine.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CSettings.h"

namespace bench {

CChannelBenchEngine::CChannelBenchEngine(int rate) {
    PrepareEngineTables(rate);
    const std::string metadata = std::string(MIROVEL_SOURCE_DIR) + "/resources/OtherResources/ParameterMetadata.xml";
    // Without the definitions a patch would be a record of zeros, whose arpeggiator runs.
    m_bLoaded = CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(metadata.c_str(), nullptr) == 1;
    m_pEngine = std::make_unique<CMidiSynthEngine>();
    // The installed configuration's oversampling for live and offline rendering, as
    // mirovel-render and the unit start with: without it both paths would run unoversampled.
    auto config = std::make_unique<CSettings>("Config", 0, nullptr);
    const std::string configPath = std::string(MIROVEL_SOURCE_DIR) + "/resources/Config/MirovelIosConfig.txt";
    if (config->LoadSettings(configPath.c_str()) == 0) {
        m_pEngine->SetEngineQuality(config->GetSettingInt("Engine Quality"));
        m_pEngine->SetOfflineEngineQuality(config->GetSettingInt("Offline Engine Quality"));
    } else {
        m_bLoaded = false;
    }
    m_pManager = std::make_unique<CWaveTableManager>(m_pEngine.get());
    m_pEngine->SetWaveTables(m_pManager.get());
}

CChannelBenchEngine::~CChannelBenchEngine() {
    m_pEngine->SetWaveTables(nullptr);
    m_pManager.reset();
    m_pEngine.reset();
    CParameterMetadata::GetInstance()->Clear();
}

}  // namespace bench
