// One choice of a parameter's value list: the value it stands for and how menus show it.
#pragma once

#include <cstdint>

struct SParameterValueListElement {
    int32_t value;
    // The full text, including any "\%" marker and what follows it.
    char text[64];
    // The text before "\%", shown in menus.
    char displayText[64];
    // The text after "\%", else empty.
    char suffix[32];
    // The sub-menu the element is listed under; empty for the top level.
    char menu[64];
    bool separatorAfter;
};
