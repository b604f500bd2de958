// Preset banks: chunks read on demand, the reader by path and type, versions, reads kept in the file, banks checked whole, written banks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PresetContainerFixtures.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CPresetBank.h"
#include "foundation/CUserFile.h"
#include "foundation/CXorTable.h"
#include "foundation/KWChunkDataParser.h"
#include "platform/foundation/CUIHelpers.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

using fixtures::BankImage;
using fixtures::BankPreset;
using fixtures::Bytes;

namespace {

// Counts the entries of /proc/self/fd, Linux's list of this process's open descriptors. The
// descriptor that reads the directory is counted too, so the number means something as a
// difference between two calls, not by itself.
int OpenFileCount() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

Bytes PresetChunk(const char* name, int16_t version) {
    KWChunkDataParser codec;
    codec.AddInt16("VERS", version);
    codec.AddChar("PNAM", name);
    return fixtures::SerializeChunk(codec, name);
}

// The chunk versions 61, 60 and 59 differ so that a mixed-up entry shows. The first author is also
// the first word of the bank name, which the display name rule depends on, and the second author
// is empty.
BankImage ThreePresetBank() {
    BankImage bank;
    bank.bankName = "Studio Leads";
    bank.author = "Default Author";
    bank.presets = {{"Lead 1", "Studio", PresetChunk("Lead 1", 61)},
                    {"Lead 2", "", PresetChunk("Lead 2", 60)},
                    {"Pad", "Other", PresetChunk("Pad", 59)}};
    return bank;
}

class CPresetBankTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = m_folder.File(name);
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        return path;
    }
    // Messages are kept behind static functions and so outlast a test; without clearing them, the
    // counts checked below could include those of an earlier test.
    void SetUp() override { CUIHelpers::ClearMessages(); }
    testsupport::TempFolder m_folder;
};

}  // namespace

TEST(CXorTableTest, WordsFollowTheRecurrenceLittleEndian) {
    std::unique_ptr<uint8_t[]> table(CXorTable::Create(0x12345678, 4096));
    ASSERT_NE(table, nullptr);
    uint32_t word = 0x12345678u;
    for (int k = 0; k < 1024; ++k) {
        // The top byte is widened before the shift because a uint8_t is promoted to int, and
        // shifting 0x80 or more by 24 bits would reach the sign bit. The other shifts stay well
        // within int.
        uint32_t stored = table[4 * k] | (table[4 * k + 1] << 8) | (table[4 * k + 2] << 16) |
                          (static_cast<uint32_t>(table[4 * k + 3]) << 24);
        ASSERT_EQ(stored, word) << k;
        word = word * 1664525u + 1013904223u;
    }
    EXPECT_EQ(table[0], 0x78);
    // Six bytes hold one whole word; the two bytes left over stay 0 rather than taking part of the
    // next word.
    std::unique_ptr<uint8_t[]> odd(CXorTable::Create(1, 6));
    EXPECT_EQ(odd[4], 0);
    EXPECT_EQ(odd[5], 0);
    EXPECT_EQ(CXorTable::Create(1, 0), nullptr);
}

