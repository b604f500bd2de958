// mirovel-render: renders the synthesizer offline from a MIDI file (or a built-in phrase) into a WAV file.
#include <cstdio>

#include "tools/render/CSignalCleanup.h"
#include "tools/render/MirovelRenderTool.h"

int main(int argc, char** argv) {
    CSignalCleanup::Install();
    return RunMirovelRender(argc, argv, stdout, stderr);
}
