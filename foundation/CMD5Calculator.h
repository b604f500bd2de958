// The MD5 digest (RFC 1321) of an open file, from its current position to its end.
#pragma once

#include <cstdint>
#include <cstdio>

class CMD5Calculator {
public:
    // Keeps the file (not owned; the caller opens and closes it).
    explicit CMD5Calculator(FILE* file);
    ~CMD5Calculator();
    CMD5Calculator(const CMD5Calculator&) = delete;
    CMD5Calculator& operator=(const CMD5Calculator&) = delete;

    // Reads the file to its end and writes the digest as 32 lower-case hex digits and a NUL
    // (out holds 33 bytes). False, with out all NUL, when the file cannot be read.
    bool Calculate(char* out);

    // Digests whole 64-byte blocks; a length that is not a non-zero multiple of 64 has its
    // rest padded and finishes the digest.
    void md5(const unsigned char* data, unsigned int length);

    // The digest's 16 bytes once finished.
    void GetDigest(unsigned char digest[16]) const;

private:
    void Transform(const unsigned char* block);
    void Reset();

    FILE* m_pFile;
    uint32_t m_nState[4];
    uint64_t m_nByteCount;
    unsigned char* m_pBuffer;
};
