// The plug-ins' editor in the host's window: the unit's own editor controller over the unit of the
// plug-in instance it opens for (same process), in an X window inside the one the host hands it,
// driven from the host's idle calls on the host's UI thread.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audiotoolbox/AUParameter.h"
#include "platform/uikit/CWindowFrames.h"

class AUParameter;
class CAlertPanel;
class CLV2Plugin;
class IEditorController;
struct SLV2InstanceLink;
class MirovelAUv3AudioUnit;
class UIWindow;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _XDisplay Display;
union _XEvent;

// What the UI answers a test about the skin it shows (the extension data of kInspectURI).
struct SLV2EditorInspect {
    // The skin's name, its index in the editor's list and its scale; the top view's frame in the
    // window's points.
    const char* (*skinName)(LV2UI_Handle ui);
    int (*skinIndex)(LV2UI_Handle ui);
    float (*scale)(LV2UI_Handle ui);
    void (*skinFrame)(LV2UI_Handle ui, double frame[4]);
    // Frames put on the window so far, and those of them drawn only in part.
    long (*frames)(LV2UI_Handle ui);
    long (*partialFrames)(LV2UI_Handle ui);
    // The control under the point (window points): its value and the frame of its image strip it
    // drew last (-1: none); false when no control is there.
    bool (*controlAt)(LV2UI_Handle ui, double x, double y, double* value, int* imageFrame);
    // What the editor shows over its skin, the frontmost first: "alert", "dialog", "menu", or ""
    // for none.
    const char* (*frontPanel)(LV2UI_Handle ui);
    // The text being edited ("" while none is) and the name of the unit's preset.
    const char* (*editedText)(LV2UI_Handle ui);
    const char* (*presetName)(LV2UI_Handle ui);
    // The scale of the picture the view under the point (window points) draws from its image
    // strip: 2 for the double-resolution art; 0 where no view with a strip is there.
    double (*imageScaleAt)(LV2UI_Handle ui, double x, double y);
};

class CLV2EditorUI {
public:
    static constexpr const char* kInspectURI = "urn:dravo-audio:mirovel#ui-inspect";

    // Null, with the reason on stderr, without the plug-in's instance, a parent window or a
    // display. The editor's scale (pixels per point, which picks the 1x or the double-resolution
    // art) is MIROVEL_SCREEN_SCALE's where a test sets it, else the host's ui:scaleFactor
    // option, else the display's (its Xft.dpi over 96), each rounded to 1 or 2; 1 without any.
    static CLV2EditorUI* Instantiate(bool effect, LV2UI_Write_Function write, LV2UI_Controller controller,
                                     LV2UI_Widget* widget, const LV2_Feature* const* features);
    ~CLV2EditorUI();
    CLV2EditorUI(const CLV2EditorUI&) = delete;
    CLV2EditorUI& operator=(const CLV2EditorUI&) = delete;

    void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // One pass: the window's events, the clock's due timers, the main queue, then what changed
    // drawn. 0 while open; 1 once the instance is gone (the editor closed, its window left blank
    // for the host's cleanup).
    int Idle();
    // The host gives the window this size.
    int Resize(int width, int height);
    // The scale the editor's views load their art and draw at: every call into them runs in a
    // UIScreen::CScaleScope of it, so that editors of other scales in the process keep theirs.
    double ScreenScale() const { return m_dScale; }

    std::string SkinName() const;
    int SkinIndex() const;
    float Scale() const;
    CGRect SkinFrame() const;
    bool ControlAt(CGPoint point, double& value, int& imageFrame) const;
    double ImageScaleAt(CGPoint point) const;
    const char* FrontPanel() const;
    std::string EditedText() const;
    std::string PresetName() const;
    long Frames() const { return m_nFrames; }
    long PartialFrames() const { return m_nPartialFrames; }

private:
    CLV2EditorUI() = default;
    // hostScale: the host's ui:scaleFactor, 0 without it.
    bool Open(bool effect, std::shared_ptr<MirovelAUv3AudioUnit> unit, unsigned long parent, float hostScale,
              std::string& error);
    void HandleEvent(const _XEvent& event);
    // The editor's window is this size (pixels): the editor is laid out at it in points, or at
    // the least when smaller.
    void FollowSize(int windowWidth, int windowHeight);
    // Points of the editor for pixels of its window (a size's rounded up), and the other way.
    CGPoint PointAt(int x, int y) const { return CGPointMake(x / m_dScale, y / m_dScale); }
    int PointsOf(int pixels) const;
    int Pixels(int points) const;
    // The skin the layout chose, centred in the window.
    void CentreSkin();
    void Present();
    // The ports whose values the unit changed itself written to the host.
    void WriteUnitChanges();
    // Calls what with the plug-in's instance under its link's lock; false, and the editor
    // closed, once the instance is gone.
    template <typename What>
    bool WithPlugin(What what);
    // The editor's controller, views and observer let go, and the unit with them: nothing of the
    // editor runs or draws after.
    void CloseEditor();

    // The plug-in's instance, while it lives (a host may free it before its UI).
    std::shared_ptr<SLV2InstanceLink> m_pLink;
    LV2UI_Write_Function m_Write = nullptr;
    LV2UI_Controller m_Controller = nullptr;
    const LV2UI_Resize* m_pHostResize = nullptr;
    std::shared_ptr<MirovelAUv3AudioUnit> m_pUnit;
    std::unique_ptr<IEditorController> m_pEditor;
    std::shared_ptr<UIWindow> m_pWindow;
    std::unique_ptr<CWindowFrames> m_pFrames;
    // The alert the editor presented, drawn over its window and answered there.
    std::shared_ptr<CAlertPanel> m_pAlertPanel;
    // The parameters by port, from the first parameter port on.
    uint32_t m_nFirstParameterPort = 0;
    std::vector<std::shared_ptr<AUParameter>> m_Parameters;
    // The unit's own changes the plug-in handed the last idle call.
    std::vector<std::pair<uint32_t, float>> m_UnitChanges;
    AUParameterObserverToken m_nObserver = 0;
    Display* m_pDisplay = nullptr;
    // The host's window and the editor's inside it (X ids).
    unsigned long m_Parent = 0;
    unsigned long m_Window = 0;
    void* m_pVisual = nullptr;
    cairo_surface_t* m_pSurface = nullptr;
    // Pixels per point of the editor's window: 1 or 2.
    double m_dScale = 1.0;
    // The size the editor is laid out at, and the least: its smallest skin's design size (points).
    int m_nWidth = 0, m_nHeight = 0;
    int m_nLeastWidth = 0, m_nLeastHeight = 0;
    // The key last pressed while it is down (0: none) and the server's time of its last press or
    // repeat (in milliseconds), by which its repeats are told.
    unsigned m_nHeldKey = 0;
    unsigned long m_nHeldSince = 0;
    long m_nFrames = 0, m_nPartialFrames = 0;
};
