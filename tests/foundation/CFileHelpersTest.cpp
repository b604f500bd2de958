// Paths, text files, checksums, file operations, listings and zip extraction.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CFileHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;
using testsupport::ReadTextFile;
using testsupport::TempFolder;
using testsupport::WriteTextFile;
using testsupport::WriteZip;

namespace {

// Takes over the arrays a listing appended and returns them as strings.
std::vector<std::string> Collect(std::vector<char*>& arrays) {
    std::vector<std::string> texts;
    for (char* a : arrays) {
        texts.emplace_back(a);
        // The listing functions hand over arrays made with new char[], so the caller must release
        // them with delete[], after the text has been copied.
        delete[] a;
    }
    // Without this the vector would keep dangling pointers, and tests that pass it to the next
    // listing would read and delete them again.
    arrays.clear();
    return texts;
}

// Directory entries come in no fixed order, so listings are sorted on both sides before they are
// compared.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// ---- Names and paths ----

TEST(CFileHelpersNames, PathPartsTable) {
    // nameWithout and nameWith are GetFileName without and with the extension, folderName and
    // folderPath are GetFileDirectoryName with false and true, and filePath is GetFilePath.
    struct Case {
        const char* path;
        const char* nameWithout;
        const char* nameWith;
        const char* folderName;
        const char* folderPath;
        const char* filePath;
    };
    // Only the last dot of the name starts the extension, so "file.tar.gz" gives "file.tar" and
    // ".hidden" gives an empty name, while the dot in "dir.v2" is ignored. A folder name needs a
    // slash before it: "a/b/c.wav" gives "b", but "folder/file.tar.gz" gives none. A final slash
    // means an empty file name, and "/top.txt" has an empty folder path, not "/".
    const Case cases[] = {
        {"folder/file.tar.gz", "file.tar", "file.tar.gz", "", "folder", "folder"},
        {"a/b/c.wav", "c", "c.wav", "b", "a/b", "a/b"},
        {"c.wav", "c", "c.wav", "", "", ""},
        {"file", "file", "file", "", "", ""},
        {"", "", "", "", "", ""},
        {"/root/x/", "", "", "x", "/root/x", "/root/x"},
        {"/top.txt", "top", "top.txt", "", "", ""},
        {"dir.v2/noext", "noext", "noext", "", "dir.v2", "dir.v2"},
        {"a/.hidden", "", ".hidden", "", "a", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[512];
        // The filling makes a missing terminator or an output left unwritten visible, also where
        // the expected text is empty.
        std::memset(out, 'x', sizeof(out));
        CFileHelpers::GetFileName(c.path, out, false);
        EXPECT_STREQ(c.nameWithout, out);
        CFileHelpers::GetFileName(c.path, out, true);
        EXPECT_STREQ(c.nameWith, out);
        std::memset(out, 'x', sizeof(out));
        CFileHelpers::GetFileDirectoryName(c.path, out, false);
        EXPECT_STREQ(c.folderName, out);
        CFileHelpers::GetFileDirectoryName(c.path, out, true);
        EXPECT_STREQ(c.folderPath, out);
        std::memset(out, 'x', sizeof(out));
        CFileHelpers::GetFilePath(c.path, out);
        EXPECT_STREQ(c.filePath, out);
    }
}

TEST(CFileHelpersNames, OutputsStayWithinTheirBuffer) {
    // The file name alone is 600 + 4 = 604 characters, longer than the 512-byte buffer GetFileName
    // assumes when it is given no size.
    std::string longPath = std::string(600, 'd') + "/" + std::string(600, 'n') + ".wav";
    char out[520];
    std::memset(out, '#', sizeof(out));
    CFileHelpers::GetFileName(longPath.c_str(), out, true);
    // 511 characters and the terminator fill the 512 bytes exactly; the next byte must still hold
    // the filler.
    EXPECT_EQ(511u, std::strlen(out));
    EXPECT_EQ('#', out[512]);

    char small[4];
    // The folder name "defgh" is cut to the three characters that fit beside the terminator.
    CFileHelpers::GetFileDirectoryName("abc/defgh/x", small, false, sizeof(small));
    EXPECT_STREQ("def", small);

    // Null arguments do nothing.
    char untouched[4] = "abc";
    CFileHelpers::GetFileName(nullptr, untouched, true);
    EXPECT_STREQ("abc", untouched);
    CFileHelpers::GetFileName("x", nullptr, true);
}

TEST(CFileHelpersNames, SubDirectoryNameTable) {
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    };
    // The separator after the base goes too, whether it is a slash or a backslash. A path equal to
    // the base, shorter than it or outside it gives an empty text.
    const Case cases[] = {
        {"/u/Presets/Bass/x.tvpr", "/u/Presets", "Bass/x.tvpr"},
        {"/u/Presets\\Bass", "/u/Presets", "Bass"},
        {"/u/Presets/", "/u/Presets", ""},
        {"/u/Presets", "/u/Presets", ""},
        {"/other/x", "/u/Presets", ""},
        {"/u/Pre", "/u/Presets", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from "junk" shows that a path outside the base clears the output and does not
        // leave the old text standing.
        char out[512] = "junk";
        CFileHelpers::GetSubDirectoryName(c.path, c.base, out);
        EXPECT_STREQ(c.expected, out);
    }
}

TEST(CFileHelpersNames, AddFileExtension) {
    char name[512] = "My Preset";
    CFileHelpers::AddFileExtension(name, "tvpr", 511);
    EXPECT_STREQ("My Preset.tvpr", name);
    // The extension occurring anywhere keeps the name unchanged.
    CFileHelpers::AddFileExtension(name, "tvpr", 511);
    EXPECT_STREQ("My Preset.tvpr", name);
    // The extension is looked for in the whole name, not just at its end and without the dot, so a
    // name that merely begins with "tvpr" gets none.
    char inside[512] = "tvpr backup";
    CFileHelpers::AddFileExtension(inside, "tvpr", 511);
    EXPECT_STREQ("tvpr backup", inside);
    // The result holds at most length characters.
    char tight[8] = "abcd";
    // "abcd.wav" would be 8 characters; the limit of 6 keeps "abcd.w", and with the terminator
    // that takes 7 of the 8 bytes.
    CFileHelpers::AddFileExtension(tight, "wav", 6);
    EXPECT_STREQ("abcd.w", tight);
    CFileHelpers::AddFileExtension(nullptr, "wav", 6);
}

// The name is split at its dots and the pieces are tried from the end towards the front, after
// leaving out as many final pieces as skip says. The first piece that reads as a note wins, and 0
// means none was found. In "Piano.c#3.Loop.wav" with skip 1, "wav" is left out, "Loop" is no note,
// and "c#3" gives 49, one above C3 = 48.
TEST(CFileHelpersNames, ParseNoteNumberFromFileName) {
    struct Case {
        const char* name;
        int length;
        int skip;
        int expected;
    };
    const Case cases[] = {
        {"Piano.C4.wav", 512, 1, 60},   {"Piano.c#3.Loop.wav", 512, 1, 49},  // later pieces first, then earlier ones
        {"Piano.C4.wav", 512, 0, 60},                                        // "wav" is no note; C4 follows
        {"C4.wav", 512, 1, 0},                                               // the first piece is never tried
        {"Piano.60.wav", 512, 1, 0},                                         // no bare numbers
        {"Piano.H4.wav", 512, 1, 0},    {"Piano.C4.wav", 7, 1, 0},           // only "Piano." is looked at
        {"Bass.D2.A3.wav", 512, 1, 57},  // the last candidate wins over earlier ones
        {"Piano.C4", 512, -5, 60},       // a negative skip starts at the last piece
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, CFileHelpers::ParseNoteNumberFromFileName(c.name, c.length, c.skip));
    }
    // A null name gives the same 0 as a name without a note.
    EXPECT_EQ(0, CFileHelpers::ParseNoteNumberFromFileName(nullptr, 512, 1));
}

// ---- Text files, whole files and checksums ----

TEST(CFileHelpersFiles, ReadLinesTable) {
    TempFolder folder;
    // 4094 characters is the longest piece handed back; a longer line is split into several
    // entries.
    const std::string line4094(4094, 'a');
    struct Case {
        const char* label;
        std::string contents;
        std::vector<std::string> lines;
    };
    // LF, CR and CR LF each end one line, so "\n\r\n\r" is three empty lines. 5000 characters come
    // back as 4094 + 906. A line of exactly 4094 adds no empty piece after it. In the last case
    // 16383 characters and the CR make 16384 bytes, which puts the LF at the start of the next
    // block, where it must not count as a second line end; 16383 is 4 x 4094 + 7.
    const std::vector<Case> cases = {
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR", "one\rtwo\r", {"one", "two"}},
        {"no final end", "one\ntwo", {"one", "two"}},
        {"empty file", "", {}},
        {"empty lines", "\n\r\n\r", {"", "", ""}},
        {"CR LF across lines", "a\r\n\r\nb", {"a", "", "b"}},
        {"long line in pieces", std::string(5000, 'x') + "\n", {std::string(4094, 'x'), std::string(906, 'x')}},
        {"exactly one piece", line4094 + "\nz", {line4094, "z"}},
        {"CR LF at block edge",
         std::string(16383, 'q') + "\r\nw",
         {std::string(4094, 'q'), std::string(4094, 'q'), std::string(4094, 'q'), std::string(4094, 'q'),
          std::string(7, 'q'), "w"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = folder.File("lines.txt");
        ASSERT_TRUE(WriteTextFile(path, c.contents));
        std::vector<char*> lines;
        // Allocated with new char[] like the entries the reader adds, because Collect releases
        // them all in the same way.
        lines.push_back(new char[2]{'0', '\0'});  // what was there before is kept
        ASSERT_TRUE(CFileHelpers::ReadLinesFromTextFile(path.c_str(), lines));
        std::vector<std::string> texts = Collect(lines);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ("0", texts.front());
        // The earlier entry is removed so that only the lines of the file are compared.
        texts.erase(texts.begin());
        EXPECT_EQ(c.lines, texts);
    }
    std::vector<char*> none;
    // A file that cannot be opened returns false and appends nothing, whereas an empty file
    // returns true with no lines.
    EXPECT_FALSE(CFileHelpers::ReadLinesFromTextFile(folder.File("missing.txt").c_str(), none));
    EXPECT_TRUE(none.empty());
}

TEST(CFileHelpersFiles, WriteFileCreatesAndReplaces) {
    TempFolder folder;
    std::string path = folder.File("data.bin");
    ASSERT_TRUE(CFileHelpers::WriteFile(path.c_str(), "first contents", 14));
    // The second text is shorter than the first, so a write that did not cut the file would leave
    // the tail of "first contents" behind.
    ASSERT_TRUE(CFileHelpers::WriteFile(path.c_str(), "new", 3));
    EXPECT_EQ("new", ReadTextFile(path));
    // Null data is accepted with a size of 0 and leaves an empty file.
    EXPECT_TRUE(CFileHelpers::WriteFile(path.c_str(), nullptr, 0));
    EXPECT_EQ("", ReadTextFile(path));
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(CFileHelpers::WriteFile(folder.File("no/such/folder/x").c_str(), "x", 1));
    EXPECT_FALSE(CFileHelpers::WriteFile(path.c_str(), "x", -1));
}

// A replaced file is a new file renamed over the old one; the same bytes again write nothing,
// and a failed write leaves the old file and no temporary one.
TEST(CFileHelpersFiles, ReplaceFileRenamesANewFileOverTheOldAndSkipsTheSameBytes) {
    TempFolder folder;
    const std::string path = folder.File("settings.txt");
    ASSERT_TRUE(CFileHelpers::ReplaceFile(path.c_str(), "first", 5));
    // The inode number and the modification time recorded here tell later whether the file was
    // replaced, rewritten in place or left alone.
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    ASSERT_TRUE(CFileHelpers::ReplaceFile(path.c_str(), "first", 5));
    struct stat same {};
    ASSERT_EQ(stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, first.st_ino);
    // The inode alone would also stay the same if the file were rewritten in place; the unchanged
    // time rules that out.
    EXPECT_EQ(same.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    // A prefix of the old bytes is a change too.
    ASSERT_TRUE(CFileHelpers::ReplaceFile(path.c_str(), "firs", 4));
    EXPECT_EQ(ReadTextFile(path), "firs");
    struct stat changed {};
    ASSERT_EQ(stat(path.c_str(), &changed), 0);
    // The new file exists beside the old one before the rename, so the two cannot share an inode
    // number. Writing into the old file would have kept it.
    EXPECT_NE(changed.st_ino, first.st_ino);

    // Its permissions stay, and a link to it stays a link.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string link = folder.File("link.txt");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // Renaming over the link itself would turn it into a plain file and leave settings.txt with
    // its old text, so the replacement has to land on the file the link leads to.
    ASSERT_TRUE(CFileHelpers::ReplaceFile(link.c_str(), "linked", 6));
    EXPECT_EQ(ReadTextFile(path), "linked");
    struct stat kept {};
    // lstat describes the link itself, where stat would follow it and never report a link.
    ASSERT_EQ(lstat(link.c_str(), &kept), 0);
    EXPECT_TRUE(S_ISLNK(kept.st_mode));
    ASSERT_EQ(stat(path.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0600u);
    // The link has to go before the entries are counted at the end.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_TRUE(CFileHelpers::ReplaceFile(path.c_str(), "firs", 4));

    EXPECT_FALSE(CFileHelpers::ReplaceFile(folder.File("no/such/folder/x").c_str(), "x", 1));
    // A folder in the file's place is not replaced.
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("taken").c_str()));
    EXPECT_FALSE(CFileHelpers::ReplaceFile(folder.File("taken").c_str(), "x", 1));
    EXPECT_TRUE(CFileHelpers::DirectoryExists(folder.File("taken").c_str()));
    // Null data with a size above 0 is refused before the old file is touched; it still reads
    // "firs" below.
    EXPECT_FALSE(CFileHelpers::ReplaceFile(path.c_str(), nullptr, 1));
    EXPECT_EQ(ReadTextFile(path), "firs");
    size_t entries = 0;
    // Each existing entry adds 1. With the link gone only settings.txt and "taken" remain, so a
    // temporary file left by one of the failed calls would raise the count.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) entries += entry.exists();
    EXPECT_EQ(entries, 2u) << "only the file and the folder";
}

// Each byte is shifted left by its position modulo 64 and added to a 64-bit sum that wraps. Two
// bytes of 1 give 1 + 2 = 3.
TEST(CFileHelpersChecksum, MemorySum) {
    const unsigned char two[] = {1, 1};
    EXPECT_EQ(3u, CFileHelpers::CalculateChecksum(two, 2));
    // Bytes 0 to 63 of value 1 sum to 2^64 - 1; the 65th is shifted by 0 again and wraps to 0.
    std::vector<unsigned char> ones(65, 1);
    EXPECT_EQ(0u, CFileHelpers::CalculateChecksum(ones.data(), 65));
    EXPECT_EQ(~uint64_t(0), CFileHelpers::CalculateChecksum(ones.data(), 64));
    // Bytes are unsigned: 0xFF at position 1 adds 0x1FE.
    const unsigned char high[] = {0, 0xFF};
    EXPECT_EQ(0x1FEu, CFileHelpers::CalculateChecksum(high, 2));
    // Null data gives 0 whatever the size says.
    EXPECT_EQ(0u, CFileHelpers::CalculateChecksum(nullptr, 10));
}

// Positions count from the offset, not from the start of the file, so the sum from offset 16
// equals the memory sum of the bytes from there on. The shift must also carry on from one read
// block to the next; starting again at 0 would change the sum unless the block size were a
// multiple of 64.
TEST(CFileHelpersChecksum, FileSumRunsOnAcrossBlocksFromTheOffset) {
    TempFolder folder;
    std::string bytes;
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    std::string path = folder.File("bank.tvpb");
    ASSERT_TRUE(WriteTextFile(path, bytes));
    EXPECT_EQ(CFileHelpers::CalculateChecksum(bytes.data() + 16, 10000 - 16),
              CFileHelpers::CalculateFileChecksum(path.c_str(), 16));
    EXPECT_EQ(CFileHelpers::CalculateChecksum(bytes.data(), 10000),
              CFileHelpers::CalculateFileChecksum(path.c_str(), 0));
    // An offset past the end leaves nothing to add up. The result 0 is the same as for a missing
    // file, so a caller cannot tell the two apart by it.
    EXPECT_EQ(0u, CFileHelpers::CalculateFileChecksum(path.c_str(), 20000));
    EXPECT_EQ(0u, CFileHelpers::CalculateFileChecksum(folder.File("missing").c_str(), 0));
}

// The digest is written as lower-case hexadecimal. The 80-character text is longer than one
// 64-byte MD5 block, so it also covers carrying the state from one block to the next.
TEST(CFileHelpersChecksum, MD5OfFiles) {
    TempFolder folder;
    struct Case {
        std::string contents;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        std::string path = folder.File("f.bin");
        ASSERT_TRUE(WriteTextFile(path, c.contents));
        // 32 hexadecimal digits and the terminator.
        char out[33];
        ASSERT_TRUE(CFileHelpers::GetFileMD5Hash(path.c_str(), out));
        EXPECT_STREQ(c.digest, out);
    }
}

TEST(CFileHelpersChecksum, MD5OfUnreadableFileIsEmpty) {
    TempFolder folder;
    char out[33];
    std::memset(out, 'x', sizeof(out));
    EXPECT_FALSE(CFileHelpers::GetFileMD5Hash(folder.File("missing").c_str(), out));
    // On failure all 33 bytes are cleared, not just the first.
    for (char c : out) EXPECT_EQ('\0', c);
    // A folder opens but cannot be read.
    std::memset(out, 'x', sizeof(out));
    EXPECT_FALSE(CFileHelpers::GetFileMD5Hash(folder.Path().c_str(), out));
    for (char c : out) EXPECT_EQ('\0', c);
}

// ---- Folders and file operations ----

class CFileHelpersFolders : public testsupport::PlatformTest {};

// The folders come from the platform settings made for the fixture's m_root, so nothing outside
// that temporary tree is named. Note that the public documents folder resolves to "Caches".
TEST_F(CFileHelpersFolders, WellKnownFolders) {
    char out[512];
    CFileHelpers::GetTempFolder(out, sizeof(out));
    EXPECT_EQ(m_root.File("tmp"), out);
    CFileHelpers::GetUserLibraryFolder(out, sizeof(out));
    EXPECT_EQ(m_root.File("Library"), out);
    CFileHelpers::GetPublicDocumentsFolder(out, sizeof(out));
    EXPECT_EQ(m_root.File("Caches"), out);
    CFileHelpers::GetAppGroupDocumentsFolder(out, sizeof(out));
    EXPECT_EQ(m_root.File("AppGroup"), out);
    char small[5];
    CFileHelpers::GetAppGroupDocumentsFolder(small, sizeof(small));
    // Five bytes hold the first four characters and the terminator.
    EXPECT_EQ(m_root.File("AppGroup").substr(0, 4), small);

    // A changed setting shows at the very next call, and the slash at its end is dropped, so
    // callers can append "/name" themselves.
    platform::SetFolder(platform::FolderKind::Temporary, m_root.File("tmp2") + "/");
    CFileHelpers::GetTempFolder(out, sizeof(out));
    EXPECT_EQ(m_root.File("tmp2"), out);
}

TEST(CFileHelpersOperations, ExistsCreateDelete) {
    TempFolder folder;
    std::string file = folder.File("file.txt");
    ASSERT_TRUE(WriteTextFile(file, "keep"));
    EXPECT_TRUE(CFileHelpers::FileExists(file.c_str()));
    EXPECT_FALSE(CFileHelpers::DirectoryExists(file.c_str()));
    // FileExists means that something is there, a folder included; DirectoryExists is the one that
    // tells them apart.
    EXPECT_TRUE(CFileHelpers::FileExists(folder.Path().c_str()));
    EXPECT_TRUE(CFileHelpers::DirectoryExists(folder.Path().c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(folder.File("missing").c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(nullptr));

    std::string nested = folder.File("a/b/c");
    // All missing levels are created in one call, here a, a/b and a/b/c.
    EXPECT_TRUE(CFileHelpers::CreateFolder(nested.c_str()));
    EXPECT_TRUE(CFileHelpers::DirectoryExists(nested.c_str()));
    ASSERT_TRUE(WriteTextFile(nested + "/inside.txt", "x"));
    // Something existing at the path: false, nothing changed.
    EXPECT_FALSE(CFileHelpers::CreateFolder(nested.c_str()));
    EXPECT_TRUE(CFileHelpers::FileExists((nested + "/inside.txt").c_str()));
    // A plain file at the path also makes it fail, and the file keeps its text.
    EXPECT_FALSE(CFileHelpers::CreateFolder(file.c_str()));
    EXPECT_EQ("keep", ReadTextFile(file));

    // A link goes as a name, the file it leads to kept; a folder there, even one linked at the
    // name, is the user's with what it holds.
    const std::string link = folder.File("link.txt");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    EXPECT_TRUE(CFileHelpers::DeleteExistingFile(link.c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(link.c_str()));
    EXPECT_EQ("keep", ReadTextFile(file));
    EXPECT_TRUE(CFileHelpers::DeleteExistingFile(file.c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(file.c_str()));
    // Deleting what is already gone reports false, so the result tells whether a file was really
    // removed.
    EXPECT_FALSE(CFileHelpers::DeleteExistingFile(file.c_str()));
    EXPECT_FALSE(CFileHelpers::DeleteExistingFile(folder.File("a").c_str()));
    EXPECT_EQ("x", ReadTextFile(nested + "/inside.txt"));
}

TEST(CFileHelpersOperations, SizeAndModificationTime) {
    TempFolder folder;
    std::string file = folder.File("sized.bin");
    ASSERT_TRUE(WriteTextFile(file, std::string(1234, 'z')));
    EXPECT_EQ(1234, CFileHelpers::GetFileSize(file.c_str()));
    // The first field is the access time and the second the modification time. They differ so that
    // returning the wrong one shows.
    struct utimbuf times = {1500000000, 1600000000};
    ASSERT_EQ(0, ::utime(file.c_str(), &times));
    EXPECT_EQ(1600000000, CFileHelpers::GetFileLastWriteTime(file.c_str()));
    // A missing file gives 0 for size and time alike, so a size of 0 does not prove that the file
    // exists.
    EXPECT_EQ(0, CFileHelpers::GetFileSize(folder.File("missing").c_str()));
    EXPECT_EQ(0, CFileHelpers::GetFileLastWriteTime(folder.File("missing").c_str()));
    unsigned short v[4] = {7, 7, 7, 7};
    // There is no version to read from this file: the result is 0 and the four outputs keep their
    // values.
    EXPECT_EQ(0, CFileHelpers::GetFileVersion(file.c_str(), &v[0], &v[1], &v[2], &v[3]));
    EXPECT_EQ(7, v[0]);
}

// The same steps run once for copying and once for moving. An existing file at the destination is
// replaced, but a folder there makes the call fail with both sides unchanged, whether the source
// is a file or a folder.
TEST(CFileHelpersOperations, CopyAndMoveReplaceAFileAndLeaveAFolderInTheWay) {
    TempFolder folder;
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string source = folder.File("source.txt");
        std::string destination = folder.File("destination.txt");
        ASSERT_TRUE(WriteTextFile(source, "new contents"));
        ASSERT_TRUE(WriteTextFile(destination, "old"));
        bool ok = move ? CFileHelpers::MoveFileTo(source.c_str(), destination.c_str())
                       : CFileHelpers::CopyFileTo(source.c_str(), destination.c_str());
        EXPECT_TRUE(ok);
        EXPECT_EQ("new contents", ReadTextFile(destination));
        // A copy keeps its source and a move takes it away.
        EXPECT_EQ(!move, CFileHelpers::FileExists(source.c_str()));

        // A folder in the way is the user's: it stays with what it holds, and the source too.
        std::string blocked = folder.File("blocked");
        ASSERT_TRUE(WriteTextFile(blocked + "/old/inner.txt", "x"));
        // Written again because a move has just taken the source away.
        ASSERT_TRUE(WriteTextFile(source, "over a folder"));
        // The move round uses RenameFileTo here and MoveFileTo elsewhere, so both are tried
        // against a folder in the way.
        ok = move ? CFileHelpers::RenameFileTo(source.c_str(), blocked.c_str())
                  : CFileHelpers::CopyFileTo(source.c_str(), blocked.c_str());
        EXPECT_FALSE(ok);
        EXPECT_EQ("x", ReadTextFile(blocked + "/old/inner.txt"));
        EXPECT_EQ("over a folder", ReadTextFile(source));
        // A folder moved or copied onto a folder leaves that one as it is too.
        std::string tree = folder.File("tree");
        ASSERT_TRUE(WriteTextFile(tree + "/leaf.txt", "leaf"));
        ok = move ? CFileHelpers::MoveFileTo(tree.c_str(), blocked.c_str())
                  : CFileHelpers::CopyFileTo(tree.c_str(), blocked.c_str());
        EXPECT_FALSE(ok);
        EXPECT_EQ("x", ReadTextFile(blocked + "/old/inner.txt"));
        // The tree must not be merged into the folder either.
        EXPECT_FALSE(fs::exists(blocked + "/leaf.txt"));
        EXPECT_EQ("leaf", ReadTextFile(tree + "/leaf.txt"));
        // No staging leftovers beside the destination.
        int entries = 0;
        for (const auto& e : fs::directory_iterator(folder.Path())) {
            (void)e;
            ++entries;
        }
        // The four are source.txt, destination.txt, blocked and tree.
        EXPECT_EQ(4, entries);
        // Cleared so that the second round starts from an empty folder and its count is four
        // again.
        fs::remove_all(tree);
        fs::remove_all(folder.Path() + "/blocked");
        fs::remove_all(destination);
        fs::remove_all(source);
    }
}

TEST(CFileHelpersOperations, CopyOfAFolderCopiesItsContents) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder.File("tree/sub/leaf.txt"), "leaf"));
    // The destination names the new folder itself: the contents of "tree" land directly in "copy",
    // not in "copy/tree".
    ASSERT_TRUE(CFileHelpers::CopyFileTo(folder.File("tree").c_str(), folder.File("copy").c_str()));
    EXPECT_EQ("leaf", ReadTextFile(folder.File("copy/sub/leaf.txt")));
    EXPECT_EQ("leaf", ReadTextFile(folder.File("tree/sub/leaf.txt")));
    // Into itself: refused, nothing added.
    EXPECT_FALSE(CFileHelpers::CopyFileTo(folder.File("tree").c_str(), folder.File("tree/sub/again").c_str()));
    // Copying into its own sub-folder would keep finding what it had just written, so it has to be
    // refused before the target is created.
    EXPECT_FALSE(CFileHelpers::FileExists(folder.File("tree/sub/again").c_str()));
}

TEST(CFileHelpersOperations, SamePathTextLeavesTheFileAlone) {
    TempFolder folder;
    std::string file = folder.File("same.txt");
    ASSERT_TRUE(WriteTextFile(file, "same"));
    // A time well in the past makes even a rewrite with the same bytes visible.
    struct utimbuf times = {1500000000, 1500000000};
    ASSERT_EQ(0, ::utime(file.c_str(), &times));
    EXPECT_TRUE(CFileHelpers::CopyFileTo(file.c_str(), file.c_str()));
    // Equal path texts count as success with nothing done, for a move as for a copy.
    EXPECT_TRUE(CFileHelpers::MoveFileTo(file.c_str(), file.c_str()));
    EXPECT_EQ("same", ReadTextFile(file));
    EXPECT_EQ(1500000000, CFileHelpers::GetFileLastWriteTime(file.c_str()));
    // The same file under another spelling is not lost either.
    std::string other = folder.Path() + "/./same.txt";
    // Comparing texts does not catch this spelling, yet both name one file. Clearing the
    // destination first would destroy the source, so the contents are checked after the copy and
    // after the move.
    EXPECT_TRUE(CFileHelpers::CopyFileTo(file.c_str(), other.c_str()));
    EXPECT_EQ("same", ReadTextFile(file));
    EXPECT_TRUE(CFileHelpers::MoveFileTo(file.c_str(), other.c_str()));
    EXPECT_EQ("same", ReadTextFile(file));
}

TEST(CFileHelpersOperations, FailuresKeepTheDestination) {
    TempFolder folder;
    std::string destination = folder.File("precious.txt");
    std::string dangling = folder.File("dangling");
    // The link's target is never created, so the link can be listed but not opened.
    fs::create_symlink(folder.File("nowhere"), dangling);
    std::string unreadable = folder.File("unreadable.txt");
    ASSERT_TRUE(WriteTextFile(unreadable, "secret"));
    ::chmod(unreadable.c_str(), 0);
    // Root can read a file whatever its mode is, so the unreadable case counts only if access is
    // really denied.
    const bool permissionsApply = ::access(unreadable.c_str(), R_OK) != 0;  // not as root

    struct Case {
        const char* label;
        std::string source;
        bool applies;
    };
    const Case cases[] = {
        {"missing source", folder.File("missing.txt"), true},
        {"dangling link", dangling, true},
        {"unreadable source", unreadable, permissionsApply},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.label);
        // Written anew for each case so that one case's damage cannot carry over into the next.
        ASSERT_TRUE(WriteTextFile(destination, "keep me"));
        EXPECT_FALSE(CFileHelpers::CopyFileTo(c.source.c_str(), destination.c_str()));
        EXPECT_EQ("keep me", ReadTextFile(destination));
        // A plain rename would succeed for a dangling link or an unreadable file, since it neither
        // follows nor reads them. The move and the rename must refuse them as the copy does, or
        // the destination would be replaced by something unusable.
        EXPECT_FALSE(CFileHelpers::MoveFileTo(c.source.c_str(), destination.c_str()));
        EXPECT_EQ("keep me", ReadTextFile(destination));
        EXPECT_FALSE(CFileHelpers::RenameFileTo(c.source.c_str(), destination.c_str()));
        EXPECT_EQ("keep me", ReadTextFile(destination));
    }
    ::chmod(unreadable.c_str(), 0600);

    // A destination whose folder does not exist: false, the source stays.
    std::string source = folder.File("source.txt");
    ASSERT_TRUE(WriteTextFile(source, "data"));
    EXPECT_FALSE(CFileHelpers::CopyFileTo(source.c_str(), folder.File("no/such/x").c_str()));
    // Neither call creates the missing folders, and the move must not remove its source before the
    // destination is in place.
    EXPECT_FALSE(CFileHelpers::MoveFileTo(source.c_str(), folder.File("no/such/x").c_str()));
    EXPECT_EQ("data", ReadTextFile(source));

    // Moving a folder into itself fails and keeps what is there.
    ASSERT_TRUE(WriteTextFile(folder.File("outer/inner/file.txt"), "inner"));
    // Here the destination is an existing folder inside the source; removing it to make room would
    // already lose file.txt.
    EXPECT_FALSE(CFileHelpers::MoveFileTo(folder.File("outer").c_str(), folder.File("outer/inner").c_str()));
    EXPECT_EQ("inner", ReadTextFile(folder.File("outer/inner/file.txt")));
}

// ---- Listings ----

TEST(CFileHelpersListings, FilesUnderDirectory) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder.File("a.wav"), "1"));
    ASSERT_TRUE(WriteTextFile(folder.File("B.WAV"), "2"));
    ASSERT_TRUE(WriteTextFile(folder.File("c.txt"), "3"));
    ASSERT_TRUE(WriteTextFile(folder.File("sub.wav/deep.wav"), "4"));  // a folder entry matches too
    const std::string& f = folder.Path();

    std::vector<char*> files;
    CFileHelpers::GetFilesUnderDirectory(f.c_str(), "wav", files);
    // The extension is compared without regard to case, so "B.WAV" matches. Only the folder's own
    // entries are looked at: "sub.wav" is listed, but "deep.wav" inside it is not.
    EXPECT_EQ(Sorted({f + "/B.WAV", f + "/a.wav", f + "/sub.wav"}), Sorted(Collect(files)));

    // "*" takes every entry whatever its extension, and the optional last text is added to each
    // path after a '?'.
    CFileHelpers::GetFilesUnderDirectory(f.c_str(), "*", files, "7");
    EXPECT_EQ(Sorted({f + "/B.WAV?7", f + "/a.wav?7", f + "/c.txt?7", f + "/sub.wav?7"}), Sorted(Collect(files)));

    // A missing folder appends nothing and is not reported in any other way.
    CFileHelpers::GetFilesUnderDirectory((f + "/missing").c_str(), "*", files);
    EXPECT_TRUE(files.empty());
}

