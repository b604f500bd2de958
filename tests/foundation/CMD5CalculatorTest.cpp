// MD5 digests of open files at block and read-piece boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/CMD5Calculator.h"
#include "support/TestSupport.h"

namespace {

// The bytes repeat only every 251 positions, and 251 is prime, so neighbouring 64-byte blocks
// differ and a block skipped, repeated or swapped changes the digest. For example i = 35 gives 248
// and i = 36 gives 255 mod 251 = 4.
std::string Pattern(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * 7 + 3) % 251));
    return bytes;
}

// Errors come back as text that can't equal a 32-digit digest, so a failed comparison shows which
// step went wrong. The file stays owned here and closes after the calculator is gone.
std::string DigestOfFile(const std::string& path, long skip = 0) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return "cannot open";
    if (skip > 0) std::fseek(file.get(), skip, SEEK_SET);
    CMD5Calculator calculator(file.get());
    char out[33];
    if (!calculator.Calculate(out)) return "failed";
    return out;
}

}  // namespace

TEST(CMD5Calculator, LengthsAroundBlockAndPieceBoundaries) {
    // Reference digests of the pattern bytes (i * 7 + 3) mod 251.
    struct Case {
        size_t length;
        const char* digest;
    };
    // MD5 padding needs one marker byte and eight length bytes: 55 + 9 = 64 still fits one block,
    // while 56 spills into a second. 20000 is two pieces of 8192 and a rest of 3616.
    const Case cases[] = {
        {55, "030157be00035d098644cfc70e5deaea"},    {56, "8e758df1ec8681fc06daa64253668f13"},
        {63, "4a805576b511a836fefee199fb797ae5"},    {64, "7a0cbe2eab91195c56eae7f83588d243"},
        {65, "940b4e909b09d4828b0eebe642613192"},    {128, "087b965e51e4b1200ebfd13e9761caa5"},
        {8191, "6f1509187dc217129ec0131f94961896"},  {8192, "9c0a5dbce16c576f4a3a3e61d4b5ed3b"},
        {8193, "f63d40f60f2cf80d9fb9b034ff2d948e"},  {16384, "ade6ef90c46be8672c373103b8f117cd"},
        {20000, "6b8d8515768d866f41dbc3e59c0dc9bc"},
    };
    testsupport::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string path = folder.File("pattern.bin");
        ASSERT_TRUE(testsupport::WriteTextFile(path, Pattern(c.length)));
        EXPECT_EQ(c.digest, DigestOfFile(path));
    }
}

TEST(CMD5Calculator, StartsAtTheFilesCurrentPosition) {
    testsupport::TempFolder folder;
    std::string path = folder.File("pattern.bin");
    ASSERT_TRUE(testsupport::WriteTextFile(path, Pattern(20000)));
    // Skipping 3 leaves 19997 bytes to digest; a calculator that rewound the file first would give
    // another result.
    EXPECT_EQ("a1e4f10c13162e9c826e80d07762f79b", DigestOfFile(path, 3));
}

TEST(CMD5Calculator, UnreadableFileFails) {
    testsupport::TempFolder folder;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(folder.Path().c_str(), "rb"), &std::fclose);
    ASSERT_TRUE(file);  // a folder opens but cannot be read
    CMD5Calculator calculator(file.get());
    char out[33];
    // Filled with a non-zero byte so that the zero checked below must have been written by the
    // failing call.
    std::memset(out, 'x', sizeof(out));
    EXPECT_FALSE(calculator.Calculate(out));
    EXPECT_EQ(0, out[0]);
    CMD5Calculator none(nullptr);
    EXPECT_FALSE(none.Calculate(out));
}

TEST(CMD5Calculator, DigestOfMemoryInSteps) {
    // Whole blocks first, then a short rest that finishes the digest; the rest is padded apart
    // from the caller's bytes (a tight heap copy lets the address checker see any overrun).
    std::string text = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    // No file is needed when the bytes are handed to md5 directly; only Calculate fails on a null
    // one.
    CMD5Calculator calculator(nullptr);
    calculator.md5(bytes.get(), 64);
    calculator.md5(bytes.get() + 64, 16);
    unsigned char digest[16];
    calculator.GetDigest(digest);
    // The raw 16 bytes, not hex text; this input is one of the RFC 1321 test strings.
    const unsigned char expected[16] = {0x57, 0xed, 0xf4, 0xa2, 0x2b, 0xe3, 0xc9, 0x55,
                                        0xac, 0x49, 0xda, 0x2e, 0x21, 0x07, 0xb6, 0x7a};
    EXPECT_EQ(0, std::memcmp(expected, digest, 16));
}
