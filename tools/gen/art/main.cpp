// mirovel-gen-art MANIFEST FOLDER: draws every strip of the manifest as NAME.png and
// NAME@2x.png into the folder.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/coregraphics/CGContext.h"
#include "tools/gen/art/CArtManifest.h"
#include "tools/gen/art/CArtPainter.h"

namespace {

// Stacks the frames downwards in one image: a strip of 3 frames, each 24 points high, is 72 high,
// with frame 2 starting at 48. Sizes stay in points, and only the scale differs between the two
// files.
bool DrawStrip(const SArtStrip& strip, double scale, const std::string& path) {
    std::unique_ptr<CGContext> context =
        CGBitmapContextCreate(CGSizeMake(strip.width, static_cast<double>(strip.height) * strip.frames), scale);
    if (!context) return false;
    for (int i = 0; i < strip.frames; ++i) {
        // Saving and restoring around each frame keeps the offsets from adding up, since each is
        // measured from the top of the strip.
        CGContextSaveGState(context.get());
        CGContextTranslateCTM(context.get(), 0, static_cast<double>(i) * strip.height);
        CArtPainter::PaintFrame(context.get(), strip, i);
        CGContextRestoreGState(context.get());
    }
    // The image has to be fetched while the context still exists.
    CGImageRef image = context->target();
    context.reset();
    return CGImageWritePNGFile(image, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirovel-gen-art MANIFEST FOLDER\n");
        return 2;
    }
    CArtManifest manifest;
    std::string error;
    if (!manifest.Load(argv[1], error)) {
        std::fprintf(stderr, "mirovel-gen-art: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The result of mkdir is not looked at, as the folder may already exist; if it cannot be made,
    // writing the first image fails.
    const std::string folder = argv[2];
    ::mkdir(folder.c_str(), 0755);
    // Every line is checked before anything is drawn.
    for (const SArtStrip& strip : manifest.Strips()) {
        if (!CArtPainter::KnowsKind(strip.kind)) {
            std::fprintf(stderr, "mirovel-gen-art: %s: line %d: unknown kind \"%s\"\n", argv[1], strip.line,
                         strip.kind.c_str());
            return 1;
        }
    }
    for (const SArtStrip& strip : manifest.Strips()) {
        for (double scale : {1.0, 2.0}) {
            const std::string path = folder + "/" + strip.name + (scale > 1.0 ? "@2x.png" : ".png");
            // The first failure ends the run, and images written before it stay in the folder.
            if (!DrawStrip(strip, scale, path)) {
                std::fprintf(stderr, "mirovel-gen-art: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
