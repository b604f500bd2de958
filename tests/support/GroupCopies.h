// The group copies live with the parameter definitions, which the tests of a process share once
// they are loaded: a fixture forgets them so that each test starts with nothing copied.
#pragma once

#include "foundation/CChunkInstance.h"
#include "foundation/CParameterChunk.h"

namespace testsupport {

// Forgets the copy of the group's definition and of every definition below it.
inline void ForgetGroupCopies(CChunkInstance* group) {
    if (group == nullptr) return;
    if (CParameterChunk* definition = group->GetChunkDefinition()) {
        definition->SetCopied(false);
        definition->SetCopySource(0);
    }
    for (int i = 0; i < group->GetNumberOfSubChunks(); ++i) ForgetGroupCopies(group->GetSubChunk(i));
}

}  // namespace testsupport
