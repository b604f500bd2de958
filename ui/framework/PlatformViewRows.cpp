// The platform's own views and looks in view rows: colours, image strips, plain views and
// views that show one frame of a strip.
#include <cstdlib>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIImageStripView.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Registers the colour and image looks that other rows refer to, and the plain and strip-frame
// views. A look's reader turns the words of its entry into a shared object or sets a reason and
// returns an empty std::any; a view's maker later fetches such objects by argument name. ToByte
// serves the colour reader by turning a whole number from 0 to 255 into a fraction from 0 to 1.
// The view makers share one set of arguments and one routine that applies them.
bool ToByte(const std::string& text, double& value) {
    char* end = nullptr;
    // The end pointer must reach the end of the text, so "12x" is refused. An empty text needs its
    // own test, because there the start is already the end. "255" gives 1.0 and "256" is refused.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || v < 0 || v > 255) return false;
    value = v / 255.0;
    return true;
}

const bool kPlatformViewRowsRegistered = [] {
    UIViewRegistry& r = UIViewRegistry::shared();
    r.registerLook(
        {"color", "R G B A (0 to 255 each)", [](const std::vector<std::string>& v, std::string& reason) -> std::any {
             double c[4];
             // The count is tested first, which keeps the indexing within the vector. By the time
             // the colour is made, all four elements of c have been set.
             if (v.size() != 4 || !ToByte(v[0], c[0]) || !ToByte(v[1], c[1]) || !ToByte(v[2], c[2]) ||
                 !ToByte(v[3], c[3])) {
                 reason = "a colour is four numbers 0 to 255: R G B A";
                 return {};
             }
             return UIColor::colorWithRed(c[0], c[1], c[2], c[3]);
         }});
    r.registerLook({"image", "FILE FRAMES", [](const std::vector<std::string>& v, std::string& reason) -> std::any {
                        char* end = nullptr;
                        // The count is parsed only if there are exactly two words; otherwise end
                        // stays null, and the size test below stops before it is used. A count of
                        // "0" or "4x" is refused.
                        const long frames = v.size() == 2 ? std::strtol(v[1].c_str(), &end, 10) : 0;
                        if (v.size() != 2 || end != v[1].c_str() + v[1].size() || frames < 1) {
                            reason = "an image is a file name and a frame count of at least 1";
                            return {};
                        }
                        UIImagePtr image = UIImage::imageNamed(v[0]);
                        if (!image) {
                            reason = "no image file \"" + v[0] + "\" in the installed images";
                            return {};
                        }
                        // A std::any can be read back only as the exact type stored, here a
                        // shared_ptr to UIImageStripLook.
                        return std::make_shared<UIImageStripLook>(UIImageStripLook{image, static_cast<int>(frames)});
                    }});
    const SViewArgSpec common[] = {
        {"name", eViewArgKind::ViewName}, {"color", eViewArgKind::Look, false, "color"},
        {"alpha", eViewArgKind::Number},  {"hidden", eViewArgKind::Bool},
        {"clips", eViewArgKind::Bool},    {"interaction", eViewArgKind::Bool},
        {"tag", eViewArgKind::Tag},
    };
    // Captures nothing and is copied into both makers, which outlive this local. It must run on a
    // finished view, as the interaction default is the view's own current state.
    auto setCommon = [](UIView& view, const CViewArgs& a) {
        view.setBackgroundColor(a.look<UIColor>("color"));
        view.setAlpha(a.number("alpha", 1.0));
        view.setHidden(a.flag("hidden"));
        view.setClipsToBounds(a.flag("clips"));
        view.setUserInteractionEnabled(a.flag("interaction", view.isUserInteractionEnabled()));
        view.setOpaque(false);
    };
    SViewClass plain{"UIView",
                     {std::begin(common), std::end(common)},
                     [setCommon](const CViewArgs& a, std::string&) -> UIViewPtr {
                         auto view = std::make_shared<UIView>(a.frame);
                         setCommon(*view, a);
                         return view;
                     },
                     nullptr};
    r.registerClass(plain);
    SViewClass strip{"UIImageView",
                     {std::begin(common), std::end(common)},
                     [setCommon](const CViewArgs& a, std::string&) -> UIViewPtr {
                         auto look = a.look<UIImageStripLook>("image");
                         // A copy, since the size may be replaced. Both sides must be 0 for that:
                         // a frame 0 wide and 20 high is kept as it is.
                         CGRect frame = a.frame;
                         // A frame of no size takes the strip frame's size.
                         if (frame.size.width == 0 && frame.size.height == 0) frame.size = look->frameSize();
                         auto view =
                             std::make_shared<UIImageStripView>(frame, look, static_cast<int>(a.integer("index")));
                         setCommon(*view, a);
                         // Must follow setCommon, which would otherwise keep the view's own
                         // default. Without an interaction key an image view ends with interaction
                         // off.
                         view->setUserInteractionEnabled(a.flag("interaction", false));
                         return view;
                     },
                     nullptr};
    // Added to this class's copy of the arguments, before it is registered. The maker counts on an
    // image being there: it uses the look without testing it for null.
    strip.args.push_back({"image", eViewArgKind::Look, true, "image"});
    strip.args.push_back({"index", eViewArgKind::Integer});
    r.registerClass(strip);
    return true;
}();

}  // namespace
