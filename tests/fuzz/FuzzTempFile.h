// A scratch file per fuzz process for readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to a file named name inside the process's scratch folder and returns its
// path; the folder is made on first use (in /dev/shm when there is one).
std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size);
