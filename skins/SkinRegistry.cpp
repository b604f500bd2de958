// The skin classes written so far, made by class name for the editor controller's skin lists.
#include "skins/SkinRegistry.h"

#include <functional>
#include <utility>

#include "skins/MrvIPadAU.h"
#include "skins/MrvIPadAU2.h"
#include "skins/MrvIPadApp.h"
#include "skins/MrvIPadBlue.h"
#include "skins/MrvIPadBlueAU.h"
#include "skins/MrvIPadBlueAU2.h"
#include "skins/MrvIPadBlueProAU3.h"
#include "skins/MrvIPadBlueProAU4.h"
#include "skins/MrvIPadBlueProAU5.h"
#include "skins/MrvIPadBlueProAU6.h"
#include "skins/MrvIPadBlueProAU7.h"
#include "skins/MrvIPadProAU3.h"
#include "skins/MrvIPadProAU4.h"
#include "skins/MrvIPadProAU5.h"
#include "skins/MrvIPadProAU6.h"
#include "skins/MrvIPadProAU7.h"
#include "skins/MrvIPhone11XR.h"
#include "skins/MrvIPhone11XRAU.h"
#include "skins/MrvIPhone11XRAU2.h"
#include "skins/MrvIPhone678.h"
#include "skins/MrvIPhone678AU.h"
#include "skins/MrvIPhone678AU2.h"
#include "skins/MrvIPhone678Plus.h"
#include "skins/MrvIPhone678PlusAU.h"
#include "skins/MrvIPhone678PlusAU2.h"
#include "skins/MrvIPhoneX.h"
#include "ui/framework/UIViewRegistry.h"

// These stay outside the unnamed namespace below: declared inside it they would name separate
// arrays with internal linkage, and the link would fail. A const array has internal linkage by
// default in C++, so each definition also has to be extern or see such a declaration.
extern const char kMrvIPadBlueDialogsRows[];
extern const char kSharedPaletteRows[];
extern const char kBluePaletteRows[];
extern const char kMetallicPaletteRows[];
extern const char kIPhonePaletteRows[];

