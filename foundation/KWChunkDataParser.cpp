// The preset chunk codec: a table of tagged key/value entries read from and written to chunks.
#include "foundation/KWChunkDataParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/CUserFile.h"

namespace {

// Opens every body the codec writes and is required by LoadChunk before it decodes anything; it
// takes four bytes, which is why both the writer and DecodeEntries start their positions at 4.
constexpr uint8_t kEntryMarker[4] = {1, 1, 1, 1};

// Entry buffers grow in steps of 32 bytes.
int32_t BufferStep(int32_t bytes) {
    // An empty value still gets a real 32-byte buffer. Above that, 32 bytes stay 32 and 33 become
    // 64.
    if (bytes <= 0) return 32;
    return ((bytes + 31) / 32) * 32;
}

int16_t ReadNativeInt16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int32_t ReadInt32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The copy through memcpy matters here: value fields start on multiples of 4 in the body, not of
// 8, so a direct int64 access could be misaligned.
int64_t ReadInt64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The integer part of a float, with values that no int64 holds brought into range.
int64_t FloatToInteger(float f) {
    // NaN and both infinities become 0; casting them to an integer would be undefined behaviour.
    if (!std::isfinite(f)) return 0;
    // As a float this limit is the largest value below 2^63, so 2^63 itself, which the cast could
    // not represent, is already caught here.
    if (f >= 9.2233715e18f) return INT64_MAX;
    if (f <= -9.2233715e18f) return INT64_MIN;
    return static_cast<int64_t>(f);
}

// The one place that decides which types can be written. A 0 makes GetChunkDataSize and
// GetChunkData skip the entry, so double, float, int32 and unknown entries read from a chunk are
// tabled but not written back.
char LetterOf(int32_t type) {
    switch (type) {
        case eChunkEntryInt16: return 's';
        case eChunkEntryInt64: return 'i';
        case eChunkEntryChar: return 'c';
        case eChunkEntryBinary: return 'b';
        default: return 0;
    }
}

// Size of the value field the codec writes for an entry; 0 for types it does not write.
int32_t WrittenValueSize(int32_t type, int64_t value) {
    switch (type) {
        case eChunkEntryInt16: return 4;
        case eChunkEntryInt64: return 8;
        case eChunkEntryChar:
        // A 2-byte length plus the data, rounded up to a multiple of 4: 5 data bytes need 7 and
        // take (5 + 5) & ~3 = 8, and an empty value takes 4.
        case eChunkEntryBinary: return static_cast<int32_t>((value + 5) & ~int64_t{3});
        default: return 0;
    }
}

// Room for one more element, growing geometrically.
template <typename T>
void ReserveOneMore(std::vector<T>& v) {
    // Once this has run for a vector, the next push_back on it cannot allocate and so cannot
    // throw; EnterEntry depends on that to keep its parallel vectors equally long.
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.capacity() * 2));
}

// Leaves the stream at its start again, because LoadChunkFromFile reads the header straight
// afterwards.
bool ReadFileSize(FILE* file, int64_t* size) {
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    off_t end = ftello(file);
    if (end < 0 || fseeko(file, 0, SEEK_SET) != 0) return false;
    *size = end;
    return true;
}

}  // namespace

// The maker code, product code table and chunk id set here are what LoadChunkFromFile compares a
// file's header with. Only the first m_nNumberOfProductCodes slots of the table are compared.
KWChunkDataParser::KWChunkDataParser()
    : m_nMakerCode(MakeFourCC("drvo")),
      m_nNumberOfProductCodes(1),
      m_nProductCodes{MakeFourCC("tv1p"), 0, 0, 0},
      m_nChunkType(MakeFourCC("tv1t")),
      m_nChunkId(MakeFourCC("elck")) {
    m_pChunkBuffer = std::make_unique<uint8_t[]>(kInitialBufferSize);
    m_nChunkBufferCapacity = kInitialBufferSize;
}

KWChunkDataParser::~KWChunkDataParser() { Clear(false); }

