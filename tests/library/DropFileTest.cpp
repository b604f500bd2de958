// The readers of dropped files: the types each accepts, what a drop session makes of them, and how they save.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "library/DropPresetFile.h"
#include "library/DropScalaFile.h"
#include "library/DropWaveFile.h"
#include "support/TestSupport.h"

using testsupport::ReadTextFile;
using testsupport::TempFolder;
using testsupport::WriteTextFile;
namespace fs = std::filesystem;

// The lists are compared in order as well as content, so swapping two types in a reader fails
// here.
TEST(DropFileTest, EachReaderAcceptsItsTypesInOrder) {
    EXPECT_EQ(DropPresetFile::readableTypeIdentifiersForItemProvider(), std::vector<std::string>{"com.mirovel.preset"});
    EXPECT_EQ(DropScalaFile::readableTypeIdentifiersForItemProvider(),
              std::vector<std::string>{"org.huygens-fokker-scala"});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // the one-element lists above need none.
    EXPECT_EQ(DropWaveFile::readableTypeIdentifiersForItemProvider(),
              (std::vector<std::string>{"com.microsoft.waveform-audio", "public.folder"}));
    // Built once per class.
    EXPECT_EQ(&DropWaveFile::readableTypeIdentifiersForItemProvider(),
              &DropWaveFile::readableTypeIdentifiersForItemProvider());

    // A folder arrives with no bytes of its own, so empty data must still give an object. The
    // assert stops the test before a null result is dereferenced.
    auto folder = DropWaveFile::objectWithItemProviderData({}, "public.folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->typeIdentifier(), "public.folder");
    auto preset = DropPresetFile::objectWithItemProviderData({1, 2, 3}, "com.mirovel.preset");
    EXPECT_EQ(preset->getData(), (CDropFile::Data{1, 2, 3}));
}

TEST(DropFileTest, SavesReplaceTheFileWholeOrNotAtAll) {
    TempFolder folder;
    const std::string path = folder.File("scale.scl");
    // The old text is longer than the new, so writing over it without truncating would leave "12\n
    // contents".
    ASSERT_TRUE(WriteTextFile(path, "old contents"));
    DropScalaFile scale(CDropFile::Data{'1', '2', '\n'}, "org.huygens-fokker-scala");
    EXPECT_TRUE(scale.saveFile(path));
    EXPECT_EQ(ReadTextFile(path), "12\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. A temporary made with mkstemp starts as 0600, so a save
    // that goes through one has to widen the mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Zero bytes count as a successful save that creates an empty file, not as a failure.
    DropPresetFile empty(CDropFile::Data{}, "com.mirovel.preset");
    EXPECT_TRUE(empty.saveFile(folder.File("empty.tvpr")));
    EXPECT_EQ(fs::file_size(folder.File("empty.tvpr")), 0u);

    // A folder where the file should go: nothing is written and nothing is left beside it.
    fs::create_directories(folder.File("taken/inside"));
    EXPECT_FALSE(scale.saveFile(folder.File("taken")));
    EXPECT_FALSE(scale.saveFile(folder.File("missing/x.scl")));
    EXPECT_FALSE(scale.saveFile(""));
    // The iterator does not descend, so taken/inside is not counted; a leftover temporary would
    // make the count 4.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3);  // scale.scl, empty.tvpr, taken
}

TEST(DropFileTest, SuggestedNamesAreMadeSafeOrRefused) {
    TempFolder root;
    const std::string folder = root.File("Scales");
    fs::create_directories(folder);
    DropScalaFile scale(CDropFile::Data{'x'}, "org.huygens-fokker-scala");
    // Names are std::string because one case holds a null character, kept only by giving its
    // length of 3.
    struct Case {
        std::string suggested;
        const char* saved;  // null: refused
    } cases[] = {
        {"just.scl", "just.scl"},
        {"../../Presets/x", "x"},
        {"a/b", "b"},
        {"..", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"x\r", nullptr},
        {std::string(600, 'a'), nullptr},
        {std::string("a\0b", 3), nullptr},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that the 600-character name does not flood the failure output.
        SCOPED_TRACE(c.suggested.substr(0, 20));
        std::string name;
        EXPECT_EQ(c.saved != nullptr, CDropFile::safeFileName(c.suggested, name));
        // A refusal also leaves the name empty. The fallback to "" avoids comparing a string with
        // a null pointer.
        EXPECT_EQ(name, c.saved ? c.saved : "");
        const std::string path = scale.saveFileInFolder(folder, c.suggested);
        EXPECT_EQ(path, c.saved ? folder + "/" + c.saved : "");
    }
    // "../../Presets/x" is reduced to its last part and saved as Scales/x, so neither name may
    // appear directly under the root.
    EXPECT_FALSE(fs::exists(root.File("Presets")));
    EXPECT_FALSE(fs::exists(root.File("x")));
}
