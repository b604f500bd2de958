// What the knobs and the slider share of their geometry and gestures: the view twice the size
// of the control it draws, the filmstrip frame of a value, the vertical drag that gets finer
// as the finger moves away sideways, and the tap that opens or closes the control menu.
#pragma once

#include "platform/foundation/CGGeometry.h"
#include "platform/uikit/UIColor.h"

class UIBaseControl;
class UIEditorInterface;

class UIValueDrag {
public:
    // A value limited to 0 to 1: automation, undo and preset loads can deliver anything, and
    // the host's process must not stop for it. NaN becomes 0.
    static float Clamp(float value);
    // trunc((frames - 1) x value) of the clamped value; 0 for a strip of one frame or none.
    static int FrameIndex(float value, int frames);
    // The view of a control drawn in rect: twice its size around it, truncated to whole points.
    static CGRect DoubledFrame(CGRect rect);
    // The control inside that view: origin (w / 2, h / 2) truncated, size w by h.
    static CGRect InnerFrame(CGRect rect);
    // Inside the control's rectangle grown by 4 points on every side, in single precision.
    static bool IsInside(CGRect controlRect, CGPoint point);
    // The value a drag to p gives: full sensitivity while the finger stays within one width of
    // the centre, else 1 - 0.2 x distance / width, never below 0.1; dragging up raises it by
    // scale per point. Clamped to 0 to 1.
    static float ValueForPosition(float startValue, CGPoint start, CGPoint p, float centreX, float width, float scale);
    // The mark of a control linked to a MIDI controller: the ellipse or the rectangle stroked
    // 4 points wide on the current context.
    static void DrawControllerMark(CGRect rect, const UIColorPtr& color, bool ellipse);
    // The colour entry `name` of the editor's registry; null when there is none.
    static UIColorPtr NamedColor(UIEditorInterface* editor, const char* name);
    // The fill and frame of the live value's dot, from the registry's "ModulatorColor".
    static void LiveDotColors(UIEditorInterface* editor, UIColorPtr& fill, UIColorPtr& frame);
    // The live value's dot: filled and stroked 1 point wide.
    static void DrawDot(CGRect dot, const UIColorPtr& fill, const UIColorPtr& frame);
    // The end of a touch on a control: a click (a short touch that stayed in place) cancels
    // the edit and opens the control menu, or closes it when it is open; a value drag that
    // ends on its start value leaves no undo step, any other commits one.
    static void EndTouch(UIBaseControl& control, double duration, CGPoint start, CGPoint end, bool valueDrag,
                         float initialValue);
};