// Empties the index, the parallel vectors and the buffers together, since each refers to the
// others by position. The chunk buffer is left alone: LoadChunk clears first and then decodes from
// bytes that may lie in that buffer. The argument has no effect.
void KWChunkDataParser::Clear(bool) {
    m_KeyIndex.clear();
    m_Keys.clear();
    m_Values.clear();
    m_Types.clear();
    m_CharSlots.clear();
    m_CharBuffers.clear();
    m_BinarySlots.clear();
    m_BinaryBuffers.clear();
    m_nVersion = 1;
    m_nDataSize = 0;
}

// The result is the position shared by m_Keys, m_Values, m_Types and the two slot vectors, or -1
// for an absent key.
int32_t KWChunkDataParser::FindEntry(std::string_view key) const {
    auto it = m_KeyIndex.find(key);
    return it == m_KeyIndex.end() ? -1 : it->second;
}

// Replaces the whole content, so nothing is carried over when the buffer grows. A buffer that is
// large enough is reused, and a failed allocation leaves the old one in place.
void KWChunkDataParser::StoreInBuffer(SEntryBuffer& buffer, const uint8_t* data, int32_t length, bool terminate) {
    // The terminator counts towards the size: a text of 31 characters fits in 32 bytes, one of 32
    // characters needs 64.
    int32_t needed = BufferStep(terminate ? length + 1 : length);
    if (!buffer.m_pData || buffer.m_nCapacity < needed) {
        buffer.m_pData = std::make_unique<uint8_t[]>(needed);
        buffer.m_nCapacity = needed;
    }
    if (length > 0) std::memcpy(buffer.m_pData.get(), data, length);
    if (terminate) buffer.m_pData[length] = 0;
}

// Keeps one entry per key. A new key gets a place at the end of all parallel vectors; a known key
// keeps its place and the type it was first entered with. For text and binary entries the value
// must equal the length of the data.
void KWChunkDataParser::EnterEntry(std::string_view key, int32_t type, int64_t value, const uint8_t* data,
                                   int32_t length) {
    const bool isChar = type == eChunkEntryChar;
    const bool isBinary = type == eChunkEntryBinary;
    int32_t index = FindEntry(key);
    if (index < 0) {
        // Everything that allocates happens before the table changes, so a failed allocation
        // leaves the table as it was.
        SEntryBuffer buffer;
        if (isChar || isBinary) StoreInBuffer(buffer, data, length, isChar);
        std::string keyCopy(key);
        ReserveOneMore(m_Keys);
        ReserveOneMore(m_Values);
        ReserveOneMore(m_Types);
        ReserveOneMore(m_CharSlots);
        ReserveOneMore(m_BinarySlots);
        ReserveOneMore(m_CharBuffers);
        ReserveOneMore(m_BinaryBuffers);
        index = static_cast<int32_t>(m_Keys.size());
        // This is the last step that can allocate, so it has to come before the push_backs: if it
        // throws, the vectors are still all of the same length.
        m_KeyIndex.emplace(keyCopy, index);
        m_Keys.push_back(std::move(keyCopy));
        m_Values.push_back(value);
        m_Types.push_back(type);
        // The slot is the buffer's position among the text buffers only, taken before the buffer
        // is appended; -1 marks an entry without one. If the third entry is the first text, its
        // slot is 0.
        m_CharSlots.push_back(isChar ? static_cast<int32_t>(m_CharBuffers.size()) : -1);
        if (isChar) m_CharBuffers.push_back(std::move(buffer));
        m_BinarySlots.push_back(isBinary ? static_cast<int32_t>(m_BinaryBuffers.size()) : -1);
        if (isBinary) m_BinaryBuffers.push_back(std::move(buffer));
        return;
    }
    const int32_t firstType = m_Types[index];
    if (firstType == eChunkEntryChar || firstType == eChunkEntryBinary) {
        // A text or binary entry's value is the length of its buffer's data; a value of another
        // type would no longer match the buffer, so only the same type replaces it.
        if (firstType != type) return;
        // The slot is valid here because the stored type equals the new one, so this entry was
        // given a buffer of that kind.
        SEntryBuffer& buffer = isChar ? m_CharBuffers[m_CharSlots[index]] : m_BinaryBuffers[m_BinarySlots[index]];
        StoreInBuffer(buffer, data, length, isChar);
    }
    // Comes after the buffer has been replaced, so a failed allocation leaves the old length with
    // the old data. The type is not touched, and the Find functions go by that stored type.
    m_Values[index] = value;
}

