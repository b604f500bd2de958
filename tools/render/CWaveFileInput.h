// The input of an effect render: a mono or stereo WAV file read whole into two float channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads integer PCM of 8, 16, 24 or 32 bits and float of 32 or 64 bits, plain or in the
// extensible format; a mono file plays on both sides. Every chunk length is checked against
// the file; a file that is cut short, holds no "fmt " before its "data", or has another layout
// is refused with a message, and so is sound longer than the tool renders, from the length
// its header gives before any sample is read.
class CWaveFileInput {
public:
    static constexpr size_t kMaxFileSize = 1024u << 20;

    // Reads the header first and then only the sample data.
    bool LoadFile(const char* path, std::string& error);
    bool Parse(const uint8_t* data, size_t size, const std::string& name, std::string& error);

    int GetSampleRate() const { return m_nSampleRate; }
    int GetChannels() const { return m_nChannels; }
    size_t GetFrames() const { return m_Left.size(); }
    const std::vector<float>& GetLeft() const { return m_Left; }
    const std::vector<float>& GetRight() const { return m_Right; }

private:
    struct SLayout {
        int channels = 0;
        int bytesPerSample = 0;
        bool isFloat = false;
        uint32_t rate = 0;
        uint64_t dataOffset = 0;
        uint32_t dataLength = 0;
    };
    // Walks the chunks of a file of size bytes through read(offset, bytes, length, error) up
    // to the "data" chunk, and checks the format and the length the header gives.
    template <typename Reader>
    static bool ReadLayout(Reader read, uint64_t size, const std::string& name, SLayout& layout, std::string& error);
    void Convert(const uint8_t* body, const SLayout& layout);

    int m_nSampleRate = 0;
    int m_nChannels = 0;
    std::vector<float> m_Left;
    std::vector<float> m_Right;
};
