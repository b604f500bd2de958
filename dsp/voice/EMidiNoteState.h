// The life states of a module's note: playing, released, ended and handed over to the voice's other graph.
#pragma once

enum EMidiNoteState {
    eMidiNotePlaying = 0,
    eMidiNoteReleased = 1,
    eMidiNoteEnded = 2,
    eMidiNoteHandedOver = 3,
};