void KWChunkDataParser::AddInt16(const char* key, int16_t value) {
    // Building a string_view from a null pointer is undefined, so the check must come before the
    // call.
    if (!key) return;
    EnterEntry(key, eChunkEntryInt16, value, nullptr, 0);
}

void KWChunkDataParser::AddInt64(const char* key, long long value) {
    if (!key) return;
    EnterEntry(key, eChunkEntryInt64, value, nullptr, 0);
}

bool KWChunkDataParser::AddChar(const char* key, const char* text) {
    if (!key || !text) return false;
    size_t length = std::strlen(text);
    // Compared as size_t before the cast to int32_t below, so an enormous text cannot wrap round
    // to a small length.
    if (length > static_cast<size_t>(kMaxDataLength)) return false;
    EnterEntry(key, eChunkEntryChar, static_cast<int64_t>(length), reinterpret_cast<const uint8_t*>(text),
               static_cast<int32_t>(length));
    return true;
}

bool KWChunkDataParser::AddBinary(const char* key, const void* data, int32_t length) {
    // Null data is accepted only with length 0, which enters an empty binary value.
    if (!key || length < 0 || length > kMaxDataLength || (length > 0 && !data)) return false;
    EnterEntry(key, eChunkEntryBinary, length, static_cast<const uint8_t*>(data), length);
    return true;
}

bool KWChunkDataParser::FindInt16(const char* key, short* value) const {
    if (!key || !value) return false;
    int32_t index = FindEntry(key);
    // On failure the caller's variable stays as it was; LoadPresetMetadata sets its defaults first
    // and relies on this.
    if (index < 0 || m_Types[index] != eChunkEntryInt16) return false;
    *value = static_cast<short>(m_Values[index]);
    return true;
}

bool KWChunkDataParser::FindInt64(const char* key, long long* value) const {
    if (!key || !value) return false;
    int32_t index = FindEntry(key);
    if (index < 0 || m_Types[index] != eChunkEntryInt64) return false;
    *value = m_Values[index];
    return true;
}

bool KWChunkDataParser::FindChar(const char* key, char* buffer, int size) const {
    if (!buffer || size <= 0) return false;
    // Done before the key is looked at, so a missing key or one of another type leaves an empty
    // text, not old content.
    buffer[0] = 0;
    if (!key) return false;
    int32_t index = FindEntry(key);
    if (index < 0 || m_Types[index] != eChunkEntryChar) return false;
    const SEntryBuffer& text = m_CharBuffers[m_CharSlots[index]];
    // A longer text is cut to fit and still counts as found: with size 4, "preset" comes back as
    // "pre" and its NUL.
    int64_t count = std::min<int64_t>(m_Values[index], size - 1);
    if (count > 0) std::memcpy(buffer, text.m_pData.get(), static_cast<size_t>(count));
    buffer[count] = 0;
    return true;
}

bool KWChunkDataParser::FindBinary(const char* key, void* destination, int32_t destinationSize) const {
    if (!key || !destination) return false;
    int32_t index = FindEntry(key);
    if (index < 0 || m_Types[index] != eChunkEntryBinary) return false;
    int64_t length = m_Values[index];
    // Unlike FindChar, a value that does not fit is refused whole and the destination is left
    // untouched.
    if (length > destinationSize) return false;
    if (length > 0) std::memcpy(destination, m_BinaryBuffers[m_BinarySlots[index]].m_pData.get(), length);
    return true;
}

// Must follow the same skips and rounding as GetChunkData, which relies on this size both for its
// capacity check and for clearing the body.
int32_t KWChunkDataParser::GetChunkDataSize() const {
    int64_t size = 4;
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        if (m_Keys[i].empty() || LetterOf(m_Types[i]) == 0) continue;
        // Letter, underscore, key and NUL, rounded up to a multiple of 4: "VERS" needs 7 bytes and
        // takes (4 + 6) & ~3 = 8. With a 4-byte int16 value the entry takes 12, and a body holding
        // only that entry 16.
        size += (static_cast<int64_t>(m_Keys[i].size()) + 6) & ~int64_t{3};
        size += WrittenValueSize(m_Types[i], m_Values[i]);
    }
    return static_cast<int32_t>(size);
}

int32_t KWChunkDataParser::GetChunkSize() const { return GetChunkDataSize() + SPlugInChunk::kHeaderSize; }

