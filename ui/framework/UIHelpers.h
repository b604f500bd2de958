// The toolbox the controls share: tap, drag and long-press thresholds, menu placement, colour
// scaling, font lookup in a family, scaled images, text split into lines, and drawing primitives
// on the current context (rectangles, arrow symbols, scrollbars, value graphs, markers, lines).
// Drawing changes the context's colours and line width and leaves them changed.
#pragma once

#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

// The oblique graph's projection; the graph reads iOriginX (x origin), iOriginY (y origin) and
// the floats 1 to 5 and 7.
struct C3DTransform {
    int32_t iOriginX = 0, i2 = 0, i3 = 0, iOriginY = 0;
    float fStepX = 0.0f;    // x step per sample
    float fStepY = 0.0f;    // upward y step per sample
    float fDepthY = 0.0f;   // upward y shift per unit of depth
    float fDepthX = 0.0f;   // x shift per unit of depth
    float fSamples = 0.0f;  // number of samples
    float f6 = 0.0f;
    float fScale = 0.0f;  // vertical scale of the values
};

class UIHelpers {
public:
    // Times are seconds of the media clock; distances are in points.
    static bool IsClick(double startTime);
    static bool IsClick(double duration, CGPoint initialPosition, CGPoint finalPosition);
    static bool IsDoubleClick(double previousTapTime);
    static bool IsDragging(double startTime);
    static bool IsLongPress(double duration, CGPoint initialPosition, CGPoint finalPosition);

    static UIColorPtr GetColor(const UIColorPtr& color, float intensity, float alpha);
    // The text colour when it stands out from the surface behind it, else the other colour: a
    // text of nearly the surface's brightness cannot be read. Null text: the other colour.
    static UIColorPtr ReadableColor(const UIColorPtr& text, const UIColorPtr& surface, const UIColorPtr& other);

    // How far pop-up menus keep inside the screen's edges.
    static constexpr float kScreenMargin = 10.0f;
    // Below the control, else above, else beside it: on its right, else on its left, where the
    // menu has room, else on the side with more room, pushed in over the control; at least as
    // wide as the control and no wider than the screen inside its margins; kept 10 points inside
    // every edge of the screen.
    static CGRect getPopupMenuRectForControl(CGRect control, CGSize menuSize, CGSize screenSize);
    // Overlapping the opening row by its height, pushed back inside the screen's margins.
    static CGRect getPopupSubMenuRectForMenu(CGRect row, CGSize menuSize, CGSize screenSize);

    static UIImagePtr getScaledImage(const UIImagePtr& image, CGSize size);
    // Style 0 regular, 1 bold, 2 italic, 3 bold italic: the first face of the family that matches
    // (names compared without case); the given font when none does.
    static UIFontPtr FindFont(const UIFontPtr& font, int style);
    static UIFontPtr FindBoldFontFromFont(const UIFontPtr& font);
    // Lines that fit lineWidth (a line's first word always stays); breaks at "\n", "\r\n" and
    // the two characters backslash and n. Empty for an empty text.
    static std::vector<std::string> SeparateTextIntoLines(const std::string& text, const NSStringAttributes& attributes,
                                                          int lineHeight, int lineWidth);

    static CGRect getScrollbarHandle(CGRect scrollbar, int totalSize, int visibleSize, int position,
                                     int minimumHandleSize);
    static void drawScrollbar(CGRect scrollbar, CGRect handle, const UIColorPtr& backColor,
                              const UIColorPtr& handleBackColor, const UIColorPtr& handleFrameColor, int lineWidth,
                              int roundRectRadius);
    // "&^", "&v", "&fv|", "&<", "&<|", "&>", "&|>"; any other string draws nothing.
    static void drawSymbol(CGRect rect, const std::string& symbolType, const UIColorPtr& fillColor,
                           const UIColorPtr& frameColor, int lineWidth);
    static void drawRectangle(CGRect rect, int radius, const UIColorPtr& fillColor);
    static void drawRectangle(CGRect rect, int radius, const UIColorPtr& frameColor, int lineWidth);
    static void drawRectangle(CGRect rect, int radius, const UIColorPtr& fillColor, const UIColorPtr& frameColor,
                              int lineWidth);
    // A background and, with data, (int)(width - 8) columns: plain data holds one value per
    // column, min-max data two (only the maxima are read).
    static void drawGraph(const float* data, CGRect rect, float minValue, float maxValue, float axisValue,
                          const UIColorPtr& fillColor, const UIColorPtr& frameColor, int lineWidth,
                          const UIColorPtr& graphLineColor, const UIColorPtr& graphFillColor, int roundRectRadius,
                          bool fillBackground, bool drawFrame, bool dataContainsMinMax);
    // The columns of a value graph in G, from the axis to each clamped value, then the curve
    // through them; `columns` values are read at a stride of 1 or 2 (min-max data).
    static void drawGraphColumns(const float* data, int columns, bool dataContainsMinMax, CGRect graph, float minValue,
                                 float maxValue, float axisValue, const UIColorPtr& columnColor,
                                 const UIColorPtr& curveColor, double curveWidth);
    // A marker of radius r around value `index` of the graph; its rectangle, or an empty one
    // for an index outside the data.
    static CGRect drawShapeAroundPoint(int index, const float* data, int dataLength, CGRect graphRect, float minValue,
                                       float maxValue, float shapeRadius, int shapeType, const UIColorPtr& backColor,
                                       const UIColorPtr& frameColor, float lineWidth);
    static void draw3DGraph(const float* data, const C3DTransform& transform, float zValue, int lineWidth,
                            const UIColorPtr& graphLineColor, const UIColorPtr& graphFillColor);
    static void drawLineFrom(CGPoint from, CGPoint to, const UIColorPtr& lineColor, int lineWidth);
    static void drawLines(const CGPoint* points, int numberOfPoints, const UIColorPtr& lineColor, int lineWidth);
    static CGRect GetRect(double left, double top, double right, double bottom);
    // to0 + (v - from0) x (to1 - to0) / (from1 - from0), truncated in the integer form; to0 when
    // the source range is empty.
    static int transformCoordinate(float v, float from0, float from1, int to0, int to1);
    static float transformCoordinateFloat(float v, float from0, float from1, float to0, float to1);
    // The app-group container shared by the app and the extension; empty when there is none.
    static std::string getSharedDocumentsFolder();
};