TEST(CFileHelpersListings, ListingEntriesAreCutTo255Characters) {
    TempFolder folder;
    // The folder's path and the name fill 251 characters, whatever the temporary folder's length.
    ASSERT_LT(folder.Path().size(), 200u);
    // The folder's path, a slash and this name make 251 characters, and ".wav" brings them to 255,
    // exactly the limit.
    const std::string name(250 - folder.Path().size(), 'n');
    ASSERT_TRUE(WriteTextFile(folder.File(name + ".wav"), "1"));
    std::vector<char*> files;
    CFileHelpers::GetFilesUnderDirectory(folder.Path().c_str(), "wav", files, std::string(100, 's').c_str());
    std::vector<std::string> texts = Collect(files);
    ASSERT_EQ(1u, texts.size());
    // The path fills the entry, so the '?' and the 100 added characters are cut away entirely and
    // no part of the path is lost.
    EXPECT_EQ(255u, texts[0].size());
    EXPECT_EQ(0u, texts[0].find(folder.Path() + "/" + name));
}

TEST(CFileHelpersListings, SubDirectoriesDepthFirstToTheDepthLimit) {
    TempFolder folder;
    const std::string& f = folder.Path();
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("p/p1").c_str()));
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("q/q1").c_str()));
    // Seven folders in a row, two more than the depth limit below lets through.
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("chain/1/2/3/4/5/6").c_str()));
    ASSERT_TRUE(WriteTextFile(folder.File("p/file.txt"), "not a folder"));

    std::vector<char*> folders;
    // The last three arguments are the size for each path, the level to start from and the deepest
    // level to list. Levels 0 to 4 are five levels, with "chain" at level 0.
    CFileHelpers::GetSubDirectories(f.c_str(), folders, 512, 0, 4);
    std::vector<std::string> texts = Collect(folders);
    // Gives the position in the listing, or the size of the listing if the path is not in it; the
    // checks below use both meanings.
    auto at = [&](const std::string& path) {
        return std::find(texts.begin(), texts.end(), f + "/" + path) - texts.begin();
    };
    // Five levels: chain .. chain/1/2/3/4, not deeper.
    EXPECT_EQ(2u + 2u + 5u, texts.size());
    EXPECT_LT(at("chain/1/2/3/4"), static_cast<long>(texts.size()));
    EXPECT_EQ(static_cast<long>(texts.size()), at("chain/1/2/3/4/5"));
    // Each folder is followed at once by its own sub-folders.
    EXPECT_EQ(at("p") + 1, at("p/p1"));
    EXPECT_EQ(at("q") + 1, at("q/q1"));
    EXPECT_EQ(at("chain") + 1, at("chain/1"));

    // With a deepest level of 0 only the folder's direct sub-folders are listed.
    CFileHelpers::GetSubDirectories(f.c_str(), folders, 512, 0, 0);
    EXPECT_EQ(Sorted({f + "/chain", f + "/p", f + "/q"}), Sorted(Collect(folders)));

    CFileHelpers::GetSubDirectories(folder.File("p").c_str(), folders, 8, 0, 0);
    texts = Collect(folders);
    ASSERT_EQ(1u, texts.size());
    // A size of 8 holds seven characters and the terminator; the longer path is cut, not left out.
    EXPECT_EQ(7u, texts[0].size());
}

