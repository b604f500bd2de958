// The arpeggiator grid in view rows.
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIArpeggiatorView.h"

namespace {

const bool kRegistered = [] {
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
                         look.maxStepsPerPage = static_cast<int>(a.integer("stepsPerPage", 16));
                         return UIBaseView::Create<UIArpeggiatorView>(
                             a.frame, nullptr, nullptr, UIArpeggiatorView::kTags, UIArpeggiatorView::kNumberOfTags,
                             a.editor, "", look);
                     },
                     nullptr});
    return true;
}();

}  // namespace
