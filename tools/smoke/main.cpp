// A smoke run until the offline render tool exists: reports where the engine finds its resources.
#include <cstdio>

#include "platform/uikit/CUIHelpers.h"

int main() {
    char root[512];
    if (!CUIHelpers::GetDllPath(root, sizeof root)) {
        std::fprintf(stderr, "mirovel-smoke: the resource folder was not found\n");
        return 1;
    }
    std::printf("mirovel-smoke: resources at %s\n", root);
    return 0;
}
