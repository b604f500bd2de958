// The preset chunk codec: entry sizes, round trips, look-ups, repeated keys, refused sizes, malformed and cut chunks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PresetContainerFixtures.h"
#include "foundation/CUserFile.h"
#include "foundation/KWChunkDataParser.h"
#include "support/TestSupport.h"

using fixtures::Bytes;
using fixtures::RawChunk;

namespace {

// Decodes from a heap copy of exactly the bytes given, so that any read past them is caught by
// the address sanitizer.
int Decode(KWChunkDataParser& codec, const Bytes& bytes, bool metadataOnly = false, int32_t held = -1) {
    // A negative held passes the whole chunk; otherwise only that many leading bytes are copied,
    // so held must not exceed the chunk's size. The total in the header stays as it was, which
    // lets a test make the two disagree.
    const size_t n = held < 0 ? bytes.size() : static_cast<size_t>(held);
    std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    // With no bytes to hold, the codec gets a null pointer and a length of 0, the case the
    // truncation test starts from.
    auto* chunk = reinterpret_cast<const SPlugInChunk*>(copy.empty() ? nullptr : copy.data());
    return codec.LoadChunk(chunk, metadataOnly, static_cast<int32_t>(n));
}

// A small valid chunk with every type the codec writes.
Bytes SmallChunk() {
    // Offsets for the tests that cut this chunk: the header takes 56 bytes and the marker ends at
    // 60. VERS adds 8 + 4 and ends at 72, PNAM adds 8 + 8 and ends at 88, HASH adds 8 + 8 and ends
    // at 104, and BLOB adds 8 + 8 and ends at 120. Changing an entry here moves the boundaries
    // those tests expect.
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    codec.AddChar("PNAM", "Bass");
    codec.AddInt64("HASH", 0x0102030405060708LL);
    const uint8_t blob[5] = {9, 8, 7, 6, 5};
    codec.AddBinary("BLOB", blob, 5);
    return fixtures::SerializeChunk(codec);
}

}  // namespace

TEST(FourCCTest, CodesAreStoredWithTheirCharactersReversed) {
    const int32_t elck = MakeFourCC("elck");
    // The first character lands in the highest byte, so a little-endian machine stores 'k' (0x6B)
    // first and 'e' (0x65) last. The byte checks below hold only for that byte order.
    EXPECT_EQ(elck, 0x656C636B);
    uint8_t bytes[4];
    std::memcpy(bytes, &elck, 4);
    EXPECT_EQ(bytes[0], 0x6B);
    EXPECT_EQ(bytes[1], 0x63);
    EXPECT_EQ(bytes[2], 0x6C);
    EXPECT_EQ(bytes[3], 0x65);
}

TEST(KWChunkDataParserTest, SingleInt16ChunkIsSeventyTwoBytesExactly) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    // The data size counts the 4-byte marker as well as the entry: 4 + 8 for the key field + 4 for
    // the value = 16. The chunk size adds the 56-byte header, giving 72.
    EXPECT_EQ(codec.GetChunkDataSize(), 16);
    EXPECT_EQ(codec.GetChunkSize(), 72);
    Bytes chunk = fixtures::SerializeChunk(codec, "Init");
    EXPECT_EQ(codec.GetDataSize(), 16);
    // The header is the total, the version and four reversed codes, 24 bytes in all, then a length
    // byte and 31 name bytes up to offset 56. Integers are little-endian, and unused name bytes
    // are zero.
    const Bytes expected = {72,  0,   0,   0,   1,   0,   0,   0,   'o', 'v', 'r', 'd', 'p', '1', 'v',
                            't', 't', '1', 'v', 't', 'k', 'c', 'l', 'e', 4,   'I', 'n', 'i', 't', 0,
                            0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                            0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,   1,  // marker
                            's', '_', 'V', 'E', 'R', 'S', 0,   0,                                     // key field
                            61,  0,   0,   0};  // int16 and two filler bytes
    EXPECT_EQ(chunk, expected);
}

