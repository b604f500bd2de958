// Prints the installed parameter definitions as the engine loads them, or resolves control tags to parameter indexes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dsp/core/CSynthTables.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterGroup.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

// Loads the parameter definitions into the shared CParameterMetadata instance, then answers from
// its master chunk. main settles the arguments first, so help and usage errors work without
// installed resources, and LoadDefinitions must succeed before Resolve or Dump runs. Results go to
// stdout and errors to stderr, which keeps the tab-separated output fit for piping.
const char kUsage[] =
    "usage: mirovel-params             one line per definition of the master chunk:\n"
    "                                  index, id, group, default, text of the default (tab-separated)\n"
    "       mirovel-params --resolve TAG...\n"
    "                                  each tag and the parameter index it resolves to (-1: none)\n"
    "       mirovel-params --help      this text\n"
    "The definitions are read from the installed resources (MIROVEL_RESOURCE_ROOT, else\n"
    "share/mirovel beside the program or beside its folder): OtherResources/ParameterMetadata.xml\n"
    "and HostParameterIds.txt.\n";

// The engine's own loading steps: the definitions, then the host numbers.
bool LoadDefinitions() {
    // The engine's location kind 11: the resource root followed by "/OtherResources".
    char root[512];
    if (!CUIHelpers::GetDllPath(root, sizeof root)) {
        std::fprintf(stderr, "mirovel-params: the installed resource folder was not found\n");
        return false;
    }
    const std::string folder = std::string(root) + "/OtherResources";
    const std::string xml = folder + "/ParameterMetadata.xml";
    const std::string host = folder + "/HostParameterIds.txt";
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    // Cleared so that a message printed after a failed load comes from this load and not from an
    // earlier step.
    CUIHelpers::ClearMessages();
    if (metadata->LoadParametersFromXmlFile(xml.c_str(), nullptr) != 1) {
        std::fprintf(stderr, "mirovel-params: cannot load %s\n%s\n", xml.c_str(),
                     CUIHelpers::GetLastMessageText().c_str());
        return false;
    }
    // The count is taken between the two loads, because the host numbers are also rejected when
    // loading them returns 1 but raises a message.
    const int messages = CUIHelpers::GetMessageCount();
    if (metadata->LoadHostParameterIds(host.c_str()) != 1 || CUIHelpers::GetMessageCount() != messages) {
        // The message text is printed only if this load added one; otherwise the last message
        // could belong to the definitions.
        std::fprintf(stderr, "mirovel-params: cannot load %s\n%s\n", host.c_str(),
                     CUIHelpers::GetMessageCount() != messages ? CUIHelpers::GetLastMessageText().c_str() : "");
        return false;
    }
    return true;
}

// Tags start at argv[2], after --resolve. With no tags nothing is printed, and a tag that resolves
// to nothing shows as -1 in its line while the exit code stays 0.
int Resolve(int argc, char** argv) {
    CChunkInstance* root = CParameterMetadata::GetInstance()->GetMasterChunk()->CreateChunkInstance();
    for (int i = 2; i < argc; ++i) {
        std::printf("%s\t%d\n", argv[i], root->GetParameterIndex(argv[i], nullptr));
    }
    // The chunk instance belongs to this function, unlike the master chunk, which is reached
    // through the shared metadata.
    delete root;
    return 0;
}

int Dump() {
    CSynthTables::InitializeStaticTables();
    CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    // The preset serves only to turn values into text.
    auto preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    char text[128];
    for (int i = 0; i < master->GetNumberOfParameters(); ++i) {
        const SParameterDefinition* p = master->GetParameter(i);
        // Short and waveform parameters hold their default as it is; the others hold it 7 bits
        // higher, so a default of 64 becomes 8192. Defaults up to 255 fit the 16-bit cell this way
        // (32640).
        const int16_t cell = static_cast<int16_t>(p->isShort || p->isWaveform ? p->defaultValue : p->defaultValue << 7);
        preset->GetParameterText(cell, i, text, static_cast<int>(sizeof text) - 1, true);
        // A parameter without a group prints an empty column, so the default and its text keep
        // their positions.
        std::printf("%d\t%s\t%s\t%d\t%s\n", i, p->id, p->pGroup != nullptr ? p->pGroup->id : "", p->defaultValue, text);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The option counts only as the first argument; after it, everything is taken as a tag.
    const bool resolve = argc > 1 && std::strcmp(argv[1], "--resolve") == 0;
    if (argc > 1 && !resolve) {
        std::fprintf(stderr, "mirovel-params: unknown argument %s\n%s", argv[1], kUsage);
        return 2;
    }
    if (!LoadDefinitions()) {
        return 1;
    }
    return resolve ? Resolve(argc, argv) : Dump();
}
