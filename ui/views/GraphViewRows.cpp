// The graph editors and effect displays in view rows.
#include <vector>

#include "ui/views/UIADSREnvelopeView.h"
#include "ui/views/UIChorusSpectrumView.h"
#include "ui/views/UICompressionView.h"
#include "ui/views/UICurveView.h"
#include "ui/views/UIDriveView.h"
#include "ui/views/UIEQ2SpectrumView.h"
#include "ui/views/UIEQ4SpectrumView.h"
#include "ui/views/UIFilterDropdown.h"
#include "ui/views/UIFilterSpectrumView.h"
#include "ui/views/UILoFiView.h"
#include "ui/views/UIPhaserSpectrumView.h"
#include "ui/views/UIVocoderAnalysisView.h"
#include "ui/views/ViewRowArgs.h"

namespace {

using viewrows::Group;

// Registers the graph editors and effect displays during static initialisation, so that a view row
// naming one of these classes can be turned into a view. A registration holds the class name, the
// arguments a row may give and a lambda that builds the view, or returns null after leaving a
// reason. Classes bound to several tags go through RegisterTagged, which resolves the group and
// checks the tag count before the class's own code runs. The five response views share
// RegisterSpectrum on top of that, while UICurveView has a single tag and registers directly.
UIImageListPtr Strip(const CViewArgs& a) { return viewrows::Strip(a, "image"); }

// The key must be spelled as in the ColorArg that declares it: the two are tied together only by
// their text, so a mismatch still compiles.
UIColorPtr Color(const CViewArgs& a, const char* key) { return a.look<UIColor>(key); }

// The tag list as C strings, which live as long as the row's words.
struct Tags {
    // Fills words completely before taking the first pointer. Adding to words afterwards could
    // move the strings and leave the pointers dangling.
    explicit Tags(const CViewArgs& a) : words(a.list("tags")) {
        // The loop variable is a reference on purpose: c_str() of a copy would dangle as soon as
        // the iteration ended.
        for (const std::string& w : words) pointers.push_back(w.c_str());
    }
    // Gives the array form the view constructors take, paired with count(). The pointers lead into
    // this object's own strings, so they end with it, and a copied Tags would still point into the
    // strings of the one it was copied from.
    const char* const* data() const { return pointers.data(); }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> words;
    std::vector<const char*> pointers;
};

// Refuses a row whose tag list is not `count` long.
bool TagCount(const Tags& tags, int count, std::string& reason) {
    // On a mismatch the reason states the expected length only: a UIADSREnvelopeView row with 10
    // tags is refused with "needs 11 tags".
    if (tags.count() == count) return true;
    reason = "needs " + std::to_string(count) + " tags";
    return false;
}

// The last field names the sort of look expected under the key, here a colour; images and styles
// use "image" and "style" in the same place.
SViewArgSpec ColorArg(const char* key) { return {key, eViewArgKind::Look, false, "color"}; }

// The arguments every view of several tags takes, then its own.
std::vector<SViewArgSpec> TagsArgs(std::vector<SViewArgSpec> own) {
    // These four come first for every class registered through RegisterTagged, so a class's own
    // list must not repeat image, tags, group or name.
    std::vector<SViewArgSpec> specs = {{"image", eViewArgKind::Look, false, "image"},
                                       {"tags", eViewArgKind::Tags, true},
                                       {"group", eViewArgKind::Group},
                                       {"name", eViewArgKind::ViewName}};
    specs.insert(specs.end(), own.begin(), own.end());
    return specs;
}

// A class of several tags, `count` of them, made by make(args, group, tags).
template <typename Make>
void RegisterTagged(const char* name, int count, std::vector<SViewArgSpec> own, Make make) {
    // The lambda captures count and make by value because the registry calls it long after
    // RegisterTagged has returned; a reference capture would dangle.
    UIViewRegistry::shared().registerClass({name, TagsArgs(std::move(own)),
                                            [count, make](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                                                CChunkInstance* group = nullptr;
                                                // Lives until the lambda returns, so the pointers
                                                // that make hands to the view's constructor are
                                                // valid throughout construction.
                                                const Tags tags(a);
                                                // The group is resolved first. If that fails, the
                                                // tag count is not looked at, so the reason concerns
                                                // the group even when the number of tags is wrong
                                                // too.
                                                if (!Group(a, group, reason) || !TagCount(tags, count, reason))
                                                    return nullptr;
                                                return make(a, group, tags);
                                            },
                                            nullptr});
}

// The response views' initialiser: colours, the dB range and the stored axis settings.
template <typename View>
void RegisterSpectrum(const char* name, int count) {
    // One argument list and one factory serve all the response views, so each View must accept the
    // same constructor arguments in the same order. A setting added for one of them has to be
    // added to all five.
    RegisterTagged(name, count,
                   {ColorArg("line"),
                    ColorArg("line2"),
                    ColorArg("back"),
                    ColorArg("frame"),
                    ColorArg("grid"),
                    ColorArg("axis"),
                    ColorArg("pointBack"),
                    ColorArg("pointFrame"),
                    {"maxDb", eViewArgKind::Integer},
                    {"minDb", eViewArgKind::Integer},
                    {"yAxisSpacing", eViewArgKind::Integer},
                    {"axisStyle", eViewArgKind::Look, false, "style"},
                    {"xAxisSpacing", eViewArgKind::Integer},
                    {"yAxisWidth", eViewArgKind::Integer},
                    {"pointSize", eViewArgKind::Integer},
                    {"showAxis", eViewArgKind::Bool}},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       // Reads an integer setting with the value to use when the row leaves it
                       // out, and narrows it from long to the int the constructors take.
                       const auto n = [&a](const char* key, long otherwise) {
                           return static_cast<int>(a.integer(key, otherwise));
                       };
                       // The eight colours share one type, so swapping two of them compiles and
                       // only shows on screen; keep their order in step with the constructor's.
                       // With no settings in the row the range runs from -24 to 24 dB, both axis
                       // spacings are 12, the axis width is 16 and the point size 8.
                       return UIBaseView::Create<View>(
                           a.frame, Strip(a), group, tags.data(), tags.count(), a.editor, std::string(),
                           Color(a, "line"), Color(a, "line2"), Color(a, "back"), Color(a, "frame"), Color(a, "grid"),
                           Color(a, "axis"), Color(a, "pointBack"), Color(a, "pointFrame"), n("maxDb", 24),
                           n("minDb", -24), n("yAxisSpacing", 12), a.look<UIStyle>("axisStyle"), n("xAxisSpacing", 12),
                           n("yAxisWidth", 16), n("pointSize", 8), a.flag("showAxis"));
                   });
}