TEST(CFileHelpersListings, SubDirectoriesOneLevel) {
    TempFolder folder;
    const std::string& f = folder.Path();
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("x/deeper").c_str()));
    ASSERT_TRUE(CFileHelpers::CreateFolder(folder.File("y").c_str()));
    ASSERT_TRUE(WriteTextFile(folder.File("file.txt"), "f"));
    std::vector<char*> folders;
    // This form takes a bool in place of sizes and levels: true gives full paths, false gives bare
    // names. In both cases "x/deeper" is left out, as only one level is read.
    CFileHelpers::GetSubDirectories(f.c_str(), folders, true);
    EXPECT_EQ(Sorted({f + "/x", f + "/y"}), Sorted(Collect(folders)));
    CFileHelpers::GetSubDirectories(f.c_str(), folders, false);
    EXPECT_EQ(Sorted({"x", "y"}), Sorted(Collect(folders)));
}

// ---- Zip packages ----

TEST(CFileHelpersZip, ExtractsFilesAndSkipsUnsafeNames) {
    TempFolder root;
    std::string zipPath = root.File("package.zip");
    // Names that start at the root, climb out with "..", with either kind of slash, or hold
    // control characters are to be skipped. "sub/../../evil2" begins inside the folder and still
    // ends outside it, while the two dots in "dots..name.txt" are just part of a name.
    ASSERT_TRUE(WriteZip(zipPath, {
                                      {"top.txt", "top"},
                                      {"../evil", "escaped"},
                                      {"/abs", "absolute"},
                                      {"sub/", ""},
                                      {"sub/inner.txt", "nested"},
                                      {"sub/../../evil2", "escaped"},
                                      {"..\\evil3", "escaped"},
                                      {"dots..name.txt", "fine"},
                                      {"line\nfeed.txt", "control"},
                                      {"sub/esc\x1b[2J.txt", "control"},
                                      {"del\x7f.txt", "control"},
                                  }));

    // With the sub-folder in place the nested entry is written.
    std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder((out + "/sub").c_str()));
    // Skipped entries do not make the call fail; the result is still true.
    EXPECT_TRUE(CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str()));
    EXPECT_EQ("top", ReadTextFile(out + "/top.txt"));
    EXPECT_EQ("nested", ReadTextFile(out + "/sub/inner.txt"));
    EXPECT_EQ("fine", ReadTextFile(out + "/dots..name.txt"));
    EXPECT_FALSE(CFileHelpers::FileExists(root.File("evil").c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists(root.File("evil2").c_str()));
    EXPECT_FALSE(CFileHelpers::FileExists((out + "/abs").c_str()));
    // A backslash is an ordinary character in file names here, so an entry taken literally would
    // turn up under this odd name inside the folder.
    EXPECT_FALSE(CFileHelpers::FileExists((out + "/..\\evil3").c_str()));
    std::vector<char*> listing;
    CFileHelpers::GetFilesUnderDirectory(out.c_str(), "*", listing);
    // The full listing also shows that none of the three names with control characters was
    // written, under its own name or a changed one.
    EXPECT_EQ(Sorted({out + "/dots..name.txt", out + "/sub", out + "/top.txt"}), Sorted(Collect(listing)));

    // Folder entries create nothing: without the sub-folder the nested entry is skipped.
    std::string bare = root.File("bare");
    ASSERT_TRUE(CFileHelpers::CreateFolder(bare.c_str()));
    EXPECT_TRUE(CFileHelpers::ExtractZipFile(zipPath.c_str(), bare.c_str()));
    EXPECT_EQ("top", ReadTextFile(bare + "/top.txt"));
    EXPECT_FALSE(CFileHelpers::FileExists((bare + "/sub").c_str()));
}