TEST(KWChunkDataParserTest, EntrySizesFollowTheKeyAndValueRules) {
    struct Case {
        const char* what;
        char letter;
        std::string key;
        int32_t dataLength;  // for "c" and "b"
        int32_t entrySize;   // key field + value field
    };
    // A key field is the letter, an underscore, the key and a zero, rounded up to a multiple of 4:
    // "AB" needs 2 + 2 + 1 = 5, so 8. Texts and binaries take a 2-byte length plus their data,
    // rounded the same way, and a text's ending zero is not stored: three characters need 2 + 3 =
    // 5, so 8.
    const Case cases[] = {
        {"one-character key", 's', "A", 0, 4 + 4},
        {"two-character key", 's', "AB", 0, 8 + 4},
        {"five-character key", 's', "ABCDE", 0, 8 + 4},
        {"six-character key", 's', "ABCDEF", 0, 12 + 4},
        {"int64", 'i', "HASH", 0, 8 + 8},
        {"empty text", 'c', "T", 0, 4 + 4},
        {"two-character text", 'c', "T", 2, 4 + 4},
        {"three-character text", 'c', "T", 3, 4 + 8},
        {"five-byte binary", 'b', "B", 5, 4 + 8},
        {"six-byte binary", 'b', "B", 6, 4 + 8},
        {"seven-byte binary", 'b', "B", 7, 4 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KWChunkDataParser codec;
        const std::string data(static_cast<size_t>(c.dataLength), 'x');
        switch (c.letter) {
            case 's': codec.AddInt16(c.key.c_str(), 1); break;
            case 'i': codec.AddInt64(c.key.c_str(), 1); break;
            case 'c': codec.AddChar(c.key.c_str(), data.c_str()); break;
            case 'b': codec.AddBinary(c.key.c_str(), data.data(), c.dataLength); break;
        }
        // The extra 4 is the marker, which is counted once per chunk and not once per entry.
        EXPECT_EQ(codec.GetChunkDataSize(), 4 + c.entrySize);
        Bytes chunk = fixtures::SerializeChunk(codec);
        ASSERT_EQ(chunk.size(), static_cast<size_t>(56 + 4 + c.entrySize));
        // The first entry starts at offset 60, after the 56-byte header and the 4-byte marker.
        EXPECT_EQ(chunk[60], static_cast<uint8_t>(c.letter));
        EXPECT_EQ(chunk[61], '_');
        KWChunkDataParser reader;
        EXPECT_EQ(Decode(reader, chunk), 0);
        ASSERT_EQ(reader.GetNumberOfEntries(), 1);
        // The reader returns the key without its letter and underscore prefix and without filler,
        // whatever the rounding added.
        EXPECT_EQ(reader.GetEntryKey(0), c.key);
    }
}

TEST(KWChunkDataParserTest, SerialisedTableDecodesToTheSameEntriesInOrder) {
    Bytes chunk = SmallChunk();
    KWChunkDataParser reader;
    ASSERT_EQ(Decode(reader, chunk), 0);
    ASSERT_EQ(reader.GetNumberOfEntries(), 4);
    const char* keys[] = {"VERS", "PNAM", "HASH", "BLOB"};
    const int32_t types[] = {eChunkEntryInt16, eChunkEntryChar, eChunkEntryInt64, eChunkEntryBinary};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reader.GetEntryKey(i), keys[i]);
        EXPECT_EQ(reader.GetEntryType(i), types[i]);
    }
    short vers = 0;
    long long hash = 0;
    char name[32];
    // Exactly as large as the stored binary, so this also shows that a destination with no spare
    // byte is accepted.
    uint8_t blob[5] = {};
    EXPECT_TRUE(reader.FindInt16("VERS", &vers));
    EXPECT_EQ(vers, 61);
    EXPECT_TRUE(reader.FindInt64("HASH", &hash));
    EXPECT_EQ(hash, 0x0102030405060708LL);
    EXPECT_TRUE(reader.FindChar("PNAM", name, sizeof name));
    EXPECT_STREQ(name, "Bass");
    EXPECT_TRUE(reader.FindBinary("BLOB", blob, sizeof blob));
    EXPECT_EQ(blob[0], 9);
    EXPECT_EQ(blob[4], 5);
    EXPECT_EQ(reader.GetVersion(), 1);
    EXPECT_EQ(reader.GetProductCode(), MakeFourCC("tv1p"));
    // Writing the decoded table again gives the same bytes.
    EXPECT_EQ(fixtures::SerializeChunk(reader), chunk);
}