// Nothing reads the value. The bool exists so that its initialiser runs the registrations below
// without being called from elsewhere.
const bool kGraphViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    // Takes one tag where the classes below take a list, so it bypasses RegisterTagged and
    // resolves the group itself.
    r.registerClass({"UICurveView",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tag", eViewArgKind::Tag, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      {"style", eViewArgKind::Look, false, "style"},
                      {"analog", eViewArgKind::Bool},
                      {"reverse", eViewArgKind::Bool}},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         if (!Group(a, group, reason)) return nullptr;
                         // The string returned by a.text("tag") is a temporary that lives to the
                         // end of this full expression, which covers the whole of Create.
                         // Splitting the c_str() off into a variable of its own would leave it
                         // dangling.
                         return UIBaseView::Create<UICurveView>(a.frame, Strip(a), group, a.text("tag").c_str(),
                                                                a.editor, "", a.look<UIStyle>("style"),
                                                                a.flag("analog"), a.flag("reverse"));
                     },
                     nullptr});
    // The number after the name is the exact length of the tag list: 10 or 12 tags are refused
    // just as none are. The tags reach the view in the order the row lists them.
    RegisterTagged("UIADSREnvelopeView", 11,
                   {ColorArg("back"), ColorArg("frame"), ColorArg("line"), ColorArg("line2"), ColorArg("segment")},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       return UIBaseView::Create<UIADSREnvelopeView>(
                           a.frame, Strip(a), group, tags.data(), tags.count(), a.editor, "", Color(a, "back"),
                           Color(a, "frame"), Color(a, "line"), Color(a, "line2"), Color(a, "segment"));
                   });
    // The two point colours follow the axis colour here, as they do in the response views, but
    // there is no grid colour.
    RegisterTagged("UIDriveView", 13,
                   {ColorArg("back"), ColorArg("frame"), ColorArg("line"), ColorArg("line2"), ColorArg("axis"),
                    ColorArg("pointBack"), ColorArg("pointFrame")},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       return UIBaseView::Create<UIDriveView>(a.frame, Strip(a), group, tags.data(), tags.count(),
                                                              a.editor, "", Color(a, "back"), Color(a, "frame"),
                                                              Color(a, "line"), Color(a, "line2"), Color(a, "axis"),
                                                              Color(a, "pointBack"), Color(a, "pointFrame"));
                   });
    // Six tags, as many as the parameter values RenderEQ2Response takes: gain, frequency and type
    // for the low and the high band. The counts below match their renderers in the same way: 16
    // for EQ4, 5 for the filter, 5 for the phaser and 3 for the chorus.
    RegisterSpectrum<UIEQ2SpectrumView>("UIEQ2SpectrumView", 6);
    RegisterSpectrum<UIEQ4SpectrumView>("UIEQ4SpectrumView", 16);
    RegisterSpectrum<UIFilterSpectrumView>("UIFilterSpectrumView", 5);
    RegisterSpectrum<UIPhaserSpectrumView>("UIPhaserSpectrumView", 5);
    RegisterSpectrum<UIChorusSpectrumView>("UIChorusSpectrumView", 3);
    // Three tags, matching the mix, bits and hold values of RenderLoFiResponse.
    RegisterTagged("UILoFiView", 3, {ColorArg("back"), ColorArg("frame"), ColorArg("line"), ColorArg("line2")},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       return UIBaseView::Create<UILoFiView>(a.frame, Strip(a), group, tags.data(), tags.count(),
                                                             a.editor, "", Color(a, "back"), Color(a, "frame"),
                                                             Color(a, "line"), Color(a, "line2"));
                   });
    // Three tags, matching the knee, threshold and ratio of RenderCompressorResponse; the input
    // range in dB is not among the row's arguments.
    RegisterTagged(
        "UICompressionView", 3,
        {ColorArg("back"), ColorArg("frame"), ColorArg("line"), ColorArg("line2"), ColorArg("grid"), ColorArg("axis")},
        [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
            return UIBaseView::Create<UICompressionView>(a.frame, Strip(a), group, tags.data(), tags.count(), a.editor,
                                                         "", Color(a, "back"), Color(a, "frame"), Color(a, "line"),
                                                         Color(a, "line2"), Color(a, "grid"), Color(a, "axis"));
        });
    // The foreground colour comes first here, before back and frame, unlike the other views, which
    // begin with back or line.
    RegisterTagged("UIVocoderAnalysisView", 16, {ColorArg("fore"), ColorArg("back"), ColorArg("frame")},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       return UIBaseView::Create<UIVocoderAnalysisView>(a.frame, Strip(a), group, tags.data(),
                                                                        tags.count(), a.editor, "", Color(a, "fore"),
                                                                        Color(a, "back"), Color(a, "frame"));
                   });
    // Has five tags like UIFilterSpectrumView, but its look is a text style instead of colours, so
    // the argument is written out in full and not made by ColorArg.
    RegisterTagged("UIFilterDropdown", 5, {{"style", eViewArgKind::Look, false, "style"}},
                   [](const CViewArgs& a, CChunkInstance* group, const Tags& tags) -> UIViewPtr {
                       return UIBaseView::Create<UIFilterDropdown>(a.frame, Strip(a), group, tags.data(), tags.count(),
                                                                   a.editor, "", a.look<UIStyle>("style"));
                   });
    return true;
}();

}  // namespace