// The capacity counts the header too. When it is too small, or the chunk is null, the result is -1
// and nothing is written. Of the header only the size is set; the codes and version are left to
// the caller.
int KWChunkDataParser::GetChunkData(SPlugInChunk* chunk, int32_t capacity) {
    const int32_t total = GetChunkSize();
    if (!chunk || capacity < total) return -1;
    uint8_t* body = chunk->GetBody();
    // The loop below writes neither the NULs after the keys, nor the padding, nor the two spare
    // bytes of an int16 field; they are zero because of this.
    std::memset(body, 0, static_cast<size_t>(total - SPlugInChunk::kHeaderSize));
    std::memcpy(body, kEntryMarker, 4);
    int32_t position = 4;
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        const char letter = LetterOf(m_Types[i]);
        const std::string& key = m_Keys[i];
        if (key.empty() || letter == 0) continue;
        body[position] = static_cast<uint8_t>(letter);
        body[position + 1] = '_';
        std::memcpy(body + position + 2, key.data(), key.size());  // the NUL is already there
        position += (static_cast<int32_t>(key.size()) + 6) & ~3;
        const int64_t value = m_Values[i];
        switch (m_Types[i]) {
            case eChunkEntryInt16: {
                int16_t v = static_cast<int16_t>(value);
                std::memcpy(body + position, &v, sizeof v);
                break;
            }
            case eChunkEntryInt64: std::memcpy(body + position, &value, sizeof value); break;
            default: {
                // The length field has 16 bits, and DecodeEntries reads it back as signed, so a
                // length above 32767 would be refused on loading.
                uint16_t length = static_cast<uint16_t>(value);
                std::memcpy(body + position, &length, sizeof length);
                const SEntryBuffer& buffer =
                    m_Types[i] == eChunkEntryChar ? m_CharBuffers[m_CharSlots[i]] : m_BinaryBuffers[m_BinarySlots[i]];
                if (value > 0) std::memcpy(body + position + 2, buffer.m_pData.get(), static_cast<size_t>(value));
                break;
            }
        }
        position += WrittenValueSize(m_Types[i], value);
    }
    m_nDataSize = position;
    chunk->m_nSize = position + SPlugInChunk::kHeaderSize;
    return 0;
}