// An entry is put in place as every save puts a file, whole: a named pipe at its name is neither
// waited on nor written into, and no file of the write's own is left beside any entry.
TEST(CFileHelpersZip, EntriesArePutInPlaceWholeAndAPipeAtAnEntrysNameIsLeft) {
    TempFolder root;
    const std::string zipPath = root.File("package.zip");
    ASSERT_TRUE(WriteZip(zipPath, {{"pipe.nksf", "p"}, {"file.nksf", "f"}}));
    const std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
    // Opening a pipe for writing normally waits until something reads from it, so an extraction
    // that opened this one would hang the test.
    ASSERT_EQ(::mkfifo((out + "/pipe.nksf").c_str(), 0600), 0);
    EXPECT_TRUE(CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str()));
    // symlink_status asks only for the type and does not open the pipe, so the check itself cannot
    // hang.
    EXPECT_EQ(fs::symlink_status(out + "/pipe.nksf").type(), fs::file_type::fifo);
    EXPECT_EQ("f", ReadTextFile(out + "/file.nksf"));
    EXPECT_TRUE(testsupport::TemporaryFilesOf(out + "/file.nksf").empty());
    EXPECT_TRUE(testsupport::TemporaryFilesOf(out + "/pipe.nksf").empty());
}

TEST(CFileHelpersZip, NamesTooLongForAPathAreSkipped) {
    TempFolder root;
    std::string zipPath = root.File("long.zip");
    // 600 characters are more than the 512-byte path buffers hold. A cut name would create a file
    // the package never named, so the entry is left out and the next one is still written.
    std::string longName(600, 'L');
    ASSERT_TRUE(WriteZip(zipPath, {{longName, "x"}, {"short.txt", "s"}}));
    std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
    EXPECT_TRUE(CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str()));
    std::vector<char*> listing;
    CFileHelpers::GetFilesUnderDirectory(out.c_str(), "*", listing);
    EXPECT_EQ(std::vector<std::string>{out + "/short.txt"}, Collect(listing));
}