TEST_F(CPresetBankTest, LoadsAVersionFourBankAndReadsChunksOnDemand) {
    BankImage image = ThreePresetBank();
    const std::string path = Write("Studio.tvpb", image.Build());
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(path.c_str()));
    EXPECT_EQ(bank.GetNumberOfPresets(), 3);
    EXPECT_EQ(bank.GetHeader().m_nVersion, 4u);
    EXPECT_EQ(bank.GetSeed(), image.Seed());
    EXPECT_STREQ(bank.GetFileName(), "Studio");
    EXPECT_STREQ(bank.GetDisplayName(), "Leads");  // the first entry's author "Studio" cut off
    EXPECT_STREQ(bank.GetPresetMetadata(1)->m_szName, "Lead 2");
    // The chunk itself says version 59, so the 61 here comes from the bank's table and not from
    // the chunk.
    EXPECT_EQ(bank.GetPresetMetadata(2)->m_nChunkVersion, 61);
    EXPECT_EQ(bank.GetPresetMetadata(3), nullptr);

    EXPECT_EQ(bank.FindIndex("LEAD 1"), 0);
    EXPECT_EQ(bank.FindIndex("pad"), 2);
    EXPECT_EQ(bank.FindIndex("Lead 3"), -1);
    EXPECT_EQ(bank.GetPresetBinaryData("Lead 3"), nullptr);

    int32_t length = 0;
    // The buffer belongs to the bank, which keeps it and hands out the same pointer again, so the
    // caller must not free it. The bytes are already decoded.
    uint8_t* chunk = bank.GetPresetBinaryData("lead 2", &length);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(static_cast<size_t>(length), image.presets[1].chunk.size());
    EXPECT_EQ(std::memcmp(chunk, image.presets[1].chunk.data(), length), 0);
    KWChunkDataParser codec;
    ASSERT_EQ(codec.LoadChunk(reinterpret_cast<SPlugInChunk*>(chunk), false, length), 0);
    short version = 0;
    EXPECT_TRUE(codec.FindInt16("VERS", &version));
    EXPECT_EQ(version, 60);

    // The second request is answered from the kept buffer, without reading the file.
    std::filesystem::remove(path);
    EXPECT_EQ(bank.GetPresetBinaryData(1), chunk);
    EXPECT_EQ(bank.GetPresetBinaryData(0), nullptr);  // never read, and the file is gone
}

TEST_F(CPresetBankTest, PathEndingsAndTypeCodesChooseTheReader) {
    const Bytes tvpb = ThreePresetBank().Build();
    BankImage iosbImage = ThreePresetBank();
    iosbImage.type = MakeFourCC("iosb");
    const Bytes iosb = iosbImage.Build();
    EXPECT_EQ(std::string(tvpb.begin(), tvpb.begin() + 4), "pbvt");
    EXPECT_EQ(std::string(iosb.begin(), iosb.begin() + 4), "bsoi");
    struct Case {
        const char* name;
        // The last case binds this reference to a temporary. Initializing the array with braces
        // extends the temporary's life to that of the array; a constructor taking the reference
        // would leave it dangling.
        const Bytes& bytes;
        bool loads;
    };
    // A bank loads if the ending and the type code agree. The ending is compared with case, so
    // .TVPB is refused, and so are good bytes under the other ending. The 411 bytes of the last
    // case are one short of the 412-byte header.
    const Case cases[] = {
        {"a.tvpb", tvpb, true},
        {"a.iosb", iosb, true},
        {"b.TVPB", tvpb, false},
        {"b.tvp", tvpb, false},
        {"c.tvpb", iosb, false},
        {"c.iosb", tvpb, false},
        {"d.tvpb", Bytes(tvpb.begin(), tvpb.begin() + 411), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const int filesBefore = OpenFileCount();
        CPresetBank bank(false);
        EXPECT_EQ(bank.Load(path.c_str()), c.loads);
        // Load must close what it opens on success and on an early return; a path that misses it
        // would show as one more open descriptor.
        EXPECT_EQ(OpenFileCount(), filesBefore);
        if (!c.loads) {
            EXPECT_EQ(bank.GetNumberOfPresets(), 0);
        }
    }
    CPresetBank bank(false);
    EXPECT_FALSE(bank.Load(m_folder.File("missing.tvpb").c_str()));
    // A named pipe (no writer: an open that waited for one would hang) and a bank past what its
    // offsets reach (sparse) are refused unread.
    const std::string pipe = m_folder.File("pipe.tvpb");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(bank.Load(pipe.c_str()));
    const std::string huge = Write("huge.tvpb", tvpb);
    std::filesystem::resize_file(huge, CUserFile::kMaxBankBytes + 1);
    EXPECT_FALSE(bank.Load(huge.c_str()));
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);
}

