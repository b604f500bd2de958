// mirovel-ui: the UI probe. Runs a script of touches, clock ticks, queue drains, parameter sets
// and alert answers over views built from rows, and writes PNG renders and JSON dumps.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "editor/CEngineDisplayTables.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "library/CLibraryServices.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/RefusedFiles.h"
#include "tools/ui/CUiProbe.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(CUiProbe::Help(), stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(CUiProbe::Help(), stderr);
        return 2;
    }
    const std::string script = argv[1];
    std::ifstream file;
    if (script != "-") {
        file.open(script);
        if (!file) {
            std::fprintf(stderr, "mirovel-ui: cannot read %s\n", script.c_str());
            return 1;
        }
    }
    // The channel, started as the Audio Unit starts it, from the installed resources.
    const std::shared_ptr<CLibraryServices> library =
        CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    CEngineInterface* engine = CEngineInterface::Instance();
    CChannelInterface* channel =
        engine != nullptr ? ChannelInterface(engine->NewEffect(static_cast<ePluginFormats>(0))) : nullptr;
    if (channel == nullptr) {
        std::fprintf(stderr, "mirovel-ui: the engine did not start%s%s\n",
                     CUIHelpers::GetMessageCount() > 0 ? ": " : "", CUIHelpers::GetLastMessageText().c_str());
        return 1;
    }
    // A cache or log folder the start could not make leaves the probe running, and is told.
    for (const std::string& folder : platform::UnmadeFolders())
        std::fprintf(stderr, "mirovel-ui: warning: %s\n", folder.c_str());
    // The response and shape views draw with the engine's tables, as in the editor.
    const CEngineDisplayTables tables(engine, [library] { return library ? library->Services() : SLibraryServices{}; });
    tables.Install();
    const size_t slash = script.rfind('/');
    const std::string base = script == "-" ? "" : (slash == std::string::npos ? "." : script.substr(0, slash));
    CUiProbe probe(channel, base);
    const bool ok = probe.RunScript(script == "-" ? std::cin : file, std::cout, std::cerr);
    std::cout.flush();
    return ok ? 0 : 1;
}