TEST(CFileHelpersZip, DamagedEntryLeavesNoFile) {
    TempFolder root;
    std::string zipPath = root.File("damaged.zip");
    const std::string payload = "PAYLOAD-PAYLOAD-PAYLOAD-PAYLOAD";
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    for (const char* name : {"damaged.txt", "good.txt"}) {
        // The last argument, 0, leaves the payload with the caller. libzip reads it only in
        // zip_close, so it must live until then.
        zip_source_t* source = zip_source_buffer(archive, payload.data(), payload.size(), 0);
        zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0);
        // Stored without compression, the payload stands in the package byte for byte and can be
        // found by searching for it.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(0, zip_close(archive));
    // Change a stored byte of the first entry so that its check sum no longer matches.
    std::string bytes = ReadTextFile(zipPath);
    // Entries are written in the order they were added, so the first match belongs to damaged.txt
    // and good.txt stays intact.
    size_t at = bytes.find(payload);
    ASSERT_NE(std::string::npos, at);
    // One byte is swapped for another, so the sizes and offsets in the package stay right and only
    // the check sum fails.
    bytes[at] = 'X';
    ASSERT_TRUE(WriteTextFile(zipPath, bytes));

    std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
    EXPECT_TRUE(CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str()));
    // The bad data shows only once the entry has been read, and even then no partial file may
    // stay. The call still returns true and goes on to good.txt.
    EXPECT_FALSE(CFileHelpers::FileExists((out + "/damaged.txt").c_str()));
    EXPECT_EQ(payload, ReadTextFile(out + "/good.txt"));
}

