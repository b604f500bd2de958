// The user-file helper: only regular files within their reader's limit are opened, a named pipe or a socket never holds the caller, each refusal names the file, and a file of the program's own is read only at its own name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/CUserFile.h"
#include "platform/foundation/RefusedFiles.h"
#include "support/TestSupport.h"

using testsupport::TempFolder;
using testsupport::WriteTextFile;

// Each kind of path through all three ways in: the descriptor, the whole file and its lines.
// The named pipe has no writer, so an open that waited for one would hang the test.
TEST(CUserFile, OpensOnlyRegularFilesWithinTheLimitAndNamesEveryRefusal) {
    TempFolder folder;
    constexpr uint64_t kLimit = 16;
    ASSERT_TRUE(WriteTextFile(folder.File("fits"), "0123456789\nabcde"));
    ASSERT_TRUE(WriteTextFile(folder.File("over"), ""));
    // Sparse: the size is all the helper may look at.
    std::filesystem::resize_file(folder.File("over"), kLimit + 1);
    ASSERT_EQ(0, ::mkfifo(folder.File("pipe").c_str(), 0600));
    ASSERT_TRUE(testsupport::MakeSocketNode(folder.File("socket")));
    const struct {
        const char* name;
        CUserFile::EResult expected;
        const char* told;
    } cases[] = {
        {"fits", CUserFile::kOK, ""},
        {"over", CUserFile::kTooLarge, ": the file is larger than 16 bytes"},
        {"pipe", CUserFile::kNotRegular, ": not a regular file"},
        {"socket", CUserFile::kNotRegular, ": not a regular file"},
        {"", CUserFile::kNotRegular, ": not a regular file"},  // the folder itself
        {"missing", CUserFile::kCannotOpen, ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = c.name[0] != '\0' ? folder.File(c.name) : folder.Path();
        int fd = -1;
        uint64_t size = 0;
        EXPECT_EQ(c.expected, CUserFile::Open(path.c_str(), kLimit, fd, size)) << c.name;
        if (fd >= 0) {
            EXPECT_EQ(16u, size);
            // Reads of the opened file wait as for any file (the open's non-blocking flag is gone).
            EXPECT_EQ(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK);
            ::close(fd);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(c.expected == CUserFile::kOK, CUserFile::Read(path.c_str(), kLimit, bytes, error)) << c.name;
        EXPECT_EQ(c.expected == CUserFile::kOK ? "" : path + c.told, error);
        std::vector<char*> lines;
        EXPECT_EQ(c.expected, CUserFile::ReadLines(path.c_str(), kLimit, lines)) << c.name;
        EXPECT_EQ(c.expected == CUserFile::kOK ? 2u : 0u, lines.size()) << c.name;
        for (char* line : lines) delete[] line;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CUserFile::Read(folder.File("fits").c_str(), kLimit, bytes, error));
    EXPECT_EQ("0123456789\nabcde", std::string(bytes.begin(), bytes.end()));
}

// A file the program writes for itself is read only at its own name: the file there is read, a
// link there (to a file, or leading nowhere) is no file of the program's and is told nothing, and
// a named pipe, a socket or a folder is told once by name and left, through all three ways in.
TEST(CUserFile, AFileOfTheProgramsOwnIsReadAtItsNameOnlyAndALinkThereIsNoFile) {
    TempFolder folder;
    ASSERT_TRUE(WriteTextFile(folder.File("users.txt"), "the user's\nnotes"));
    ASSERT_TRUE(WriteTextFile(folder.File("own"), "the program's\nlist"));
    std::filesystem::create_symlink(folder.File("users.txt"), folder.File("link"));
    std::filesystem::create_symlink(folder.File("gone"), folder.File("dangling"));
    ASSERT_EQ(0, ::mkfifo(folder.File("pipe").c_str(), 0600));
    ASSERT_TRUE(testsupport::MakeSocketNode(folder.File("socket")));
    std::filesystem::create_directory(folder.File("folder"));
    const struct {
        const char* name;
        bool read, told;
    } cases[] = {
        {"own", true, false},    {"link", false, false},  {"dangling", false, false}, {"pipe", false, true},
        {"socket", false, true}, {"folder", false, true}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        platform::ForgetRefusedFiles();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(CUserFile::ReadOwnName(path.c_str(), CUserFile::kMaxOwnListBytes, bytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? "the program's\nlist" : "");
        std::vector<char*> lines;
        EXPECT_EQ(CUserFile::ReadOwnNameLines(path.c_str(), CUserFile::kMaxOwnListBytes, lines), c.read);
        EXPECT_EQ(lines.size(), c.read ? 2u : 0u);
        for (char* line : lines) delete[] line;
        FILE* file = CUserFile::OpenOwnNameStream(path.c_str(), CUserFile::kMaxOwnListBytes);
        EXPECT_EQ(file != nullptr, c.read);
        if (file != nullptr) std::fclose(file);
        const std::vector<std::string> told =
            c.told ? std::vector<std::string>{"the file " + path + " was not read: " + platform::kNotARegularFile +
                                              "; it is left as it is"}
                   : std::vector<std::string>{};
        EXPECT_EQ(platform::RefusedFiles(), told);
    }
    platform::ForgetRefusedFiles();
}