TEST_F(CPresetBankTest, HigherVersionsAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        int32_t type;
        // As a signed number 0x80000000 would be negative and pass a check for versions above 4;
        // it has to be refused like 5.
        uint32_t version;
        const char* wording;  // null: no message
    };
    // For .iosb the wording follows the ending of the path, not the type code: abcd at version 7
    // gives the same wording as a real iosb bank. It follows that the version is checked before
    // the type. At version 4 the foreign type alone refuses the bank, with no message.
    const Case cases[] = {
        {"v5.tvpb", MakeFourCC("tvbp"), 5, "higher version of Mirovel"},
        {"big.tvpb", MakeFourCC("tvbp"), 0x80000000u, "higher version of Mirovel"},
        {"v5.iosb", MakeFourCC("iosb"), 5, "higher version of Tarvex"},
        {"other-v7.iosb", MakeFourCC("abcd"), 7, "higher version of Tarvex"},
        {"other-v4.iosb", MakeFourCC("abcd"), 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUIHelpers::ClearMessages();
        BankImage image = ThreePresetBank();
        image.type = c.type;
        image.version = c.version;
        const std::string path = Write(c.name, image.Build());
        CPresetBank bank(false);
        EXPECT_FALSE(bank.Load(path.c_str()));
        EXPECT_EQ(bank.GetNumberOfPresets(), 0);
        if (!c.wording) {
            EXPECT_EQ(CUIHelpers::GetMessageCount(), 0);
            continue;
        }
        ASSERT_EQ(CUIHelpers::GetMessageCount(), 1);
        EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
        const std::string text = CUIHelpers::GetLastMessageText();
        EXPECT_NE(text.find(c.wording), std::string::npos);
        EXPECT_NE(text.find("can not be loaded: \n" + path), std::string::npos);
    }
    // A long path is cut so that the whole message stays within 255 characters.
    const std::string deep = m_folder.File(std::string(200, 'x') + ".tvpb");
    BankImage image = ThreePresetBank();
    image.version = 9;
    fixtures::WriteBytes(deep, image.Build());
    CPresetBank bank(false);
    EXPECT_FALSE(bank.Load(deep.c_str()));
    EXPECT_EQ(CUIHelpers::GetLastMessageText().size(), 255u);
}

TEST_F(CPresetBankTest, VersionThreeEntriesAreConverted) {
    BankImage image = ThreePresetBank();
    image.version = 3;
    for (const char* name : {"old.tvpb", "old.iosb"}) {
        SCOPED_TRACE(name);
        image.type = std::string(name).ends_with("iosb") ? MakeFourCC("iosb") : MakeFourCC("tvbp");
        const std::string path = Write(name, image.Build());
        CPresetBank bank(false);
        ASSERT_TRUE(bank.Load(path.c_str()));
        // After loading, a .tvpb bank reports version 4 while an .iosb bank keeps its 3, so the
        // header version does not tell whether the entries were converted.
        EXPECT_EQ(bank.GetHeader().m_nVersion, image.type == MakeFourCC("iosb") ? 3u : 4u);
        ASSERT_EQ(bank.GetNumberOfPresets(), 3);
        for (int i = 0; i < 3; ++i) {
            // The chunks hold 61, 60 and 59, so the uniform 60 is filled in by the conversion and
            // not read from them; the date is set to 0 in the same way.
            EXPECT_EQ(bank.GetPresetMetadata(i)->m_nChunkVersion, 60);
            EXPECT_EQ(bank.GetPresetMetadata(i)->m_nDate, 0);
        }
        EXPECT_STREQ(bank.GetPresetMetadata(2)->m_szAuthor, "Other");
        EXPECT_STREQ(bank.GetPresetMetadata(2)->m_szCategories, "Lead%");
        int32_t length = 0;
        uint8_t* chunk = bank.GetPresetBinaryData(2, &length);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(std::memcmp(chunk, image.presets[2].chunk.data(), length), 0);
    }
}

TEST_F(CPresetBankTest, DisplayNameRule) {
    struct Case {
        const char* bankName;
        const char* firstAuthor;
        bool hasPresets;
        const char* display;
    };
    // The first entry's author and the space after it are cut from the front of the bank name. The
    // name stays whole when there is no entry to take an author from, when the author is empty or
    // is not the name's beginning, and when the cut would leave nothing.
    const Case cases[] = {
        {"Studio Leads", "Studio", true, "Leads"},  {"Studio Leads", "Studio", false, "Studio Leads"},
        {"Studio Leads", "", true, "Studio Leads"}, {"Studio Leads", "Nobody", true, "Studio Leads"},
        {"Studio", "Studio", true, "Studio"},  // nothing would be left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bankName + std::string("/") + c.firstAuthor);
        BankImage image;
        image.bankName = c.bankName;
        if (c.hasPresets) image.presets = {{"One", c.firstAuthor, PresetChunk("One", 61)}};
        CPresetBank bank(false);
        ASSERT_TRUE(bank.Load(Write("n.tvpb", image.Build()).c_str()));
        EXPECT_STREQ(bank.GetDisplayName(), c.display);
    }
}

