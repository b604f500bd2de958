// The names each art family's palette registers and, for the skins whose registrations the tests
// hold name for name, what each registers beyond its palette: a table of cases per family, so that
// a name moved into or out of a palette is one edit here and not one in every skin's test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/skins/SkinTestSupport.h"

namespace skintest {

// Names by kind ("color", "image", "style").
using SNames = std::map<std::string, std::vector<std::string>>;

// A family's palette, or names that several palettes register: the names of the entries above it
// that it uses, and its own. Every skin of a family registers all of its palette's names.
struct SFamilyNames {
    // The key of the row. FamilyNamed compares it as text with a skin's family and with the
    // entries of uses, so the spelling must match exactly. With two rows of one name, only the
    // first would be found.
    const char* family;
    // Each entry is looked up by name when PaletteNames runs, so a misspelt one compiles and shows
    // up as a test failure. PaletteNames follows uses recursively with no guard against a loop: a
    // row that reached itself would never return, and naming only rows above it rules that out. A
    // row reached by two routes would have its names collected twice, which is why Metallic and
    // IPhone list both Shared and MetallicArt while MetallicArt itself uses nothing.
    std::vector<const char*> uses;
    // Holds just the row's own names. A kind with no names is left out, not listed empty: Metallic
    // and MetallicArt have no "color" entry, so Metallic's colors are exactly those of Shared.
    SNames names;
};

// One skin's difference from its family's palette. Its own names are worked out as like's own
// names, minus dropped, plus added, and like may itself have a like: MrvIPhone11XR builds on
// MrvIPhone678Plus, which builds on MrvIPhone678. The palette is not part of that sum;
// RegisteredNames joins it on afterwards.
struct SSkinNames {
    const char* skin;
    // Must name a row of Families(). It is not inherited through like: RegisteredNames reads the
    // family of the skin asked for, so a skin and its like should share one, as they do in all the
    // rows here. Otherwise the names carried over would be counted against a different palette.
    const char* family;
    // Also looked up by name at run time, with no guard against a loop: two skins that named each
    // other would recurse without end. Null ends the chain.
    const char* like;  // a skin above it whose own names it starts from, or none
    // A name that the palette or like already supplies must not be repeated here, because the
    // lists are joined without a check for duplicates. So when a name moves into a palette, it has
    // to leave the added list of every skin in that family. For instance, MrvIPadAU and
    // MrvIPadProAU5 list "btn_arp_rec" because the Metallic palette lacks it, while no iPhone skin
    // does, since the IPhone palette has it.
    SNames added;      // its own names beyond the palette (and beyond like's)
    // Matched against the names that come from like, before added is joined on. A palette name
    // cannot be dropped this way, and an entry that like does not have fails the test that asks
    // for that kind.
    SNames dropped;    // like's own names it does not register
};

// clang-format off
inline const std::vector<SFamilyNames>& Families() {
    // Built once, on the first call, and constant from then on, so the pointers and references
    // handed out by FamilyNamed and NamesOf stay valid until the program ends. As a local static
    // of an inline function it is one table shared by all the test sources that include the
    // header.
    static const std::vector<SFamilyNames> families = {
        // What all three palettes register.
        {"Shared", {}, {
            {"color",
             {
                "ArpBackColor", "ArpFrameColor", "ArpStepGridColor", "ArpStepNoteBackColor", "ArpStepNoteForeColor",
                "ArpStepNoteFrameColor", "ArpStepVolumeBackColor", "ArpStepVolumeForeColor",
                "ArpStepVolumeFrameColor", "ArrowFillColor", "ArrowFrameColor", "DialogBackColor",
                "DistortionAxisColor", "DistortionBackColor", "DistortionFrameColor", "DistortionLineColor",
                "DistortionLineColor2", "EnvelopeBackColor", "EnvelopeFrameColor", "EnvelopeLineColor",
                "EnvelopeLineColor2", "HighlightColor", "LineColor", "ModulatorColor", "PianoKeyBlack",
                "PianoKeyBlackColor", "PianoKeyKeyColor", "PianoKeyWhiteColor", "SectionColor", "SpectrumAxisColor",
                "SpectrumBackColor", "SpectrumFrameColor", "SpectrumGridColor", "SpectrumLineColor",
                "SpectrumLineColor2", "SpectrumPointBackColor", "SpectrumPointFrameColor", "VocoderDisplayBackColor",
                "VocoderDisplayForeColor", "VocoderDisplayFrameColor", "WaveformBackColor", "WaveformFrameColor",
                "WaveformGridColor", "WaveformLineColor", "WaveformLineColor2"
             }},
            {"image", {"erase", "leftarrow", "rightarrow", "search", "settings", "star"}},
            {"style",
             {
                "ArpText", "ButtonOff", "ButtonOff2", "ButtonOn", "ButtonOn2", "BypassOff", "BypassOn", "Combobox",
                "Dialog", "DialogButtonOff", "DialogButtonOn", "DialogListboxItem", "DialogListboxSelectedItem",
                "FX Label", "GroupButtonOff", "GroupButtonOn", "InsertButtonOff", "InsertButtonOn", "ListboxBack",
                "ListboxItem", "ListboxSelectedItem", "ModMatrixDropdown", "ModMatrixDropdownSelected", "Parameter",
                "ParameterLabel", "PresetDropdown", "ScrollbarStyle", "Section Label2", "menuBackground",
                "menuButtonOff", "menuButtonOn", "menuItem", "menuItemSelected", "menuLabel", "menuScrollbar"
             }},
        }},
        // What the metallic art's two palettes register besides.
        {"MetallicArt", {}, {
            {"image",
             {
                "btn_lfo_1", "btn_lfo_2", "btnacid", "btnbipolar", "btnboost", "btnsync", "fader", "knob_big",
                "knob_small", "knob_vol", "zoom"
             }},
            {"style", {"ButtonOff3", "ButtonOn3", "ParameterWhiteSmaller"}},
        }},
        // The families: the names they take from the rows above and their own.
        {"Blue", {"Shared"}, {
            {"image", {"btndrag", "move_down", "move_up", "remove"}},
            {"style",
             {
                "BrowserLabel", "DialogTextbox", "ListboxFavouritetem New Copy", "ModSourceDragged",
                "ModSourceNormal", "ModSourceSelected", "Parameter1"
             }},
        }},
        {"Metallic", {"Shared", "MetallicArt"}, {
            {"image",
             {
                "btndrag", "btnfree", "btnredo", "btnundo", "knob_big_shadow", "knob_sml_shadow", "move_down",
                "move_up", "remove", "shadow_btn1", "shadow_btn_lfo", "slider_bgn"
             }},
            {"style",
             {
                "BrowserLabel", "ListboxFavouritetem New Copy", "ModSourceDragged", "ModSourceNormal",
                "ModSourceSelected", "Parameter1"
             }},
        }},
        {"IPhone", {"Shared", "MetallicArt"}, {
            {"color",
             {
                "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor", "EnvelopeSegmentColor", "PianoBackColor",
                "PianoKeyHighlighted", "PianoKeyPressed", "SkinBankColor", "VolumeMeterBackColor",
                "VolumeMeterEndColor", "VolumeMeterStartColor"
             }},
            {"image",
             {
                "btn_arp_rec", "btn_fx_bypass", "facebook", "locked", "slider_bgn_copy", "soundcloud", "twitter",
                "vumeter", "youtube"
             }},
            {"style",
             {
                "ButtonOn2Bold", "BypassRec", "DialogLabel", "DialogLabelSmall", "DialogTextbox", "Line",
                "ParameterCenter", "ParameterCenterSmall New Copy", "ParameterCenterSmaller", "ParameterLeft",
                "ParameterLeft2", "RoutingBack", "Section2", "Section3", "Section3Header", "Textbox2",
                "TextboxCenterDisabled", "osc view"
             }},
        }},
    };
    return families;
}

// The skins whose names the tests can ask for. A change to one row reaches each skin that builds
// on it: an image added to MrvIPhone678 also becomes expected of MrvIPhone678Plus and MrvIPhoneX,
// and of MrvIPhone11XR by way of MrvIPhone678Plus. MrvIPhone678AU has no like, so it would be
// unaffected.
inline const std::vector<SSkinNames>& Skins() {
    // Like the table of families, built on first use and never changed, so SkinNamed can hand out
    // pointers into it.
    static const std::vector<SSkinNames> skins = {
        // The metallic art.
        {"MrvIPadAU", "Metallic", nullptr,
         {
            {"color", {"DialogBackColorLight", "PianoKeyHighlighted", "PianoKeyPressed"}},
            {"image",
             {
                "ArrowDown", "browse", "btn_arp_rec", "btn_fx_bypass", "btnsave", "keya", "keya#", "keyb", "keyc",
                "keyc#", "keyd", "keyd#", "keye", "keyf", "keyf#", "keyg", "keyg#", "mrviosau", "shadow_led1",
                "shadow_led2", "wheel_vertical"
             }},
            {"style",
             {
                "ButtonOn2Bold", "BypassRec", "ComboboxGray", "ContainerBottom", "ContainerTop", "DialogLabel",
                "DialogLabelSmall", "DialogLight", "DialogTextbox", "DialogTitle", "Osc View", "ParameterCenter",
                "PresetMenuOff", "PresetMenuOn", "RoutingBack", "Section3", "TabBackground", "TransparentGrayLabel"
             }},
         },
         {}},
        {"MrvIPadProAU4", "Metallic", nullptr,
         {
            {"color", {"DialogBackColorLight", "VolumeMeterBackColor", "VolumeMeterEndColor", "VolumeMeterStartColor"}},
            {"image", {"browse", "btnsave", "tvipadproheader", "vumeter"}},
            {"style",
             {
                "ButtonOn2Bold", "BypassRec New Copy", "ComboboxGray New Copy", "ContainerBottom", "ContainerTop",
                "DialogLabel", "DialogLabelSmall", "DialogLight", "DialogTextbox", "DialogTitle",
                "ModMatrixBackground", "Osc View", "ParameterCenter", "ParameterLeft", "ParameterLeftWhite",
                "ParameterWhite", "PresetMenuOff", "PresetMenuOn", "RoutingBack", "Section3Header",
                "Textbox2 New Copy"
             }},
         },
         {}},
        {"MrvIPadProAU5", "Metallic", "MrvIPadProAU4",
         {
            {"image", {"btn_arp_rec", "shadow_led1", "shadow_led2"}},
         },
         {}},
        // The blue art.
        {"MrvIPadBlue", "Blue", nullptr,
         {
            {"color",
             {
                "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor", "EnvelopeSegmentColor", "PianoBackColor",
                "PianoKeyHighlighted", "PianoKeyPressed", "SkinBankColor", "VolumeMeterBackColor",
                "VolumeMeterEndColor", "VolumeMeterStartColor"
             }},
            {"image",
             {
                "2_arrowdown", "ArrowDown", "Mrv_iPad_background", "add", "bg_browser", "browse", "btn_about",
                "btn_arp_rec", "btn_expand", "btn_fill", "btn_fx_bypass", "btn_hold", "btn_led", "btn_lfo_1",
                "btn_lfo_2", "btn_octave_dec", "btn_octave_inc", "btn_settings", "btn_velocity", "btnacid",
                "btnbipolar", "btnboost", "btndrag2", "btnfree", "btnredo", "btnsave", "btnsync", "btnundo",
                "facebook", "keya", "keya#", "keyb", "keyc", "keyc#", "keyd", "keyd#", "keye", "keyf", "keyf#",
                "keyg", "keyg#", "knob_big", "play", "record", "rewind", "slider_knob", "soundcloud", "tab1", "tab2",
                "tab3", "tab_attributes", "tab_modmatrix", "tabfilter1", "tabfilter2", "tabosc1", "tabosc2",
                "tarvexexpansion", "twitter", "vumeter", "wheel_vertical", "white303_32", "white303_48", "youtube",
                "zoom"
             }},
            {"style",
             {
                "BrowserLabel2", "ButtonOff3", "ButtonOffFx", "ButtonOffTab", "ButtonOn2Bold", "ButtonOn3",
                "ButtonOnFx", "ButtonOnTab", "BypassRec", "ComboboxGray New Copy", "ComboboxLCD",
                "DialogButtonOn2 New Copy", "DialogLabel", "DialogLabelSmall", "DialogTextbox2",
                "DialogTextboxMultiline", "DialogTransparent", "KeyboardText", "ModSourceDraggedSmaller New Copy",
                "ModSourceNormalSmaller New Copy", "ModSourceSelectedSmaller New Copy", "ParameterCenterSmall",
                "ParameterLabelSml", "ParameterLeft", "ParameterLeftSmall", "ParameterWhiteSmaller", "PresetMenuOff",
                "PresetMenuOn", "RoutingOff", "RoutingOn", "Section2", "Section2Transparent", "Section3",
                "Section3Header", "Section4", "SectionModMatrix", "TabTextNormal", "Textbox2", "TextboxCenter",
                "TextboxCenterDisabled", "Transparent", "osc view", "productBackground"
             }},
         },
         {}},
        {"MrvIPadBlueProAU3", "Blue", nullptr,
         {
            {"color",
             {
                "DialogBackColorLight", "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor",
                "EnvelopeSegmentColor", "PianoBackColor", "PianoKeyHighlighted", "PianoKeyPressed",
                "VolumeMeterBackColor", "VolumeMeterEndColor", "VolumeMeterStartColor"
             }},
            {"image",
             {
                "2_bg_au_pro3", "2_btn_arp_au", "2_btn_browse_au", "2_btn_led", "2_btn_redo_au", "2_btn_save_au",
                "2_btn_synth_au", "2_btn_undo_au", "2_btnfree", "2_knob_big", "2_slider_knob", "2_vumeter",
                "2_white303_32", "2_white303_48", "btn_lfo_1", "btn_lfo_2", "btnacid", "btnbipolar", "btnboost",
                "btnsync", "facebook", "keya", "keya#", "keyb", "keyc", "keyc#", "keyd", "keyd#", "keye", "keyf",
                "keyf#", "keyg", "keyg#", "locked", "soundcloud", "twitter", "vumeter", "wheel_vertical", "youtube"
             }},
            {"style",
             {
                "BrowserBgn", "ButtonOff3", "ButtonOffTab", "ButtonOn3", "ButtonOnTab", "BypassRec", "ComboboxGray",
                "ContainerBottom", "ContainerTop", "DialogLabel", "Osc View", "ParameterLeft", "ParameterLeftWhite",
                "ParameterSml", "ParameterWhite", "Section3Header"
             }},
         },
         {}},
        {"MrvIPadBlueProAU4", "Blue", nullptr,
         {
            {"color",
             {
                "DialogBackColorLight", "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor",
                "EnvelopeSegmentColor", "PianoBackColor", "PianoKeyHighlighted", "PianoKeyPressed", "SkinBankColor",
                "VolumeMeterBackColor", "VolumeMeterEndColor", "VolumeMeterStartColor"
             }},
            {"image",
             {
                "2_arrowdown", "2_bg_au4", "2_bg_au4a", "2_bg_au4b", "2_bg_browser_au4", "2_btn_browse_au",
                "2_btn_lfo_1", "2_btn_lfo_2", "2_btn_octave_dec", "2_btn_octave_inc", "2_btn_redo_au",
                "2_btn_save_au", "2_btn_undo_au", "2_btnacid", "2_btnbipolar", "2_btnboost", "2_btnfree",
                "2_btnsync", "2_knob_big", "2_slider_knob", "2_tab1", "2_tab2", "2_tab3", "2_tabfilter1",
                "2_tabfilter2", "2_tabosc1", "2_tabosc2", "2_vumeter", "2_white303_32", "btn_led", "zoom"
             }},
            {"style",
             {
                "ButtonOn2Bold", "BypassRec New Copy", "ComboboxGray New Copy", "DialogLabel", "DialogLabelSmall",
                "ModMatrixBackground", "Osc View", "ParameterCenter", "ParameterCenterSml", "ParameterLeft",
                "ParameterLeftWhite", "ParameterWhite", "PresetMenuOff", "PresetMenuOn", "Section3",
                "Section3Header"
             }},
         },
         {}},
        {"MrvIPadBlueProAU5", "Blue", "MrvIPadBlueProAU4",
         {
            {"image", {"2_arrowdownlight", "2_bg_au_pro5", "2_btn_led", "2_white303_48", "btn_arp_rec"}},
            {"style", {"BrowserBgn", "ContainerTop"}},
         },
         {
            {"color", {"PianoBackColor", "PianoKeyHighlighted", "PianoKeyPressed", "SkinBankColor"}},
            {"image", {"2_bg_au4", "2_bg_au4a", "2_bg_au4b", "2_bg_browser_au4", "btn_led"}},
         }},
        {"MrvIPadBlueProAU7", "Blue", nullptr,
         {
            {"color",
             {
                "DialogBackColorLight", "EnvelopeLoopStageBackColor", "EnvelopeLoopStageLineColor",
                "EnvelopeSegmentColor", "PianoBackColor", "PianoKeyHighlighted", "PianoKeyPressed",
                "VolumeMeterBackColor", "VolumeMeterEndColor", "VolumeMeterStartColor"
             }},
            {"image",
             {
                "2_arrowdown", "2_btn_led", "2_btn_octave_dec", "2_btn_octave_inc", "2_btn_redo_au", "2_btn_save_au",
                "2_btn_synth_au", "2_btn_undo_au", "2_btnfree", "2_knob_big", "2_slider_knob", "2_tab1", "2_tab2",
                "2_tab3", "2_tabfilter1", "2_tabfilter2", "2_tabosc1", "2_tabosc2", "2_vumeter", "2_white303_32",
                "2_white303_48", "bgn_au_pro7", "btn_lfo_1", "btn_lfo_2", "btnacid", "btnbipolar", "btnboost",
                "btndrag2", "btnsync", "keya", "keya#", "keyb", "keyc", "keyc#", "keyd", "keyd#", "keye", "keyf",
                "keyf#", "keyg", "keyg#", "wheel_vertical", "wheel_vertical_sml", "zoom"
             }},
            {"style",
             {
                "BrowserBgn", "ButtonOff3", "ButtonOn2Bold", "ButtonOn3", "BypassRec", "BypassRec New Copy",
                "ComboboxGray New Copy", "ContainerTop", "DialogLabelSmall", "ModMatrixBackground",
                "ModSourceDraggedSmaller New Copy", "ModSourceNormalSmaller New Copy",
                "ModSourceSelectedSmaller New Copy", "Osc View", "ParameterCenter", "ParameterLeft",
                "ParameterLeftWhite", "ParameterSml", "ParameterWhite", "ParameterWhiteSmaller", "PresetMenuOff",
                "PresetMenuOn", "Section Label", "Section3", "Section3Header"
             }},
         },
         {}},
        // The iPhone skins.
        {"MrvIPhone678", "IPhone", nullptr,
         {
            {"image",
             {
                "browse", "btndrag2", "btnredo", "btnsave", "btnundo", "keya", "keya#", "keyb", "keyc", "keyc#",
                "keyd", "keyd#", "keye", "keyf", "keyf#", "keyg", "keyg#", "knob_big_shadow", "knob_sml_shadow",
                "move_down", "move_up", "mrv_iphone8_background", "play", "record", "remove", "rewind",
                "shadow_btn1", "shadow_btn_lfo", "tarvexexpansion", "wheel_vertical_copy"
             }},
            {"style",
             {
                "BrowserLabel", "ButtonOffPanic", "ComboboxGray", "DialogButtonOn2", "DialogTextboxMultiline",
                "DialogTransparent New Copy", "ListboxFavouritetem", "ModSourceDraggedSmaller",
                "ModSourceNormalSmaller", "ModSourceSelectedSmaller", "Parameter1 New Copy"
             }},
         },
         {}},
        {"MrvIPhone678Plus", "IPhone", "MrvIPhone678",
         {
            {"image", {"mrv_iphone8p_background", "wheel_vertical_larger"}},
         },
         {
            {"image", {"mrv_iphone8_background", "wheel_vertical_copy"}},
         }},
        {"MrvIPhoneX", "IPhone", "MrvIPhone678",
         {
            {"image", {"mrv_iphone10_background"}},
            {"style", {"Parameter1"}},
         },
         {
            {"image", {"mrv_iphone8_background"}},
            {"style", {"Parameter1 New Copy"}},
         }},
        {"MrvIPhone11XR", "IPhone", "MrvIPhone678Plus",
         {
            {"image", {"btnfree", "mrv_iphone11_background"}},
            {"style", {"ButtonOffPanic New Copy", "Parameter1"}},
         },
         {
            {"image", {"mrv_iphone8p_background"}},
            {"style", {"ButtonOffPanic", "Parameter1 New Copy"}},
         }},
        {"MrvIPhone678AU", "IPhone", nullptr,
         {
            {"image", {"mrv_iphone8au_background"}},
            {"style", {"BrowserLabel", "ButtonOffPanic", "ComboboxGray", "ListboxFavouritetem", "Parameter1 New Copy"}},
         },
         {}},
    };
    return skins;
}
// clang-format on

inline const std::vector<std::string>& NamesOf(const SNames& names, const std::string& kind) {
    // An empty list that outlives the call. The function returns a reference, so a kind that the
    // map lacks needs a lasting object to refer to; a temporary would be gone before the caller
    // read it.
    static const std::vector<std::string> kNone;
    // Uses find because the map is const and operator[] would have to insert a missing kind. A
    // misspelt kind therefore gives an empty list and no failure.
    auto it = names.find(kind);
    return it == names.end() ? kNone : it->second;
}

// Null means the table has no such row, and the caller has to test for it before reading through
// the pointer.
inline const SFamilyNames* FamilyNamed(const std::string& family) {
    for (const SFamilyNames& f : Families()) {
        // One side is a std::string, so this compares the characters and not the addresses of the
        // two names.
        if (family == f.family) return &f;
    }
    return nullptr;
}

// Works as FamilyNamed does, over the table of skins: the first row with exactly this name, or
// null.
inline const SSkinNames* SkinNamed(const std::string& skin) {
    for (const SSkinNames& s : Skins()) {
        if (skin == s.skin) return &s;
    }
    return nullptr;
}

// The names a palette of the table registers of a kind, sorted.
inline std::vector<std::string> PaletteNames(const std::string& family, const std::string& kind) {
    const SFamilyNames* f = FamilyNamed(family);
    if (f == nullptr) {
        // ADD_FAILURE records the failure and carries on, which suits a function that returns a
        // value; GoogleTest's fatal checks can only be used in functions returning void. The empty
        // list then lets the calling test run on to its own checks.
        ADD_FAILURE() << family << " is not in the table of palettes";
        return {};
    }
    // A copy, since the names of the used rows are appended to it and the table must stay as it
    // is.
    std::vector<std::string> names = NamesOf(f->names, kind);
    for (const char* used : f->uses) {
        // Kept in a local so that begin and end below come from the same vector; two separate
        // calls would give iterators into two different ones. For "Metallic" and "image" the loop
        // adds 6 names from Shared and 11 from MetallicArt to the row's own 12, making 29.
        const std::vector<std::string> more = PaletteNames(used, kind);
        names.insert(names.end(), more.begin(), more.end());
    }
    // Each used list arrives sorted, but joining them breaks the order. For "Blue" and "image",
    // "erase" from Shared comes after "remove" from Blue until this sort.
    return Sorted(names);
}

// What a skin of the table registers of a kind beyond its family's palette, sorted.
inline std::vector<std::string> OwnNames(const std::string& skin, const std::string& kind) {
    // Looked up again at each step of a like chain, so a like that names no row is reported here
    // under its own name.
    const SSkinNames* s = SkinNamed(skin);
    if (s == nullptr) {
        ADD_FAILURE() << skin << " is not in the table of skins";
        return {};
    }
    // The test for null comes first because a std::string cannot be made from a null pointer. The
    // recursive call returns like's finished list, with its own drops and additions applied. For
    // MrvIPhone11XR's images, MrvIPhone678 gives 30, MrvIPhone678Plus drops 2 and adds 2, and
    // MrvIPhone11XR drops 1 and adds 2, ending at 31.
    std::vector<std::string> names = s->like != nullptr ? OwnNames(s->like, kind) : std::vector<std::string>{};
    // Drops are handled before additions so that each is checked against inherited names alone;
    // the other way round, a stale drop could be hidden by a name the skin adds itself. A kind may
    // be dropped without any added: MrvIPadBlueProAU5 takes 11 colors from MrvIPadBlueProAU4,
    // drops 4 and is left with 7.
    for (const std::string& gone : NamesOf(s->dropped, kind)) {
        auto at = std::find(names.begin(), names.end(), gone);
        // Catches a drop left behind after the name was removed from like's row or moved into the
        // palette. With no like the inherited list is empty, so any drop fails.
        EXPECT_NE(at, names.end()) << skin << " drops " << gone << ", which it does not have from "
                                   << (s->like != nullptr ? s->like : "another skin");
        // EXPECT_NE does not stop the function, so the test is repeated here: erasing at end() is
        // undefined behavior. Only one occurrence is removed.
        if (at != names.end()) names.erase(at);
    }
    const std::vector<std::string>& added = NamesOf(s->added, kind);
    names.insert(names.end(), added.begin(), added.end());
    return Sorted(names);
}

// Every name a skin of the table registers of a kind, sorted as the registry holds them: its
// family's palette and its own.
inline std::vector<std::string> RegisteredNames(const std::string& skin, const std::string& kind) {
    const SSkinNames* s = SkinNamed(skin);
    // Checked here as well as in OwnNames, because the family is read through the pointer first.
    // Returning now also means an unknown skin is reported once and not twice.
    if (s == nullptr) {
        ADD_FAILURE() << skin << " is not in the table of skins";
        return {};
    }
    // The palette comes from the skin's own row, and like plays no part in it. For MrvIPadProAU5
    // and "image" that is Metallic's 29 names; OwnNames then gives 7, of which 4 come from
    // MrvIPadProAU4 and 3 are added, so 36 are expected.
    std::vector<std::string> names = PaletteNames(s->family, kind);
    const std::vector<std::string> own = OwnNames(skin, kind);
    names.insert(names.end(), own.begin(), own.end());
    // Both parts are sorted already, but the joined list is not. A name found in both would stay
    // in twice as far as this join goes, so a test comparing whole lists depends on palette and
    // own names being kept apart.
    return Sorted(names);
}

}  // namespace skintest