// Walks the body entry by entry and returns 0, or -2 at the first field that runs past the end.
// Entries tabled before that point stay. With metadataOnly the sizes are still checked, but most
// numeric values are left at 0.
int KWChunkDataParser::DecodeEntries(const uint8_t* body, int32_t bodySize, bool metadataOnly) {
    int32_t p = 4;
    while (p < bodySize) {
        // The key field's text ends at its NUL or its first blank; within the 255 characters
        // read it must end before the body does.
        const int32_t available = bodySize - p;
        const int32_t limit = std::min(available, kMaxKeyFieldText);
        int32_t textLength = 0;
        while (textLength < limit && body[p + textLength] != 0 && body[p + textLength] != ' ') ++textLength;
        // Both limits were reached together, so the body ended before the text did. A text stopped
        // by the 255-character limit with bytes left after it is taken as it stands.
        if (textLength == limit && limit == available) return -2;

        const char letter = textLength > 0 ? static_cast<char>(body[p]) : 0;
        std::string_view key;
        // Skips the type letter and the character after it, which is not checked. A field text of
        // one or two characters gives an empty key.
        if (textLength > 2) key = std::string_view(reinterpret_cast<const char*>(body + p + 2), textLength - 2);
        // The first multiple of 4 after the terminator. With p = 4 and "s_VERS" the text fills 4
        // to 9, the NUL is at 10 and the value starts at (4 + 6 + 4) & ~3 = 12. Even an empty text
        // moves on by 4, so the loop always advances.
        const int32_t valueOffset = (p + textLength + 4) & ~3;

        int32_t type = eChunkEntryUnknown;
        int64_t value = 0;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        int32_t next = valueOffset;
        const bool decodeValue = !metadataOnly;
        switch (letter) {
            case 'b':
            case 'c': {
                if (valueOffset + 2 > bodySize) return -2;
                length = ReadNativeInt16(body + valueOffset);
                if (length < 0) return -2;  // 32768 or more
                // The same rounding as WrittenValueSize, so the padding must lie inside the body
                // too, even for the last entry.
                next = valueOffset + ((length + 5) & ~3);
                if (next > bodySize) return -2;
                type = letter == 'c' ? eChunkEntryChar : eChunkEntryBinary;
                value = length;
                data = body + valueOffset + 2;
                break;
            }
            case 'd':
            case 'i':
                next = valueOffset + 8;
                if (next > bodySize) return -2;
                type = letter == 'd' ? eChunkEntryDouble : eChunkEntryInt64;
                // Integers are read even for metadata, since LoadPresetMetadata needs HASH. A
                // double keeps its raw 64-bit pattern, whereas a float below is reduced to its
                // integer part.
                if (letter == 'i' || decodeValue) value = ReadInt64(body + valueOffset);
                break;
            case 'f':
                next = valueOffset + 4;
                if (next > bodySize) return -2;
                type = eChunkEntryFloat;
                if (decodeValue) {
                    float f;
                    std::memcpy(&f, body + valueOffset, sizeof f);
                    value = FloatToInteger(f);
                }
                break;
            case 'l':
                next = valueOffset + 4;
                if (next > bodySize) return -2;
                type = eChunkEntryInt32;
                if (decodeValue) value = ReadInt32(body + valueOffset);
                break;
            case 's':
                next = valueOffset + 4;
                if (next > bodySize) return -2;
                type = eChunkEntryInt16;
                // The two int16 fields that LoadPresetMetadata reads, needed even when other
                // values are skipped.
                if (decodeValue || key.starts_with("VERS") || key.starts_with("NKSV")) {
                    value = ReadNativeInt16(body + valueOffset);
                }
                break;
            default: break;  // no value field
        }
        // A skipped entry has still been measured and checked above. The key and data point into
        // the body; EnterEntry makes its own copies.
        if (!m_bPresetFieldsOnly || IsPresetField(key)) EnterEntry(key, type, value, data, length);
        p = next;
    }
    return 0;
}

// bytesHeld is the number of readable bytes at chunk, header included, and decoding stays within
// it whatever the header states. Returns 0, -2 for a malformed or short chunk, or -444 when memory
// runs out. The old entries are gone in every case.
int KWChunkDataParser::LoadChunk(const SPlugInChunk* chunk, bool metadataOnly, int32_t bytesHeld) {
    Clear(false);
    if (!chunk || bytesHeld < SPlugInChunk::kHeaderSize) return -2;
    m_nVersion = chunk->m_nVersion;
    m_nProductCode = chunk->m_nProductCode;
    const int32_t total = chunk->m_nSize;
    if (total < SPlugInChunk::kHeaderSize) return -2;
    const int32_t statedBody = total - SPlugInChunk::kHeaderSize;
    if (statedBody < 4) return 0;  // a header without entries
    // A chunk cut short (its stated total beyond the bytes held) is decoded as far as it goes
    // and reported as a failure.
    const bool truncated = total > bytesHeld;
    const int32_t body = truncated ? bytesHeld - SPlugInChunk::kHeaderSize : statedBody;
    if (body < 4) return -2;
    const uint8_t* bytes = chunk->GetBody();
    if (std::memcmp(bytes, kEntryMarker, 4) != 0) return -2;
    int result;
    try {
        result = DecodeEntries(bytes, body, metadataOnly);
    } catch (const std::bad_alloc&) {
        return -444;
    }
    if (result != 0) return result;
    // A cut that falls exactly between two entries decodes without error, so only this test
    // reports it.
    return truncated ? -2 : 0;
}

