// The product picture strip in view rows: background strip, group, tag, name, the background
// style, the arrow colours, sizes and strips.
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIProductImageList.h"
#include "ui/views/ViewRowArgs.h"

namespace {

// Initialising this constant runs the registration; the value itself carries no information.
const bool kProductViewRowsRegistered = [] {
    UIViewRegistry::shared().registerClass(
        {"UIProductImageList",
         {{"image", eViewArgKind::Look, false, "image"},
          {"group", eViewArgKind::Group},
          {"tag", eViewArgKind::Tag},
          {"name", eViewArgKind::ViewName},
          {"style", eViewArgKind::Look, false, "style"},
          {"arrowBack", eViewArgKind::Look, false, "color"},
          {"arrowFore", eViewArgKind::Look, false, "color"},
          {"arrowWidth", eViewArgKind::Integer},
          {"arrowHeight", eViewArgKind::Integer},
          {"lineWidth", eViewArgKind::Integer},
          {"leftArrow", eViewArgKind::Look, false, "image"},
          {"rightArrow", eViewArgKind::Look, false, "image"}},
         [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
             CChunkInstance* group = nullptr;
             // The lookup runs for every row, with or without a preset, and its failure ends in a
             // null view. Unlike the preset edit button, this view is handed the group pointer
             // itself.
             if (!viewrows::Group(a, group, reason)) return nullptr;
             // Held in a local because the conditional below takes a pointer into it, which has to
             // stay valid during the constructor call.
             const std::string tag = a.text("tag");
             // A row without a tag passes a null pointer, not an empty string, so the constructor
             // can tell the two apart. The sizes are narrowed to int.
             return UIBaseView::Create<UIProductImageList>(
                 a.frame, viewrows::Strip(a, "image"), group, a.has("tag") ? tag.c_str() : nullptr, a.editor,
                 a.text("name"), a.look<UIStyle>("style"), a.look<UIColor>("arrowBack"), a.look<UIColor>("arrowFore"),
                 static_cast<int>(a.integer("arrowWidth")), static_cast<int>(a.integer("arrowHeight")),
                 static_cast<int>(a.integer("lineWidth")), viewrows::Strip(a, "leftArrow"),
                 viewrows::Strip(a, "rightArrow"));
         },
         nullptr});
    return true;
}();

}  // namespace
