// The MD5 digest (RFC 1321) of an open file, from its current position to its end.
#include "foundation/CMD5Calculator.h"

#include <cstring>

namespace {

constexpr size_t kBufferSize = 16384;
// A multiple of 64 (128 blocks), so a full piece goes through md5 without being padded and closing
// the digest early.
constexpr size_t kReadPiece = 8192;

// Per-step additive constants: floor(2^32 * |sin(i + 1)|).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// n must be 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

CMD5Calculator::CMD5Calculator(FILE* file) : m_pFile(file), m_nByteCount(0), m_pBuffer(new unsigned char[kBufferSize]) {
    Reset();
}

CMD5Calculator::~CMD5Calculator() { delete[] m_pBuffer; }

// Calculate starts here, so nothing of an earlier digest carries over; the file's position is left
// as it is.
void CMD5Calculator::Reset() {
    m_nState[0] = 0x67452301;
    m_nState[1] = 0xefcdab89;
    m_nState[2] = 0x98badcfe;
    m_nState[3] = 0x10325476;
    m_nByteCount = 0;
}

// Mixes exactly 64 bytes into the state. Words are assembled low byte first whatever the host's
// byte order: 01 02 03 04 becomes 0x04030201.
void CMD5Calculator::Transform(const unsigned char* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = m_nState[0], b = m_nState[1], c = m_nState[2], d = m_nState[3];
    // Each round of 16 steps visits all 16 words in its own order: steps 16 and 17 take words 1
    // and 6, step 32 takes word 5.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // Computed before the registers shift, as it needs the old a and b; the sums rely on
        // unsigned wrap at 32 bits.
        uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_nState[0] += a;
    m_nState[1] += b;
    m_nState[2] += c;
    m_nState[3] += d;
}

void CMD5Calculator::md5(const unsigned char* data, unsigned int length) {
    unsigned int whole = length & ~63u;
    for (unsigned int offset = 0; offset < whole; offset += 64) Transform(data + offset);
    m_nByteCount += whole;
    // Length 0 goes on to the padding, which lets a caller close a message that ended on a block
    // boundary.
    if (length != 0 && whole == length) return;

    // The closing block(s): the rest, 0x80, zeros and the message length in bits (little-endian),
    // built apart so that the caller's data is never written past its end.
    unsigned int rest = length - whole;
    unsigned char tail[128] = {};
    if (rest > 0) std::memcpy(tail, data + whole, rest);
    // The rest must be counted before the bit length is taken; the padding is not counted.
    m_nByteCount += rest;
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit behind the rest: 55 + 9 fills one block
    // exactly, 56 + 9 needs a second.
    unsigned int tailLength = rest < 56 ? 64 : 128;
    uint64_t bits = m_nByteCount * 8;
    for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    Transform(tail);
    if (tailLength == 128) Transform(tail + 64);
}

// Low byte first: a state word 0x67452301 gives 01 23 45 67.
void CMD5Calculator::GetDigest(unsigned char digest[16]) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(m_nState[i] >> (8 * j));
    }
}

bool CMD5Calculator::Calculate(char* out) {
    if (out == nullptr) return false;
    // Cleared before the file is looked at, so that each later failure leaves an empty string.
    std::memset(out, 0, 33);
    if (m_pFile == nullptr) return false;
    Reset();
    size_t gathered = 0;
    for (;;) {
        // Short reads are gathered until the piece is full, because md5 would take a partial one
        // for the message's end.
        size_t got = std::fread(m_pBuffer + gathered, 1, kReadPiece - gathered, m_pFile);
        if (got == 0) break;
        gathered += got;
        if (gathered == kReadPiece) {
            md5(m_pBuffer, static_cast<unsigned int>(gathered));
            gathered = 0;
        }
    }
    // A read of 0 bytes means end or error; only the end may be closed into a digest.
    if (std::ferror(m_pFile)) return false;
    md5(m_pBuffer, static_cast<unsigned int>(gathered));
    // A non-empty rest of whole blocks was digested without closing the message.
    if (gathered != 0 && gathered % 64 == 0) md5(m_pBuffer, 0);

    unsigned char digest[16];
    GetDigest(digest);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High half first: 0xd4 is written as "d4".
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 15];
    }
    out[32] = '\0';
    return true;
}