TEST(KWChunkDataParserTest, FindOperationsMatchKeyAndType) {
    KWChunkDataParser codec;
    codec.AddInt16("S", 5);
    codec.AddChar("C", "0123456789012345678901234567890123456789");
    short s = 77;
    long long i = 77;
    // The key exists but as an int16, and the lookup does not convert between types. A failed
    // number lookup leaves the caller's variable alone, hence the check for 77.
    EXPECT_FALSE(codec.FindInt64("S", &i));
    EXPECT_EQ(i, 77);
    EXPECT_FALSE(codec.FindInt16("s", &s));  // keys are case-sensitive
    EXPECT_EQ(s, 77);
    char text[31];
    // A text that does not fit is cut and the call still succeeds: 31 bytes take 30 of the 40
    // characters plus the ending zero. FindBinary behaves differently and refuses a short
    // destination.
    EXPECT_TRUE(codec.FindChar("C", text, 31));
    EXPECT_EQ(std::strlen(text), 30u);
    std::strcpy(text, "old");
    EXPECT_FALSE(codec.FindChar("S", text, 31));
    EXPECT_STREQ(text, "");  // emptied before the lookup
    // A size of 0 or less gives no room at all: nothing is written.
    char guard[4] = {'x', 'y', 'z', 0};
    EXPECT_FALSE(codec.FindChar("C", guard, 0));
    EXPECT_STREQ(guard, "xyz");
}

TEST(KWChunkDataParserTest, RepeatedKeysKeepTheirFirstPositionAndType) {
    KWChunkDataParser codec;
    codec.AddInt16("A", 1);
    codec.AddChar("T", "short");
    codec.AddInt16("B", 2);
    codec.AddInt16("A", 3);
    codec.AddChar("T", "a much longer text than before, beyond one step of 32");
    codec.AddInt64("A", 4);  // another type: the entry stays an int16
    // Six adds leave three entries, in the order A, T, B, because a repeated key updates the entry
    // made by its first use.
    ASSERT_EQ(codec.GetNumberOfEntries(), 3);
    EXPECT_EQ(codec.GetEntryKey(0), "A");
    EXPECT_EQ(codec.GetEntryType(0), eChunkEntryInt16);
    short a = 0;
    EXPECT_TRUE(codec.FindInt16("A", &a));
    // The last add was an int64, yet its value is readable as an int16: the new number is taken
    // over while the type of the first add is kept.
    EXPECT_EQ(a, 4);
    char text[64];
    EXPECT_TRUE(codec.FindChar("T", text, sizeof text));
    EXPECT_STREQ(text, "a much longer text than before, beyond one step of 32");
    // A number never replaces a text: the text's length would no longer match its data.
    codec.AddInt16("T", 1000);
    EXPECT_TRUE(codec.FindChar("T", text, sizeof text));
    EXPECT_STREQ(text, "a much longer text than before, beyond one step of 32");

    // The same rules when decoding.
    Bytes chunk = RawChunk()
                      .Key('s', "A")
                      .Int16(1)
                      .Key('s', "B")
                      .Int16(2)
                      .Key('s', "A")
                      .Int16(3)
                      .Key('c', "A")
                      .Data(2, "zz")
                      .Finish();
    KWChunkDataParser reader;
    ASSERT_EQ(Decode(reader, chunk), 0);
    // Four entries in the chunk fold into two, since both the repeated int16 and the text under
    // "A" update the first entry instead of adding one.
    ASSERT_EQ(reader.GetNumberOfEntries(), 2);
    EXPECT_EQ(reader.GetEntryKey(0), "A");
    EXPECT_EQ(reader.GetEntryType(0), eChunkEntryInt16);
    EXPECT_TRUE(reader.FindInt16("A", &a));
    EXPECT_EQ(a, 2);  // the value of the last entry, here the text's length
}

TEST(KWChunkDataParserTest, TextsAndBinariesLongerThanTheFormatCarriesAreRefused) {
    KWChunkDataParser codec;
    // 32767 is the largest value a signed 16-bit length can hold, so this text is the last size
    // accepted and one more character is refused.
    std::string longest(32767, 'a');
    EXPECT_TRUE(codec.AddChar("T", longest.c_str()));
    std::string tooLong(32768, 'a');
    EXPECT_FALSE(codec.AddChar("U", tooLong.c_str()));
    EXPECT_FALSE(codec.AddBinary("B", tooLong.data(), 32768));
    EXPECT_FALSE(codec.AddBinary("B", tooLong.data(), -1));
    // A refused add leaves no trace in the table: neither "U" nor "B" appears, and "T" is still
    // the only entry.
    EXPECT_EQ(codec.GetNumberOfEntries(), 1);
    Bytes chunk = fixtures::SerializeChunk(codec);
    KWChunkDataParser reader;
    ASSERT_EQ(Decode(reader, chunk), 0);
    // One byte more than the text, for the ending zero; with 32767 bytes the text would come back
    // one character short.
    std::string back(32768, 0);
    EXPECT_TRUE(reader.FindChar("T", back.data(), 32768));
    EXPECT_EQ(std::strlen(back.c_str()), 32767u);
}

