// Opens a file the user may have put anywhere only when it is a regular file no larger than its reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A named pipe or a device in a folder the user fills would hold a plain open until something
// writes to it, and a file of gigabytes would be read whole into memory: every reader of the
// user's files opens through here, without blocking, and learns the file's type and size before
// it reads a byte.
class CUserFile {
public:
    enum EResult { kOK, kCannotOpen, kNotRegular, kTooLarge, kReadError };

    // The most each reader takes.
    // A Scala scale or keyboard mapping: 128 degrees or 160 keys, with room for long comments.
    static constexpr uint64_t kMaxScaleBytes = uint64_t(1) << 20;
    // A preset's chunk: its parameters, texts and modulations fill some kilobytes.
    static constexpr uint64_t kMaxPresetBytes = uint64_t(1) << 20;
    // A sound file of the waveform manager: 65,536 frames of 2,048 samples, stereo 32-bit.
    static constexpr uint64_t kMaxWaveBytes = uint64_t(1) << 30;
    // A bank: its entries' offsets and lengths are signed 32-bit counts.
    static constexpr uint64_t kMaxBankBytes = 0x7FFFFFFF;

    // Opens path for reading without waiting on it: kOK with an open descriptor (the caller
    // closes it) and the file's size, or why not (fd is then -1). A file that is not a regular
    // one (a named pipe, a device, a folder) or holds more than maxBytes is closed again unread.
    static EResult Open(const char* path, uint64_t maxBytes, int& fd, uint64_t& size);
    // The same for a file the program keeps at its own name (a state or a journal): a link at the
    // path is not followed, and is kNotRegular.
    static EResult OpenAtOwnName(const char* path, uint64_t maxBytes, int& fd, uint64_t& size);
    // The same as a stream for fread; null with the result.
    static FILE* OpenStream(const char* path, uint64_t maxBytes, EResult& result);
    // The same with a message that names the path; -1 then.
    static int Open(const char* path, uint64_t maxBytes, uint64_t& size, std::string& error);
    // A refusal in words, beginning with the path ("PATH: not a regular file").
    static std::string Describe(EResult result, const char* path, uint64_t maxBytes);

    // Exactly length bytes from offset; false with a message when the file holds fewer.
    static bool ReadAt(int fd, uint64_t offset, void* bytes, size_t length, const char* path, std::string& error);
    // The whole file, read to its end (a file that grows past maxBytes while it is read is
    // refused too); false with a message naming the path.
    static bool Read(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);
    // The file's lines as CFileHelpers::ReadLinesFromTextFile splits them.
    static EResult ReadLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines);

    // A file of the program's own folders that a start reads (its settings, lists, index and
    // caches), opened and read as above. A missing one is kCannotOpen and told nothing; one that
    // is there and refused (not a regular file, larger than maxBytes) is told once a process
    // among the files the start refused (platform::RefusedFiles), by name and in words, and
    // left as it is: one refused for its size may be the user's, and no writer of the user's
    // files writes over it for the rest of the process (platform::KeepUnread).
    static FILE* OpenOwnStream(const char* path, uint64_t maxBytes);
    static bool ReadOwn(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
    static bool ReadOwnLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines);
    // The same for a file the program writes for itself and keeps at its own name (its caches,
    // its index, its catalogues and lists): a link at the path is not followed and is taken for
    // no file, told nothing, since the file's next write replaces it as a name; a regular file
    // larger than maxBytes there is no file of the program's either, and is removed and told so
    // (its other names, where it has some, keep its bytes).
    static FILE* OpenOwnNameStream(const char* path, uint64_t maxBytes);
    static bool ReadOwnName(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
    static bool ReadOwnNameLines(const char* path, uint64_t maxBytes, std::vector<char*>& lines);
    // The most one of the program's own lists, indexes, catalogues and settings takes (the
    // preset index of a large library holds some megabytes).
    static constexpr uint64_t kMaxOwnListBytes = uint64_t(64) << 20;
};
