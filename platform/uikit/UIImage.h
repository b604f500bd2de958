// A picture with its scale: loaded by name from the installed images (with @2x files for a
// screen of scale 2), cached, and drawn into the current context.
#pragma once

#include <memory>
#include <string>

#include "platform/coregraphics/CGContext.h"

class UIImage;
using UIImagePtr = std::shared_ptr<UIImage>;

enum CGBlendMode { kCGBlendModeNormal = 0, kCGBlendModeCopy = 17 };

class UIImage {
public:
    // imageNamed: a file name with or without ".png", in the installed resources' "Images"
    // folder. At screen scale 2 the "@2x" file is taken when it exists, else the plain one
    // (and the other way round at scale 1). Loaded images are kept by folder, name and scale,
    // so a second call returns the same image; null when no file is found.
    static UIImagePtr imageNamed(const std::string& name);
    // imageWithContentsOfFile: no cache; the scale is 2 for a file named "...@2x.png".
    static UIImagePtr imageWithContentsOfFile(const std::string& path);
    static UIImagePtr imageWithCGImage(const CGImageRef& image, double scale);
    // The folder imageNamed: reads; tests set another ("" goes back to the installed one).
    static void setImageFolder(const std::string& folder);
    static std::string imageFolder();
    static void clearCache();

    UIImage(CGImageRef image, double scale);

    // In points: the pixel size divided by the scale.
    CGSize size() const;
    double scale() const { return m_dScale; }
    const CGImageRef& CGImage() const { return m_pImage; }

    // Drawn stretched into rect of the current context.
    void drawInRect(CGRect rect) const;
    void drawInRect(CGRect rect, CGBlendMode mode, double alpha) const;
    void drawAtPoint(CGPoint point) const;

private:
    CGImageRef m_pImage;
    double m_dScale;
};
