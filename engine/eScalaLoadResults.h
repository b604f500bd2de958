// The outcome of reading a Scala scale or keyboard-mapping file.
#pragma once

// Why a scale or keyboard-mapping file was not loaded.
enum eScalaLoadResults {
    eScalaLoadOK = 0,
    eScalaLoadCannotRead = 1,             // the file is missing or cannot be opened
    eScalaLoadNoDegrees = 2,              // the degree count is 0 or negative
    eScalaLoadBadDegree = 3,              // a degree is not a number, a ratio of positive numbers, or is out of range
    eScalaLoadBadMapSize = 4,             // keyboard mapping: map size negative or missing
    eScalaLoadTooManyMappingEntries = 5,  // keyboard mapping: more entries than the mapping table holds
    eScalaLoadBadMappingEntry = 6,        // keyboard mapping: an entry neither "x" nor a degree 0 to the count
    eScalaLoadBadKeyboardMapping = 7,     // keyboard mapping: header lines missing or middle key outside 0..127
    eScalaLoadBadReference = 8,           // keyboard mapping: reference key outside 0..127 or frequency not positive
    eScalaLoadBadFormalOctave = 9,        // keyboard mapping: formal octave degree negative or beyond the count
    eScalaLoadNotRegular = 10,            // a named pipe, a device or a folder: never opened for reading
    eScalaLoadTooLarge = 11,              // larger than any scale file (CUserFile::kMaxScaleBytes): never read
    eScalaLoadMappingNotRegular = 12,     // keyboard mapping: a named pipe, a device or a folder
    eScalaLoadMappingTooLarge = 13,       // keyboard mapping: larger than any mapping file
    eScalaLoadTooFewDegrees = 14,         // fewer degree lines than the count promises
};