TEST(CFileHelpersZip, PackagesThatCannotBeReadFail) {
    TempFolder root;
    std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
    EXPECT_FALSE(CFileHelpers::ExtractZipFile(root.File("missing.zip").c_str(), out.c_str()));
    ASSERT_TRUE(WriteTextFile(root.File("text.zip"), "this is not a zip package at all"));
    EXPECT_FALSE(CFileHelpers::ExtractZipFile(root.File("text.zip").c_str(), out.c_str()));
    // An empty package: only the end-of-directory record.
    std::string empty("PK\x05\x06", 4);
    // The four signature bytes and 18 zeros make the 22 bytes of the record, with every count at 0
    // and no comment.
    empty.append(18, '\0');
    ASSERT_TRUE(WriteTextFile(root.File("empty.zip"), empty));
    // A package without entries counts as a failure, unlike one whose entries are all skipped.
    EXPECT_FALSE(CFileHelpers::ExtractZipFile(root.File("empty.zip").c_str(), out.c_str()));
    EXPECT_TRUE(fs::is_empty(out));
}

// Both caps are inclusive: two entries of 3000 bytes pass at exactly 2 and 6000, and fail at 1
// entry or at 5999 bytes. After a failure only the second file is checked, so the test does not
// say whether the first one was written.
TEST(CFileHelpersZip, PackagesOverTheirCapsFail) {
    TempFolder root;
    const std::string zipPath = root.File("package.zip");
    ASSERT_TRUE(WriteZip(zipPath, {{"a.txt", std::string(3000, 'a')}, {"b.txt", std::string(3000, 'b')}}));
    struct Case {
        const char* name;
        long maxEntries;
        int64_t maxBytes;
        bool ok;
        bool secondWritten;
    } cases[] = {
        {"within both caps", 2, 6000, true, true},
        {"one entry too many", 1, 1 << 20, false, false},
        {"the second file goes over the bytes", 2, 5999, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, or b.txt from the first would be found by the later ones.
        const std::string out = root.File(std::string("out-") + c.name);
        ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
        EXPECT_EQ(c.ok, CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str(), c.maxEntries, c.maxBytes));
        EXPECT_EQ(c.secondWritten, fs::exists(out + "/b.txt"));
    }
}

