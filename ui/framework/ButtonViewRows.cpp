// The seven buttons in view rows. A tab view is named by the view name it registered under
// (tabs=_mvPages); a parameter group by its name in the live preset (group=o1).
#include "foundation/CLivePresetInterface.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIPushButton.h"
#include "ui/framework/UITristateButton.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Turns the row's image look into the frame list a button draws from, passing on the strip's image
// and its frame count. A row whose look does not resolve yields null, and the factories hand that
// null to the button unchanged.
UIImageListPtr StripOf(const CViewArgs& a) {
    auto look = a.look<UIImageStripLook>("image");
    return look ? UIImageList::initWithStrip(look->image, false, look->frames) : nullptr;
}

// Resolves the group name to its chunk while the row is being built, so the button gets the
// instance the editor's preset returned at that moment. Without an editor, a preset or a group
// argument the result is null, and no error is reported to the row.
CChunkInstance* GroupOf(const CViewArgs& a) {
    CLivePresetInterface* preset = a.editor != nullptr ? LivePresetInterface(a.editor->getPreset()) : nullptr;
    return preset != nullptr && a.has("group") ? preset->GetChunkInstance(a.text("group").c_str()) : nullptr;
}

// A tab view by its view name, or with tabs=^ the one made last before the button in the same
// parent: a tab view without a name is still switched by its buttons.
UIMultiview* TabsOf(const CViewArgs& a) {
    // The editor is required for both forms, so tabs=^ also gives null without one, although that
    // form searches only the parent.
    if (a.editor == nullptr || !a.has("tabs")) return nullptr;
    if (a.text("tabs") == "^") {
        if (a.parent == nullptr) return nullptr;
        const auto& siblings = a.parent->subviews();
        // Walks the direct children from the newest to the oldest and stops at the first tab view.
        // With children tabs A, a label and tabs B, the button gets B. A tab view nested deeper in
        // a sibling is not found.
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
            if (auto* tabs = dynamic_cast<UIMultiview*>(it->get())) return tabs;
        }
        return nullptr;
    }
    // The lookup happens once, as the button is built, so the tab view has to be registered under
    // its name before this row runs. A name that belongs to a view of another class ends as null
    // through the cast. The raw pointer does not keep the tab view alive.
    return dynamic_cast<UIMultiview*>(a.editor->getViewWithName(a.text("tabs")).get());
}

// The arguments every button takes, then its own.
std::vector<SViewArgSpec> Args(std::vector<SViewArgSpec> own) {
    std::vector<SViewArgSpec> args = {{"image", eViewArgKind::Look, false, "image"},
                                      {"group", eViewArgKind::Group},
                                      {"tag", eViewArgKind::Tag},
                                      {"name", eViewArgKind::ViewName}};
    // The shared keys stay in front and the button's own follow, so an own list must not repeat
    // image, group, tag or name.
    args.insert(args.end(), own.begin(), own.end());
    return args;
}

// One look argument of the kind "style" under the given key. The factories read it back by that
// same key with look<UIStyle>, so the two spellings must agree.
SViewArgSpec StyleArg(const char* key) { return {key, eViewArgKind::Look, false, "style"}; }

