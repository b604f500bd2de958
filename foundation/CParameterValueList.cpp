// A named list of the choices of a discrete parameter, read from the metadata or filled from the engine's current data.
#include "foundation/CParameterValueList.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>

#include "foundation/CCommonHelpers.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"

namespace {

// Builds the elements of a list in one of two ways. A static list copies its children from the XML
// and splits a suffix off the shown text at this two-character marker. A dynamic list is filled by
// PopulateList, which picks the source by the list's name and asks CPresetEngineServices for the
// data. In both cases m_nNumberOfElements is set last, once m_Elements is complete.
const char kSuffixMarker[] = "\\%";

}  // namespace

CParameterValueList::CParameterValueList(const tinyxml2::XMLElement* element, CMidiSynthEngine* engine)
    : m_nDynamic(0), m_nNumber(0), m_nNumberOfElements(0), m_pEngine(engine) {
    // Set before the null check, so that a list made without an element still has a valid, empty
    // name.
    m_strName[0] = '\0';
    if (element == nullptr) {
        return;
    }
    m_nNumber = element->IntAttribute("index", 0);
    CStringHelpers::CopyBounded(m_strName, element->Attribute("id"), sizeof(m_strName) - 1);
    const char* dynamic = element->Attribute("dynamic");
    // Exactly "true" makes a list dynamic; any other spelling is read as a static list. The name
    // must already be copied here, since PopulateList chooses by it.
    if (dynamic != nullptr && std::strcmp(dynamic, "true") == 0) {
        m_nDynamic = 1;
        PopulateList();
        return;
    }

    int count = GetChildrenCount(element);
    // The two voice lists are cut to what the platform offers. With six children,
    // "SynthNumberOfVoices" keeps the first four on an iPad and the first two elsewhere, so the
    // children have to stand in ascending order of preference for the cut to make sense.
    const bool iPad = CCommonHelpers::GetOSPlatform() == ePlatformiPad;
    if (std::strcmp(m_strName, "SynthNumberOfVoices") == 0) {
        count = iPad ? 4 : 2;
    } else if (std::strcmp(m_strName, "GlobalNumberOfVoices") == 0) {
        count = iPad ? 5 : 3;
    }

    m_Elements.reserve(static_cast<size_t>(count > 0 ? count : 0));
    // Stops at the end of the children or at count, whichever comes first, so a fixed count above
    // the number of children does no harm.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement();
         child != nullptr && static_cast<int>(m_Elements.size()) < count; child = child->NextSiblingElement()) {
        SParameterValueListElement item{};
        item.value = child->IntAttribute("index", 0);
        CStringHelpers::CopyBounded(item.text, child->Attribute("text"), 31);
        // text keeps the marker and what follows it, while displayText is cut there. "Low\%LP"
        // gives the text "Low\%LP", the displayText "Low" and the suffix "LP".
        std::memcpy(item.displayText, item.text, sizeof(item.text));
        if (char* marker = std::strstr(item.displayText, kSuffixMarker)) {
            CStringHelpers::CopyBounded(item.suffix, marker + 2, 15);
            *marker = '\0';
        }
        const char* separator = child->Attribute("separator");
        item.separatorAfter = separator != nullptr && std::strcmp(separator, "true") == 0;
        CStringHelpers::CopyBounded(item.menu, child->Attribute("menu"), 31);
        m_Elements.push_back(item);
    }
    m_nNumberOfElements = static_cast<int32_t>(m_Elements.size());
}

// Appends one element of a dynamic list. The suffix comes as its own argument, so the text is not
// searched for the marker and displayText equals it. maxText limits both text and menu.
void CParameterValueList::AddElement(int value, const char* text, const char* menu, const char* suffix, bool separator,
                                     int maxText) {
    SParameterValueListElement item{};
    item.value = value;
    CStringHelpers::CopyBounded(item.text, text, static_cast<size_t>(maxText));
    std::memcpy(item.displayText, item.text, sizeof(item.text));
    CStringHelpers::CopyBounded(item.menu, menu, static_cast<size_t>(maxText));
    CStringHelpers::CopyBounded(item.suffix, suffix, sizeof(item.suffix) - 1);
    item.separatorAfter = separator;
    m_Elements.push_back(item);
}