TEST(KWChunkDataParserTest, FindBinaryRefusesADestinationThatIsTooSmall) {
    KWChunkDataParser codec;
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    codec.AddBinary("B", data, 8);
    uint8_t small[7] = {};
    // Nothing is copied when the destination is too small, not even the part that would fit, so
    // the first byte is still 0.
    EXPECT_FALSE(codec.FindBinary("B", small, sizeof small));
    EXPECT_EQ(small[0], 0);
    uint8_t room[8] = {};
    EXPECT_TRUE(codec.FindBinary("B", room, sizeof room));
    EXPECT_EQ(room[7], 8);
}

TEST(KWChunkDataParserTest, GetChunkDataNeedsRoomForTheWholeChunk) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    // One byte less than the 72 this table needs, filled with a pattern so that a write by the
    // refused call can be seen.
    std::vector<uint8_t> buffer(71, 0xAA);
    EXPECT_EQ(codec.GetChunkData(reinterpret_cast<SPlugInChunk*>(buffer.data()), 71), -1);
    // Offset 56 is where the marker would go, so the body is not started when the room is too
    // small.
    EXPECT_EQ(buffer[56], 0xAA);
    // The codec's own buffer grows on request.
    ASSERT_TRUE(codec.ReserveChunkBuffer(70000));
    // The capacity is the request rounded down to a multiple of 256 plus 256: 70000 becomes 69888,
    // then 70144.
    EXPECT_EQ(codec.GetChunkBufferCapacity(), 70144);
    EXPECT_EQ(codec.GetChunkData(codec.GetChunkBuffer(), codec.GetChunkBufferCapacity()), 0);
    EXPECT_EQ(codec.GetChunkBuffer()->m_nSize, 72);
}

TEST(KWChunkDataParserTest, EntriesOfOtherWritersAreDecoded) {
    Bytes chunk = RawChunk()
                      .Key('f', "F1")
                      .Float(2.9f)
                      .Key('f', "F2")
                      .Float(-2.9f)
                      .Key('l', "L")
                      .Int32(-123456)
                      .Key('d', "D")
                      .Int64(42)
                      .Key('x', "ODD")  // unknown letter: no value field
                      .Key('s', "NEXT")
                      .Int16(-7)
                      .Finish();
    KWChunkDataParser reader;
    ASSERT_EQ(Decode(reader, chunk), 0);
    ASSERT_EQ(reader.GetNumberOfEntries(), 6);
    EXPECT_EQ(reader.GetEntryType(0), eChunkEntryFloat);
    // Floats are kept as whole numbers with the fraction dropped towards zero, so 2.9 gives 2 and
    // -2.9 gives -2, not -3.
    EXPECT_EQ(reader.GetEntryValue(0), 2);
    EXPECT_EQ(reader.GetEntryValue(1), -2);
    EXPECT_EQ(reader.GetEntryType(2), eChunkEntryInt32);
    EXPECT_EQ(reader.GetEntryValue(2), -123456);
    EXPECT_EQ(reader.GetEntryType(3), eChunkEntryDouble);
    // The eight bytes of a "d" entry are taken as an integer, so the 42 written as an int64 comes
    // back as 42 although the entry's type is double.
    EXPECT_EQ(reader.GetEntryValue(3), 42);
    EXPECT_EQ(reader.GetEntryKey(4), "ODD");
    EXPECT_EQ(reader.GetEntryType(4), eChunkEntryUnknown);
    short s = 0;
    long long i = 0;
    EXPECT_FALSE(reader.FindInt16("ODD", &s));
    EXPECT_FALSE(reader.FindInt64("D", &i));  // "d" entries have no Find
    // Finding this entry shows that decoding resumed right after the unknown key. Had a value
    // field been assumed for "ODD", the start of "NEXT" would have been swallowed.
    EXPECT_TRUE(reader.FindInt16("NEXT", &s));
    EXPECT_EQ(s, -7);
    // Only the types the codec writes are written again.
    EXPECT_EQ(reader.GetChunkDataSize(), 4 + 8 + 4);
}

