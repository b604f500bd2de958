// A named list of the choices of a discrete parameter, read from the metadata or filled from the engine's current data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/SParameterValueListElement.h"

namespace tinyxml2 {
class XMLElement;
}

class CMidiSynthEngine;

class CParameterValueList {
public:
    // Reads one list element of the "ParameterValueLists" section. A dynamic list ignores its
    // child elements and is filled at once by PopulateList.
    CParameterValueList(const tinyxml2::XMLElement* element, CMidiSynthEngine* engine);
    ~CParameterValueList() = default;
    CParameterValueList(const CParameterValueList&) = delete;
    CParameterValueList& operator=(const CParameterValueList&) = delete;

    // Rebuilds a list from the engine's current data according to its name ("KeyboardScale",
    // "ProductTag", "HissNoiseType", "PresetSkin", "GlobalSkin", "PresetScale",
    // "GlobalScale"); any other name leaves the list empty. No lock: a reader must not keep an
    // element across a rebuild.
    void PopulateList();

    const char* GetName() const { return m_strName; }
    bool IsDynamic() const { return m_nDynamic != 0; }
    int GetNumber() const { return m_nNumber; }
    int GetNumberOfElements() const { return m_nNumberOfElements; }
    // No range check.
    SParameterValueListElement* GetElement(int index) { return &m_Elements[static_cast<size_t>(index)]; }
    const SParameterValueListElement* GetElement(int index) const { return &m_Elements[static_cast<size_t>(index)]; }

private:
    void AddElement(int value, const char* text, const char* menu, const char* suffix, bool separator, int maxText);

    char m_strName[64];
    int32_t m_nDynamic;
    int32_t m_nNumber;
    int32_t m_nNumberOfElements;
    std::vector<SParameterValueListElement> m_Elements;
    CMidiSynthEngine* m_pEngine;  // not owned
};