// Clearing the vector invalidates pointers obtained from GetElement. The element count reads 0
// until the rebuild is finished.
void CParameterValueList::PopulateList() {
    m_Elements.clear();
    m_nNumberOfElements = 0;
    CPresetEngineServices* services = CPresetEngineServices::Get();
    CMidiSynthEngine* engine = m_pEngine;

    // firstValue shifts the values when a fixed entry stands in front: in "GlobalSkin" value 0 is
    // "Preset", so skin 0 gets value 1.
    auto addSkins = [&](int firstValue) {
        const int count = services->GetNumberOfSkins(engine);
        for (int j = 0; j < count; ++j) {
            const char* skinName = services->GetSkinName(engine, j);
            if (skinName == nullptr) {
                skinName = "";
            }
            char suffix[128];
            if (const char* cut = std::strstr(skinName, " Skin")) {
                // Prints the part before " Skin" and the scale: "Blue Skin" at scale 100 has cut -
                // skinName = 4 and becomes "Blue-100%".
                std::snprintf(suffix, sizeof(suffix), "%.*s-%d%%", static_cast<int>(cut - skinName), skinName,
                              services->GetSkinScale(engine, j));
            } else {
                CStringHelpers::CopyBounded(suffix, skinName, sizeof(suffix) - 1);
            }
            AddElement(firstValue + j, services->GetSkinFullName(engine, j), skinName, suffix, false, 31);
        }
    };
    auto addScales = [&](int firstValue) {
        const int count = services->GetNumberOfScalaScales(engine);
        for (int j = 0; j < count; ++j) {
            // Each scale is loaded before its name and group are asked for; keep this order.
            services->LoadScalaScale(engine, j);
            AddElement(firstValue + j, services->GetScalaScaleName(engine, j), services->GetScalaScaleGroup(engine, j),
                       "", false, 63);
        }
    };

    if (std::strcmp(m_strName, "KeyboardScale") == 0) {
        const int count = services->GetNumberOfKeyboardScales(engine);
        for (int i = 0; i < count; ++i) {
            // Entry 0 has a fixed name in place of the engine's. It is added inside the loop, so
            // an engine that reports no scales gives an empty list.
            if (i == 0) {
                AddElement(0, "Chromatic", "", "", true, 31);
            } else {
                AddElement(i, services->GetKeyboardScaleName(engine, i), services->GetKeyboardScaleGroup(engine, i), "",
                           true, 63);
            }
        }
    } else if (std::strcmp(m_strName, "ProductTag") == 0) {
        // Value 0 stands for no filter, so tag j has the value j + 1 and a reader subtracts 1 to
        // get back to the tag.
        AddElement(0, "(Show all)", "", "", true, 31);
        const int count = services->GetNumberOfProductTags(engine);
        for (int j = 0; j < count; ++j) {
            AddElement(j + 1, services->GetProductTag(engine, j), "", "", false, 31);
        }
    } else if (std::strcmp(m_strName, "HissNoiseType") == 0) {
        const int count = services->GetNumberOfHissNoiseModels(engine);
        for (int j = 0; j < count; ++j) {
            AddElement(j, services->GetHissNoiseModelName(engine, j), "", "", false, 31);
        }
    } else if (std::strcmp(m_strName, "PresetSkin") == 0) {
        addSkins(0);
    } else if (std::strcmp(m_strName, "GlobalSkin") == 0) {
        AddElement(0, "Preset", "", "", true, 31);
        addSkins(1);
    } else if (std::strcmp(m_strName, "PresetScale") == 0) {
        addScales(0);
    } else if (std::strcmp(m_strName, "GlobalScale") == 0) {
        AddElement(0, "Preset", "", "", true, 31);
        addScales(1);
    }
    m_nNumberOfElements = static_cast<int32_t>(m_Elements.size());
}
