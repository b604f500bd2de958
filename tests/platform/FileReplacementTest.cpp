// Writing a file in one piece over what is at its path: a regular file (or one a link leads to) replaced in one rename under a temporary name nobody can take first, anything else there written into as a stream or refused, never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/avfoundation/AudioOutputWavFile.h"
#include "platform/foundation/CFileReplacement.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::eSpecialFile;
using testsupport::SpecialFile;

namespace {

// The names in the folder other than those given: what a write left behind.
std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

bool Write(const std::string& path, CFileReplacement::eOthers others, const std::string& text, std::string& error) {
    CFileReplacement file;
    if (!file.Open(path, others, error)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.File()) != text.size()) return false;
    return file.Commit(error);
}

}  // namespace

TEST(CFileReplacement, ARegularFileIsReplacedWhereALinkLeadsAndKeepsItsPermissions) {
    struct SCase {
        const char* what;
        std::function<void(const testsupport::TempFolder& folder, const std::string& path)> make;
        // Where the bytes land, relative to the folder.
        const char* written;
    };
    const SCase cases[] = {
        {"nothing", [](const testsupport::TempFolder&, const std::string&) {}, "out"},
        {"a file",
         [](const testsupport::TempFolder&, const std::string& path) {
             ASSERT_TRUE(testsupport::WriteTextFile(path, "older text"));
         },
         "out"},
        {"a link to a file",
         [](const testsupport::TempFolder& folder, const std::string& path) {
             ASSERT_TRUE(testsupport::WriteTextFile(folder.File("elsewhere/real"), "older"));
             fs::create_symlink("elsewhere/real", path);
         },
         "elsewhere/real"},
    };
    for (const SCase& c : cases) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            testsupport::TempFolder folder;
            const std::string path = folder.File("out");
            c.make(folder, path);
            if (fs::exists(path)) fs::permissions(path, fs::perms(0640));
            std::string error;
            ASSERT_TRUE(Write(path, others, "new", error)) << c.what << ": " << error;
            EXPECT_EQ(testsupport::ReadTextFile(folder.File(c.written)), "new") << c.what;
            EXPECT_EQ(fs::is_symlink(path), std::string(c.what) == "a link to a file") << c.what << ": the link stays";
            if (std::string(c.what) != "nothing") {
                EXPECT_EQ(fs::status(folder.File(c.written)).permissions(), fs::perms(0640)) << c.what;
            }
            EXPECT_EQ(OtherEntries(folder.Path(), {"out", "elsewhere"}), std::vector<std::string>{}) << c.what;
        }
    }
}

TEST(CFileReplacement, WhatIsNotARegularFileIsWrittenIntoOrRefusedAndNeverReplaced) {
    std::string skipped;
    for (const eSpecialFile kind : {eSpecialFile::NamedPipe, eSpecialFile::NullDevice}) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            testsupport::TempFolder folder;
            SpecialFile special(folder.File("out"), kind);
            if (!special.Made()) {
                skipped = special.Reason();
                continue;
            }
            const bool into = others == CFileReplacement::eOthers::WriteInto;
            std::string error;
            CFileReplacement file;
            ASSERT_EQ(file.Open(special.Path(), others, error), into) << SpecialFileName(kind) << ": " << error;
            if (into) {
                EXPECT_TRUE(file.IsStream());
                EXPECT_EQ(file.GetTemporaryPath(), "");
                ASSERT_EQ(std::fwrite("streamed", 1, 8, file.File()), 8u);
                ASSERT_TRUE(file.Commit(error)) << error;
            } else {
                EXPECT_NE(error.find(std::string(SpecialFileName(kind)) + " is there, not a regular file"),
                          std::string::npos)
                    << error;
            }
            EXPECT_TRUE(special.StillThere()) << SpecialFileName(kind);
            EXPECT_EQ(special.Written(), into && kind == eSpecialFile::NamedPipe ? "streamed" : "")
                << SpecialFileName(kind);
            EXPECT_EQ(OtherEntries(folder.Path(), {"out"}), std::vector<std::string>{}) << SpecialFileName(kind);
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device's cases: " << skipped;
}