// The initializer runs as part of this file's static initialization, and that is what puts the
// classes into the registry. No other code here calls it, so the file has to be linked in for
// these rows to work.
const bool kButtonViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerClass({"UITwoStateButton",
                     Args({{"off", eViewArgKind::Number},
                           {"on", eViewArgKind::Number},
                           StyleArg("offStyle"),
                           StyleArg("onStyle"),
                           {"offText", eViewArgKind::Text},
                           {"onText", eViewArgKind::Text},
                           {"tabs", eViewArgKind::Text}}),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The two values fall back separately: on=5 alone gives 0 and 5, and
                         // off=1 on=0 reverses the usual pair.
                         return UIBaseView::Create<UITwoStateButton>(
                             a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor, a.text("name"),
                             static_cast<float>(a.number("off", 0.0)), static_cast<float>(a.number("on", 1.0)),
                             a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("offText"),
                             a.text("onText"), TabsOf(a));
                     },
                     nullptr});
    r.registerClass({"UIGroupButton",
                     Args({{"value", eViewArgKind::Number, true},
                           StyleArg("offStyle"),
                           StyleArg("onStyle"),
                           {"text", eViewArgKind::Text},
                           {"tabs", eViewArgKind::Text},
                           {"page", eViewArgKind::Integer}}),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         const auto value = static_cast<float>(a.number("value"));
                         // A row without page uses its value, cut to a whole number: value=2
                         // selects page 2 and value=2.7 also page 2. Giving page separates the
                         // two, as in value=2 page=0.
                         return UIBaseView::Create<UIGroupButton>(
                             a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor, a.text("name"), value,
                             a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"), a.text("text"), TabsOf(a),
                             static_cast<int>(a.integer("page", static_cast<long>(value))));
                     },
                     nullptr});
    r.registerClass(
        {"UITristateButton",
         Args(
             {StyleArg("firstStyle"), StyleArg("secondStyle"), StyleArg("thirdStyle"), {"texts", eViewArgKind::Texts}}),
         [](const CViewArgs& a, std::string& reason) -> UIViewPtr {
             std::vector<std::string> texts = a.list("texts");
             // Either no texts or exactly three are accepted. A row with two sets the reason and
             // returns null instead of a button.
             if (!texts.empty() && texts.size() != 3) {
                 reason = "UITristateButton takes three texts";
                 return nullptr;
             }
             // An absent list grows to three empty strings here, which makes the indexes 0 to 2
             // below valid; a list of three is unchanged.
             texts.resize(3);
             return UIBaseView::Create<UITristateButton>(
                 a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor, a.text("name"), a.look<UIStyle>("firstStyle"),
                 a.look<UIStyle>("secondStyle"), a.look<UIStyle>("thirdStyle"), texts[0], texts[1], texts[2]);
         },
         nullptr});
    r.registerClass({"UIUpDownButton",
                     Args({StyleArg("offStyle"),
                           StyleArg("onStyle"),
                           {"text", eViewArgKind::Text},
                           {"step", eViewArgKind::Integer, true}}),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The step is read without a fallback, and its spec is marked true like
                         // the value of UIGroupButton.
                         return UIBaseView::Create<UIUpDownButton>(a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor,
                                                                   a.text("name"), a.look<UIStyle>("offStyle"),
                                                                   a.look<UIStyle>("onStyle"), a.text("text"),
                                                                   static_cast<int>(a.integer("step")));
                     },
                     nullptr});
    r.registerClass(
        {"UIPushButton",
         Args({StyleArg("offStyle"), StyleArg("onStyle"), {"text", eViewArgKind::Text}, StyleArg("disabledStyle")}),
         [](const CViewArgs& a, std::string&) -> UIViewPtr {
             // Arguments are fetched by key, so their order in the spec need not follow the
             // constructor's; here disabledStyle comes last in both.
             return UIBaseView::Create<UIPushButton>(a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor, a.text("name"),
                                                     a.look<UIStyle>("offStyle"), a.look<UIStyle>("onStyle"),
                                                     a.text("text"), a.look<UIStyle>("disabledStyle"));
         },
         nullptr});
    r.registerClass({"UIPopupButton", Args({StyleArg("offStyle"), StyleArg("onStyle"), {"text", eViewArgKind::Text}}),
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         return UIBaseView::Create<UIPopupButton>(a.frame, StripOf(a), GroupOf(a), a.tag(), a.editor,
                                                                  a.text("name"), a.look<UIStyle>("offStyle"),
                                                                  a.look<UIStyle>("onStyle"), a.text("text"));
                     },
                     nullptr});
    // This list is written out instead of going through Args because the button takes no tag.
    r.registerClass({"UIPopupDialogButton",
                     {{"image", eViewArgKind::Look, false, "image"},
                      {"name", eViewArgKind::ViewName},
                      {"group", eViewArgKind::Group},
                      {"dialog", eViewArgKind::Text, true},
                      {"left", eViewArgKind::Integer},
                      {"top", eViewArgKind::Integer},
                      {"text", eViewArgKind::Text},
                      StyleArg("onStyle"),
                      StyleArg("offStyle"),
                      {"modal", eViewArgKind::Bool}},
                     [](const CViewArgs& a, std::string&) -> UIViewPtr {
                         // The group goes in as its name, not as a chunk from GroupOf, so an
                         // unknown name is not noticed here. A row that omits left or top passes
                         // -1, the same as one that writes -1. The on style precedes the off
                         // style, the reverse of the other buttons; both have the same type, so a
                         // swap would still compile.
                         return UIBaseView::Create<UIPopupDialogButton>(
                             a.frame, StripOf(a), a.editor, a.text("name"), a.text("group"), a.text("dialog"),
                             static_cast<int>(a.integer("left", -1)), static_cast<int>(a.integer("top", -1)),
                             a.text("text"), a.look<UIStyle>("onStyle"), a.look<UIStyle>("offStyle"), a.flag("modal"));
                     },
                     nullptr});
    return true;
}();

}  // namespace
