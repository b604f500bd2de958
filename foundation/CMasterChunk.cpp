// The definition of all parameters of a preset, whose positions are the internal parameter indexes.
#include "foundation/CMasterChunk.h"

#include "foundation/CChunkInstance.h"

CMasterChunk::CMasterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element)
    : CParameterChunk(metadata, element, true) {}

void CMasterChunk::InitializeParameterGroups() { CParameterChunk::InitializeParameterGroups(); }

void CMasterChunk::InitializeParameters() { CParameterChunk::InitializeParameters(); }

CChunkInstance* CMasterChunk::CreateChunkInstance() { return new CChunkInstance(this, nullptr, "", "", 0, 0, -1); }