namespace {

using Maker = std::function<std::unique_ptr<UISkin>(UIEditorInterface*)>;

// Pairs a class name with a maker that hides the concrete type, so that skins of different classes
// fit in one list. T must derive from UISkin and take a controller. Nothing compares the name with
// T, so a mistyped name compiles and registers that skin's rows under the wrong key.
template <typename T>
std::pair<std::string, Maker> Entry(const char* name) {
    // The lambda captures nothing; its std::unique_ptr<T> becomes a std::unique_ptr<UISkin> when
    // Maker returns it.
    return {name, [](UIEditorInterface* controller) { return std::make_unique<T>(controller); }};
}

// Every skin's rows can be included by its class name, whichever skin is made first.
const std::vector<std::pair<std::string, Maker>>& Skins() {
    // The initializer runs once, on the first call from CreateSkin or SkinClassNames, and later
    // calls reuse the list. It registers the rows as a side effect, so a skin handed out by
    // CreateSkin finds them already registered. A skin's constructor must not call back into this
    // registry: entering a static's initializer again while it runs is undefined behaviour.
    static const std::vector<std::pair<std::string, Maker>> skins = [] {
        // The order here is the order SkinClassNames reports. A new skin needs its header above
        // and an entry here; if a name appeared twice, CreateSkin would reach only the first.
        std::vector<std::pair<std::string, Maker>> list = {Entry<MrvIPadBlueAU>("MrvIPadBlueAU"),
                                                           Entry<MrvIPadBlueAU2>("MrvIPadBlueAU2"),
                                                           Entry<MrvIPadBlue>("MrvIPadBlue"),
                                                           Entry<MrvIPadBlueProAU3>("MrvIPadBlueProAU3"),
                                                           Entry<MrvIPadProAU4>("MrvIPadProAU4"),
                                                           Entry<MrvIPadProAU5>("MrvIPadProAU5"),
                                                           Entry<MrvIPadBlueProAU4>("MrvIPadBlueProAU4"),
                                                           Entry<MrvIPhone678AU>("MrvIPhone678AU"),
                                                           Entry<MrvIPhone678AU2>("MrvIPhone678AU2"),
                                                           Entry<MrvIPhone678PlusAU>("MrvIPhone678PlusAU"),
                                                           Entry<MrvIPhone678PlusAU2>("MrvIPhone678PlusAU2"),
                                                           Entry<MrvIPadBlueProAU5>("MrvIPadBlueProAU5"),
                                                           Entry<MrvIPadBlueProAU6>("MrvIPadBlueProAU6"),
                                                           Entry<MrvIPadProAU6>("MrvIPadProAU6"),
                                                           Entry<MrvIPadProAU7>("MrvIPadProAU7"),
                                                           Entry<MrvIPadBlueProAU7>("MrvIPadBlueProAU7"),
                                                           Entry<MrvIPadApp>("MrvIPadApp"),
                                                           Entry<MrvIPhone678>("MrvIPhone678"),
                                                           Entry<MrvIPhone11XRAU>("MrvIPhone11XRAU"),
                                                           Entry<MrvIPhoneX>("MrvIPhoneX"),
                                                           Entry<MrvIPadAU>("MrvIPadAU"),
                                                           Entry<MrvIPadAU2>("MrvIPadAU2"),
                                                           Entry<MrvIPadProAU3>("MrvIPadProAU3"),
                                                           Entry<MrvIPhone11XR>("MrvIPhone11XR"),
                                                           Entry<MrvIPhone11XRAU2>("MrvIPhone11XRAU2"),
                                                           Entry<MrvIPhone678Plus>("MrvIPhone678Plus")};
        for (const auto& entry : list) {
            // A throwaway skin, made only to ask for its rows and destroyed at the end of the
            // pass. Every listed class must therefore be constructible with a null controller and
            // must not use it in its constructor.
            const std::unique_ptr<UISkin> skin = entry.second(nullptr);
            UIViewRegistry::shared().registerRows(entry.first, skin->rowsText(), skin->rowsSource());
        }
        // Rows that belong to no skin class of their own: blocks that skins include.
        UIViewRegistry::shared().registerRows("MrvIPadBlueDialogs", kMrvIPadBlueDialogsRows,
                                              "skins/MrvIPadBlueDialogs.rows");
        // Each art family's registries, which its skins use and then state what they have otherwise.
        UIViewRegistry::shared().registerRows("SharedPalette", kSharedPaletteRows, "skins/SharedPalette.rows");
        // The palettes follow the skins' own rows, so during the loop above a palette name is not
        // yet registered here. The full set, 26 skins and five shared blocks, is complete only
        // when this initializer returns.
        UIViewRegistry::shared().registerRows("BluePalette", kBluePaletteRows, "skins/BluePalette.rows");
        UIViewRegistry::shared().registerRows("MetallicPalette", kMetallicPaletteRows, "skins/MetallicPalette.rows");
        UIViewRegistry::shared().registerRows("IPhonePalette", kIPhonePaletteRows, "skins/IPhonePalette.rows");
        return list;
    }();
    return skins;
}

}  // namespace

// Each call makes a new skin, owned by the caller. The match is exact and case-sensitive, and only
// skin classes count: "BluePalette" has registered rows but no maker, so it gives null.
std::unique_ptr<UISkin> CreateSkin(const std::string& className, UIEditorInterface* controller) {
    for (const auto& skin : Skins()) {
        if (skin.first == className) return skin.second(controller);
    }
    return nullptr;
}

// Returns copies the caller may change freely. Like CreateSkin, the first call builds the list and
// registers the rows, even if no skin is ever made.
std::vector<std::string> SkinClassNames() {
    std::vector<std::string> names;
    for (const auto& skin : Skins()) names.push_back(skin.first);
    return names;
}
