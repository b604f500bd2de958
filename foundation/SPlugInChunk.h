// The 56-byte header of a preset chunk; the tagged entries follow it in the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/FourCC.h"

// A chunk is this header followed by the body: the entry marker 01 01 01 01 at offset 56 and
// the entries after it (KWChunkDataParser). The struct only describes the header; a chunk is
// always handled through a buffer of at least the bytes it holds.
struct SPlugInChunk {
    static constexpr int32_t kHeaderSize = 56;
    static constexpr int32_t kMaxNameLength = 31;

    int32_t m_nSize;         // total size in bytes, header included
    int32_t m_nVersion;      // format version, written as 1
    int32_t m_nMakerCode;    // "drvo"
    int32_t m_nProductCode;  // "tv1p"
    int32_t m_nChunkType;    // "tv1t" for a preset, "tvpp" for a partial preset
    int32_t m_nChunkId;      // "elck"
    uint8_t m_nNameLength;   // 0 to 31
    char m_szName[31];       // m_nNameLength bytes of the name, no terminator, zeros after it

    // The body that follows the header in the chunk's buffer.
    uint8_t* GetBody() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    const uint8_t* GetBody() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }
};

static_assert(sizeof(SPlugInChunk) == SPlugInChunk::kHeaderSize);
static_assert(offsetof(SPlugInChunk, m_nChunkId) == 20);
static_assert(offsetof(SPlugInChunk, m_nNameLength) == 24);
static_assert(offsetof(SPlugInChunk, m_szName) == 25);
