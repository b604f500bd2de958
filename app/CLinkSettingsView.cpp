// Link's settings screen as the app's window shows it: the switch that turns Link on and off, the
// number of peers in the session and the session's tempo, read from the Link instance each time it
// is drawn (and twice a second while it is shown and Link is on).
#include "app/CLinkSettingsView.h"

#include <cstdio>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/NSTimer.h"
#include "platform/uikit/PanelText.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouch.h"

namespace {

constexpr double kInset = 16;
constexpr double kRowHeight = 44;
constexpr double kSwitchWidth = 51;
constexpr double kSwitchHeight = 31;
constexpr const char* kNoteOff = "While Link is off, the app sends nothing on the network.";
constexpr const char* kNoteOn = "Link is on: the app joins the sessions of the local network and plays at their tempo.";

}  // namespace

// The view keeps the reference and its destructor does not release it, so the Link instance has to
// outlive the view and its timer.
CLinkSettingsView::CLinkSettingsView(ABLLinkRef link) : UIView(CGRectMake(0, 0, 320, 356)), m_pLink(link) {
    setBackgroundColor(UIColor::whiteColor());
}

CLinkSettingsView::~CLinkSettingsView() {
    // The repeating timer's callback holds a plain pointer to this view, so it must be stopped
    // before the view is gone.
    if (m_pRefresh) m_pRefresh->invalidate();
}

void CLinkSettingsView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // The old timer is stopped on every move, so passing straight from one superview to another
    // never leaves two running. After a removal none is started.
    if (m_pRefresh) m_pRefresh->invalidate();
    m_pRefresh.reset();
    if (superview() == nullptr) return;
    // The peers and the tempo change by themselves while Link is on.
    m_pRefresh = NSTimer::scheduledTimerWithTimeInterval(0.5, true, [this](NSTimer*) {
        if (ABLLinkIsEnabled(m_pLink)) setNeedsDisplay();
    });
}

const char* CLinkSettingsView::note() const { return ABLLinkIsEnabled(m_pLink) ? kNoteOn : kNoteOff; }

// Label and value alternate, so row r has its label at index 2r and its value at 2r + 1; drawRect
// relies on this order. Without a Link instance the peers read 0 and the tempo "0.0 BPM"; a tempo
// of 120 reads "120.0 BPM".
std::vector<std::string> CLinkSettingsView::rowTexts() const {
    const bool enabled = ABLLinkIsEnabled(m_pLink);
    char tempo[32];
    std::snprintf(tempo, sizeof tempo, "%.1f BPM", m_pLink != nullptr ? ABLLinkGetSessionTempo(m_pLink) : 0.0);
    return {"Link",  enabled ? "On" : "Off",
            "Peers", std::to_string(m_pLink != nullptr ? ABLLinkNumberOfPeers(m_pLink) : 0),
            "Tempo", tempo};
}

CGRect CLinkSettingsView::switchRow() const { return CGRectMake(0, kInset, bounds().size.width, kRowHeight); }

void CLinkSettingsView::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    const std::vector<std::string> texts = rowTexts();
    const double width = bounds().size.width;
    const NSStringAttributes left = PanelText(16, false, UIColor::blackColor(), NSTextAlignmentLeft);
    const NSStringAttributes right = PanelText(16, false, UIColor::darkGrayColor(), NSTextAlignmentRight);
    // The rows start at y 16, 60 and 104, each with its separator 44 points further down.
    for (size_t row = 0; row < 3; ++row) {
        const double y = kInset + kRowHeight * static_cast<double>(row);
        const CGRect text = CGRectMake(kInset, y + 12, width - 2 * kInset, kRowHeight - 12);
        NSStringDrawing::drawInRect(texts[2 * row], text, left);
        // The first row's "On" or "Off" is not drawn, because the switch takes its place.
        if (row > 0) NSStringDrawing::drawInRect(texts[2 * row + 1], text, right);
        CGContextSetRGBStrokeColor(c, 0.85, 0.85, 0.85, 1);
        CGContextStrokeRectWithWidth(c, CGRectMake(kInset, y + kRowHeight, width - 2 * kInset, 0), 0.5);
    }
    // The switch: a rounded track, green while on, with its knob at the end it stands at.
    const bool on = ABLLinkIsEnabled(m_pLink);
    // At a width of 320 the track starts at x 253, y 22.5, centred in the first row.
    const CGRect track = CGRectMake(width - kInset - kSwitchWidth, kInset + (kRowHeight - kSwitchHeight) / 2,
                                    kSwitchWidth, kSwitchHeight);
    const double radius = kSwitchHeight / 2;
    if (on)
        CGContextSetRGBFillColor(c, 0.3, 0.85, 0.39, 1);
    else
        CGContextSetRGBFillColor(c, 0.88, 0.88, 0.88, 1);
    CGContextBeginPath(c);
    // Two half circles make the track: the left one runs through its leftmost point, the right one
    // through its rightmost, and the path joins them with straight edges.
    CGContextAddArc(c, track.origin.x + radius, track.origin.y + radius, radius, M_PI / 2, 3 * M_PI / 2, 0);
    CGContextAddArc(c, track.origin.x + track.size.width - radius, track.origin.y + radius, radius, 3 * M_PI / 2,
                    M_PI / 2, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
    // With the track at x 253 the knob's centre is at 288.5 when on and 268.5 when off.
    const double knobX = on ? track.origin.x + track.size.width - radius : track.origin.x + radius;
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextBeginPath(c);
    // A radius 2 points smaller than the track's leaves a rim of its colour around the knob.
    CGContextAddArc(c, knobX, track.origin.y + radius, radius - 2, 0, 2 * M_PI, 0);
    CGContextFillPath(c);
    NSStringDrawing::drawInRect(note(), CGRectMake(kInset, kInset + 3 * kRowHeight + 12, width - 2 * kInset, 40),
                                PanelText(12, false, UIColor::grayColor(), NSTextAlignmentLeft));
}

void CLinkSettingsView::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty() || m_pLink == nullptr) return;
    const CGPoint at = touches.front()->locationInView(this);
    const CGRect row = switchRow();
    // Only the height is checked, so a tap anywhere along the row toggles, label included. With
    // the row at 16 to 60, y 16 counts and y 60 does not.
    if (at.y < row.origin.y || at.y >= row.origin.y + row.size.height) return;
    ABLLinkSetEnabled(m_pLink, !ABLLinkIsEnabled(m_pLink));
    // The timer redraws only while Link is on, so switching it off would stay unseen without this
    // request.
    setNeedsDisplay();
}
