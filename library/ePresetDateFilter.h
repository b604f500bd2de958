// The browser's date filter: how recently a listed preset must have changed.
#pragma once

// The browser's date menu offers the values 0 to 9 (hence the fixed underlying type); 4 to 9 set
// no limit, like 0.
enum ePresetDateFilter : int {
    ePresetDateFilterNone = 0,
    ePresetDateFilterLastDay = 1,
    ePresetDateFilterLastWeek = 2,
    ePresetDateFilterLastMonth = 3,
};
