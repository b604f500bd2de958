// The arpeggiator grid, the on-screen keyboard, the routing view, the scale dropdown, the
// oscillator waveform menu and the LFO waveform picker in view rows.
#include <cstdlib>

#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIArpeggiatorView.h"
#include "ui/views/UILFOWaveformDropdown.h"
#include "ui/views/UIOscWaveformDropdown.h"
#include "ui/views/UIPianoView.h"
#include "ui/views/UIRoutingView.h"
#include "ui/views/UIScaleDropdown.h"

namespace {

// Argument names for the twelve key images, in semitone order from C. The position is the link to
// the look: entry j fills keyImages[j], so entry 6, keyFs, belongs to the key six semitones above
// C. Reordering the names would put images on the wrong keys. The registrations below run during
// static initialisation and cover this keyboard, the arpeggiator, the routing view and three
// dropdowns; each factory gathers a row's values into a look structure or a tag array and then
// creates the view. Wrong list lengths are refused with a reason before anything is created.
constexpr const char* kKeyArgs[12] = {"keyC",  "keyCs", "keyD",  "keyDs", "keyE",  "keyF",
                                      "keyFs", "keyG",  "keyGs", "keyA",  "keyAs", "keyB"};

// Built by a function because the twelve image arguments are appended from kKeyArgs. The factory
// reads the same array, so the declared names and the names looked up cannot drift apart.
std::vector<SViewArgSpec> PianoArgs() {
    std::vector<SViewArgSpec> args = {{"name", eViewArgKind::ViewName},
                                      {"lefts", eViewArgKind::Texts, true},
                                      {"stretch", eViewArgKind::Integer},
                                      {"style", eViewArgKind::Look, false, "style"},
                                      {"whiteColor", eViewArgKind::Look, false, "color"},
                                      {"blackColor", eViewArgKind::Look, false, "color"},
                                      {"pressedColor", eViewArgKind::Look, false, "color"},
                                      {"highlightColor", eViewArgKind::Look, false, "color"},
                                      {"backColor", eViewArgKind::Look, false, "color"}};
    // One image argument for each key, so a row may give some keys a picture and leave the others
    // out.
    for (const char* key : kKeyArgs) args.emplace_back(key, eViewArgKind::Look, false, "image");
    return args;
}

// The initialiser runs the registrations; the value itself is not read. kKeyArgs stands above it
// as a constant expression, so it is ready whatever the order of initialisation.
const bool kPlayViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UIArpeggiatorView",
                     {{"name", eViewArgKind::ViewName},
                      {"backColor", eViewArgKind::Look, false, "color"},
                      {"frameColor", eViewArgKind::Look, false, "color"},
                      {"gridColor", eViewArgKind::Look, false, "color"},
                      {"noteBackColor", eViewArgKind::Look, false, "color"},
                      {"noteFrameColor", eViewArgKind::Look, false, "color"},
                      {"noteForeColor", eViewArgKind::Look, false, "color"},
                      {"volumeForeColor", eViewArgKind::Look, false, "color"},
                      {"volumeFrameColor", eViewArgKind::Look, false, "color"},
                      {"volumeBackColor", eViewArgKind::Look, false, "color"},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"textWidth", eViewArgKind::Integer, true},
                      {"textHeight", eViewArgKind::Integer, true},
                      {"stepsPerPage", eViewArgKind::Integer}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The row's argument names are shorter than the look's fields: gridColor
                         // fills stepGridColor and volumeBackColor fills stepVolumeBackColor. A
                         // new colour needs its argument in the list above and its assignment
                         // here.
                         SArpeggiatorLook look;
                         look.backColor = a.look<UIColor>("backColor");
                         look.frameColor = a.look<UIColor>("frameColor");
                         look.stepGridColor = a.look<UIColor>("gridColor");
                         look.stepNoteBackColor = a.look<UIColor>("noteBackColor");
                         look.stepNoteFrameColor = a.look<UIColor>("noteFrameColor");
                         look.stepNoteForeColor = a.look<UIColor>("noteForeColor");
                         look.stepVolumeForeColor = a.look<UIColor>("volumeForeColor");
                         look.stepVolumeFrameColor = a.look<UIColor>("volumeFrameColor");
                         look.stepVolumeBackColor = a.look<UIColor>("volumeBackColor");
                         look.stepNoteTextStyle = a.look<UIStyle>("style");
                         look.stepNoteTextWidth = static_cast<int>(a.integer("textWidth"));
                         look.stepNoteTextHeight = static_cast<int>(a.integer("textHeight"));
                         // Sixteen steps per page unless the row says otherwise; textWidth and
                         // textHeight have no fallback value here.
                         look.maxStepsPerPage = static_cast<int>(a.integer("stepsPerPage", 16));
                         // The tags come from the view class itself and not from the row, which is
                         // why no tag argument is declared. The two nulls stand for the strip and
                         // the group.
                         return UIBaseView::Create<UIArpeggiatorView>(
                             a.frame, nullptr, nullptr, UIArpeggiatorView::kTags, UIArpeggiatorView::kNumberOfTags,
                             a.editor, "", look);
                     },
                     nullptr});
    r.registerClass({"UIPianoView", PianoArgs(),
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         SPianoLook look;
                         for (size_t j = 0; j < 12; ++j) {
                             // A key without an image is skipped, leaving its entry as SPianoLook
                             // sets it up. A key with one gets its own image list, cut into the
                             // number of frames its strip look states.
                             if (auto strip = a.look<UIImageStripLook>(kKeyArgs[j])) {
                                 look.keyImages[j] = UIImageList::initWithStrip(strip->image, false, strip->frames);
                             }
                         }
                         const std::vector<std::string> lefts = a.list("lefts");
                         // Checked before the loop below, which reads up to lefts[12]; a shorter
                         // list would be read past its end.
                         if (lefts.size() != 13) {
                             reason = "UIPianoView needs 13 lefts=, C to B and the next C";
                             return nullptr;
                         }
                         // Thirteen positions for twelve keys: entries 0 to 11 are the left edges
                         // of C to B, and entry 12 is that of the next C, which marks where the
                         // octave ends. The width of B can thus be had as entry 12 less entry 11.
                         // atoi turns text that does not start with a number into 0 and does not
                         // report it.
                         for (size_t j = 0; j < 13; ++j) look.keyLefts[j] = std::atoi(lefts[j].c_str());
                         look.imageStretch = static_cast<int>(a.integer("stretch"));
                         look.textStyle = a.look<UIStyle>("style");
                         look.whiteKeyColor = a.look<UIColor>("whiteColor");
                         look.blackKeyColor = a.look<UIColor>("blackColor");
                         look.pressedColor = a.look<UIColor>("pressedColor");
                         look.highlightColor = a.look<UIColor>("highlightColor");
                         look.backColor = a.look<UIColor>("backColor");
                         // Like the arpeggiator, the keyboard brings its own tags, so the row
                         // supplies looks and measures only.
                         return UIBaseView::Create<UIPianoView>(a.frame, nullptr, nullptr, UIPianoView::kTags,
                                                                UIPianoView::kNumberOfTags, a.editor, "", look);
                     },
                     nullptr});
    r.registerClass({"UIRoutingView",
                     {{"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"offStyle", eViewArgKind::Look, false, "style"},
                      {"onStyle", eViewArgKind::Look, false, "style"},
                      {"moduleHeight", eViewArgKind::Integer, true},
                      {"moduleWidth", eViewArgKind::Integer, true},
                      {"spacing", eViewArgKind::Integer, true},
                      {"lineWidth", eViewArgKind::Integer},
                      {"lineColor", eViewArgKind::Look, false, "color"},
                      {"yMin", eViewArgKind::Integer},
                      {"yMax", eViewArgKind::Integer},
                      {"xAngle", eViewArgKind::Integer},
                      {"zAngle", eViewArgKind::Integer}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // Collects the module boxes' styles and sizes, the connecting line and
                         // the settings of the 3D waveform in one structure, since the view has no
                         // tags or strip to take from the row.
                         SRoutingLook look;
                         look.backgroundStyle = a.look<UIStyle>("style");
                         look.moduleOffStyle = a.look<UIStyle>("offStyle");
                         look.moduleOnStyle = a.look<UIStyle>("onStyle");
                         look.moduleHeight = static_cast<int>(a.integer("moduleHeight"));
                         look.moduleWidth = static_cast<int>(a.integer("moduleWidth"));
                         look.moduleSpacing = static_cast<int>(a.integer("spacing"));
                         // A line is 1 wide when the row does not say.
                         look.lineWidth = static_cast<int>(a.integer("lineWidth", 1));
                         look.lineColor = a.look<UIColor>("lineColor");
                         look.waveform3DYMin = static_cast<int>(a.integer("yMin"));
                         look.waveform3DYMax = static_cast<int>(a.integer("yMax"));
                         // The angles fall back to 30 and 60, while yMin and yMax above are read
                         // without a fallback of their own.
                         look.waveform3DXAngle = static_cast<int>(a.integer("xAngle", 30));
                         look.waveform3DZAngle = static_cast<int>(a.integer("zAngle", 60));
                         // This Create takes no group and no tag array, so its argument list is
                         // shorter than those of the other views.
                         return UIBaseView::Create<UIRoutingView>(a.frame, nullptr, a.editor, "", look);
                     },
                     nullptr});
    r.registerClass({"UIScaleDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // May be null when the row has no image, which is tested before
                         // strip->image and strip->frames are read. The dropdown then gets a null
                         // image list.
                         auto strip = a.look<UIImageStripLook>("image");
                         return UIBaseView::Create<UIScaleDropdown>(
                             a.frame, strip ? UIImageList::initWithStrip(strip->image, false, strip->frames) : nullptr,
                             nullptr, a.text("tag").c_str(), a.editor, "", a.look<UIStyle>("style"));
                     },
                     nullptr});
    // Declares its tags as Texts, while the LFO picker below declares Tags: an entry here may also
    // be "-", which stands for no tag.
    r.registerClass({"UIOscWaveformDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tags", eViewArgKind::Texts, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         std::vector<std::string> tags = a.list("tags");
                         // Too many tags are refused, but too few are accepted and filled up
                         // below. The check has to come before the resize, which would otherwise
                         // silently cut off the surplus.
                         if (tags.size() > UIOscWaveformDropdown::kNumberOfTags) {
                             reason = "UIOscWaveformDropdown takes at most 6 tags=";
                             return nullptr;
                         }
                         // A tag left out, or written "-", is missing.
                         tags.resize(UIOscWaveformDropdown::kNumberOfTags);
                         // Resizing comes before this array is filled because it may move the
                         // strings the pointers lead to; tags must not change from here until
                         // Create returns.
                         const char* names[UIOscWaveformDropdown::kNumberOfTags];
                         // A "-" becomes an empty name in its own place, so later tags keep their
                         // positions. With the list a, -, c the six names are a, empty, c and
                         // three more empty ones added by the resize.
                         for (size_t i = 0; i < tags.size(); ++i) names[i] = tags[i] == "-" ? "" : tags[i].c_str();
                         auto strip = a.look<UIImageStripLook>("image");
                         return UIBaseView::Create<UIOscWaveformDropdown>(
                             a.frame, strip ? UIImageList::initWithStrip(strip->image, false, strip->frames) : nullptr,
                             nullptr, names, UIOscWaveformDropdown::kNumberOfTags, a.editor, "",
                             a.look<UIStyle>("style"));
                     },
                     nullptr});
    r.registerClass({"UILFOWaveformDropdown",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tags", eViewArgKind::Tags, true},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         const std::vector<std::string> tags = a.list("tags");
                         // Needs exactly six tags, with no filling up and no "-" for a missing
                         // one. The equality also keeps the loop below within names, which has
                         // room for six.
                         if (tags.size() != UILFOWaveformDropdown::kNumberOfTags) {
                             reason = "UILFOWaveformDropdown needs 6 tags=";
                             return nullptr;
                         }
                         // Points into tags, which stays alive and unchanged until the factory
                         // returns, so the names are valid while the view is constructed.
                         const char* names[UILFOWaveformDropdown::kNumberOfTags];
                         for (size_t i = 0; i < tags.size(); ++i) names[i] = tags[i].c_str();
                         auto strip = a.look<UIImageStripLook>("image");
                         return UIBaseView::Create<UILFOWaveformDropdown>(
                             a.frame, strip ? UIImageList::initWithStrip(strip->image, false, strip->frames) : nullptr,
                             nullptr, names, UILFOWaveformDropdown::kNumberOfTags, a.editor, "",
                             a.look<UIStyle>("style"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