TEST(CFileHelpersZip, APackageThatSaysItUnpacksToFarMoreThanItHoldsWritesNothing) {
    TempFolder root;
    const std::string zipPath = root.File("bomb.zip");
    // 48 MB of zeros squeeze into a few tens of kilobytes: far past what a package of presets
    // and samples shrinks to.
    ASSERT_TRUE(WriteZip(zipPath, {{"first.txt", "small"}, {"zeros.wav", std::string(48 << 20, '\0')}}));
    const int64_t size = CFileHelpers::GetFileSize(zipPath.c_str());
    // Makes sure the package really is small, under 1 MB for 48 MB of contents; otherwise the
    // refusal below would prove nothing about the ratio.
    ASSERT_LT(size, 1 << 20);
    const int64_t cap =
        CFileHelpers::GetZipUnpackCap(zipPath.c_str(), root.File("").c_str(), CFileHelpers::kMaxZipBytes);
    // The cap grows with the size of the package: it is at most that size times kMaxZipRatio plus
    // kZipSlackBytes, even when kMaxZipBytes would allow more.
    EXPECT_LE(cap, size * CFileHelpers::kMaxZipRatio + CFileHelpers::kZipSlackBytes);
    const std::string out = root.File("out");
    ASSERT_TRUE(CFileHelpers::CreateFolder(out.c_str()));
    // Called without caps of its own, so the built-in limits have to refuse it. "first.txt" would
    // fit by itself; the empty folder shows that the total is judged before any entry is written.
    EXPECT_FALSE(CFileHelpers::ExtractZipFile(zipPath.c_str(), out.c_str()));
    EXPECT_TRUE(fs::is_empty(out)) << "refused before the first entry was written";
}