TEST(KWChunkDataParserTest, MetadataOnlyDecodesVersionsTextsAndInt64s) {
    Bytes chunk = RawChunk()
                      .Key('s', "VERS")
                      .Int16(60)
                      .Key('s', "NKSV")
                      .Int16(12)
                      .Key('c', "PAUT")
                      .Data(3, "Ann")
                      .Key('i', "HASH")
                      .Int64(99)
                      .Finish();
    KWChunkDataParser reader;
    // In this mode VERS and NKSV are the int16 entries to rely on; the LoadPresetMetadata test
    // shows another int16 being left out of the table.
    ASSERT_EQ(Decode(reader, chunk, true), 0);
    short vers = 0, nksv = 0;
    long long hash = 0;
    char author[8];
    EXPECT_TRUE(reader.FindInt16("VERS", &vers));
    EXPECT_EQ(vers, 60);
    EXPECT_TRUE(reader.FindInt16("NKSV", &nksv));
    EXPECT_EQ(nksv, 12);
    EXPECT_TRUE(reader.FindChar("PAUT", author, sizeof author));
    EXPECT_STREQ(author, "Ann");
    EXPECT_TRUE(reader.FindInt64("HASH", &hash));
    EXPECT_EQ(hash, 99);
}

TEST(KWChunkDataParserTest, HeaderAndMarkerResults) {
    struct Case {
        const char* what;
        Bytes chunk;
        // Bytes handed to the codec, or -1 for all of them; separate from the total stored in the
        // chunk.
        int32_t held;
        int result;
        int entries;
    };
    Bytes wrongMarker = RawChunk().Key('s', "VERS").Int16(61).Finish();
    wrongMarker[56] = 2;
    Bytes markerOnly = RawChunk().Finish();
    Bytes belowSixty = RawChunk().Finish(58);
    belowSixty[56] = 9;  // not examined
    // A stored total of 58 succeeds with no entries because the chunk itself claims no marker,
    // while a total of 72 with only 58 bytes held fails because the marker it promises is missing.
    // In the last case the total of 68 is 60 + 4 + 4, which ends right after "A", so "B" is not
    // decoded.
    const Case cases[] = {
        {"wrong marker", wrongMarker, -1, -2, 0},
        {"marker only", markerOnly, -1, 0, 0},
        {"total below 60", belowSixty, -1, 0, 0},
        {"total below the header", RawChunk().Finish(40), -1, -2, 0},
        {"negative total", RawChunk().Finish(-100), -1, -2, 0},
        {"fewer than 56 bytes held", markerOnly, 40, -2, 0},
        {"marker cut off", RawChunk().Key('s', "VERS").Int16(61).Finish(), 58, -2, 0},
        {"bytes after the total are ignored", RawChunk().Key('s', "A").Int16(1).Key('s', "B").Int16(2).Finish(68), -1,
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KWChunkDataParser reader;
        // An entry from before the decode: the expected counts leave no place for it, so the table
        // must be cleared even when the chunk is refused.
        reader.AddInt16("OLD", 1);
        EXPECT_EQ(Decode(reader, c.chunk, false, c.held), c.result);
        EXPECT_EQ(reader.GetNumberOfEntries(), c.entries);
    }
}

TEST(KWChunkDataParserTest, MalformedEntriesEndDecodingWithAnError) {
    struct Case {
        const char* what;
        Bytes chunk;
        // Entries decoded ahead of the fault stay in the table, so a caller must go by the result
        // and not by the entry count.
        int entriesBefore;  // decoded before the fault
    };
    const Case cases[] = {
        {"text length 32768", RawChunk().Key('s', "A").Int16(1).Key('c', "T").Data(32768, "abcd").Finish(), 1},
        {"binary length 65535", RawChunk().Key('b', "B").Data(65535, "abcd").Finish(), 0},
        {"binary runs past the body", RawChunk().Key('b', "B").Data(20, "abcd").Finish(), 0},
        {"text length field cut off", RawChunk().Key('c', "T").Finish(), 0},
        {"int64 cut off", RawChunk().Key('i', "I").Raw({1, 2, 3, 4}).Finish(), 0},
        {"int16 without its filler", RawChunk().Key('s', "S").Finish(), 0},
        {"key not ended within the body", RawChunk().Raw({'s', '_', 'L', 'O'}).Finish(), 0},
        {"float cut off", RawChunk().Key('s', "A").Int16(1).Key('f', "F").Finish(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KWChunkDataParser reader;
        EXPECT_EQ(Decode(reader, c.chunk), -2);
        EXPECT_EQ(reader.GetNumberOfEntries(), c.entriesBefore);
    }
    // An int16 cut to its two value bytes: the chunk's total ends inside the value field.
    Bytes cut = RawChunk().Key('s', "S").Int16(5).Finish();
    // Only the stored total shrinks, from 68 to 66, while all 68 bytes are still passed. The error
    // therefore comes from the total, and an int16 needs its two filler bytes as well as its
    // value.
    fixtures::PutLE(cut, 0, cut.size() - 2, 4);
    KWChunkDataParser reader;
    EXPECT_EQ(Decode(reader, cut), -2);
}

TEST(KWChunkDataParserTest, ATruncatedChunkIsNeverDecodedAsSuccess) {
    const Bytes chunk = SmallChunk();
    const int32_t total = static_cast<int32_t>(chunk.size());
    for (int32_t held = 0; held < total; ++held) {
        SCOPED_TRACE(held);
        KWChunkDataParser reader;
        // The stored total stays at 120 here, so even a cut exactly between two entries must fail,
        // because fewer bytes are held than the chunk claims.
        EXPECT_NE(Decode(reader, chunk, false, held), 0);
        EXPECT_LE(reader.GetNumberOfEntries(), 4);
    }
    // A chunk whose own total says it ends early: the entries wholly inside decode, a cut
    // inside an entry is an error.
    for (int32_t end = 60; end < total; ++end) {
        SCOPED_TRACE(end);
        Bytes cut(chunk.begin(), chunk.begin() + end);
        fixtures::PutLE(cut, 0, static_cast<uint32_t>(end), 4);
        KWChunkDataParser reader;
        const int result = Decode(reader, cut);
        // 60 is the end of the marker; 72, 88 and 104 are the ends of VERS, PNAM and HASH. The end
        // of BLOB, 120, is the whole chunk and lies outside the loop.
        const bool atBoundary = end == 60 || end == 72 || end == 88 || end == 104;
        EXPECT_EQ(result, atBoundary ? 0 : -2);
    }
}

class KWChunkDataParserFileTest : public ::testing::Test {
protected:
    // A failed write is reported but does not stop the test, and the path is returned either way.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = m_folder.File(name);
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        return path;
    }
    // GoogleTest builds a new fixture object for each test, so every test gets its own folder
    // object and file names may repeat between tests.
    testsupport::TempFolder m_folder;
};

TEST_F(KWChunkDataParserFileTest, HeaderChecksGiveTheirCodes) {
    const Bytes good = SmallChunk();
    Bytes otherMaker = RawChunk(MakeFourCC("xxxx")).Finish();
    Bytes otherProduct = RawChunk(MakeFourCC("drvo"), MakeFourCC("t1pr")).Finish();
    Bytes otherId = RawChunk(MakeFourCC("drvo"), MakeFourCC("tv1p"), MakeFourCC("tv1t"), MakeFourCC("abcd")).Finish();
    Bytes partial =
        RawChunk(MakeFourCC("drvo"), MakeFourCC("tv1p"), MakeFourCC("tvpp")).Key('s', "VERS").Int16(1).Finish();
    Bytes wrongMarker = good;
    // Changes the second marker byte, where the header test changes the first: the marker is not
    // judged by its first byte alone.
    wrongMarker[57] = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        int result;
        int entries;
    };
    // -5 means the file could not give a full header, -1 a different maker, and -2 a product,
    // chunk id or body that is not accepted. The file cut at 90 bytes still tables VERS and PNAM,
    // which end at 72 and 88, and fails in HASH.
    const Case cases[] = {
        {"good", good, 0, 4},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 55), -5, 0},
        {"maker differs", otherMaker, -1, 0},
        {"product not accepted", otherProduct, -2, 0},
        {"chunk id differs", otherId, -2, 0},
        {"partial preset", partial, 0, 1},
        {"wrong entry marker", wrongMarker, -2, 0},
        {"cut short of its total", Bytes(good.begin(), good.begin() + 90), -2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KWChunkDataParser codec;
        EXPECT_EQ(codec.LoadChunkFromFile(Write("p.tvpr", c.bytes).c_str(), true, false), c.result);
        EXPECT_EQ(codec.GetNumberOfEntries(), c.entries);
    }
    KWChunkDataParser codec;
    EXPECT_EQ(codec.LoadChunkFromFile(m_folder.File("missing.tvpr").c_str(), true, false), -5);
    // A named pipe (no writer: an open that waited for one would hang) and a file past the most
    // a preset holds (sparse, its header good) are never read.
    const std::string pipe = m_folder.File("pipe.tvpr");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_EQ(codec.LoadChunkFromFile(pipe.c_str(), true, false), -5);
    // All four outputs may be null, and the pipe is refused on this path as well.
    EXPECT_EQ(KWChunkDataParser::GetChunkFileHeader(pipe.c_str(), nullptr, nullptr, nullptr, nullptr), -5);
    const std::string huge = Write("huge.tvpr", good);
    // One byte past the limit is refused, and the limit itself is accepted below. Growing the file
    // only appends zeros after the chunk, which the stored total of 120 leaves out.
    std::filesystem::resize_file(huge, CUserFile::kMaxPresetBytes + 1);
    EXPECT_EQ(codec.LoadChunkFromFile(huge.c_str(), true, false), -5);
    std::filesystem::resize_file(huge, CUserFile::kMaxPresetBytes);
    EXPECT_EQ(codec.LoadChunkFromFile(huge.c_str(), true, false), 0);
    // Without decoding only the header is judged.
    EXPECT_EQ(codec.LoadChunkFromFile(Write("m.tvpr", wrongMarker).c_str(), false, false), 0);
    // The chunk is in the codec's buffer even though its entries were not decoded, so its header
    // fields can be read from there.
    EXPECT_EQ(codec.GetChunkBuffer()->m_nSize, static_cast<int32_t>(good.size()));
    // A codec that requires another chunk id.
    codec.SetChunkInfo(MakeFourCC("abcd"), false);
    // The required id replaces the usual one instead of joining it: the file with "abcd" now
    // loads, and the good file that loaded before is refused.
    EXPECT_EQ(codec.LoadChunkFromFile(Write("o.tvpr", otherId).c_str(), true, false), 0);
    EXPECT_EQ(codec.LoadChunkFromFile(Write("g.tvpr", good).c_str(), true, false), -2);
}