// Judges the first size bytes of the chunk buffer, which the caller must have filled. Returns the
// reason for a refusal as the rest of a sentence, with the table left empty, or an empty text when
// the preset is accepted.
std::string KWChunkDataParser::CheckWholePreset(int32_t size) {
    Clear(false);
    if (size < SPlugInChunk::kHeaderSize)
        return "too short to be a preset (" + std::to_string(std::max(size, 0)) + " bytes)";
    // The capacity test keeps every later read inside the buffer.
    if (static_cast<uint64_t>(size) > CUserFile::kMaxPresetBytes || size > m_nChunkBufferCapacity)
        return "too large to be a preset";
    const SPlugInChunk* chunk = GetChunkBuffer();
    const int32_t product = chunk->m_nProductCode;
    if (chunk->m_nMakerCode != MakeFourCC("drvo") || (product != MakeFourCC("tv1p") && product != MakeFourCC("t1pr")) ||
        chunk->m_nChunkId != MakeFourCC("elck"))
        return "not a preset of this synthesizer (its header names another maker, product or kind)";
    // Tested before the general type check, which would also refuse it but with a less exact
    // reason.
    if (chunk->m_nChunkType == MakeFourCC("tvpp")) return "a partial preset (one parameter group), not a whole sound";
    if (chunk->m_nChunkType != MakeFourCC("tv1t") && chunk->m_nChunkType != MakeFourCC("t1pl"))
        return "not a preset of this synthesizer (its header names another maker, product or kind)";
    // After this the stated size lies within the data, so LoadChunk cannot find the chunk
    // truncated; bytes beyond the stated size are ignored.
    if (chunk->m_nSize < SPlugInChunk::kHeaderSize || chunk->m_nSize > size)
        return "cut short (its header gives " + std::to_string(chunk->m_nSize) + " bytes, the data holds " +
               std::to_string(size) + ")";
    if (LoadChunk(chunk, false, size) != 0) {
        Clear(false);
        return "damaged (its entries do not decode)";
    }
    // The decoded entries stay in the table for the caller to read.
    return std::string();
}

// Growing discards the buffer's content and invalidates pointers into it, so reserve first and
// fill afterwards.
bool KWChunkDataParser::ReserveChunkBuffer(int32_t size) {
    if (size < 0) return false;
    if (size <= m_nChunkBufferCapacity) return true;
    // Rounds up to the next multiple of 256 strictly above the size: 1000 gives 768 + 256 = 1024,
    // and 1024 gives 1280. The 64-bit sum cannot overflow near INT32_MAX, and the next line caps
    // it.
    const int64_t capacity = (static_cast<int64_t>(size) & ~int64_t{255}) + 256;
    const int32_t newCapacity = static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX));
    m_pChunkBuffer = std::make_unique<uint8_t[]>(newCapacity);
    m_nChunkBufferCapacity = newCapacity;
    return true;
}

