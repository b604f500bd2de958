// Null-safe reads of an XML element's text and children.
#pragma once

#include <tinyxml2.h>

// The bucket's listings and the product catalogues leave elements out as often as they leave them
// empty; both read as empty here, so a reader never tests for null before it compares.
namespace xmltext {

inline const char* TextOf(const tinyxml2::XMLElement* element) {
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

inline const tinyxml2::XMLElement* ChildAt(const tinyxml2::XMLElement* element, int index) {
    const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr;
    for (int i = 0; child && i < index; ++i) child = child->NextSiblingElement();
    return child;
}

}  // namespace xmltext
