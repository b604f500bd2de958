// The graph editors and effect displays in view rows.
#include <vector>

#include "ui/views/UIADSREnvelopeView.h"
#include "ui/views/UICurveView.h"
#include "ui/views/ViewRowArgs.h"

namespace {

using viewrows::Group;

UIImageListPtr Strip(const CViewArgs& a) { return viewrows::Strip(a, "image"); }

UIColorPtr Color(const CViewArgs& a, const char* key) { return a.look<UIColor>(key); }

// The tag list as C strings, which live as long as the row's words.
struct Tags {
    explicit Tags(const CViewArgs& a) : words(a.list("tags")) {
        for (const std::string& w : words) pointers.push_back(w.c_str());
    }
    const char* const* data() const { return pointers.data(); }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> words;
    std::vector<const char*> pointers;
};

// Refuses a row whose tag list is not `count` long.
bool TagCount(const Tags& tags, int count, std::string& reason) {
    if (tags.count() == count) return true;
    reason = "needs " + std::to_string(count) + " tags";
    return false;
}

SViewArgSpec ColorArg(const char* key) { return {key, eViewArgKind::Look, false, "color"}; }

const bool kRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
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
                         return UIBaseView::Create<UICurveView>(a.frame, Strip(a), group, a.text("tag").c_str(),
                                                                a.editor, "", a.look<UIStyle>("style"),
                                                                a.flag("analog"), a.flag("reverse"));
                     },
                     nullptr});
    r.registerClass({"UIADSREnvelopeView",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"tags", eViewArgKind::Tags, true},
                      {"group", eViewArgKind::Group},
                      {"name", eViewArgKind::ViewName},
                      ColorArg("back"),
                      ColorArg("frame"),
                      ColorArg("line"),
                      ColorArg("line2"),
                      ColorArg("segment")},
                     [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
                         CChunkInstance* group = nullptr;
                         const Tags tags(a);
                         if (!Group(a, group, reason) || !TagCount(tags, 11, reason)) return nullptr;
                         return UIBaseView::Create<UIADSREnvelopeView>(
                             a.frame, Strip(a), group, tags.data(), tags.count(), a.editor, "", Color(a, "back"),
                             Color(a, "frame"), Color(a, "line"), Color(a, "line2"), Color(a, "segment"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
