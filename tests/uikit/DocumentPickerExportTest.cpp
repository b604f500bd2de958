// The document picker's export: what it refuses before copying (a copy over its own source, a
// folder into itself, a named pipe or a device of the name, a read-only file) is told in words,
// and the files stay as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a comparison with a
// non-empty text also proves that the file exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test works in a temporary tree of its own. The pickers and alerts are reached through
// static calls and could outlive a test, so they are forgotten both before and after it.
class DocumentPickerExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique letters over the six X's in place, which is why the pattern is
        // a modifiable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "mirovel-export-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Assigned only once the directory exists; if the assertion above fails, m_root stays
        // empty and TearDown has no unfilled pattern to remove.
        m_root = pattern;
        fs::create_directories(m_root / "Library" / "Presets" / "Bass");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads or copies it.
        std::ofstream(m_root / "Library" / "Presets" / "Bass" / "Deep.tvpr") << "deep";
        UIDocumentPickerViewController::forgetOpenPickers();
        UIAlertController::forgetOpenAlerts();
    }
    void TearDown() override {
        UIDocumentPickerViewController::forgetOpenPickers();
        UIAlertController::forgetOpenAlerts();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // An export of the presets folder, open as the gear menu's "Export presets" opens one.
    void OpenExport() {
        m_picker = std::make_shared<UIDocumentPickerViewController>(
            std::vector<std::string>{(m_root / "Library" / "Presets").string()}, UIDocumentPickerModeExportToService);
        // Called by hand because nothing presents the picker in a test. exportDocuments is static
        // and is given no picker, so it has to find the open one itself.
        m_picker->wasPresented();
    }
    fs::path m_root;
    std::shared_ptr<UIDocumentPickerViewController> m_picker;
};

TEST_F(DocumentPickerExportTest, AnExportOverItselfOrIntoItselfIsRefusedInWords) {
    // The source is Library/Presets and the copy keeps its last name. Choosing Library makes the
    // target Library/Presets, the source itself; choosing Bass makes it
    // Library/Presets/Bass/Presets, inside the source.
    const std::string library = (m_root / "Library").string();
    const std::string bass = (m_root / "Library" / "Presets" / "Bass").string();
    const struct {
        std::string folder;
        std::string error;
    } cases[] = {
        {library,
         "\"Presets\" is already in " + library + ": it cannot be exported over itself. Choose another folder."},
        {bass, "\"Presets\" cannot be exported into a folder of its own (" + bass + "). Choose a folder outside it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Every case needs a new picker, since the end of the pass forgets the one before.
        OpenExport();
        std::string error;
        EXPECT_FALSE(UIDocumentPickerViewController::exportDocuments(c.folder, "", error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(UIAlertController::currentAlert(), nullptr) << "nothing is asked";
        EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), m_picker) << "the picker stays open";
        EXPECT_EQ(ReadAll(m_root / "Library" / "Presets" / "Bass" / "Deep.tvpr"), "deep");
        // A copy into its own subfolder would begin by creating this directory, so its absence
        // shows that the refusal came before any copying.
        EXPECT_FALSE(fs::exists(m_root / "Library" / "Presets" / "Bass" / "Presets"));
        UIDocumentPickerViewController::forgetOpenPickers();
    }
    // Another folder takes the copy.
    OpenExport();
    std::string error;
    // The same source now goes to a folder outside it, which shows that the refusals above depend
    // on the chosen folder and not on the source.
    fs::create_directories(m_root / "Backup");
    EXPECT_TRUE(UIDocumentPickerViewController::exportDocuments((m_root / "Backup").string(), "", error)) << error;
    EXPECT_EQ(ReadAll(m_root / "Backup" / "Presets" / "Bass" / "Deep.tvpr"), "deep");
}

TEST_F(DocumentPickerExportTest, ANamedPipeOrADeviceOfTheNameIsRefusedInWordsAndLeftWhatItWas) {
    // Skipping inside the loop would leave the test at once and drop the kinds still to come, so
    // the reason is kept until the loop is done.
    std::string skipped;
    for (const testsupport::eSpecialFile kind :
         {testsupport::eSpecialFile::NamedPipe, testsupport::eSpecialFile::NullDevice}) {
        // Each kind gets its own folder because both special files bear the same name, that of the
        // exported document.
        const fs::path folder = m_root / (kind == testsupport::eSpecialFile::NamedPipe ? "Piped" : "Device");
        fs::create_directories(folder);
        testsupport::SpecialFile special((folder / "Deep.tvpr").string(), kind);
        if (!special.Made()) {
            skipped = special.Reason();
            continue;
        }
        // Here the source is the single file, not the presets folder, so the copy's target is
        // folder/Deep.tvpr, exactly where the special file stands.
        m_picker = std::make_shared<UIDocumentPickerViewController>(
            std::vector<std::string>{(m_root / "Library" / "Presets" / "Bass" / "Deep.tvpr").string()},
            UIDocumentPickerModeExportToService);
        m_picker->wasPresented();
        std::string error;
        EXPECT_FALSE(UIDocumentPickerViewController::exportDocuments(folder.string(), "", error));
        EXPECT_EQ(error, special.Path() + ": " + testsupport::SpecialFileName(kind) +
                             " is there, not a regular file; it is left as it is and nothing was written. Choose "
                             "another name or folder.");
        EXPECT_EQ(UIAlertController::currentAlert(), nullptr) << "nothing is asked";
        EXPECT_EQ(UIDocumentPickerViewController::currentPicker(), m_picker) << "the picker stays open";
        // A copy could do harm in two ways, by replacing the special file or by writing into it,
        // so both are checked.
        EXPECT_TRUE(special.StillThere());
        EXPECT_EQ(special.Written(), "");
        UIDocumentPickerViewController::forgetOpenPickers();
    }
    // Expectations that failed for the other kind still count: a test with a recorded failure is
    // reported as failed, not as skipped.
    if (!skipped.empty()) GTEST_SKIP() << "the device's case: " << skipped;
}

TEST_F(DocumentPickerExportTest, AReadOnlyFileOfTheNameIsRefusedInWordsAndLeftAsItIs) {
    const fs::path kept = m_root / "Backup" / "Deep.tvpr";
    fs::create_directories(kept.parent_path());
    std::ofstream(kept) << "the owner's";
    // Set after the stream above has closed, since the file must be writable while its text goes
    // in.
    fs::permissions(kept, fs::perms(0444));
    m_picker = std::make_shared<UIDocumentPickerViewController>(
        std::vector<std::string>{(m_root / "Library" / "Presets" / "Bass" / "Deep.tvpr").string()},
        UIDocumentPickerModeExportToService);
    m_picker->wasPresented();
    std::string error;
    EXPECT_FALSE(UIDocumentPickerViewController::exportDocuments(kept.parent_path().string(), "", error));
    EXPECT_EQ(error, kept.string() +
                         ": the file is read-only; it is left as it is and nothing was written. Choose another name "
                         "or folder.");
    EXPECT_EQ(UIAlertController::currentAlert(), nullptr) << "nothing is asked";
    EXPECT_EQ(ReadAll(kept), "the owner's");
    // The text alone would not reveal a changed mode, so the permissions are compared as well.
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0444));
    // A writable one of the name is replaced once the question is answered.
    fs::permissions(kept, fs::perms(0644));
    // The last argument stands for the answered question. The picker is the one opened above: a
    // refusal leaves it open, so no second one is made.
    EXPECT_TRUE(UIDocumentPickerViewController::exportDocuments(kept.parent_path().string(), "", error, true)) << error;
    EXPECT_EQ(ReadAll(kept), "deep");
}

}  // namespace