// Returns -5 when the file cannot be opened or its header read, -444 when memory runs out, -1 for
// another maker and -2 for another product or chunk id; otherwise the result of LoadChunk. Without
// decode it only fills the chunk buffer and leaves the table alone.
int KWChunkDataParser::LoadChunkFromFile(const char* path, bool decode, bool metadataOnly) {
    if (!path) return -5;
    // Preset files come from the user's folders: a named pipe must not hold the load (it is told
    // and left as it is), nor a file of gigabytes fill the chunk buffer.
    FILE* file = CUserFile::OpenOwnStream(path, CUserFile::kMaxPresetBytes);
    if (!file) return -5;
    int64_t fileSize = 0;
    SPlugInChunk header;
    if (!ReadFileSize(file, &fileSize) || std::fread(&header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        return -5;
    }
    // Never more than the file holds, and at least the header.
    const int64_t chunkSize = std::max<int64_t>(SPlugInChunk::kHeaderSize, std::min<int64_t>(header.m_nSize, fileSize));
    try {
        ReserveChunkBuffer(static_cast<int32_t>(chunkSize));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return -444;
    }
    if (header.m_nMakerCode != m_nMakerCode) {
        std::fclose(file);
        return -1;
    }
    bool accepted = false;
    for (int i = 0; i < m_nNumberOfProductCodes; ++i) {
        if (m_nProductCodes[i] == header.m_nProductCode && header.m_nChunkId == m_nChunkId) accepted = true;
    }
    if (!accepted) {
        std::fclose(file);
        return -2;
    }
    m_nProductCode = header.m_nProductCode;
    uint8_t* buffer = m_pChunkBuffer.get();
    // The header has already been taken from the stream, so it is copied in and the rest is read
    // behind it.
    std::memcpy(buffer, &header, sizeof header);
    const size_t rest = static_cast<size_t>(chunkSize - SPlugInChunk::kHeaderSize);
    const size_t read = std::fread(buffer + SPlugInChunk::kHeaderSize, 1, rest, file);
    std::fclose(file);
    if (!decode) return 0;
    // Passes the bytes actually read, not the size the header states, which is how LoadChunk
    // notices a file cut short.
    return LoadChunk(GetChunkBuffer(), metadataOnly, static_cast<int32_t>(SPlugInChunk::kHeaderSize + read));
}

// Reads only the header and leaves the parser's table and buffer untouched. Each output may be
// null; all are zeroed first, so they hold 0 after a failure. The codes are handed over without
// being compared.
int KWChunkDataParser::GetChunkFileHeader(const char* path, int32_t* maker, int32_t* product, int32_t* type,
                                          int32_t* id) {
    int32_t* outputs[4] = {maker, product, type, id};
    for (int32_t* out : outputs) {
        if (out) *out = 0;
    }
    if (!path) return -5;
    FILE* file = CUserFile::OpenOwnStream(path, CUserFile::kMaxPresetBytes);
    if (!file) return -5;
    SPlugInChunk header;
    const size_t read = std::fread(&header, 1, sizeof header, file);
    std::fclose(file);
    if (read != sizeof header) return -5;
    if (maker) *maker = header.m_nMakerCode;
    if (product) *product = header.m_nProductCode;
    if (type) *type = header.m_nChunkType;
    if (id) *id = header.m_nChunkId;
    return 0;
}

namespace {

// The entries LoadPresetMetadata reads; a library scan tables no other.
constexpr std::string_view kPresetFields[] = {"VERS", "PRID", "HASH", "NKSV", "PAUT", "PCOP",
                                              "PBNK", "PDES", "PCT1", "PCT2", "PATT"};

}  // namespace

bool KWChunkDataParser::IsPresetField(std::string_view key) {
    for (std::string_view field : kPresetFields) {
        // Compares the whole key, so one that merely begins with VERS is left out of a fields-only
        // load although DecodeEntries reads its value.
        if (key == field) return true;
    }
    return false;
}

// Replaces the table with the file's descriptive fields and copies them out. Outputs may be null
// and are then skipped. If the load fails, its code is returned and no output is written.
int KWChunkDataParser::LoadPresetMetadata(const char* path, short* version, char* categories1, char* categories2,
                                          char* attributes, char* author, char* company, char* bank, char* description,
                                          char* presetId, long long* presetHash, short* nksVersion) {
    // The whole chunk is still walked, so a malformed one fails as before. The mark goes
    // however the load ends, even by an exception.
    struct SFieldsOnly {
        bool& mark;
        explicit SFieldsOnly(bool& m) : mark(m) { mark = true; }
        ~SFieldsOnly() { mark = false; }
    } fieldsOnly(m_bPresetFieldsOnly);
    int result = LoadChunkFromFile(path, true, true);
    if (result != 0) return result;
    if (version) {
        *version = 61;
        // Without an int16 entry of this name the default set above stays.
        FindInt16("VERS", version);
    }
    if (presetId) {
        presetId[0] = 0;
        // The size includes the NUL, so at most 30 characters arrive and the caller's buffer must
        // hold 31 bytes.
        FindChar("PRID", presetId, 31);
    }
    if (presetHash) {
        *presetHash = 0;
        FindInt64("HASH", presetHash);
    }
    if (nksVersion) {
        *nksVersion = 10;
        FindInt16("NKSV", nksVersion);
    }
    struct STextField {
        char* out;
        const char* key;
        int size;
    };
    // The sizes are fixed here and not passed in, so each caller's buffer must be at least this
    // large: 4095 bytes for the description, for example, which leaves 4094 characters and the
    // NUL.
    const STextField texts[] = {{author, "PAUT", 63},        {company, "PCOP", 63},       {bank, "PBNK", 63},
                                {description, "PDES", 4095}, {categories1, "PCT1", 1023}, {categories2, "PCT2", 1023},
                                {attributes, "PATT", 1023}};
    for (const STextField& field : texts) {
        if (!field.out) continue;
        field.out[0] = 0;
        FindChar(field.key, field.out, field.size);
    }
    return 0;
}

// The id set here is the one LoadChunkFromFile demands of a file; CheckWholePreset compares with
// its own fixed code and is not affected.
void KWChunkDataParser::SetChunkInfo(int32_t chunkId, bool flag) {
    m_nChunkId = chunkId;
    m_bChunkFlag = flag;
}