TEST_F(CPresetBankTest, CopyDataToMemoryGivesBackTheFileOfAVersionFourBank) {
    BankImage image = ThreePresetBank();
    // A large chunk so that the keystream wraps inside it.
    KWChunkDataParser codec;
    std::string text(6000, 'q');
    codec.AddChar("PDES", text.c_str());
    image.presets.push_back({"Long", "", fixtures::SerializeChunk(codec, "Long")});
    const Bytes file = image.Build();
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(Write("copy.tvpb", file).c_str()));
    uint8_t* out = nullptr;
    int32_t size = 0;
    // The buffer passes to the caller, who frees it with delete[], hence the array form of
    // unique_ptr. This differs from GetPresetBinaryData, whose buffer stays with the bank.
    ASSERT_TRUE(bank.CopyDataToMemory(&out, &size));
    std::unique_ptr<uint8_t[]> owned(out);
    ASSERT_EQ(static_cast<size_t>(size), file.size());
    EXPECT_EQ(std::memcmp(out, file.data(), file.size()), 0);
    int32_t length = 0;
    uint8_t* chunk = bank.GetPresetBinaryData("Long", &length);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::memcmp(chunk, image.presets[3].chunk.data(), length), 0);
}

// A bank loads whole or not at all: a file cut short, or a table that claims more than the file
// holds, is refused with why and keeps no entry, so that no list shows a preset that cannot open.
TEST_F(CPresetBankTest, ABankThatDoesNotReadWholeIsRefusedWithWhy) {
    const Bytes file = ThreePresetBank().Build();
    // Header and table end at 412 + 9792 = 10204, where the data of the first preset starts; a cut
    // at 10209 leaves five bytes of it.
    const size_t table = 412 + 3 * 3264;
    const auto cut = [&file](size_t length) { return Bytes(file.begin(), file.begin() + length); };
    BankImage huge = ThreePresetBank();
    // Multiplied by the 3264-byte record this count comes to about 7 TB and overflows 32 bits; the
    // reason given is the limit of 8192, not the file's length.
    huge.count = 0x7FFFFFFF;
    // Eight records' room of zeros after a header that claims 2^31 - 1.
    Bytes zeros = BankImage().Build();
    fixtures::PutLE(zeros, 16, 0x7FFFFFFFu, 4);
    zeros.resize(26 * 1024);
    BankImage old3 = ThreePresetBank();
    old3.version = 3;
    old3.count = 4;
    BankImage negative;
    negative.count = -1;
    negative.presets = ThreePresetBank().presets;
    const struct {
        const char* what;
        Bytes bytes;
        std::string why;
    } cases[] = {
        {"cut inside the header", cut(200), "the file ends inside its header"},
        {"cut inside the table", cut(412 + 3264 + 100),
         "the file ends inside its table of presets: it holds 1 of the 3 entries its header lists"},
        {"cut inside the first entry's data", cut(table + 5),
         "the file ends inside the data of its preset \"Lead 1\" (1 of 3)"},
        {"a byte short", cut(file.size() - 1), "the file ends inside the data of its preset \"Pad\" (3 of 3)"},
        {"a count past any bank", huge.Build(), "its header lists 2147483647 presets, more than a bank holds (8192)"},
        {"a count past the file's records",
         [&] {
             Bytes b = file;
             // What counts is the number of whole records that fit: the chunk data behind the
             // table is too short to pass for a fourth, so the message says 3. In the same way a
             // cut 100 bytes into the second record counts 1.
             fixtures::PutLE(b, 16, 20u, 4);
             return b;
         }(),
         "the file ends inside its table of presets: it holds 3 of the 20 entries its header lists"},
        {"zeros after the header", zeros, "its header lists 2147483647 presets, more than a bank holds (8192)"},
        {"version 3 records", old3.Build(),
         "the file ends inside its table of presets: it holds 3 of the 4 entries its header lists"},
        {"a negative count", negative.Build(), "its header lists a negative number of presets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPresetBank bank(false);
        EXPECT_FALSE(bank.Load(Write("cut.tvpb", c.bytes).c_str()));
        EXPECT_EQ(bank.GetError(), c.why);
        EXPECT_EQ(bank.GetNumberOfPresets(), 0);
        EXPECT_EQ(bank.FindIndex("Lead 1"), -1);
        EXPECT_EQ(bank.GetPresetBinaryData(0), nullptr);
    }
    // The same bank whole loads, and a refusal before it leaves no reason behind.
    CPresetBank bank(false);
    EXPECT_FALSE(bank.Load(Write("cut.tvpb", cut(200)).c_str()));
    // The same object is loaded again after a refusal, so Load has to reset the error of the call
    // before.
    ASSERT_TRUE(bank.Load(Write("whole.tvpb", file).c_str()));
    EXPECT_EQ(bank.GetError(), "");
    EXPECT_EQ(bank.GetNumberOfPresets(), 3);
    // Not a bank of the kind asked for at all: refused without a reason of damage.
    EXPECT_FALSE(bank.Load(Write("text.tvpb", Bytes(5000, 'x')).c_str()));
    EXPECT_EQ(bank.GetError(), "");
    // A folder of a bank's name is told as such, unread.
    std::filesystem::create_directory(m_folder.File("folder.tvpb"));
    EXPECT_FALSE(bank.Load(m_folder.File("folder.tvpb").c_str()));
    EXPECT_EQ(bank.GetError(), CUserFile::Describe(CUserFile::kNotRegular, m_folder.File("folder.tvpb").c_str(),
                                                   CUserFile::kMaxBankBytes));

    BankImage old;
    old.version = 2;
    old.presets = ThreePresetBank().presets;
    // Version 2 is accepted but yields no entries although the file was built with three, so true
    // from Load does not promise a preset to show.
    ASSERT_TRUE(bank.Load(Write("v2.tvpb", old.Build()).c_str()));
    EXPECT_EQ(bank.GetNumberOfPresets(), 0);
}

TEST_F(CPresetBankTest, DataOutsideTheFileIsRefusedAndNotRead) {
    struct Case {
        const char* what;
        int32_t offset;
        int32_t length;
        const char* why;
    };
    const char* past = "the file ends inside the data of its preset \"One\" (1 of 1)";
    const char* nowhere = "the table gives no place in the file for its preset \"One\" (1 of 1)";
    // 0x7FFFFFFF added to itself is 4294967294, which as a signed 32-bit number is -2 and would
    // pass for a place before the end, so the sum needs 64 bits. Offset 0 also lies inside the
    // header, yet the end of the file is named, so that check comes first.
    const Case cases[] = {
        {"negative offset", -4, 10, nowhere},
        {"negative length", 412 + 3264, -1, nowhere},
        {"runs past the end", 0, 1 << 20, past},
        {"starts past the end", 0x7FFFFFF0, 8, past},
        {"sum beyond 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, past},
        {"nearly 2 GB from the data start", 412 + 3264, 0x7FFF0000, past},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankImage image;
        image.presets = {{"One", "", PresetChunk("One", 61)}};
        Bytes file = image.Build();
        fixtures::PutLE(file, 412 + 160, static_cast<uint32_t>(c.offset), 4);
        fixtures::PutLE(file, 412 + 164, static_cast<uint32_t>(c.length), 4);
        CPresetBank bank(false);
        EXPECT_FALSE(bank.Load(Write("bad.tvpb", file).c_str()));
        EXPECT_EQ(bank.GetError(), c.why);
        EXPECT_EQ(bank.GetNumberOfPresets(), 0);
    }
    // A file cut after it was loaded: its data is not read, nor is an image made.
    const std::string path = Write("later.tvpb", ThreePresetBank().Build());
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(path.c_str()));
    // The missing byte is the last of entry 2. Entry 0 still reads, since a request needs just its
    // own entry's bytes; the whole image cannot be made, as it needs the full file.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    EXPECT_NE(bank.GetPresetBinaryData(0), nullptr);
    EXPECT_EQ(bank.GetPresetBinaryData(2), nullptr);
    // The pointer and the size start at values other than null and 0, so the checks prove that a
    // failed copy resets both.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    int32_t size = 5;
    EXPECT_FALSE(bank.CopyDataToMemory(&out, &size));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(CPresetBankTest, UnterminatedTextsStayWithinTheirFields) {
    BankImage image = ThreePresetBank();
    Bytes file = image.Build();
    // The fills take the full 64 bytes of each field. Loading has to leave a NUL in the last one,
    // which keeps 63 characters; otherwise reading a name would run on into the next field.
    std::memset(file.data() + 92, 'N', 64);        // bank name without NUL
    std::memset(file.data() + 412, 'A', 64);       // first entry's name without NUL
    std::memset(file.data() + 412 + 96, 'S', 64);  // and its author
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(Write("unterminated.tvpb", file).c_str()));
    EXPECT_EQ(std::strlen(bank.GetHeader().m_szBankName), 63u);
    EXPECT_EQ(std::strlen(bank.GetPresetMetadata(0)->m_szName), 63u);
    EXPECT_EQ(bank.FindIndex(std::string(63, 'a').c_str()), 0);
    EXPECT_EQ(std::strlen(bank.GetDisplayName()), 63u);
}

TEST_F(CPresetBankTest, WrittenBanksLoadBackWithTheirEntriesChunksAndChecksum) {
    KWChunkDataParser codec;
    const std::string text(6000, 'w');  // the keystream wraps inside this chunk
    codec.AddChar("PDES", text.c_str());
    const std::vector<Bytes> chunks = {PresetChunk("First", 61), fixtures::SerializeChunk(codec, "Second")};
    std::vector<SPresetBankEntry> entries(2);
    std::memset(entries.data(), 0, sizeof(SPresetBankEntry) * entries.size());
    std::strcpy(entries[0].m_szName, "First");
    std::strcpy(entries[1].m_szName, "Second");
    std::strcpy(entries[1].m_szStyles, "Techno%");
    SPresetBankHeader header;
    std::memset(&header, 0, sizeof header);
    std::strcpy(header.m_szBankName, "Written");
    const uint8_t seed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(header.m_Seed, seed, sizeof seed);
    const std::string path = m_folder.File("written.tvpb");
    // The header passed in has a name and a seed, and the entries have texts but no offsets or
    // lengths. The file still loads as version 4 with both chunks in place and a matching
    // checksum, so Write fills in those fields itself.
    ASSERT_TRUE(CPresetBank::Write(path.c_str(), header, entries, chunks));

    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(path.c_str()));
    EXPECT_STREQ(bank.GetHeader().m_szBankName, "Written");
    EXPECT_EQ(bank.GetHeader().m_nVersion, 4u);
    // The checksum sits in bytes 8 to 15, and 16 is the first byte after it: the sum leaves out
    // its own field, as storing it would otherwise change the result.
    EXPECT_EQ(bank.GetHeader().m_nChecksum, CFileHelpers::CalculateFileChecksum(path.c_str(), 16));
    ASSERT_EQ(bank.GetNumberOfPresets(), 2);
    EXPECT_STREQ(bank.GetPresetMetadata(1)->m_szStyles, "Techno%");
    for (int i = 0; i < 2; ++i) {
        int32_t length = 0;
        const uint8_t* chunk = bank.GetPresetBinaryData(i, &length);
        ASSERT_NE(chunk, nullptr) << i;
        ASSERT_EQ(static_cast<size_t>(length), chunks[i].size()) << i;
        EXPECT_EQ(std::memcmp(chunk, chunks[i].data(), chunks[i].size()), 0) << i;
    }

    // A directory that does not match its chunks writes nothing.
    entries.pop_back();
    // One entry for two chunks: the mismatch has to be found before the file is created, or an
    // unusable file would stay behind.
    const std::string refused = m_folder.File("refused.tvpb");
    EXPECT_FALSE(CPresetBank::Write(refused.c_str(), header, entries, chunks));
    EXPECT_FALSE(std::filesystem::exists(refused));
}