TEST_F(KWChunkDataParserFileTest, LargeFilesGrowTheBufferAndTotalsBeyondTheFileReadOnlyTheFile) {
    KWChunkDataParser writer;
    std::string text(30000, 't');
    writer.AddChar("T1", text.c_str());
    writer.AddChar("T2", text.c_str());
    writer.AddChar("T3", text.c_str());
    Bytes chunk = fixtures::SerializeChunk(writer);
    // Guards the premise of the test: 65536 is the capacity a codec has without growing, so a
    // smaller chunk would not exercise the growth.
    ASSERT_GT(chunk.size(), 65536u);
    KWChunkDataParser codec;
    ASSERT_EQ(codec.LoadChunkFromFile(Write("big.tvpr", chunk).c_str(), true, false), 0);
    // Each entry takes 8 + 30004 bytes, so the chunk is 60 + 3 * 30012 = 90096 bytes, and the
    // capacity becomes 89856 + 256 = 90112.
    EXPECT_EQ(codec.GetChunkBufferCapacity(), static_cast<int32_t>((chunk.size() & ~size_t{255}) + 256));
    EXPECT_EQ(codec.GetNumberOfEntries(), 3);

    // A header whose total claims far more than the file: the buffer grows only to the file.
    Bytes small = SmallChunk();
    fixtures::PutLE(small, 0, 50000000, 4);
    KWChunkDataParser other;
    // All four entries lie within the 120 bytes of the file and are tabled, but the load still
    // fails because the claimed total is never reached.
    EXPECT_EQ(other.LoadChunkFromFile(Write("lie.tvpr", small).c_str(), true, false), -2);
    EXPECT_EQ(other.GetChunkBufferCapacity(), 65536);
    EXPECT_EQ(other.GetNumberOfEntries(), 4);
}

