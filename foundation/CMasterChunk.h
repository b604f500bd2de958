// The definition of all parameters of a preset, whose positions are the internal parameter indexes.
#pragma once

#include "foundation/CParameterChunk.h"

class CChunkInstance;

class CMasterChunk : public CParameterChunk {
public:
    // Read from the "Parameters" section: named "Master", without category, path, tags or copy
    // buffer.
    CMasterChunk(CParameterMetadata* metadata, const tinyxml2::XMLElement* element);
    ~CMasterChunk() override = default;

    void InitializeParameterGroups() override;
    void InitializeParameters() override;

    // A new root instance of the whole group tree; the caller owns it.
    CChunkInstance* CreateChunkInstance();
};
