// Reads a whole input file of the render tool into memory, refusing files larger than a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CToolInputFile {
public:
    // True and the file's bytes; false with a message that names the path when the file cannot
    // be opened or read, is not a regular file, or holds more than maxSize bytes.
    static bool Read(const char* path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& error);
    // The same checks without reading: an open descriptor (the caller closes it) and the
    // file's size; -1 with a message.
    static int Open(const char* path, size_t maxSize, uint64_t& size, std::string& error);
    // Exactly length bytes from offset; false with a message when the file holds fewer.
    static bool ReadAt(int fd, uint64_t offset, void* bytes, size_t length, const char* path, std::string& error);
};