// Everything up to the last slash or backslash is dropped, and what remains is refused if it is
// empty, "." or "..", or holds a control character. So "../../Presets/x" becomes "x", but "a/.."
// fails.
TEST(CFileHelpersNames, SafeFileNamesKeepTheLastPartOnly) {
    struct Case {
        std::string suggested;
        bool ok;
        const char* name;
    } cases[] = {
        {"Warm Pad.tvpr", true, "Warm Pad.tvpr"},
        {"../../Presets/x", true, "x"},
        {"a/b", true, "b"},
        {"dir\\win.scl", true, "win.scl"},
        {"..", false, ""},
        {".", false, ""},
        {"a/..", false, ""},
        {"", false, ""},
        {"folder/", false, ""},
        {"bad\nname", false, ""},
        {"bell\x7f", false, ""},
        {std::string(511, 'n'), true, nullptr},
        {std::string(512, 'n'), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested.substr(0, 40));
        // The old text shows that a refused name leaves an empty output and not what was there
        // before.
        char out[CFileHelpers::kPathBufferSize] = "stale";
        EXPECT_EQ(c.ok, CFileHelpers::GetSafeFileName(c.suggested.c_str(), out));
        // A null expected name stands for the suggested text itself, used for the 511 characters
        // that just fit; 512 leave no room for the terminator and are refused.
        EXPECT_EQ(c.name ? std::string(c.name) : c.suggested, out);
    }
    char small[8];
    // The 13 characters do not fit in 8 bytes. The name is refused and not cut as GetFileName
    // would do.
    EXPECT_FALSE(CFileHelpers::GetSafeFileName("much-too-long", small, sizeof small));
}