namespace {

// The factory's own bank of eight sequences, as it ships: a real small bank to damage.
Bytes FactoryBank() {
    const std::string text =
        testsupport::ReadTextFile(testpaths::TestsSourceDir() + "/../resources/Presets/Factory Sequences.tvpb");
    return Bytes(text.begin(), text.end());
}

// Where entry i of a version-4 bank keeps its data offset and length.
size_t OffsetField(int i) { return 412 + 3264 * static_cast<size_t>(i) + 160; }
int32_t Word(const Bytes& b, size_t at) {
    int32_t v;
    // memcpy avoids an unaligned read, and the value comes out right on a little-endian machine,
    // the order in which the file stores it. The caller must keep the four bytes within the
    // buffer.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

// A bank whose entries are not all inside the file, apart from each other, the header and the
// table, and each a whole sound of this synthesizer, is refused with the entry at fault and keeps
// nothing: no entry is listed that fails only when it is chosen.
TEST_F(CPresetBankTest, ABankDamagedInsideIsRefusedNamingTheEntry) {
    const Bytes whole = FactoryBank();
    ASSERT_EQ(Word(whole, 16), 8);
    const auto offset = [&](int i) { return Word(whole, OffsetField(i)); };
    const auto length = [&](int i) { return Word(whole, OffsetField(i) + 4); };
    // A byte of entry i's chunk (its plain bytes are the file's XORed with the keystream: a flip
    // of the file's byte flips the chunk's).
    const auto flip = [&](int i, int at, uint8_t bits) {
        // The inner function copies i, at and bits, because they end with the call that made it.
        // The flip works without knowing the keystream: with k as its byte, ('t' ^ k) ^ ('t' ^
        // 'p') = 'p' ^ k, so a stored 't' decodes as 'p'.
        return [=](Bytes& b) { b[static_cast<size_t>(Word(b, OffsetField(i)) + at)] ^= bits; };
    };
    const auto place = [&](int i, int32_t at, int32_t size) {
        // The record alone is rewritten and the data stays where it was, so an entry can be moved
        // over the header (100 is below 412), over the table (412 + 3264 * 5 = 16732 is below its
        // end at 26524) or onto another entry's data.
        return [=](Bytes& b) {
            fixtures::PutLE(b, OffsetField(i), static_cast<uint32_t>(at), 4);
            fixtures::PutLE(b, OffsetField(i) + 4, static_cast<uint32_t>(size), 4);
        };
    };
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string why;
        // 0 leaves the file's size alone. The entry of 2 MiB needs padding to 4 MiB, because in
        // the small file it would also run past the end and could be refused for that instead of
        // its size.
        uint64_t padTo = 0;
    } cases[] = {
        {"data over the header", place(1, 100, length(1)),
         "the data of its preset \"ARP Bounce Square\" (2 of 8) lies inside the file's header"},
        {"data over the table", place(1, 412 + 3264 * 5, length(1)),
         "the data of its preset \"ARP Bounce Square\" (2 of 8) lies inside its table of presets"},
        {"two entries overlapping", place(3, offset(2) + 100, length(3)),
         "the data of its presets \"ARP As Played\" (3 of 8) and \"ARP Chord Stabs\" (4 of 8) overlap"},
        {"two entries on the same data", place(7, offset(0), length(0)),
         "the data of its presets \"ARP Down Glass\" (1 of 8) and \"SEQ Gated Pad\" (8 of 8) overlap"},
        {"an entry of length 0", place(2, offset(2), 0), "its preset \"ARP As Played\" (3 of 8) has no data"},
        {"another maker's chunk", flip(4, 8, 0x01),
         "its preset \"SEQ Minor Groove\" (5 of 8) is not a preset of this synthesizer (its header names another "
         "maker, product or kind)"},
        {"a partial preset", [&](Bytes& b) { flip(5, 16, 't' ^ 'p')(b), flip(5, 17, '1' ^ 'p')(b); },
         "its preset \"SEQ Berlin Bass\" (6 of 8) is a partial preset (one parameter group), not a whole sound"},
        {"an entry shorter than its chunk", place(6, offset(6), length(6) - 100),
         "its preset \"SEQ Step Chords\" (7 of 8) is cut short (its header gives " + std::to_string(length(6)) +
             " bytes, the data holds " + std::to_string(length(6) - 100) + ")"},
        {"a chunk whose entries do not decode", flip(7, 56, 0xFF),
         "its preset \"SEQ Gated Pad\" (8 of 8) is damaged (its entries do not decode)"},
        {"an entry longer than any preset", place(7, offset(7), 2 << 20),
         "its preset \"SEQ Gated Pad\" (8 of 8) is too large to be a preset", 4 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = whole;
        c.damage(damaged);
        const std::string path = Write("Damaged.tvpb", damaged);
        if (c.padTo != 0) std::filesystem::resize_file(path, c.padTo);
        CPresetBank bank(false);
        EXPECT_FALSE(bank.Load(path.c_str()));
        EXPECT_EQ(bank.GetError(), c.why);
        EXPECT_EQ(bank.GetNumberOfPresets(), 0);
        EXPECT_EQ(bank.FindIndex("ARP Down Glass"), -1);
        EXPECT_EQ(bank.GetPresetBinaryData(0), nullptr);
    }
    // Whole, it loads with every entry, its checksum as written.
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(Write("Whole.tvpb", whole).c_str()));
    EXPECT_EQ(bank.GetNumberOfPresets(), 8);
    EXPECT_EQ(bank.GetBankBytes(), static_cast<int64_t>(whole.size()));
    EXPECT_EQ(bank.GetWarning(), "");
}

// What a file holds after its last entry is no part of the bank: a bank padded with zeros to
// 1.5 GiB (a sparse file, small on disk) loads as the bank it holds, without reading the padding.
// The header's checksum is told when it does not match, never refused: banks written elsewhere
// may sum other bytes, or leave it empty.
TEST_F(CPresetBankTest, PaddingAfterTheLastEntryIsNoPartOfTheBankAndAChecksumMismatchIsOnlyTold) {
    const Bytes whole = FactoryBank();
    const std::string padded = Write("Padded.tvpb", whole);
    std::filesystem::resize_file(padded, uint64_t(3) << 29);
    struct stat info {};
    ASSERT_EQ(::stat(padded.c_str(), &info), 0);
    // st_blocks counts units of 512 bytes. If the file system stored the padding as real data, the
    // test would stop here instead of working on 1.5 GiB.
    ASSERT_LT(info.st_blocks * 512, 1 << 20) << "the test's file stays sparse";
    CPresetBank bank(false);
    ASSERT_TRUE(bank.Load(padded.c_str())) << bank.GetError();
    EXPECT_EQ(bank.GetNumberOfPresets(), 8);
    EXPECT_EQ(bank.GetBankBytes(), static_cast<int64_t>(whole.size()));
    EXPECT_EQ(bank.GetWarning(), "") << "zeros add nothing to the sum";

    const struct {
        const char* what;
        uint64_t checksum;
        const char* warning;
    } cases[] = {
        {"another sum", 12345, "its checksum does not match its contents"},
        {"no sum", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes other = whole;
        // The sum is an 8-byte little-endian number at byte 8. A stored 0 counts as no sum given
        // and brings no warning, while 12345 brings one; in both cases the error stays empty and
        // the chunks can be read.
        fixtures::PutLE(other, 8, c.checksum, 8);
        CPresetBank read(false);
        ASSERT_TRUE(read.Load(Write("Other.tvpb", other).c_str())) << read.GetError();
        EXPECT_EQ(read.GetNumberOfPresets(), 8);
        EXPECT_EQ(read.GetWarning(), c.warning);
        EXPECT_EQ(read.GetError(), "");
        int32_t size = 0;
        EXPECT_NE(read.GetPresetBinaryData("SEQ Gated Pad", &size), nullptr);
        EXPECT_EQ(size, Word(whole, OffsetField(7) + 4));
    }
}
