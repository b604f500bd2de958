// A drawing context over cairo: colours, lines, clips, paths, arcs, images, in top-down points.
#pragma once

#include <vector>

#include "platform/coregraphics/CGAffineTransform.h"
#include "platform/coregraphics/CGImage.h"

typedef struct _cairo cairo_t;

// A colour as drawing takes it: red, green, blue and alpha from 0 to 1.
struct CGColor {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};

enum CGPathDrawingMode {
    kCGPathFill = 0,
    kCGPathEOFill = 1,
    kCGPathStroke = 2,
    kCGPathFillStroke = 3,
    kCGPathEOFillStroke = 4,
};

enum CGLineCap { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };

// The context draws top-down, as the views see it: y grows downwards, and an arc whose
// clockwise flag is 0 turns clockwise on the screen.
class CGContext {
public:
    // Draws into the image at the given number of pixels per point.
    CGContext(const CGImageRef& target, double scale);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* cairo() const { return m_pCairo; }
    const CGImageRef& target() const { return m_pTarget; }
    double scale() const { return m_dScale; }

    struct State {
        CGColor fill{0.0, 0.0, 0.0, 1.0};
        CGColor stroke{0.0, 0.0, 0.0, 1.0};
        double alpha = 1.0;
        bool shouldAntialias = true;
        bool allowsAntialiasing = true;
        CGInterpolationQuality interpolation = kCGInterpolationDefault;
    };
    State& state() { return m_State; }
    void save();
    void restore();
    // Applies the antialiasing that the state asks for.
    void applyAntialias();
    void setSourceFill();
    void setSourceStroke();

private:
    CGImageRef m_pTarget;
    cairo_t* m_pCairo;
    double m_dScale;
    State m_State;
    std::vector<State> m_Saved;
};

using CGContextRef = CGContext*;

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);

void CGContextSetRGBFillColor(CGContextRef c, double r, double g, double b, double a);
void CGContextSetRGBStrokeColor(CGContextRef c, double r, double g, double b, double a);
void CGContextSetFillColorWithColor(CGContextRef c, const CGColor& color);
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor& color);
void CGContextSetAlpha(CGContextRef c, double alpha);
void CGContextSetLineWidth(CGContextRef c, double width);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
void CGContextSetShouldAntialias(CGContextRef c, bool on);
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c);

void CGContextTranslateCTM(CGContextRef c, double tx, double ty);
void CGContextScaleCTM(CGContextRef c, double sx, double sy);
void CGContextRotateCTM(CGContextRef c, double angle);
void CGContextConcatCTM(CGContextRef c, const CGAffineTransform& t);

// Paths: the current path is built by these and used up by fill, stroke or clip.
void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, double x, double y);
void CGContextAddLineToPoint(CGContextRef c, double x, double y);
void CGContextAddCurveToPoint(CGContextRef c, double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
// Angles in radians from the positive x axis; a line joins the current point to the arc's start.
void CGContextAddArc(CGContextRef c, double x, double y, double radius, double startAngle, double endAngle,
                     int clockwise);
void CGContextAddRect(CGContextRef c, CGRect rect);
void CGContextAddEllipseInRect(CGContextRef c, CGRect rect);
// A rectangle with quarter-circle corners of the radius (limited to half the shorter side).
void CGContextAddRoundedRect(CGContextRef c, CGRect rect, double radius);
void CGContextClosePath(CGContextRef c);
bool CGContextIsPathEmpty(CGContextRef c);
void CGContextFillPath(CGContextRef c);
void CGContextEOFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
void CGContextClip(CGContextRef c);

// These leave the current path as it was.
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, double width);
void CGContextClearRect(CGContextRef c, CGRect rect);
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect);
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect);
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count);
void CGContextClipToRect(CGContextRef c, CGRect rect);
CGRect CGContextGetClipBoundingBox(CGContextRef c);

// Draws the whole image scaled into rect, upright, at the state's alpha and interpolation.
void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image);
void CGContextDrawImageWithAlpha(CGContextRef c, CGRect rect, const CGImageRef& image, double alpha);

// A context over a new transparent image of size points at scale pixels per point.
std::unique_ptr<CGContext> CGBitmapContextCreate(CGSize size, double scale);
