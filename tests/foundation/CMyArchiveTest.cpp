// The sample archive: its directory, names found whatever their case, header checks, entries checked against the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PresetContainerFixtures.h"
#include "foundation/CMyArchive.h"
#include "support/TestSupport.h"

using fixtures::ArchiveImage;
using fixtures::Bytes;

namespace {

class CMyArchiveTest : public ::testing::Test {
protected:
    // Numbering the files (samples0.tvar, samples1.tvar and so on) lets one test write several
    // archives without overwriting an earlier one. The write is checked with EXPECT because
    // gtest's ASSERT macros cannot stand in a function that returns a value.
    std::string Write(const Bytes& bytes) {
        std::string path = m_folder.File("samples" + std::to_string(m_count++) + ".tvar");
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        return path;
    }
    testsupport::TempFolder m_folder;
    int m_count = 0;
};

// After name and size come the kind and then the flag, as the checks on entries 1 and 2 below
// show. The three sizes differ, so a wrong offset does not land on the right start.
ArchiveImage ThreeFiles() {
    ArchiveImage image;
    image.files = {{"Saw.wav", 10}, {"Square.wav", 20, 1, 1}, {"Notes.txt", 30, 2}};
    return image;
}

}  // namespace

TEST_F(CMyArchiveTest, ReadsTheDirectoryAndFindsEntriesIgnoringCase) {
    const Bytes file = ThreeFiles().Build();
    // The magic is a four-character code like every other, so the file holds it reversed.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RAVT");
    // With true the constructor loads the archive itself; with false it stays empty until Load is
    // called.
    CMyArchive archive(Write(file).c_str(), true);
    ASSERT_EQ(archive.GetNumberOfFiles(), 3);
    EXPECT_EQ(archive.GetDataStart(), 148 + 204 * 3);
    // Offsets count from the start of the data, which follows the 148-byte header and three
    // records of 204 bytes at 760. With sizes 10 and 20 the entries start at 760, 760 + 10 = 770
    // and 770 + 20 = 790.
    const int32_t starts[] = {760, 770, 790};
    for (int i = 0; i < 3; ++i) {
        const TArchiveFileDataV2* entry = archive.GetFile(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(archive.GetDataStart() + entry->m_nOffset, starts[i]);
        EXPECT_EQ(file[static_cast<size_t>(starts[i])], i);  // the entry's first byte
        EXPECT_EQ(entry->m_pArchive, &archive);
        EXPECT_EQ(entry->m_nIndex, i);
        EXPECT_EQ(entry->m_nUser1, 0);
    }
    EXPECT_EQ(archive.GetFile(1)->m_nSize, 20u);
    EXPECT_EQ(archive.GetFile(1)->m_nFlag, 1);
    EXPECT_EQ(archive.GetFile(2)->m_nKind, 2);
    EXPECT_EQ(archive.GetFile(3), nullptr);
    EXPECT_EQ(archive.GetFileIndex("SAW.WAV", "ignored"), 0);
    EXPECT_EQ(archive.GetFileIndex("square.wav"), 1);
    EXPECT_EQ(archive.GetFileIndex("Sine.wav"), -1);
}

TEST_F(CMyArchiveTest, HeaderChecks) {
    struct Case {
        const char* what;
        ArchiveImage image;
        bool loads;
    };
    ArchiveImage literalMagic = ThreeFiles();
    literalMagic.magic = 0x52415654;  // the characters "TVAR" in file order
    ArchiveImage v3 = ThreeFiles();
    // Version 3 is refused while -1 loads, which fits a signed comparison with an upper limit;
    // taken as unsigned, -1 would be the largest version there is.
    v3.version = 3;
    ArchiveImage negativeVersion = ThreeFiles();
    negativeVersion.version = -1;
    ArchiveImage otherProduct = ThreeFiles();
    otherProduct.product = "TV2";
    ArchiveImage longerProduct = ThreeFiles();
    longerProduct.product = "TV1X";
    ArchiveImage empty;
    const Case cases[] = {
        {"valid", ThreeFiles(), true},
        {"magic in file order", literalMagic, false},
        {"version 3", v3, false},
        {"negative version", negativeVersion, true},
        {"other product", otherProduct, false},
        {"longer product", longerProduct, false},
        {"no entries", empty, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMyArchive archive(Write(c.image.Build()).c_str(), false);
        EXPECT_EQ(archive.GetNumberOfFiles(), 0);
        EXPECT_EQ(archive.Load(), c.loads);
        // An archive without entries also counts 0, so the return value of Load is what tells it
        // from a refused one.
        EXPECT_EQ(archive.GetNumberOfFiles(), c.loads ? static_cast<int>(c.image.files.size()) : 0);
    }
    // The bytes after the product code's NUL are not read.
    Bytes file = ThreeFiles().Build();
    // The product code takes three characters and a NUL from byte 12, so the fill covers bytes 16
    // to 143, still inside the 148-byte header.
    std::memset(file.data() + 12 + 4, 'z', 128);
    CMyArchive archive(Write(file).c_str(), true);
    EXPECT_EQ(archive.GetNumberOfFiles(), 3);

    CMyArchive missing(m_folder.File("missing.tvar").c_str(), true);
    EXPECT_EQ(missing.GetNumberOfFiles(), 0);
    EXPECT_FALSE(missing.Load());
}

TEST_F(CMyArchiveTest, CountsOffsetsAndSizesAreCheckedAgainstTheFile) {
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
        int files;
    };
    Bytes truncatedData = ThreeFiles().Build();
    truncatedData.pop_back();  // the last entry's bytes run past the end
    ArchiveImage negative = ThreeFiles();
    negative.count = -3;
    ArchiveImage tooMany;
    tooMany.count = CMyArchive::kMaxFiles + 1;
    Bytes hugeFile = ThreeFiles().Build();
    // Read as unsigned this is 4294967280. Added to the data start 760 in 32 bits it would wrap to
    // 744 and seem to lie inside the file, so the check must not wrap.
    fixtures::PutLE(hugeFile, 148 + 192, 0xFFFFFFF0u, 4);  // the first entry's size
    // A directory cut short: the count says 3, the file holds one entry of size 0.
    ArchiveImage cut;
    cut.files = {{"Only.wav", 0}};
    // The file is 148 + 204 = 352 bytes long, while three records would end at 760.
    cut.count = 3;
    // The largest count claimed in a file of header and one entry.
    ArchiveImage claimed;
    claimed.files = {{"Only.wav", 0}};
    // This count passes the limit, so the refusal has to come from comparing the directory's size
    // with the file's length.
    claimed.count = CMyArchive::kMaxFiles;
    const Case cases[] = {
        {"data cut short", truncatedData, false, 0},
        {"negative count", negative.Build(), false, 0},
        {"count beyond the limit", tooMany.Build(), false, 0},
        {"size beyond the file", hugeFile, false, 0},
        {"directory cut short", cut.Build(), false, 0},
        {"count past the file's bytes", claimed.Build(), false, 0},
        {"header cut short", Bytes(truncatedData.begin(), truncatedData.begin() + 147), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMyArchive archive(Write(c.file).c_str(), false);
        EXPECT_EQ(archive.Load(), c.loads);
        EXPECT_EQ(archive.GetNumberOfFiles(), c.files);
    }
}