TEST(CFileReplacement, AFolderOrALinkThatLeadsNowhereIsRefusedForEveryWriter) {
    testsupport::TempFolder folder;
    fs::create_directory(folder.File("folder"));
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("folder/inside"), "kept"));
    fs::create_symlink("nothing", folder.File("dangling"));
    struct SCase {
        const char* name;
        const char* message;
    };
    for (const SCase c : {SCase{"folder", "a folder is there"}, SCase{"dangling", "a link that leads nowhere"}}) {
        for (const CFileReplacement::eOthers others :
             {CFileReplacement::eOthers::Refuse, CFileReplacement::eOthers::WriteInto}) {
            std::string error;
            EXPECT_FALSE(Write(folder.File(c.name), others, "new", error)) << c.name;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("folder/inside")), "kept");
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling")));
    EXPECT_FALSE(fs::exists(folder.File("nothing"))) << "a dangling link is never followed to make a file";
    EXPECT_EQ(OtherEntries(folder.Path(), {"folder", "dangling"}), std::vector<std::string>{});
}

TEST(CFileReplacement, ANamePlantedBesideThePathIsNeitherFollowedNorTaken) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("victim"), "keep me"));
    // The names a fixed scheme would write first: a link planted there is left alone.
    for (const char* ending : {".tmp", ".part", ".new"})
        fs::create_symlink(folder.File("victim"), folder.File(std::string("out") + ending));
    std::string error;
    CFileReplacement file;
    ASSERT_TRUE(file.Open(folder.File("out"), CFileReplacement::eOthers::Refuse, error)) << error;
    const std::string temporary = file.GetTemporaryPath();
    EXPECT_EQ(temporary.rfind(folder.File("out.tmp-"), 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), folder.File("out.tmp-").size() + 6);
    CFileReplacement second;
    ASSERT_TRUE(second.Open(folder.File("out"), CFileReplacement::eOthers::Refuse, error)) << error;
    EXPECT_NE(second.GetTemporaryPath(), temporary) << "two writers at once never share a name";
    second.Abort();
    ASSERT_EQ(std::fwrite("new", 1, 3, file.File()), 3u);
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("out")), "new");
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("victim")), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST(CFileReplacement, SomethingThatTakesThePathWhileTheFileIsWrittenIsLeftAsItIs) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("out");
    std::string error;
    CFileReplacement file;
    ASSERT_TRUE(file.Open(path, CFileReplacement::eOthers::Refuse, error)) << error;
    SpecialFile pipe(path, eSpecialFile::NamedPipe);
    ASSERT_TRUE(pipe.Made()) << pipe.Reason();
    EXPECT_FALSE(file.Commit(error));
    EXPECT_NE(error.find("a named pipe is there"), std::string::npos) << error;
    EXPECT_TRUE(pipe.StillThere());
    EXPECT_EQ(OtherEntries(folder.Path(), {"out"}), std::vector<std::string>{}) << "the temporary file went";
}

TEST(CFileReplacement, ATakeWrittenInPlaceGoesToARegularFileOnly) {
    testsupport::TempFolder folder;
    std::string skipped;
    {
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("older.wav"), std::string(1000, 'x')));
        fs::create_symlink("older.wav", folder.File("link.wav"));
        AudioOutputWavFile take;
        std::string error;
        ASSERT_TRUE(take.open(folder.File("link.wav"), 48000, &error)) << error;
        ASSERT_TRUE(take.close(&error)) << error;
        EXPECT_TRUE(fs::is_symlink(folder.File("link.wav")));
        EXPECT_EQ(fs::file_size(folder.File("older.wav")), AudioOutputWavFile::kHeaderBytes)
            << "emptied, then the header";
    }
    for (const eSpecialFile kind : {eSpecialFile::NamedPipe, eSpecialFile::NullDevice}) {
        SpecialFile special(folder.File(kind == eSpecialFile::NamedPipe ? "pipe.wav" : "null.wav"), kind);
        if (!special.Made()) {
            skipped = special.Reason();
            continue;
        }
        AudioOutputWavFile take;
        std::string error;
        EXPECT_FALSE(take.open(special.Path(), 48000, &error)) << SpecialFileName(kind);
        EXPECT_NE(error.find(std::string("could not create ") + special.Path() + ": " + SpecialFileName(kind)),
                  std::string::npos)
            << error;
        EXPECT_TRUE(special.StillThere());
        EXPECT_EQ(special.Written(), "");
    }
    if (!skipped.empty()) GTEST_SKIP() << "the device's case: " << skipped;
}
