// The mark of a file in a cloud snapshot: how it compares with the previous snapshot, or which job was queued for it.
#pragma once

#include <cstdint>

enum eFileStatus : int32_t {
    eFileStatusUnchanged = 0,
    eFileStatusChanged = 1,
    eFileStatusNew = 2,
    eFileStatusDeleted = 3,
    eFileStatusUploadQueued = 5,
    eFileStatusDownloadQueued = 6,
    eFileStatusDeleteQueued = 7,
};