TEST_F(KWChunkDataParserFileTest, GetChunkFileHeaderReadsTheFourCodes) {
    Bytes partial = RawChunk(MakeFourCC("drvo"), MakeFourCC("tv1p"), MakeFourCC("tvpp")).Finish();
    // Starting from 1 makes every write visible, both the codes on success and the zeros on
    // failure.
    int32_t maker = 1, product = 1, type = 1, id = 1;
    EXPECT_EQ(KWChunkDataParser::GetChunkFileHeader(Write("h.tvpp", partial).c_str(), &maker, &product, &type, &id), 0);
    EXPECT_EQ(maker, MakeFourCC("drvo"));
    EXPECT_EQ(product, MakeFourCC("tv1p"));
    EXPECT_EQ(type, MakeFourCC("tvpp"));
    EXPECT_EQ(id, MakeFourCC("elck"));
    Bytes shortFile(partial.begin(), partial.begin() + 55);
    EXPECT_EQ(KWChunkDataParser::GetChunkFileHeader(Write("s.tvpp", shortFile).c_str(), &maker, &product, &type, &id),
              -5);
    // Here a failure sets the outputs to 0, unlike LoadPresetMetadata, which leaves them as they
    // were.
    EXPECT_EQ(maker, 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(KWChunkDataParser::GetChunkFileHeader(m_folder.File("none").c_str(), &maker, &product, &type, &id), -5);
}

TEST_F(KWChunkDataParserFileTest, LoadPresetMetadataFillsTheLibraryFields) {
    KWChunkDataParser writer;
    writer.AddInt16("VERS", 60);
    // Forty characters, more than the 30 the loader hands back, so the length check on id further
    // down shows the cut.
    writer.AddChar("PRID", "0123456789012345678901234567890123456789");
    writer.AddInt64("HASH", -5);
    writer.AddInt16("NKSV", 11);
    // The one entry the metadata scan does not table, which explains the counts of 11 after the
    // scan and 12 after the full load.
    writer.AddInt16("OTHR", 3);
    writer.AddChar("PAUT", "Ann");
    writer.AddChar("PCOP", "Co");
    writer.AddChar("PBNK", "Bank");
    writer.AddChar("PDES", "Warm pad");
    writer.AddChar("PCT1", "Pad%");
    writer.AddChar("PCT2", "Ambient%");
    writer.AddChar("PATT", "Soft%");
    const std::string full = Write("full.tvpr", fixtures::SerializeChunk(writer));

    KWChunkDataParser codec;
    short version = 0, nks = 0;
    long long hash = 0;
    // The call passes no sizes for these arrays, so each must be large enough for what the loader
    // may write into it.
    char id[32], cat1[1024], cat2[1024], attr[1024], author[64], company[64], bank[64], desc[4096];
    ASSERT_EQ(codec.LoadPresetMetadata(full.c_str(), &version, cat1, cat2, attr, author, company, bank, desc, id, &hash,
                                       &nks),
              0);
    EXPECT_EQ(version, 60);
    EXPECT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(hash, -5);
    EXPECT_EQ(nks, 11);
    EXPECT_STREQ(author, "Ann");
    EXPECT_STREQ(company, "Co");
    EXPECT_STREQ(bank, "Bank");
    EXPECT_STREQ(desc, "Warm pad");
    EXPECT_STREQ(cat1, "Pad%");
    EXPECT_STREQ(cat2, "Ambient%");
    EXPECT_STREQ(attr, "Soft%");
    // The scan tables only the fields it reads; a full load by the same parser afterwards
    // tables every entry again.
    EXPECT_EQ(codec.GetNumberOfEntries(), 11);
    // The same parser is used on purpose: the restriction to metadata must last for one call only
    // and not carry over into this load.
    ASSERT_EQ(codec.LoadChunkFromFile(full.c_str(), true, false), 0);
    EXPECT_EQ(codec.GetNumberOfEntries(), 12);

    // An empty preset gives the defaults; the optional outputs may be null.
    KWChunkDataParser empty;
    const std::string bare = Write("bare.tvpr", fixtures::SerializeChunk(empty));
    // Old text in the outputs shows that a missing entry empties them instead of leaving the
    // previous preset's value.
    std::strcpy(id, "stale");
    std::strcpy(author, "stale");
    ASSERT_EQ(codec.LoadPresetMetadata(bare.c_str(), &version, nullptr, nullptr, nullptr, author, nullptr, nullptr,
                                       nullptr, id, &hash, &nks),
              0);
    // The defaults for missing entries are 61, 10 and 0. The previous preset gave 60, 11 and -5,
    // so values left over in the variables or the parser would be noticed.
    EXPECT_EQ(version, 61);
    EXPECT_EQ(nks, 10);
    EXPECT_EQ(hash, 0);
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(author, "");

    // A failure is passed on with the outputs untouched.
    version = 7;
    // The last two outputs, the hash and the NKSV value, are null here too, though the earlier
    // calls passed them.
    EXPECT_EQ(codec.LoadPresetMetadata(m_folder.File("none.tvpr").c_str(), &version, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, id, nullptr, nullptr),
              -5);
    EXPECT_EQ(version, 7);
}
