// The render tool's whole run, callable from its executable and from tests: options, inputs,
// render, the report.
#include "tools/render/MirovelRenderTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/common/SimdForms.h"
#include "tools/render/CFactoryLibrary.h"
#include "tools/render/COfflineRenderer.h"
#include "tools/render/CRenderInputs.h"
#include "tools/render/CRenderOptions.h"

// Carries one render from the command line to the exit status, leaving at the first stage that
// fails with that stage's message on err. Help and the preset listing answer before any input is
// loaded. Otherwise a preset given by name is looked up, the inputs are loaded, and the renderer
// fills the summary that the closing report prints. The same options and error text pass through
// the stages, so error holds the reason of the stage that has just failed.
int RunMirovelRender(int argc, const char* const* argv, FILE* out, FILE* err) {
    SRenderOptions options;
    std::string error;
    if (!CRenderOptions::Parse(argc, argv, options, error)) {
        std::fprintf(err, "mirovel-render: %s\n%s\n", error.c_str(), CRenderOptions::GetUsage().c_str());
        return COfflineRenderer::eRefused;
    }
    if (options.help) {
        std::fputs(CRenderOptions::GetHelp().c_str(), out);
        return 0;
    }
    if (options.listPresets) {
        std::string text;
        if (!CFactoryLibrary::List(text, error)) {
            std::fprintf(err, "mirovel-render: %s\n", error.c_str());
            return COfflineRenderer::eFailed;
        }
        std::fputs(text.c_str(), out);
        return 0;
    }
    // The tool reports the vector forms itself: a refused MIROVEL_SIMD always, the table with
    // --verbose.
    MirovelAUv3AudioUnit::s_bReportsVectorForms.store(false, std::memory_order_relaxed);
    if (!simdforms::Refusal().empty()) std::fprintf(err, "mirovel-render: %s\n", simdforms::Refusal().c_str());
    if (options.verbose) std::fprintf(err, "mirovel-render: %s", simdforms::Describe().c_str());
    CRenderInputs inputs;
    // A preset given by name is found here and handed to the inputs before Load runs. A path skips
    // this block and is left to Load.
    if (!options.preset.empty() && !CFactoryLibrary::IsPresetPath(options.preset)) {
        NSData chunk;
        if (!CFactoryLibrary::FindPreset(options.preset, chunk, error)) {
            std::fprintf(err, "mirovel-render: %s\n", error.c_str());
            return COfflineRenderer::eRefused;
        }
        inputs.UseLibraryPreset(std::move(chunk));
    }
    if (!inputs.Load(options, error)) {
        std::fprintf(err, "mirovel-render: %s\n", error.c_str());
        return COfflineRenderer::eRefused;
    }
    const bool terminal = isatty(fileno(err)) == 1;
    // Audio streamed into the report's own stream (-o /dev/stdout) stays whole: the report goes
    // to the error stream then.
    struct stat output {
    }, report{};
    // Device and inode together identify a file, whatever path led to it. An output that does not
    // exist yet makes stat fail, and the report then stays on out.
    if (stat(options.output.c_str(), &output) == 0 && fstat(fileno(out), &report) == 0 &&
        output.st_dev == report.st_dev && output.st_ino == report.st_ino)
        out = err;
    COfflineRenderer renderer;
    SRenderSummary summary;
    // The progress stream is null unless err is a terminal, which keeps the bar out of redirected
    // messages.
    const COfflineRenderer::eResult result =
        renderer.Render(options, inputs, err, terminal ? err : nullptr, summary, error);
    if (result != COfflineRenderer::eRendered) {
        std::fprintf(err, "mirovel-render: %s\n", error.c_str());
        return result;
    }
    std::fprintf(out, "mirovel-render: wrote %s (%.2f s, %d Hz, %s, host blocks of %d frames)\n",
                 options.output.c_str(), summary.GetAudioSeconds(), summary.sampleRate,
                 options.bits == 32 ? "32-bit float" : (options.bits == 24 ? "24-bit" : "16-bit"), summary.block);
    std::fprintf(out, "%s\n", summary.Describe().c_str());
    return 0;
}
